#pragma once

#include <array>

// Each byte's value in the base64 alphabet: kBase64Pad for '=', kBase64Stray for every byte
// outside it. One table for the mail reader and the mail view's data pictures, whose rules for
// padding differ.
inline constexpr signed char kBase64Pad = -2, kBase64Stray = -1;
inline constexpr std::array<signed char, 256> kBase64Values = [] {
    std::array<signed char, 256> t{};
    t.fill(kBase64Stray);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    t['='] = kBase64Pad;
    return t;
}();
