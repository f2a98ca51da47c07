// Growing a note's rectangle to the height its text needs, within its page.
#include <algorithm>

#include "anofile.h"
#include "note.h"

namespace vad32an {

namespace {
bool sideways(int rotation) { return rotation == 90 || rotation == 270; }

// The largest coordinate an annotation file holds.
constexpr int32_t kLargestCoordinate = 32767;
}  // namespace

bool notePageSize(const Session& s, uint16_t page, int32_t& width, int32_t& height) {
  if (const ano::FileRecord* r = ano::findRecord(sessionIndex(s)); r && page < r->pages.size()) {
    const ano::BasePage& p = r->pages[page];
    if (p.width > 0 && p.height > 0) {
      width = p.width;
      height = p.height;
      return true;
    }
  }
  if (page != s.curPage || s.imageWidth <= 0 || s.imageHeight <= 0) return false;
  width = s.imageWidth;
  height = s.imageHeight;
  return true;
}

bool growNote(Session& s, AnnObject& o, int32_t h, int rotation, int testRotation) {
  const int32_t extent = sideways(testRotation) ? o.rect.right - o.rect.left : o.rect.bottom - o.rect.top;
  if (h < 1 || h <= extent) return false;
  // Along the text's vertical: top and bottom, or left and right when turned.
  int32_t& first = sideways(rotation) ? o.rect.left : o.rect.top;
  int32_t& last = sideways(rotation) ? o.rect.right : o.rect.bottom;
  int32_t width = kLargestCoordinate, height = kLargestCoordinate;
  notePageSize(s, o.page, width, height);
  const int32_t limit = std::min(sideways(rotation) ? width : height, kLargestCoordinate);
  // A rectangle never shrinks: the axis grown may not be the one tested.
  if (last - first >= h) return false;
  const WinRect before = o.rect;
  if (rotation == 0 || rotation == 90) {
    last = std::min(first + h, limit);
    if (last - first < h) first = std::max(last - h, 0);
  } else {
    first = std::max(last - h, 0);
    if (last - first < h) last = std::min(first + h, limit);
  }
  if (o.rect == before) return false;
  o.winRect = imageToWindowRect(s, o.rect);
  o.cacheValid = o.winRectValid = 0;
  return true;
}

bool growNote(Session& s, AnnObject& o, int32_t h, int rotation) { return growNote(s, o, h, rotation, rotation); }

}  // namespace vad32an
