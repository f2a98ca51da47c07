// The line API over the page reader: lines read and coded again, pages
// written from a page buffer or a 1-bit image, and a page drawn into one.
#include <algorithm>
#include <cstring>

#include "faxtiff/bxpages.h"
#include "handles.h"
#include "pagescale.h"
#include "pagewriter.h"
#include "t4encoder.h"

namespace bxpages {

// Codes the lines from first up to, but not including, last. A negative last turns into a huge
// unsigned number and is cut to the page's line count, so -1 means the rest of the page. Without
// alllines every second line is skipped: from first 0, a page of 6 lines gives 0, 2 and 4.
int writepagelines(int handle, const tiffpagereader_c* reader, int alllines, int first, int last) {
    tifffile_s* f = slot(handle);
    if (!f || !reader || !reader->page()) return 0;
    const unsigned lines = static_cast<unsigned>(reader->pagelines());
    unsigned end = std::min(static_cast<unsigned>(last), lines);
    if (first < 0 || static_cast<unsigned>(first) >= lines) return 0;
    CLazyFileWriter writer(f->file);
    const std::uint8_t* page = reader->page();
    const unsigned step = alllines ? 1 : 2;
    bool ok = true;
    for (unsigned k = static_cast<unsigned>(first); ok && (k == static_cast<unsigned>(first) || k < end);
         k += step)
        ok = writecodedline(*f, &writer, page + std::size_t(k) * kFaxLineBytes, kFaxLineBytes, 1);
    // Flushed here and not left to the destructor, which drops the result.
    if (!writer.flush()) {
        f->writeerror = true;
        return 0;
    }
    return ok ? 1 : 0;
}

}  // namespace bxpages

using namespace bxpages;

// A call uses up one line, or two when flag 1 is set and the file is at a fine page; the second is
// dropped unless flag 2 merges them. The lines are read before out is checked, so a call without a
// buffer still moves on.
BXPAGES_API int tiffReadLineEx(int handle, unsigned char* out, int outsize, int minbytes, int flags) {
    tifffile_s* f = slot(handle);
    if (!f) return 0;
    if (f->reader.readline(f->line1, kFaxLineBytes) == 0) return 0;
    if (f->fine && (flags & 1)) {
        if (f->reader.readline(f->line2, kFaxLineBytes) == 0) return 0;
        if (flags & 2) {
            // White is set bits, so AND keeps a dot that is black in either line: 0xF0 and 0x3C
            // give 0x30.
            for (int i = 0; i < kFaxLineBytes; ++i) f->line1[i] = f->line2[i] = f->line1[i] & f->line2[i];
        }
    }
    if (!out || outsize <= 0) return 0;
    return T4LineEncoder(f->line1, kFaxLineBytes, out, outsize, minbytes, 1);
}

BXPAGES_API int tiffReadLine(int handle, unsigned char* out, int outsize, int minbytes) {
    int n = tiffReadLineEx(handle, out, outsize, minbytes, 0);
    return n == 0 ? -1 : n;
}

BXPAGES_API int tiffAppendPageFromBitmap(int handle, tiffpageinfo_s* info, const faxbitmap_s* bitmap, int width,
                                         int height) {
    tifffile_s* f = slot(handle);
    if (!f || !bitmap || !bitmap->bits || width == 0 || height == 0) return 0;
    tiffpagereader_c reader;
    reader.bind(handle, f);
    tiffpageinfo_s d = info ? *info : defaultpageinfo(1);
    if (!reader.allocatebitmappage(width, height)) return 0;
    if (bitmap->width != kFaxPixels || bitmap->stride < kFaxLineBytes || bitmap->height <= 0) return 0;
    const int rows = std::min(height, bitmap->height);
    for (int r = 0; r < rows; ++r)
        std::memcpy(reader.page() + std::size_t(r) * kFaxLineBytes, bitmap->bits + std::size_t(r) * bitmap->stride,
                    kFaxLineBytes);
    // The page is appended before its lines are written. It works on the copy d, so the caller's
    // info is updated only once the append has succeeded.
    if (tiffAppendPage(handle, &d) != 0) return 0;
    if (info) *info = d;
    return writepagelines(handle, &reader, d.yres > 100, 0, -1);
}

// Pages count from 1. A page past the end gives 0, as does one that cannot be decoded.
BXPAGES_API int tiffDisplayPage(const char* path, int page, faxbitmap_s* target, int x, int y, int w, int h) {
    if (!path || !target || !target->bits || w <= 0 || h <= 0 || page <= 0) return 0;
    int handle = -1;
    if (tiffOpenFile(path, &handle) != 0) return 0;
    setacceptg4(handle, 1);
    int drawn = 0;
    tiffpageinfo_s d{};
    int n = 0;
    for (int r = tiffFindFirstPage(handle, &d); r == 0; r = tiffFindNextPage(handle, &d)) {
        if (++n != page) continue;
        tiffpagereader_c reader;
        reader.bind(handle, slot(handle));
        if (reader.decodepage() && reader.page() && reader.pagelines() > 0) {
            scalepage(reader.page(), reader.pagelines(), *target, x, y, w, h, true);
            drawn = 1;
        }
        break;
    }
    tiffCloseFile(handle);
    return drawn;
}
