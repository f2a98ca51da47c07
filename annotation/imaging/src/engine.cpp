/*
 * Turns what the annotation engine hands out for a session into plain strings, and wraps its
 * device contexts over an image. Block handles go through blocktext, which the file lists use for
 * page references and the annotation file name. ownimages gathers and normalises the image names,
 * and ownfiles adds the annotation file to them.
 */
#include "engine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "vad32an_surface.h"

namespace vad32qq::engine {

std::string blocktext(std::uint32_t block) {
    if (!block) return {};
    std::string out;
    if (const std::uint8_t* p = an_LockBlock(block)) {
        const char* s = reinterpret_cast<const char*>(p);
        out.assign(s, strnlen(s, 4096));
    }
    an_FreePropertyList(block);
    return out;
}

std::vector<std::string> ownimages(std::int16_t session) {
    std::vector<std::string> files, own;
    for (std::int16_t p = 0, n = an_NumberOfPages(session); p < n; ++p) {
        std::uint16_t inside = 0;
        files.push_back(blocktext(an_GetBasePage(session, p, &inside)));
    }
    _ann_base_record_struct b{};
    for (std::uint32_t o = an_GetFirstBase(session, &b); o; o = an_GetNextBase(session, &b)) {
        _ann_bmp_record_struct r{};
        if (b.type == ANN_TYPE_BITMAP && an_GetBmpObj(session, o, &r) == 0)
            files.emplace_back(r.reference, strnlen(r.reference, sizeof r.reference));
    }
    for (std::string f : files) {
        // Only the path is kept, with forward slashes: "scans\a.tif;2" becomes "scans/a.tif".
        // References that are empty or start with '&' are left out.
        f = f.substr(0, f.find(';'));
        std::replace(f.begin(), f.end(), '\\', '/');
        if (!f.empty() && f[0] != '&') own.push_back(f);
    }
    return own;
}

std::vector<std::string> ownfiles(std::int16_t session) {
    std::vector<std::string> own = ownimages(session);
    own.push_back(blocktext(an_GetAnnotationFileName(session)));
    return own;
}

std::uint32_t surfacedc(QImage* image) { return vad32an::createSurfaceDC(image); }

void deletesurfacedc(std::uint32_t dc) {
    if (dc) vad32an::deleteSurfaceDC(dc);
}

}  // namespace vad32qq::engine
