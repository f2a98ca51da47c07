// Weak references to the engine's exports that it may not define yet.
#include "engine.h"

#include <cstring>

// The bytes of a block the engine handed out.
extern "C" __attribute__((weak)) const uint8_t* an_LockBlock(uint32_t block);

// The engine's device contexts over an image (its surface module).
namespace vad32an {
__attribute__((weak)) uint32_t createSurfaceDC(QImage* target);
__attribute__((weak)) void deleteSurfaceDC(uint32_t dc);
}  // namespace vad32an

namespace vad32qq::engine {

bool available(const void* function) { return function != nullptr; }

std::string blocktext(std::uint32_t block) {
    if (!block) return {};
    std::string out;
    if (QQ_ENGINE_HAS(an_LockBlock)) {
        if (const std::uint8_t* p = an_LockBlock(block)) {
            const char* s = reinterpret_cast<const char*>(p);
            out.assign(s, strnlen(s, 4096));
        }
    }
    an_FreePropertyList(block);
    return out;
}

std::uint32_t surfacedc(QImage* image) {
    if (!QQ_ENGINE_HAS(vad32an::createSurfaceDC)) return 0;
    return vad32an::createSurfaceDC(image);
}

void deletesurfacedc(std::uint32_t dc) {
    if (dc && QQ_ENGINE_HAS(vad32an::deleteSurfaceDC)) vad32an::deleteSurfaceDC(dc);
}

}  // namespace vad32qq::engine
