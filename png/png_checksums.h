#pragma once

#include <cstddef>
#include <cstdint>

// The checksums a PNG needs, from the build's deflate codec: CRC-32 of each chunk and the zlib
// stream's Adler-32, which strips compute on their own and combine in order.
uint32_t png_crc32(uint32_t crc, const void *data, size_t size);
uint32_t png_adler32(uint32_t adler, const void *data, size_t size);
// The Adler-32 of two pieces joined, from the checksum of each and the second one's length.
uint32_t png_adler32_combine(uint32_t first, uint32_t second, uint64_t second_size);
