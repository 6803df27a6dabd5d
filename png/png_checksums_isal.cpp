#include "png_checksums.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

namespace {

constexpr uint32_t ADLER_BASE = 65521;

} // namespace

uint32_t png_crc32(uint32_t crc, const void *data, size_t size)
{
    return crc32_gzip_refl(crc, static_cast<const unsigned char *>(data), size);
}

uint32_t png_adler32(uint32_t adler, const void *data, size_t size)
{
    return isal_adler32(adler, static_cast<const unsigned char *>(data), size);
}

// Adler-32 is two sums: a = 1 + the bytes, b = the sum of a after each byte. Joined, the
// second piece's a values all grow by the first piece's bytes, a1 - 1, once per byte.
uint32_t png_adler32_combine(uint32_t first, uint32_t second, uint64_t second_size)
{
    const uint64_t a1 = first & 0xffff;
    const uint64_t b1 = first >> 16;
    const uint64_t a2 = second & 0xffff;
    const uint64_t b2 = second >> 16;
    const uint64_t length = second_size % ADLER_BASE;
    const uint64_t a = (a1 + a2 + ADLER_BASE - 1) % ADLER_BASE;
    const uint64_t b = (b1 + b2 + length * ((a1 + ADLER_BASE - 1) % ADLER_BASE)) % ADLER_BASE;
    return uint32_t((b << 16) | a);
}
