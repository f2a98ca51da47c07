// The annotation engine's exports as this layer calls them. The engine is
// being completed beside this library: the exports below that it may not
// define yet are weak references here, and `available` tells whether the
// loaded engine has them. A call whose export is missing answers as a
// failure of the engine would (3, -30, 0, a null block), so that the layer
// degrades instead of failing to load. Blocks the engine hands out are read
// with `blocktext` and freed with it.
#pragma once

#include <cstdint>
#include <string>

#include "vad32an.h"

// Exports of the engine's file, note, stamp and block families.
#pragma weak an_AnnotationOpen
#pragma weak an_AnnotationSave
#pragma weak an_AnnotationClose
#pragma weak an_GetBasePage
#pragma weak an_SetBasePage
#pragma weak an_NumberOfPages
#pragma weak an_GetAnnotationFileName
#pragma weak an_IsTempFile
#pragma weak an_GetFileLinkType
#pragma weak an_GetBmpObj
#pragma weak an_GetPostObj
#pragma weak an_GetPostStringProperty
#pragma weak an_AddBmpObj
#pragma weak an_AddPostObj
#pragma weak an_GetBmpDefaultObj
#pragma weak an_GetPostDefaultObj

class QImage;

namespace vad32qq::engine {

bool available(const void* function);
#define QQ_ENGINE_HAS(fn) ::vad32qq::engine::available(reinterpret_cast<const void*>(&fn))
// fn(args...) when the engine has it, else `fallback`.
#define QQ_ENGINE(fn, fallback, ...) (QQ_ENGINE_HAS(fn) ? fn(__VA_ARGS__) : (fallback))

// The text of a block (a NUL-terminated path) and frees the block; "" for 0.
std::string blocktext(std::uint32_t block);

// A device context drawing onto an image, 0 when the engine offers none.
std::uint32_t surfacedc(QImage* image);
void deletesurfacedc(std::uint32_t dc);

}  // namespace vad32qq::engine
