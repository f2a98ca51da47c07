// What the viewer's program and window tests share without a display: faxes
// written by the kit's writer, their page counts, the pages of a printed
// PDF, and the client language that lets the viewer start.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ulvhlps/registry.h"
#include "ulvimaging/imaging.h"
#include "viewer/wire.h"

namespace viewertest {

// A fax of `pages` blank fine pages (1728 x 2200 at 204 x 196 dpi).
inline bool writeFax(const std::string& path, int pages) {
    std::int16_t blank = qq_OpenFile("&1728x2200x204x196x1x1x");
    if (blank < 0) return false;
    std::uint32_t bitmap = qq_LoadBitmap(blank, nullptr);
    bool ok = bitmap && qq_FaxOpenFile(path.c_str(), 0, 1, 1) == 0;
    for (int p = 0; ok && p < pages; ++p) {
        if (p) ok = qq_FaxBeginNextPage() == 0;
        ok = ok && qq_FaxDumpBitmap(bitmap, std::int16_t(p), 0, 0, 0, 0, 0, 0) == 0 && qq_FaxEndPage() == 0;
    }
    ok = qq_FaxCloseFile() == 0 && ok;
    qq_DeleteBitmap(bitmap);
    qq_CloseFile(blank);
    return ok;
}

// The pages of an image file as the kit counts them; -1 when it cannot open it.
inline int pagesOf(const std::string& path) {
    std::int16_t h = qq_OpenFile(path.c_str());
    if (h < 0) return -1;
    int n = qq_GetNumberOfPages(h);
    qq_CloseFile(h);
    return n;
}

// Pages of a PDF as pdfinfo reports them; -1 when it cannot tell.
inline int pdfPages(const std::string& path) {
    FILE* p = popen(("pdfinfo '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p) return -1;
    char line[512];
    int pages = -1;
    while (std::fgets(line, sizeof line, p))
        if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
    pclose(p);
    return pages;
}

// The client's configured language: without it the viewer does not start.
inline void setClientLanguage() {
    ulvhlps::registry_c k(ulvhlps::registry_c::localmachine);
    ASSERT_TRUE(k.open(viewer::kClientConfigKey, ulvhlps::registry_c::readwriteaccess));
    ASSERT_TRUE(k.setstring(u"language", u"english", 0));
}

}  // namespace viewertest
