#pragma once
// CRC-32 as zlib and PNG compute it; the database tells stored attachments apart by it.
#include <cstddef>
#include <cstdint>

// Continues the checksum prev over size bytes (prev = 0 starts a new one). A null pointer
// gives 0 whatever prev is.
uint32_t UpdateCrc32(const void* data, size_t size, uint32_t prev);
