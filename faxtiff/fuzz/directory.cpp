// Fuzz target of the directory reader: any bytes as a file are opened, their
// pages walked (Group 4 accepted too), and their data read raw, with the
// line-dropping filter, and decoded line by line.
#include <cstdint>
#include <cstdlib>

#include "fuzzfolder.h"
#include "faxtiff/bxpages.h"
#include "handles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string p = fuzzfolder::write("dir.tif", data, size);
    for (int g4 = 0; g4 < 2; ++g4) {
        int h = -1;
        if (tiffOpenFile(p.c_str(), &h) != 0) return 0;
        if (g4) bxpages::setacceptg4(h, 1);
        tiffpageinfo_s d{};
        int pages = 0;
        for (int r = tiffFindFirstPage(h, &d); r == 0 && pages < 64; r = tiffFindNextPage(h, &d), ++pages) {
            unsigned char buf[4096];
            int remaining = 0, n, total = 0;
            while ((n = tiffReadDataFast(h, buf, sizeof buf, 1, 1, &remaining)) > 0) {
                total += n;
                if (n > static_cast<int>(sizeof buf) || remaining < 0) std::abort();
            }
            tiffRewindPage(h);
            while (tiffReadDataFast(h, buf, 977, 0, 0, &remaining) > 0) {
            }
            tiffRewindPage(h);
            for (int i = 0; i < 3000 && tiffReadLineEx(h, buf, sizeof buf, 8, 3) > 0; ++i) {
            }
            (void)total;
        }
        if (tiffCloseFile(h) != 0) std::abort();
    }
    (void)tiffCountPages(p.c_str());
    (void)tiffIsColourTiff(p.c_str());
    (void)tiffIsGroup4Tiff(p.c_str());
    return 0;
}
