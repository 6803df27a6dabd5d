/*
 * Builds an RGB32 image over its own anonymous mapping, aligned so that large pages can back it.
 * The mapping belongs to the image's data: Qt calls unmap once the last copy sharing the pixels is
 * gone.
 */
#include "large_page_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr size_t LARGE_PAGE = 2 * 1024 * 1024;

// QImage hands its cleanup function a single pointer, while munmap needs both the start and the
// length.
struct Mapping
{
    void *address;
    size_t size;
};

size_t whole_pages(size_t size)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

void unmap(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    munmap(mapping->address, mapping->size);
    delete mapping;
}

// size bytes starting on a large page's boundary: only whole aligned large pages can be ones.
void *map_aligned(size_t size)
{
    // One large page extra leaves room to align. For 5 MiB, 7 MiB are mapped; starting at 3 MiB,
    // the first 1 MiB is returned, 4 to 9 MiB kept and the last 1 MiB returned.
    const size_t padded = size + LARGE_PAGE;
    void *mapped =
        mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + LARGE_PAGE - 1) & ~uintptr_t(LARGE_PAGE - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const uintptr_t end = aligned + whole_pages(size);
    if (start + padded > end)
        munmap(reinterpret_cast<void *>(end), start + padded - end);
    return reinterpret_cast<void *>(aligned);
}

} // namespace

QImage large_page_image(int width, int height)
{
    const qsizetype stride = qsizetype(width) * 4;
    const size_t size = size_t(stride) * size_t(height);
    if (width <= 0 || height <= 0)
        return QImage();
    void *address = map_aligned(size);
    if (!address)
        return QImage();
    // Only a hint: where the system has no large pages, ordinary ones serve.
    madvise(address, size, MADV_HUGEPAGE);
    auto *mapping = new Mapping{address, whole_pages(size)};
    QImage image(static_cast<uchar *>(address), width, height, stride, QImage::Format_RGB32, unmap,
                 mapping);
    // A null image never took the cleanup over, so the mapping is given back here.
    if (image.isNull())
        unmap(mapping);
    return image;
}
