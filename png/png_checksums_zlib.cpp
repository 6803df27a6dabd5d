#include "png_checksums.h"

#include <zlib.h>

uint32_t png_crc32(uint32_t crc, const void *data, size_t size)
{
    return uint32_t(crc32_z(crc, static_cast<const Bytef *>(data), size));
}

uint32_t png_adler32(uint32_t adler, const void *data, size_t size)
{
    return uint32_t(adler32_z(adler, static_cast<const Bytef *>(data), size));
}

// A strip's length fits z_off_t, which is 32 bits on Windows.
uint32_t png_adler32_combine(uint32_t first, uint32_t second, uint64_t second_size)
{
    return uint32_t(adler32_combine(first, second, z_off_t(second_size)));
}
