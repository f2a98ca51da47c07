// The display mode of a session's objects: normal colour, hidden, or black
// and white; changing it renders every object again.
#include <algorithm>
#include <vector>

#include "model.h"

using namespace vad32an;

namespace {
std::vector<uint32_t> chain(uint32_t head, bool copies) {
  std::vector<uint32_t> out;
  for (uint32_t h = head; h;) {
    const AnnObject* o = objects().get(h);
    if (!o || (copies && !(o->selected & OBJ_COPY))) break;
    out.push_back(h);
    h = o->next;
  }
  return out;
}
}  // namespace

VAD32AN_API int16_t an_ChangeAnnotationViewMode(int16_t session, uint32_t dc, uint16_t mode, uint16_t redraw) {
  Session* sp = validSession(session);
  if (!sp || mode > ANN_VIEW_MONOCHROME) return kFail;
  Session& s = *sp;
  endTextEditing(s);
  const std::vector<uint32_t> list = chain(s.list, false);
  const std::vector<uint32_t> copies = inSelectMode(s) ? chain(s.current, true) : std::vector<uint32_t>{};
  for (const auto* group : {&list, &copies})
    for (uint32_t h : *group) {
      AnnObject* o = objects().get(h);
      o->viewMode = mode;
      o->cacheValid = o->winRectValid = 0;
    }
  if (!redraw) return 0;
  auto draw = [&](uint32_t h, uint16_t flags) {
    AnnObject* o = objects().get(h);
    drawObject(session, dc, h, flags, objectWindowRect(s, *o), 0);
  };
  // Handles lie over the objects: they go first and come back last.
  std::for_each(copies.rbegin(), copies.rend(), [&](uint32_t h) { draw(h, 2); });
  std::for_each(list.rbegin(), list.rend(), [&](uint32_t h) { draw(h, 2); });
  for (uint32_t h : list) draw(h, 13);
  for (uint32_t h : copies) draw(h, 13);
  return 0;
}
