#include "ulvimaging/wholeimage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace ulvimaging {

namespace {

struct mapping_s {
    void* address;
    std::size_t length;
};

void unmap(void* info) {
    auto* m = static_cast<mapping_s*>(info);
    munmap(m->address, m->length);
    delete m;
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Maps the pages in a quarter megabyte at a time: mapped at once they would
// hold up every other thread's mapping of memory (a thread's start, an image)
// until the last page is in.
void populate(void* address, std::size_t bytes) {
    constexpr std::size_t kChunk = std::size_t{1} << 18;
    auto* start = static_cast<unsigned char*>(address);
    for (std::size_t at = 0; at < bytes; at += kChunk) {
        const std::size_t length = std::min(kChunk, bytes - at);
        if (madvise(start + at, length, MADV_POPULATE_WRITE) == 0) continue;
        // A kernel without it: each page written once.
        const long page = sysconf(_SC_PAGESIZE);
        for (std::size_t p = at; p < at + length; p += static_cast<std::size_t>(page > 0 ? page : 4096))
            static_cast<volatile unsigned char*>(address)[p] = 0;
    }
}

}  // namespace

QImage wholeimage(int width, int height, bool prefault) {
    constexpr std::size_t kMapped = std::size_t{1} << 20;
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4)
        return QImage(width, height, QImage::Format_RGB32);
    const std::size_t bytes = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
    if (bytes < kMapped) return QImage(width, height, QImage::Format_RGB32);
    void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return QImage();
    if (prefault) populate(address, bytes);
    auto* m = new (std::nothrow) mapping_s{address, bytes};
    if (!m) {
        munmap(address, bytes);
        return QImage();
    }
    QImage image(static_cast<uchar*>(address), width, height, static_cast<qsizetype>(width) * 4, QImage::Format_RGB32,
                 unmap, m);
    if (image.isNull()) unmap(m);
    return image;
}

}  // namespace ulvimaging
