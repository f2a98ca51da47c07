// The annotation engine's calls as this layer uses them: blocks the engine
// hands out are read with `blocktext` and freed with it; device contexts over
// an image come from the engine's surface.
#pragma once

#include <cstdint>
#include <string>

#include "vad32an.h"

class QImage;

namespace vad32qq::engine {

// The text of a block (a NUL-terminated path) and frees the block; "" for 0.
std::string blocktext(std::uint32_t block);

// Whether `target` is one of the files the session shows (a page's base
// image, an annotation file it is embedded in, a stamp's image), under any
// name that leads to it.
bool isownimage(std::int16_t session, const std::string& target);

// The engine's window services, caret and message boxes through this layer
// (its views and host), unless others are installed already.
void bindhosts();

// A device context drawing onto an image.
std::uint32_t surfacedc(QImage* image);
void deletesurfacedc(std::uint32_t dc);

}  // namespace vad32qq::engine
