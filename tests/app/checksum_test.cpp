// CRC-32 values.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/checksum.h"

TEST(Crc32, KnownValues)
{
    // The zero bytes are given with their length, as the literal alone would make an empty string.
    struct Case
    {
        std::string data;
        uint32_t crc;
    } cases[] = {
        {"123456789", 0xCBF43926u},
        {"", 0u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string("\0\0\0\0", 4), 0x2144DF1Cu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateCrc32(c.data.data(), c.data.size(), 0), c.crc) << c.data;
}

TEST(Crc32, ChainedPiecesEqualTheWhole)
{
    std::vector<unsigned char> data(100003);
    // Multiplies before it shifts: i = 1 gives 7919 >> 3 = 989, stored as 221.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7919 >> 3);
    const uint32_t whole = UpdateCrc32(data.data(), data.size(), 0);
    // Includes empty first and last pieces, which must pass the running value on unchanged.
    for (size_t split : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(4097), data.size() - 1, data.size()})
    {
        uint32_t crc = UpdateCrc32(data.data(), split, 0);
        crc = UpdateCrc32(data.data() + split, data.size() - split, crc);
        EXPECT_EQ(crc, whole) << "split at " << split;
    }
}

TEST(Crc32, NullPointerAndZeroBytes)
{
    const char byte = 'x';
    // A null pointer gives 0 and drops the running value, whereas a length of zero with a valid
    // pointer returns it.
    EXPECT_EQ(UpdateCrc32(nullptr, 10, 0x12345678u), 0u);
    EXPECT_EQ(UpdateCrc32(&byte, 0, 0x12345678u), 0x12345678u);
}
