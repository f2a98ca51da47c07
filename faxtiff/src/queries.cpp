// Exports that look at a file as a whole, and the small ones.
#include "faxtiff/bxpages.h"
#include "handles.h"
#include "pagecheck.h"
#include "t4encoder.h"
#include "t4tables.h"

using namespace bxpages;

namespace {

// The compression of a file's first page, or -1.
int firstcompression(const char* path, bool acceptg4) {
    int h = -1;
    if (tiffOpenFile(path, &h) != 0) return -1;
    if (acceptg4) setacceptg4(h, 1);
    tiffpageinfo_s d{};
    int c = tiffFindFirstPage(h, &d) == 0 ? d.compression : -1;
    tiffCloseFile(h);
    return c;
}

}  // namespace

// Every page, Group 4 ones included; 0 also when a page cannot be read
// before the chain ends or loops (a count that leaves pages out is no count).
BXPAGES_API int tiffCountPages(const char* path) {
    int h = -1;
    if (tiffOpenFile(path, &h) != 0) return 0;
    setacceptg4(h, 1);
    int n = 0;
    tiffpageinfo_s d{};
    if (tiffFindFirstPage(h, &d) == 0) {
        ++n;
        while (tiffFindNextPage(h, &d) == 0) ++n;
    }
    if (pagesleft(h) && !loopsback(h)) n = 0;
    tiffCloseFile(h);
    return n;
}

BXPAGES_API int tiffIsColourTiff(const char* path) { return firstcompression(path, false) == 7 ? 1 : 0; }
BXPAGES_API int tiffIsGroup4Tiff(const char* path) { return firstcompression(path, true) == 4 ? 1 : 0; }
BXPAGES_API int tiffInvertPage(void) { return -1; }

BXPAGES_API int tiffGetFileHandle(int handle, void** out) {
    tifffile_s* f = slot(handle);
    if (!f) return -1;
    if (out) *out = f->file;
    return 0;
}

BXPAGES_API int EncodeLine(int, unsigned char* out, int* size, const unsigned char* line, int linebytes,
                           int lsbfirst) {
    if (!out || !size || !line || linebytes < 0) return -1;
    int n = T4LineEncoder(line, linebytes, out, *size, 0, 1);
    if (n <= 0) return -1;
    if (!lsbfirst) reversebytes(out, static_cast<std::size_t>(n));
    *size = n;
    return 0;
}
