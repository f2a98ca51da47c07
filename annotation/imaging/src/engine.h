// The annotation engine's calls as this layer uses them: blocks the engine
// hands out are read with `blocktext` and freed with it; device contexts over
// an image come from the engine's surface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vad32an.h"

class QImage;

namespace vad32qq::engine {

// The text of a block (a NUL-terminated path) and frees the block; "" for 0.
std::string blocktext(std::uint32_t block);

// The files the session shows (each page's base image, an annotation file
// one is embedded in, each stamp's image), for a w32::userfile::Target's
// own files: a writer refuses them under any name that leads to them.
std::vector<std::string> ownimages(std::int16_t session);
// Those and the session's annotation file: what a burn never writes onto.
std::vector<std::string> ownfiles(std::int16_t session);

// The engine's window services, caret and message boxes through this layer
// (its views and host), unless others are installed already.
void bindhosts();

// A device context drawing onto an image.
std::uint32_t surfacedc(QImage* image);
void deletesurfacedc(std::uint32_t dc);

}  // namespace vad32qq::engine
