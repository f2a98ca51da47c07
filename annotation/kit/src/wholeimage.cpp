#include "ulvimaging/wholeimage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>

namespace ulvimaging {

namespace {

struct mapping_s {
    void* address;
    std::size_t length;
};

// The mappings of the last images let go, kept mapped for the next images
// of about their size: a page shown, let go and shown again (a fresh open of
// the same page, each display at 100 %) is drawn into memory already mapped,
// not into fresh pages faulted or mapped in anew (as the heap keeps blocks
// freed). Bounded: two images, at most kKeptBytes in all, and let go when
// a new mapping finds no room.
class keptmappings_c {
public:
    // A kept mapping of `bytes` up to a quarter more, or none (address nullptr).
    mapping_s take(std::size_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t best = count_;
        for (std::size_t i = 0; i < count_; ++i)
            if (kept_[i].length >= bytes && kept_[i].length - bytes <= bytes / 4 &&
                (best == count_ || kept_[i].length < kept_[best].length))
                best = i;
        if (best == count_) return {nullptr, 0};
        const mapping_s m = kept_[best];
        for (std::size_t i = best + 1; i < count_; ++i) kept_[i - 1] = kept_[i];
        --count_;
        total_ -= m.length;
        return m;
    }

    // Keeps the mapping, the latest first, letting the oldest go beyond the
    // bounds. Takes no memory: it is called as an image is let go.
    void give(mapping_s m) noexcept {
        std::array<mapping_s, kKept + 1> gone{};
        std::size_t n = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (m.length > kKeptBytes) {
                gone[n++] = m;
            } else {
                if (count_ == kKept) {
                    gone[n++] = kept_[--count_];
                    total_ -= gone[n - 1].length;
                }
                for (std::size_t i = count_; i > 0; --i) kept_[i] = kept_[i - 1];
                kept_[0] = m;
                ++count_;
                total_ += m.length;
                while (total_ > kKeptBytes) {
                    gone[n++] = kept_[--count_];
                    total_ -= gone[n - 1].length;
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i) munmap(gone[i].address, gone[i].length);
    }

    // Lets every kept mapping go; false when none was kept.
    bool clear() {
        std::array<mapping_s, kKept> gone{};
        std::size_t n = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (; n < count_; ++n) gone[n] = kept_[n];
            count_ = 0;
            total_ = 0;
        }
        for (std::size_t i = 0; i < n; ++i) munmap(gone[i].address, gone[i].length);
        return n > 0;
    }

private:
    static constexpr std::size_t kKept = 2;
    static constexpr std::size_t kKeptBytes = std::size_t{40} << 20;
    std::mutex mutex_;
    std::array<mapping_s, kKept> kept_{};
    std::size_t count_ = 0, total_ = 0;
};

// Never destroyed: images let go in other objects' destructors at exit
// still find it.
keptmappings_c& keptmappings() {
    static auto* kept = new keptmappings_c;
    return *kept;
}

void unmap(void* info) {
    auto* m = static_cast<mapping_s*>(info);
    keptmappings().give(*m);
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
    mapping_s kept = keptmappings().take(bytes);
    if (!kept.address) {
        void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // The kept mappings give way to an image that finds no room.
        if (address == MAP_FAILED && keptmappings().clear())
            address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED) return QImage();
        if (prefault) populate(address, bytes);
        kept = {address, bytes};
    }
    auto* m = new (std::nothrow) mapping_s{kept};
    if (!m) {
        munmap(kept.address, kept.length);
        return QImage();
    }
    QImage image(static_cast<uchar*>(m->address), width, height, static_cast<qsizetype>(width) * 4,
                 QImage::Format_RGB32, unmap, m);
    if (image.isNull()) unmap(m);
    return image;
}

}  // namespace ulvimaging
