#pragma once
// The size of a TIFF as libtiff itself reads it: the toolkit's TIFF decoder is libtiff, and a
// file may give its size tags more than once or in more than one directory.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// Reads up to size bytes at offset into buffer; returns how many it read (0 past the end).
using TiffByteReader = std::function<size_t(uint64_t offset, void* buffer, size_t size)>;

// Width and height of the first directory, the one that is decoded; false for data libtiff
// does not open.
bool ReadTiffSize(const TiffByteReader& read, uint64_t length, int64_t& width, int64_t& height);

} // namespace platform
