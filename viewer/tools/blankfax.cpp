// blankfax OUT: writes the page the viewer opens when it is started with
// nothing named (blank.fax in the program folder): one white fine fax page,
// 1728 x 2200 at 204 x 196 dpi, through the imaging kit's fax writer. The
// build runs it; exit status 0 when the file was written.
#include <cstdint>
#include <cstdio>

#include "ulvimaging/imaging.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: blankfax OUT\n");
        return 2;
    }
    const std::int16_t blank = qq_OpenFile("&1728x2200x204x196x1x1x");
    const std::uint32_t bitmap = blank >= 0 ? qq_LoadBitmap(blank, nullptr) : 0;
    const bool opened = bitmap && qq_FaxOpenFile(argv[1], 0, 1, 1) == 0;
    bool ok = opened && qq_FaxDumpBitmap(bitmap, 0, 0, 0, 0, 0, 0, 0) == 0 && qq_FaxEndPage() == 0;
    if (opened) ok = qq_FaxCloseFile() == 0 && ok;
    if (bitmap) qq_DeleteBitmap(bitmap);
    if (blank >= 0) qq_CloseFile(blank);
    if (!ok) std::fprintf(stderr, "blankfax: %s could not be written\n", argv[1]);
    return ok ? 0 : 1;
}
