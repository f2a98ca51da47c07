#include "engine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ulvimaging/savefiles.h"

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

bool isownimage(std::int16_t session, const std::string& target) {
    std::vector<std::string> files;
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
        f = f.substr(0, f.find(';'));
        std::replace(f.begin(), f.end(), '\\', '/');
        if (!f.empty() && f[0] != '&' && ulvimaging::samefile(f, target)) return true;
    }
    return false;
}

std::uint32_t surfacedc(QImage* image) { return vad32an::createSurfaceDC(image); }

void deletesurfacedc(std::uint32_t dc) {
    if (dc) vad32an::deleteSurfaceDC(dc);
}

}  // namespace vad32qq::engine
