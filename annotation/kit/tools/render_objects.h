// bxannotate render --objects: shapes from a script drawn over a page by
// the annotation engine, in colour or as black-and-white burn-in.
#pragma once

#include <QImage>

#include <string>

namespace bxannotate {

// How the page was rendered: its unrotated size at 100 %, its number from
// 0, and the scale, stretch (aspect) and rotation of the rendered image.
struct PageView {
  int imageWidth = 0, imageHeight = 0;
  int page0 = 0;
  int scale = 100, aspect = 100, rotation = 0, resolution = 0;
};

// Draws the script's objects over `page` and writes the PNG to `out` (a
// temporary file beside it, then renamed). A bad line is reported by number
// and nothing is written. Exit status: 0 done, 1 failed.
int renderObjects(const QImage& page, const PageView& view, const std::string& script, bool mono,
                  const std::string& out);

}  // namespace bxannotate
