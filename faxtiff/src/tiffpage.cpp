// tiffpage_c: a fax page decoded with the engine's page reader, scaled and
// drawn into 1-bit images.
#include "faxtiff/tiffpage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/stat.h>

#include "faxtiff/bxpages.h"
#include "handles.h"
#include "pagereader.h"
#include "pagescale.h"
#include "ulvhlps/hlp.h"

using namespace bxpages;

namespace {

// Copies a 1-bit image into the target at x, y, clipped.
int blit(const faxbitmap_s& src, faxbitmap_s& dst, int x, int y) {
    if (!dst.bits || dst.width <= 0 || dst.height <= 0) return 0;
    // A negative offset skips source rows that lie above the target: y = -5 starts at source row
    // 5. Columns are clipped the same way.
    for (int sy = std::max(0, -y); sy < src.height && y + sy < dst.height; ++sy) {
        const unsigned char* s = src.bits + static_cast<std::size_t>(sy) * src.stride;
        unsigned char* d = dst.bits + static_cast<std::size_t>(y + sy) * dst.stride;
        for (int sx = std::max(0, -x); sx < src.width && x + sx < dst.width; ++sx) {
            const bool white = (s[sx >> 3] >> (7 - (sx & 7))) & 1;
            const int tx = x + sx;
            // Source and target bits may be aligned differently, so pixels move one by one. Source
            // column 3 drawn at x = 10 lands in column 13: byte 1, mask 0x04. Black is written as
            // well as white, so the target's old pixels don't show through.
            const auto m = static_cast<unsigned char>(0x80 >> (tx & 7));
            if (white) d[tx >> 3] |= m;
            else d[tx >> 3] &= static_cast<unsigned char>(~m);
        }
    }
    return 1;
}

}  // namespace

tiffpage_c::tiffpage_c() = default;

tiffpage_c::~tiffpage_c() { deallocate(); }

// Drops the previous page first, so the object holds one reader at most. The result is null when
// memory runs out.
tiffpagereader_c* tiffpage_c::allocate() {
    deallocate();
    page_ = new (std::nothrow) tiffpagereader_c;
    return page_;
}

// pagebitmap_ points into the reader's page and scaled_ into scaledbits_, so both are reset
// together with their memory. The remembered file position is kept, which lets a later load go on
// from it.
void tiffpage_c::deallocate() {
    delete page_;
    page_ = nullptr;
    pagebitmap_ = {};
    haspagebitmap_ = false;
    scaledbits_.clear();
    scaledbits_.shrink_to_fit();
    scaled_ = {};
    hasscaled_ = false;
}

int tiffpage_c::load(const char* path, unsigned long page) {
    unreadable_ = false;
    if (!path || !ulvhlps::hlp_c::doesfileexist(path)) return 0;
    if (!allocate()) return 0;
    // The file is held only while a page is read (nobody else may open it
    // meanwhile); a later page of the file read last is found from the page
    // read last, so that reading a file page by page walks its directories
    // once.
    struct stat st {};
    // If stat fails, known is false and the zeroed fields are neither compared nor stored.
    const bool known = ::stat(path, &st) == 0;
    const std::uint64_t device = st.st_dev, inode = st.st_ino, size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t modified = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                                   static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
    // Going on from the last page needs a later page number and a file unchanged in path, device,
    // inode, size and time. Asking for the same or an earlier page starts again at the first.
    const bool onward = known && nextdirectory_ != 0 && page > filepage_ && path_ == path && device == device_ &&
                        inode == inode_ && size == size_ && modified == modified_;
    int handle = -1;
    if (tiffOpenFile(path, &handle) != 0) {
        nextdirectory_ = 0;
        return 0;
    }
    setacceptg4(handle, 1);
    int result = 0;
    tiffpageinfo_s d{};
    unsigned long n = 0;
    int r = 0;
    if (onward) {
        // The new handle is placed as if it had just passed the page read last. After page 3, a
        // request for page 5 starts with n = 3 and finds pages 4 and 5.
        tifffile_s* f = slot(handle);
        f->nextifd = nextdirectory_;
        f->pageno = static_cast<std::uint32_t>(filepage_);
        n = filepage_;
        r = tiffFindNextPage(handle, &d);
    } else {
        r = tiffFindFirstPage(handle, &d);
    }
    for (; r == 0; r = tiffFindNextPage(handle, &d)) {
        // Pages count from 1, so page 0 matches none and the load fails once the directories run
        // out.
        if (++n != page) continue;
        page_->bind(handle, slot(handle));
        if (page_->decodepage() && page_->page() && page_->pagelines() > 0) {
            pagebitmap_ = {kFaxPixels, page_->pagelines(), kFaxLineBytes, page_->page()};
            haspagebitmap_ = true;
            result = 1;
        } else {
            unreadable_ = page_->toolong();
        }
        break;
    }
    // The old position is dropped first, so a failed load makes the next one start at the first
    // page. The new one must be taken from the slot before the handle is closed.
    nextdirectory_ = 0;
    if (result && known) {
        path_ = path;
        device_ = device, inode_ = inode, size_ = size, modified_ = modified;
        filepage_ = page;
        nextdirectory_ = slot(handle)->nextifd;
    }
    tiffCloseFile(handle);
    if (!result) deallocate();
    return result;
}

