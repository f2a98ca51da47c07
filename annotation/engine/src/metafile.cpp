// Playing a recorded metafile.
#include "metafile.h"

namespace vad32an::gdi {

namespace {
// Joins the call operators of the lambdas into one overload set, so a Record alternative without a
// lambda of its own does not compile.
template <class... F>
struct Visitor : F... {
  using F::operator()...;
};
template <class... F>
Visitor(F...) -> Visitor<F...>;
}  // namespace

// Plays in recorded order, because fonts, colours and justification act on the text records after
// them. Save and restore keep those settings from leaking into the caller's context, and the
// records stay, so playing can be repeated.
void Metafile::play(DrawContext& dc) const {
  const int level = dc.saveDC();
  for (const Record& r : records_) {
    std::visit(Visitor{[&](const SelectFont& x) { dc.selectFont(x.lf); },
                       [&](const TextColor& x) { dc.setTextColor(x.c); },
                       [&](const BkColor& x) { dc.setBkColor(x.c); },
                       [&](const BkMode& x) { dc.setBkMode(x.mode); },
                       [&](const Justification& x) { dc.setTextJustification(x.extra, x.breaks); },
                       [&](const TextOut& x) { dc.textOut(x.x, x.y, x.bytes); },
                       [&](const Polygon& x) { dc.polygon(x.points, x.colour); }},
               r);
  }
  dc.restoreDC(level);
}

std::vector<std::string> Metafile::texts() const {
  std::vector<std::string> out;
  for (const Record& r : records_)
    if (const auto* t = std::get_if<TextOut>(&r)) out.push_back(t->bytes);
  return out;
}

}  // namespace vad32an::gdi
