// TextOutA and its measuring companions on a DrawContext.
#include "textout.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace vad32an::gdi {

// Measures and writes text by mapping logical positions to device pixels, adding up the selected
// font's device widths there, and mapping measurements back. A font must be selected first;
// without one, measuring gives the default metrics or 0 and textOut does nothing. Written blanks
// advance the justification count held in the state, which saveDC and restoreDC copy whole, font
// and mapping included.
bool DrawContext::selectFont(const LogFont& lf) {
  const int32_t deviceHeight = state_.map.heightToDevice(lf.lfHeight);
  // A nonzero height that scales down to 0 becomes one pixel with its sign kept, because a LOGFONT
  // height of 0 asks for a default size.
  std::shared_ptr<Font> f = Font::create(lf, deviceHeight == 0 && lf.lfHeight != 0 ? (lf.lfHeight < 0 ? -1 : 1)
                                                                                   : deviceHeight);
  if (!f) return false;
  state_.font = std::move(f);
  state_.logFont = lf;
  return true;
}

TextMetric DrawContext::textMetrics() const {
  TextMetric tm;
  if (!state_.font) return tm;
  const TextMetric& d = state_.font->metrics();
  tm.tmHeight = state_.map.heightToLogical(d.tmHeight);
  tm.tmAscent = state_.map.heightToLogical(d.tmAscent);
  tm.tmDescent = state_.map.heightToLogical(d.tmDescent);
  tm.tmInternalLeading = state_.map.heightToLogical(d.tmInternalLeading);
  tm.tmExternalLeading = state_.map.heightToLogical(d.tmExternalLeading);
  tm.tmAveCharWidth = state_.map.widthToLogical(d.tmAveCharWidth);
  return tm;
}

int32_t DrawContext::breakExtra(bool consume, int32_t& seen) const {
  if (state_.justBreaks <= 0) return 0;
  int32_t e = state_.justExtra / state_.justBreaks;
  // The remainder goes out one pixel at a time: 11 over 3 blanks gives 4, 4, 3.
  if (seen < state_.justExtra % state_.justBreaks) ++e;
  if (consume) ++seen;
  return e;
}

int32_t DrawContext::textExtent(std::string_view bytes) const {
  if (!state_.font) return 0;
  // Starts from the blanks already written but counts in a local copy, so measuring does not use
  // up justification.
  int32_t w = 0, seen = state_.justSeen;
  for (char ch : bytes) {
    const uint8_t b = uint8_t(ch);
    w += state_.font->width(b);
    if (b == ' ') w += breakExtra(true, seen);
  }
  return state_.map.widthToLogical(w);
}

void DrawContext::setTextJustification(int32_t extra, int32_t breaks) {
  // Converted once, here; a mapping changed later does not rescale the stored amount.
  state_.justExtra = breaks > 0 ? state_.map.widthToDevice(extra) : 0;
  state_.justBreaks = breaks > 0 ? breaks : 0;
  state_.justSeen = 0;
}

QRect DrawContext::clipBox() const {
  if (!target_) return {};
  // Intersecting with the target keeps the direct scan line writes in textOut inside the image.
  return state_.clip.isEmpty() ? target_->rect() : state_.clip.intersected(target_->rect());
}

void DrawContext::textOut(int32_t x, int32_t y, std::string_view bytes) {
  if (!state_.font) return;
  const Font& f = *state_.font;
  const int32_t x0 = state_.map.toDeviceX(x), y0 = state_.map.toDeviceY(y);
  // One entry more than there are bytes: the last is the end of the run. From 10, widths 5 and 7
  // give 10, 15, 22, so the background fills columns 10 to 21.
  std::vector<int32_t> pos(bytes.size() + 1, x0);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    // Runs before the target check, so a context that only measures still counts its blanks.
    pos[i + 1] = pos[i] + f.width(b) + (b == ' ' ? breakExtra(true, state_.justSeen) : 0);
  }
  if (!target_) return;
  QImage& img = *target_;
  const QRect clip = clipBox();
  const int32_t h = f.metrics().tmHeight;
  if (state_.bkMode == OPAQUE) {
    const QRect cell = QRect(QPoint(x0, y0), QPoint(pos.back() - 1, y0 + h - 1)).intersected(clip);
    for (int r = cell.top(); r <= cell.bottom() && !cell.isEmpty(); ++r) {
      QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(r));
      std::fill(line + cell.left(), line + cell.right() + 1, state_.bk | 0xFF000000);
    }
  }
  for (size_t i = 0; i < bytes.size(); ++i)
    f.drawGlyph(img, pos[i], y0, uint8_t(bytes[i]), state_.text, clip, state_.mono);
  auto rule = [&](int32_t ry) {
    // A sixteenth of the cell height, at least one pixel: height 40 gives 2.
    const int thick = std::max(1, h / 16);
    const QRect band = QRect(QPoint(x0, ry), QPoint(pos.back() - 1, ry + thick - 1)).intersected(clip);
    for (int r = band.top(); r <= band.bottom() && !band.isEmpty(); ++r) {
      QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(r));
      std::fill(line + band.left(), line + band.right() + 1, state_.text | 0xFF000000);
    }
  };
  if (f.underline()) rule(y0 + f.metrics().tmAscent + 1);
  if (f.strikeOut()) rule(y0 + f.metrics().tmAscent * 2 / 3);
}

void DrawContext::polygon(const std::vector<Point>& points, QRgb colour) {
  if (!target_ || points.size() < 2) return;
  QPolygon poly;
  for (const Point& p : points) poly << QPoint(state_.map.toDeviceX(p.x), state_.map.toDeviceY(p.y));
  QPainter painter(target_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setClipRect(clipBox());
  painter.setPen(QPen(QColor::fromRgb(colour), 1));
  painter.setBrush(QColor::fromRgb(colour));
  painter.drawPolygon(poly);
}

int DrawContext::saveDC() {
  saved_.push_back(state_);
  return int(saved_.size());
}

bool DrawContext::restoreDC(int level) {
  // Negative levels count back from the newest save: with three saved, -1 becomes 3.
  if (level < 0) level = int(saved_.size()) + 1 + level;
  if (level < 1 || level > int(saved_.size())) return false;
  state_ = saved_[size_t(level - 1)];
  // Drops the restored level and those saved after it, so restoring 2 of 3 leaves one.
  saved_.resize(size_t(level - 1));
  return true;
}

}  // namespace vad32an::gdi
