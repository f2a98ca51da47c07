// Intersection lists of the partial redraw.
#include "intersect.h"

#include <algorithm>

namespace vad32an {

namespace {
// The rectangle the redraw uses: raw gesture coordinates plus the scroll
// while created or moved, else the cached or freshly translated one.
WinRect redrawRect(Session& s, AnnObject& o) {
  // The new translation is stored but neither cache byte is set, so it is repeated on each call
  // until both are valid. While an object is created or moved its rect holds client coordinates,
  // which imageToWindowRect must not translate.
  if (!(o.selected & (OBJ_CREATING | OBJ_MOVING)) && !(o.cacheValid && o.winRectValid)) {
    o.winRect = imageToWindowRect(s, o.rect);
    return o.winRect;
  }
  return objectWindowRect(s, o);
}

void appendIfMeets(Session& s, IntersectionList& out, uint32_t h, AnnObject& o, const WinRect& area) {
  const WinRect w = normalised(redrawRect(s, o));
  if (rectsMeet(w, area)) out.push_back({h, intersection(w, area)});
}

// Walks the list from its head, so the cost grows with the object's place in it. Gives -1 for an
// object not in the list or behind a handle that no longer resolves.
long positionOf(const Session& s, uint32_t object) {
  long i = 0;
  for (uint32_t h = s.list; h; ++i) {
    if (h == object) return i;
    const AnnObject* o = objects().get(h);
    if (!o) break;
    h = o->next;
  }
  return -1;
}
}  // namespace

IntersectionList buildIntersectionWithRect(Session& s, uint32_t start, uint16_t page, const WinRect& area,
                                           bool fromStart, bool copies) {
  IntersectionList out;
  if (fromStart) {
    for (uint32_t h = start; h;) {
      AnnObject* o = lockObject(s, h, "BuildIntersectionWithRect", "!pObj");
      if (!o) break;
      if (o->page == page) appendIfMeets(s, out, h, *o, area);
      h = o->next;
    }
  }
  // The copies head the chain at s.current, so the walk ends at the first object without OBJ_COPY.
  // Coming last, they land on top when the list is drawn forwards.
  if (copies && inSelectMode(s)) {
    for (uint32_t h = s.current; h;) {
      AnnObject* c = objects().get(h);
      if (!c || !(c->selected & OBJ_COPY)) break;
      if (c->page == page) appendIfMeets(s, out, h, *c, area);
      h = c->next;
    }
  }
  return out;
}

void addToIntersectionList(Session& s, IntersectionList& list, uint32_t object, const WinRect& clip) {
  // base() of the reverse iterator is the place just after the match: with nodes A, B, B, C
  // another B goes in before C.
  auto lastOfObject = std::find_if(list.rbegin(), list.rend(), [&](const auto& n) { return n.object == object; });
  if (lastOfObject != list.rend()) {
    list.insert(lastOfObject.base(), {object, clip});
    return;
  }
  const long pos = positionOf(s, object);
  // Needs the list already sorted by position. Into positions 0, 2, 3 an object at 1 goes before
  // the 2.
  auto at = std::find_if(list.begin(), list.end(), [&](const auto& n) { return positionOf(s, n.object) > pos; });
  list.insert(at, {object, clip});
}

IntersectionList buildIntersectionList(Session& s) {
  IntersectionList out;
  for (uint32_t h = s.current; h;) {
    AnnObject* c = objects().get(h);
    if (!c || !(c->selected & OBJ_COPY)) break;
    AnnObject* orig = objects().get(c->original);
    if (orig && orig->page == s.curPage) {
      const WinRect area = normalised(redrawRect(s, *orig));
      // An object that overlaps the originals of two copies gets two nodes, each with its own
      // clip.
      for (uint32_t k = s.list; k;) {
        AnnObject* o = objects().get(k);
        if (!o) break;
        if (o->page == s.curPage) {
          const WinRect w = normalised(redrawRect(s, *o));
          if (rectsMeet(w, area)) addToIntersectionList(s, out, k, intersection(w, area));
        }
        k = o->next;
      }
    }
    h = c->next;
  }
  return out;
}

void drawIntersections(Session& s, int16_t idx, uint32_t dc, const IntersectionList& list, uint16_t mode,
                       bool includeSelected, bool reverse, uint32_t extra) {
  auto draw = [&](const IntersectionNode& n) {
    // Nodes hold handles, not pointers, so an object freed since the list was built is skipped
    // here.
    const AnnObject* o = objects().get(n.object);
    if (!o) {
      trace("DrawIntersections", "!pStack");
      return;
    }
    // Any bit of selected counts, so objects being created, moved or edited are skipped too;
    // copies are drawn either way.
    if (o->selected && !(o->selected & OBJ_COPY) && !includeSelected) return;
    // A failing object is skipped; the rest of the list is drawn.
    drawObject(idx, dc, n.object, mode, n.clip, extra);
  };
  if (reverse)
    std::for_each(list.rbegin(), list.rend(), draw);
  else
    std::for_each(list.begin(), list.end(), draw);
}

}  // namespace vad32an
