// Device contexts over a caller's image: how the layers above the engine
// (burn-in, the views) give the engine a page to draw its objects on. The
// handle is the u32 DC the an_ calls take.
#pragma once

#include <cstdint>

class QImage;

namespace vad32an {

// A DC drawing onto `target` (not owned; it must outlive the DC).
__attribute__((visibility("default"))) uint32_t createSurfaceDC(QImage* target);
__attribute__((visibility("default"))) void deleteSurfaceDC(uint32_t dc);

}  // namespace vad32an
