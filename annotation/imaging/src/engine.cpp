#include "engine.h"

#include <cstring>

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

std::uint32_t surfacedc(QImage* image) { return vad32an::createSurfaceDC(image); }

void deletesurfacedc(std::uint32_t dc) {
    if (dc) vad32an::deleteSurfaceDC(dc);
}

}  // namespace vad32qq::engine
