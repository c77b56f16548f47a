#pragma once
// A throw-away Ed25519 key pair of a test, signing as the maker signs its setup programs.
#include <string>

#include <sodium.h>

struct TestSigner
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    TestSigner()
    {
        if (sodium_init() >= 0)
            crypto_sign_keypair(publicKey, secretKey);
    }
    std::string PublicHex() const
    {
        char hex[2 * sizeof publicKey + 1];
        sodium_bin2hex(hex, sizeof hex, publicKey, sizeof publicKey);
        return hex;
    }
    // The detached signature of data (64 bytes).
    std::string Sign(const std::string& data) const
    {
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.data()), data.size(), secretKey);
        return signature;
    }
};
