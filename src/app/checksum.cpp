/*
 * Hands the running checksum to zlib's crc32_z, which takes a size_t length.
 */
#include "app/checksum.h"

#include <zlib.h>

uint32_t UpdateCrc32(const void* data, size_t size, uint32_t prev)
{
    if (!data)
        return 0;
    return static_cast<uint32_t>(crc32_z(prev, static_cast<const Bytef*>(data), size));
}
