#pragma once
// Fixed-width numbers read from file headers, whatever the machine's own byte order.
#include <cstdint>

inline uint32_t Be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint16_t Be16(const unsigned char* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t Le32(const unsigned char* p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}
inline uint16_t Le16(const unsigned char* p)
{
    return uint16_t((p[1] << 8) | p[0]);
}
