// Growing a note's rectangle to the height its text needs, within the page.
#include <algorithm>

#include "model.h"

namespace vad32an {

bool growNote(Session& s, AnnObject& o, int32_t h, int rotation) {
  const bool sideways = rotation == 90 || rotation == 270;
  // Along the text's vertical: top and bottom, or left and right when turned.
  int32_t& first = sideways ? o.rect.left : o.rect.top;
  int32_t& last = sideways ? o.rect.right : o.rect.bottom;
  const int32_t limit = sideways ? s.imageWidth : s.imageHeight;
  if (h < 1 || h <= last - first) return false;
  if (rotation == 0 || rotation == 90) {
    last = std::min(first + h, limit);
    if (last - first < h) first = std::max(last - h, 0);
  } else {
    first = std::max(last - h, 0);
    if (last - first < h) last = std::min(first + h, limit);
  }
  o.winRect = imageToWindowRect(s, o.rect);
  o.cacheValid = o.winRectValid = 0;
  return true;
}

}  // namespace vad32an
