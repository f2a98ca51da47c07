// Partial redraw: the parts of objects that lie in an area to be redrawn,
// in drawing order, and drawing them with one draw mask.
#pragma once

#include <vector>

#include "model.h"

namespace vad32an {

struct IntersectionNode {
  uint32_t object;
  WinRect clip;  // window coordinates
};
using IntersectionList = std::vector<IntersectionNode>;

// The objects of `page` from `start` to the end of the list (with
// `fromStart`), then, with `copies` in select mode, the selection copies,
// each with its part inside `area`.
IntersectionList buildIntersectionWithRect(Session& s, uint32_t start, uint16_t page, const WinRect& area,
                                           bool fromStart, bool copies);
// For every selection copy of the current page, the objects of the page
// that overlap its original, kept in drawing order.
IntersectionList buildIntersectionList(Session& s);
// Appends a node after the other nodes of the same object, or in the
// object's drawing-order place.
void addToIntersectionList(Session& s, IntersectionList& list, uint32_t object, const WinRect& clip);
// Draws the nodes in order (or last to first); objects with `selected`
// nonzero are skipped unless `includeSelected`.
void drawIntersections(Session& s, int16_t index, uint32_t dc, const IntersectionList& list, uint16_t mode,
                       bool includeSelected, bool reverse, uint32_t extra);

}  // namespace vad32an
