// The exported font measuring call, over the engine's realised fonts.
#include <cstring>

#include "font.h"
#include "vad32an_font.h"

namespace vad32an {

// Reports the heights of a face by realising it through Font::create and copying four of its
// metrics; if that fails, it returns false and leaves out untouched.
bool measureFont(const char* face, int32_t height, int32_t weight, bool italic, FontHeights& out) {
  gdi::LogFont lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  // A null face leaves the name empty, which the font lookup treats as Arial.
  if (face) std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  const std::shared_ptr<gdi::Font> font = gdi::Font::create(lf, height);
  if (!font) return false;
  const gdi::TextMetric& tm = font->metrics();
  out = {tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading};
  return true;
}

int32_t mulDiv(int32_t a, int32_t b, int32_t c) { return gdi::MulDiv(a, b, c); }

}  // namespace vad32an
