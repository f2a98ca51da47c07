#include "ulvimaging/wholeimage.h"

#include <sys/mman.h>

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

}  // namespace

QImage wholeimage(int width, int height, bool prefault) {
    constexpr std::size_t kMapped = std::size_t{1} << 20;
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4)
        return QImage(width, height, QImage::Format_RGB32);
    const std::size_t bytes = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
    if (bytes < kMapped) return QImage(width, height, QImage::Format_RGB32);
    void* address =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | (prefault ? MAP_POPULATE : 0), -1, 0);
    if (address == MAP_FAILED) return QImage();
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
