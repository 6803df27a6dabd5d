/*
 * Hands out a pixel buffer over an anonymous mapping aligned to large pages. The buffer shares
 * ownership of that mapping through a shared_ptr, whose deleter unmaps it when the last holder
 * lets go.
 */
#include "large_page_pixels.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr size_t LARGE_PAGE = 2 * 1024 * 1024;

// Rounds up to the system's page size: with 4096-byte pages, 5000 becomes 8192 and 8192 stays as
// it is.
size_t whole_pages(size_t size)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

// size bytes starting on a large page's boundary: only whole aligned large pages can be ones.
void *map_aligned(size_t size)
{
    const size_t padded = size + LARGE_PAGE;
    void *mapped =
        mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + LARGE_PAGE - 1) & ~uintptr_t(LARGE_PAGE - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    // The kept range ends on an ordinary page, not a large one, because munmap needs a
    // page-aligned start for the tail.
    const uintptr_t end = aligned + whole_pages(size);
    if (start + padded > end)
        munmap(reinterpret_cast<void *>(end), start + padded - end);
    return reinterpret_cast<void *>(aligned);
}

} // namespace

PixelBuffer large_page_pixels(QSize size)
{
    if (size.isEmpty())
        return PixelBuffer();
    const qsizetype stride = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(stride) * size_t(size.height());
    void *address = map_aligned(bytes);
    if (!address)
        return PixelBuffer();
    // Only a hint: where the system has no large pages, ordinary ones serve.
    madvise(address, bytes, MADV_HUGEPAGE);
    // The deleter must unmap the same rounded length that map_aligned kept, so it carries that
    // length with it.
    const size_t mapped = whole_pages(bytes);
    std::shared_ptr<void> owner(address, [mapped](void *start) { munmap(start, mapped); });
    return PixelBuffer(static_cast<uchar *>(address), size, stride, std::move(owner));
}
