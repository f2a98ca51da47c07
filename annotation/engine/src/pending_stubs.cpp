// TEMPORARY: weak stand-ins for routines that work in progress elsewhere in
// the engine provides (the note's draw entry of the dispatch, an object's
// rotation word). Every definition is weak, so the real one replaces it;
// this file is deleted once all have landed.
#include "model.h"
#include "note.h"

namespace vad32an {

__attribute__((weak)) int16_t an_DrawPostIt(int16_t session, uint32_t dc, uint32_t object, uint16_t flags,
                                            int32_t left, int32_t top, int32_t right, int32_t bottom,
                                            uint32_t extra) {
  return an_DrawPostIt(session, dc, object, flags, WinRect{left, top, right, bottom}, extra);
}

__attribute__((weak)) bool objectRotation(Session&, uint32_t, int&) { return false; }

}  // namespace vad32an
