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
  void selectFont(const LogFont& lf) { records_.emplace_back(SelectFont{lf}); }
  void setTextColor(QRgb c) { records_.push_back(TextColor{c}); }
  void setBkColor(QRgb c) { records_.push_back(BkColor{c}); }
  void setBkMode(int mode) { records_.push_back(BkMode{mode}); }
  void setTextJustification(int32_t extra, int32_t breaks) { records_.push_back(Justification{extra, breaks}); }
  void textOut(int32_t x, int32_t y, std::string_view bytes) {
    records_.emplace_back(std::in_place_type<TextOut>, TextOut{x, y, std::string(bytes)});
  }
  void polygon(std::vector<Point> points, QRgb colour) { records_.emplace_back(std::in_place_type<Polygon>, Polygon{std::move(points), colour}); }

  // Plays every record into the context, inside SaveDC / RestoreDC.
  void play(DrawContext& dc) const;
  bool empty() const { return records_.empty(); }
  size_t size() const { return records_.size(); }
  // The texts written, in order (for inspection).
  std::vector<std::string> texts() const;

  struct SelectFont { LogFont lf; };
  struct TextColor { QRgb c = 0; };
  struct BkColor { QRgb c = 0; };
  struct BkMode { int mode = 0; };
  struct Justification { int32_t extra = 0, breaks = 0; };
  struct TextOut { int32_t x = 0, y = 0; std::string bytes; };
  struct Polygon { std::vector<Point> points; QRgb colour = 0; };
  using Record = std::variant<SelectFont, TextColor, BkColor, BkMode, Justification, TextOut, Polygon>;
  const std::vector<Record>& records() const { return records_; }

 private:
  std::vector<Record> records_;
};

}  // namespace vad32an::gdi
