// One object per script line: KIND L T R B [key=value ...], with KIND rect,
// highlight, whiteout, blackout, circle or arrow (an arrow runs from L T to
// its head at R B); keys colour, fill (#RRGGBB), width, filled, opaque
// (0 or 1), rop (0xHEX), head and page (from 1). Empty lines and lines
// starting with # are skipped. What a line leaves open comes from the tool
// defaults of a fresh session.
#include "render_objects.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "model.h"
#include "raster.h"
#include "surface.h"
#include "vad32an.h"

namespace bxannotate {

namespace {

struct Item {
  int family = 0;  // 0 rectangle family, 2 circle, 4 arrow
  _ann_base_record_struct base{};
  _ann_rect_record_struct rect{};
  _ann_circ_record_struct circ{};
  _ann_arow_record_struct arow{};
  int line = 0;
};

bool integer(const std::string& s, long lo, long hi, long& out, int base = 10) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, base);
  if (*end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// #RRGGBB into an RGB quad (bytes blue, green, red: the word reads 0x00RRGGBB).
bool colour(const std::string& s, uint32_t& out) {
  long v = 0;
  if (s.size() != 7 || s[0] != '#' || s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos ||
      !integer(s.substr(1), 0, 0xFFFFFF, v, 16))
    return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// The session's defaults for a kind, with the kind's own type and colours.
bool startItem(int16_t s, const std::string& kind, Item& it) {
  if (kind == "circle") {
    it.family = 2;
    return an_GetCircDefaultObj(s, &it.base, &it.circ) == 0;
  }
  if (kind == "arrow") {
    it.family = 4;
    return an_GetArowDefaultObj(s, &it.base, &it.arow) == 0;
  }
  if (an_GetRectDefaultObj(s, &it.base, &it.rect) != 0) return false;
  if (kind == "rect") {
    it.base.type = ANN_TYPE_RECT;
  } else if (kind == "highlight") {
    it.base.type = ANN_TYPE_HILITE;
  } else if (kind == "whiteout" || kind == "blackout") {
    it.base.type = ANN_TYPE_WHITEOUT;
    it.base.colour = it.rect.fillColour = kind == "whiteout" ? 0x00FFFFFF : 0;
    it.base.opaque = 1;
    it.rect.filled = 1;
  } else {
    return false;
  }
  return true;
}

// One key=value of a line into the item's records.
bool applyKey(Item& it, const std::string& key, const std::string& value) {
  long v = 0;
  uint32_t c = 0;
  auto setShape = [&](auto& rec) {
    if (key == "fill" && colour(value, c)) return rec.fillColour = c, true;
    if (key == "width" && integer(value, 0, 1000, v)) return rec.width = uint16_t(v), true;
    if (key == "filled" && integer(value, 0, 1, v)) return rec.filled = uint16_t(v), true;
    if (key == "rop" && value.rfind("0x", 0) == 0 && integer(value.substr(2), 0, 0xFFFFFF, v, 16))
      return rec.dwRop = uint32_t(v), true;
    return false;
  };
  if (key == "colour" && colour(value, c)) return it.base.colour = c, true;
  if (key == "opaque" && integer(value, 0, 1, v)) return it.base.opaque = uint16_t(v), true;
  if (key == "page" && integer(value, 1, 32767, v)) return it.base.page = uint16_t(v - 1), true;
  if (it.family == 0) return setShape(it.rect);
  if (it.family == 2) return setShape(it.circ);
  if (key == "head" && integer(value, 0, 65535, v)) return it.arow.type = uint16_t(v), true;
  if (key == "width" && integer(value, 0, 1000, v)) return it.arow.width = uint16_t(v), true;
  if (key == "rop" && value.rfind("0x", 0) == 0 && integer(value.substr(2), 0, 0xFFFFFF, v, 16))
    return it.arow.dwRop = uint32_t(v), true;
  return false;
}

// The arrow's direction from its start to its head, as a drag gives it.
int16_t direction(long x0, long y0, long x1, long y1) {
  if (y0 >= y1) return x1 <= x0 ? -12 : -3;
  return x1 <= x0 ? 3 : 12;
}

bool parseLine(int16_t s, const std::string& text, int page0, Item& it, std::string& why) {
  std::istringstream in(text);
  std::string kind;
  in >> kind;
  if (!startItem(s, kind, it)) return why = "unknown kind '" + kind + "'", false;
  long v[4];
  for (long& c : v) {
    std::string word;
    if (!(in >> word) || !integer(word, -32768, 32767, c)) return why = "four coordinates expected", false;
  }
  it.base.page = uint16_t(page0);
  for (std::string word; in >> word;) {
    const auto eq = word.find('=');
    if (eq == std::string::npos || !applyKey(it, word.substr(0, eq), word.substr(eq + 1)))
      return why = "bad setting '" + word + "'", false;
  }
  if (it.family == 4) it.arow.direction = direction(v[0], v[1], v[2], v[3]);
  it.base.left = int32_t(std::min(v[0], v[2]));
  it.base.right = int32_t(std::max(v[0], v[2]));
  it.base.top = int32_t(std::min(v[1], v[3]));
  it.base.bottom = int32_t(std::max(v[1], v[3]));
  return true;
}

// The target bitmap's depth as the engine asks for it: one bit for burn-in.
class TargetDepth : public vad32an::BitmapHost {
 public:
  TargetDepth(int w, int h, bool mono) : w_(w), h_(h), mono_(mono) {}
  bool info(uint32_t bitmap, vad32an::BitmapInfo& out) override {
    if (bitmap != kBitmap) return false;
    out = {w_, h_, mono_ ? 1 : 24, 1};
    return true;
  }
  static constexpr uint32_t kBitmap = 1;

 private:
  int w_, h_;
  bool mono_;
};

}  // namespace

int renderObjects(const QImage& page, const PageView& view, const std::string& script, bool mono,
                  const std::string& out) {
  const int page0 = view.page0;
  std::ifstream file(script);
  if (!file) {
    std::fprintf(stderr, "bxannotate: cannot read %s\n", script.c_str());
    return 1;
  }
  QImage target = page.convertToFormat(QImage::Format_RGB32);
  TargetDepth depth(target.width(), target.height(), mono);
  vad32an::setBitmapHost(&depth);
  _ann_env_struct env{};
  env.hBitmap = TargetDepth::kBitmap;
  env.curPage = uint16_t(page0);
  env.clientWidth = env.scaledWidth = int16_t(target.width());
  env.clientHeight = env.scaledHeight = int16_t(target.height());
  env.imageWidth = int16_t(view.imageWidth);
  env.imageHeight = int16_t(view.imageHeight);
  env.scale = int16_t(view.scale);
  env.aspect = int16_t(view.aspect);
  env.rotation = int16_t(view.rotation);
  env.resolution = int16_t(view.resolution);
  const int16_t s = an_AnnotationInit(&env);
  const uint32_t dc = vad32an::createSurfaceDC(&target);
  auto finish = [&](int status) {
    if (s >= 0) an_AnnotationShutdown(s, 0);
    vad32an::deleteSurfaceDC(dc);
    vad32an::setBitmapHost(nullptr);
    return status;
  };
  if (s < 0 || !dc) {
    std::fprintf(stderr, "bxannotate: no annotation session\n");
    return finish(1);
  }
  // The whole script is read first: a bad line writes nothing.
  std::vector<Item> items;
  std::string text;
  for (int n = 1; std::getline(file, text); ++n) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos || text[first] == '#') continue;
    Item it;
    it.line = n;
    std::string why;
    if (!parseLine(s, text, page0, it, why)) {
      std::fprintf(stderr, "bxannotate: %s:%d: %s\n", script.c_str(), n, why.c_str());
      return finish(1);
    }
    items.push_back(it);
  }
  for (const Item& it : items) {
    uint32_t h = 0;
    if (it.family == 0) h = an_AddRectObj(s, dc, &it.base, &it.rect);
    if (it.family == 2) h = an_AddCircObj(s, dc, &it.base, &it.circ);
    if (it.family == 4) h = an_AddArowObj(s, dc, &it.base, &it.arow);
    if (!h) {
      std::fprintf(stderr, "bxannotate: %s:%d: the object cannot be added\n", script.c_str(), it.line);
      return finish(1);
    }
  }
  const QImage result = mono ? vad32an::gdi::reduceToMono(target) : target;
  const std::string temp = out + ".tmp";
  if (!result.save(QString::fromLocal8Bit(temp.c_str()), "PNG") || std::rename(temp.c_str(), out.c_str()) != 0) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "bxannotate: cannot write %s\n", out.c_str());
    return finish(1);
  }
  return finish(0);
}

}  // namespace bxannotate
