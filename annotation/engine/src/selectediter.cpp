// The selection iterators: the selected originals in object-list order,
// sharing the iteration cursor with the base iterators.
#include "model.h"

using namespace vad32an;

namespace {

// The first selected original in select mode: the first copy's original,
// or the current object itself when it is no copy.
uint32_t firstOriginal(const Session& s) {
  const AnnObject* c = objects().get(s.current);
  if (!c) return 0;
  return (c->selected & OBJ_COPY) ? c->original : s.current;
}

uint32_t nextSelected(uint32_t h) {
  const AnnObject* o = objects().get(h);
  return o ? o->nextSelected : 0;
}

// Draw mode answers none of the walking calls.
Session* selectModeSession(int16_t session) {
  Session* s = validSession(session);
  if (s && !inSelectMode(*s)) {
    s->lastError = ERR_STATE;
    return nullptr;
  }
  return s;
}

}  // namespace

VAD32AN_API uint32_t an_GetFirstSelectedBase(int16_t session, _ann_base_record_struct* base) {
  Session* s = validSession(session);
  if (!s) return 0;
  if (!inSelectMode(*s)) {
    // Only a note being drawn or edited, and a stamp just placed, answer.
    const bool note = s->toolType == ANN_TYPE_POSTIT &&
                      (s->process == ANN_PROCESS_CREATING || s->process == ANN_PROCESS_TEXT_EDITING ||
                       s->process == ANN_PROCESS_NOTE_PRESSED);
    if (!note && s->toolType != ANN_TYPE_BITMAP) {
      s->lastError = ERR_STATE;
      return 0;
    }
    const uint32_t h = reportBase(*s, s->current, base);
    s->cursor = 0;
    return h;
  }
  return reportBase(*s, firstOriginal(*s), base);
}

VAD32AN_API uint32_t an_GetNextSelectedBase(int16_t session, _ann_base_record_struct* base) {
  Session* s = selectModeSession(session);
  if (!s || !s->cursor) return 0;
  return reportBase(*s, nextSelected(s->cursor), base);
}

VAD32AN_API uint32_t an_GetPrevSelectedBase(int16_t session, _ann_base_record_struct* base) {
  Session* s = selectModeSession(session);
  if (!s || !s->cursor) return 0;
  uint32_t prev = 0;
  for (uint32_t h = firstOriginal(*s); h && h != s->cursor; h = nextSelected(h)) prev = h;
  return reportBase(*s, prev, base);
}

VAD32AN_API uint32_t an_GetLastSelectedBase(int16_t session, _ann_base_record_struct* base) {
  Session* s = selectModeSession(session);
  if (!s) return 0;
  uint32_t last = 0;
  for (uint32_t h = firstOriginal(*s); h; h = nextSelected(h)) last = h;
  return reportBase(*s, last, base);
}
