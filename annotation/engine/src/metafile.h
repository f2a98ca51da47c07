// A memory metafile in GDI's place: the drawing calls of a note's layout
// recorded in logical units and played later into any DrawContext, whose
// mapping then scales them (the text is laid out once and replayed at the
// view's scale).
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "textout.h"

namespace vad32an::gdi {

class Metafile {
 public:
  void selectFont(const LogFont& lf) { records_.push_back(SelectFont{lf}); }
  void setTextColor(QRgb c) { records_.push_back(TextColor{c}); }
  void setBkColor(QRgb c) { records_.push_back(BkColor{c}); }
  void setBkMode(int mode) { records_.push_back(BkMode{mode}); }
  void setTextJustification(int32_t extra, int32_t breaks) { records_.push_back(Justification{extra, breaks}); }
  void textOut(int32_t x, int32_t y, std::string_view bytes) {
    records_.push_back(TextOut{x, y, std::string(bytes)});
  }
  void polygon(std::vector<Point> points, QRgb colour) { records_.push_back(Polygon{std::move(points), colour}); }

  // Plays every record into the context, inside SaveDC / RestoreDC.
  void play(DrawContext& dc) const;
  bool empty() const { return records_.empty(); }
  size_t size() const { return records_.size(); }
  // The texts written, in order (for inspection).
  std::vector<std::string> texts() const;

  struct SelectFont { LogFont lf; };
  struct TextColor { QRgb c; };
  struct BkColor { QRgb c; };
  struct BkMode { int mode; };
  struct Justification { int32_t extra, breaks; };
  struct TextOut { int32_t x, y; std::string bytes; };
  struct Polygon { std::vector<Point> points; QRgb colour; };
  using Record = std::variant<SelectFont, TextColor, BkColor, BkMode, Justification, TextOut, Polygon>;
  const std::vector<Record>& records() const { return records_; }

 private:
  std::vector<Record> records_;
};

}  // namespace vad32an::gdi
