// Text output in GDI's place on the engine's 32-bit images: a device
// context's text state (mapping, selected font, colours, background mode,
// justification, clip box) and TextOutA, GetTextExtentPoint32A,
// GetTextMetrics, SetTextJustification, a solid polygon and
// SaveDC / RestoreDC. A context without a target only measures.
#pragma once

#include <QImage>
#include <memory>
#include <string_view>
#include <vector>

#include "font.h"
#include "mapping.h"

namespace vad32an::gdi {

enum : int { TRANSPARENT = 1, OPAQUE = 2 };

struct Point {
  int32_t x = 0, y = 0;
};

class DrawContext {
 public:
  explicit DrawContext(QImage* target = nullptr) : target_(target) {}

  QImage* target() const { return target_; }
  Mapping& mapping() { return state_.map; }
  const Mapping& mapping() const { return state_.map; }

  // Selects a font; its lfHeight is in logical units. False when no font
  // file serves it (the previous font stays).
  bool selectFont(const LogFont& lf);
  void setTextColor(QRgb c) { state_.text = c; }
  void setBkColor(QRgb c) { state_.bk = c; }
  void setBkMode(int mode) { state_.bkMode = mode; }
  QRgb textColor() const { return state_.text; }
  QRgb bkColor() const { return state_.bk; }
  // Glyphs without grey edges (black-and-white images).
  void setMonochrome(bool mono) { state_.mono = mono; }
  // Device clip box (empty: the whole target).
  void setClip(const QRect& device) { state_.clip = device; }

  // Logical units, through the mapping.
  TextMetric textMetrics() const;
  int32_t textExtent(std::string_view bytes) const;
  // `extra` logical units spread over the next `breaks` blanks written or
  // measured; (0, 0) ends it. Units left over go one each to the first blanks.
  void setTextJustification(int32_t extra, int32_t breaks);
  // Writes the bytes with the cell's top-left at logical (x, y); in OPAQUE
  // mode the cells are filled with the background colour first.
  void textOut(int32_t x, int32_t y, std::string_view bytes);
  // A polygon filled and outlined in one colour (logical points).
  void polygon(const std::vector<Point>& points, QRgb colour);

  int saveDC();
  bool restoreDC(int level);

 private:
  struct State {
    Mapping map;
    LogFont logFont;
    std::shared_ptr<Font> font;
    QRgb text = 0xFF000000, bk = 0xFFFFFFFF;
    int bkMode = OPAQUE;
    bool mono = false;
    QRect clip;
    int32_t justExtra = 0, justBreaks = 0, justSeen = 0;  // device units
  };
  // The device advance of a blank under justification (advances the count when `consume`).
  int32_t breakExtra(bool consume, int32_t& seen) const;
  QRect clipBox() const;
  QImage* target_;
  State state_;
  std::vector<State> saved_;
};

}  // namespace vad32an::gdi