void tiffpage_c::unload() { deallocate(); }

long tiffpage_c::getwidth() { return page_ ? kFaxPixels : 0; }

long tiffpage_c::getheight() { return page_ ? page_->pagelines() : 0; }

int tiffpage_c::prescale(const faxbitmap_s*, int percent, int flag) {
    if (!page_ || !page_->page() || !haspagebitmap_) return 0;
    const long lines = page_->pagelines();
    // Integer arithmetic rounds down: 50 percent of a page with 2201 lines is 864 by 1100 pixels,
    // with a stride of 108 bytes.
    const long width = 1728L * percent / 100, height = static_cast<long>(percent) * lines / 100;
    if (width <= 0 || height <= 0 || width > 0x7FFF * 8 || height > 0x7FFFFFF) return 0;
    const int stride = static_cast<int>((width + 7) / 8);
    std::vector<unsigned char> bits;
    try {
        // The new image is built in a local buffer, so running out of memory here leaves the
        // previous scaled image usable.
        bits.assign(static_cast<std::size_t>(stride) * height, 0xFF);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    faxbitmap_s scaled{static_cast<int>(width), static_cast<int>(height), stride, bits.data()};
    scalepage(page_->page(), page_->pagelines(), scaled, 0, 0, scaled.width, scaled.height, flag != 0);
    scaledbits_.swap(bits);
    scaled_ = scaled;
    // The view must point at the member's buffer, which holds until the next prescale or
    // deallocate.
    scaled_.bits = scaledbits_.data();
    hasscaled_ = true;
    return 1;
}

int tiffpage_c::prescale_fit(const faxbitmap_s* target, int, int, int boxwidth, int boxheight, int* percent,
                             int flag) {
    const long w = getwidth(), h = getheight();
    if (w <= 0 || h <= 0) return 0;
    // The tighter side decides: a page of 1728 by 2200 in a box of 864 by 550 allows 50 and 25
    // percent, so 25 is used. A result of 0 is still stored in percent, but prescale then refuses
    // it.
    const int p = static_cast<int>(std::min(static_cast<long>(boxwidth) * 100 / w, static_cast<long>(boxheight) * 100 / h));
    if (percent) *percent = p;
    return prescale(target, p, flag);
}

int tiffpage_c::display(faxbitmap_s* target, int x, int y, unsigned long flags) {
    if (!page_ || !page_->page() || !haspagebitmap_ || !target) return 0;
    if (flags & 1) return 0;
    const faxbitmap_s* src = nullptr;
    // Bit 2 of flags picks the unscaled page; without it a prescale must have succeeded since the
    // page was loaded.
    if (flags & 4) src = &pagebitmap_;
    else if (hasscaled_) src = &scaled_;
    if (!src) return 0;
    // Stretching to the same size and a block copy draw the same pixels.
    return blit(*src, *target, x, y);
}

int tiffpage_c::display(faxbitmap_s* target, int x, int y) { return display(target, x, y, 0); }

void* tiffpage_c::getdata(long what) {
    switch (what) {
    case 0: return page_ ? page_->page() : nullptr;
    case 1:
        // This case returns a number in the pointer, not an address: the line count plus 10, times
        // kFaxLineBytes. It must not be dereferenced.
        return page_ ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(page_->pagelines() + 10) * kFaxLineBytes)
                     : nullptr;
    case 2: return haspagebitmap_ ? &pagebitmap_ : nullptr;
    case 3: return hasscaled_ ? &scaled_ : nullptr;
    default: return nullptr;
    }
}
