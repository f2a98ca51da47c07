// One object per script line: KIND L T R B [key=value ...], with KIND rect,
// highlight, whiteout, blackout, circle or arrow (an arrow runs from L T to
// its head at R B), note, stamp or field (a note carrying a template field);
// keys colour, fill (#RRGGBB), width, filled, opaque (0 or 1), rop (0xHEX),
// head and page (from 1), text (a note's, "..." when it holds blanks, \n a
// line break), ref and fit (a stamp's image and fit mode), number and kind
// (a field's). Empty lines and lines starting with # are skipped. What a
// line leaves open comes from the tool defaults of a fresh session.
#include "render_objects.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

#include "font.h"
#include "model.h"
#include "raster.h"
#include "vad32an.h"
#include "vad32an_pagedraw.h"
#include "w32/text.h"
#include "w32/userfile.h"

namespace bxannotate {

namespace {

struct Item {
  int family = 0;  // 0 rectangle family, 1 note, 2 circle, 3 stamp, 4 arrow
  _ann_base_record_struct base{};
  _ann_rect_record_struct rect{};
  _ann_circ_record_struct circ{};
  _ann_arow_record_struct arow{};
  _ann_post_record_struct post{};
  _ann_bmp_record_struct bmp{};
  std::string text;
  bool field = false;
  int line = 0;
};

// The words of a line; a "..." part keeps its blanks, and \n, \" and \\
// stand for a line break, a quote and a backslash. False for an open quote.
bool words(const std::string& line, std::vector<std::string>& out) {
  std::string word;
  bool quoted = false, any = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      const char n = line[++i];
      word += n == 'n' ? '\n' : n;
      any = true;
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (any) out.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) out.push_back(word);
  return !quoted;
}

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
  if (kind == "note" || kind == "field") {
    it.family = 1;
    it.field = kind == "field";
    return an_GetPostDefaultObj(s, &it.base, &it.post) == 0;
  }
  if (kind == "stamp") {
    it.family = 3;
    return an_GetBmpDefaultObj(s, &it.base, &it.bmp) == 0;
  }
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
  if (it.family == 1) {
    if (key == "text") {
      // Scripts are UTF-8; note texts are kept in the notes' code page.
      it.text = w32::text::fromWide(w32::text::utf8ToUtf16(value), vad32an::gdi::noteCodePage());
      return it.text.size() <= 30000;
    }
    if (it.field && key == "number" && integer(value, 1, 65535, v)) return it.base.field.number = uint16_t(v), true;
    if (it.field && key == "kind" && (value == "3" || value == "5"))
      return it.base.field.kind = uint16_t(value[0] - '0'), true;
    if (key == "fill" && colour(value, c)) return it.post.fillColour = c, true;
    return false;
  }
  if (it.family == 3) {
    // A reference too long for its field is refused, never cut.
    if (key == "ref" && !value.empty() && value.size() < sizeof it.bmp.reference)
      return std::memcpy(it.bmp.reference, value.c_str(), value.size() + 1), true;
    if (key == "fit" && integer(value, 0, 65535, v)) return it.bmp.fitMode = uint16_t(v), true;
    return false;
  }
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
  std::vector<std::string> w;
  if (!words(text, w)) return why = "unclosed quote", false;
  const std::string kind = w.empty() ? std::string() : w[0];
  if (!startItem(s, kind, it)) return why = "unknown kind '" + kind + "'", false;
  long v[4];
  for (size_t i = 0; i < 4; ++i)
    if (i + 1 >= w.size() || !integer(w[i + 1], -32768, 32767, v[i])) return why = "four coordinates expected", false;
  it.base.page = uint16_t(page0);
  for (size_t i = 5; i < w.size(); ++i) {
    const std::string& word = w[i];
    const auto eq = word.find('=');
    if (eq == std::string::npos || !applyKey(it, word.substr(0, eq), word.substr(eq + 1)))
      return why = "bad setting '" + word + "'", false;
  }
  if (it.family == 3 && !it.bmp.reference[0]) return why = "a stamp needs ref=PATH", false;
  if (it.field && !it.base.field.number) return why = "a field needs number=N", false;
  if (it.field && !it.base.field.kind) it.base.field.kind = 3;
  if (it.family == 4) it.arow.direction = direction(v[0], v[1], v[2], v[3]);
  it.base.left = int32_t(std::min(v[0], v[2]));
  it.base.right = int32_t(std::max(v[0], v[2]));
  it.base.top = int32_t(std::min(v[1], v[3]));
  it.base.bottom = int32_t(std::max(v[1], v[3]));
  return true;
}

// The session's target bitmap (a name only: the page is drawn onto directly).
constexpr uint32_t kBitmap = 1;

}  // namespace

bool addScript(int16_t s, uint32_t dc, const std::string& script, int page0, int pages) {
  std::ifstream file(script);
  if (!file) {
    std::fprintf(stderr, "bxannotate: cannot read %s\n", script.c_str());
    return false;
  }
  // The whole script is read first: a bad line adds nothing.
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
      return false;
    }
    if (pages >= 0 && it.base.page >= pages) {
      std::fprintf(stderr, "bxannotate: %s:%d: no page %d: the document has %d page%s\n", script.c_str(), n,
                   it.base.page + 1, pages, pages == 1 ? "" : "s");
      return false;
    }
    items.push_back(it);
  }
  for (const Item& it : items) {
    uint32_t h = 0;
    if (it.family == 0) h = an_AddRectObj(s, dc, &it.base, &it.rect);
    if (it.family == 1) h = an_AddPostObj(s, dc, &it.base, &it.post, it.text.c_str());
    if (it.family == 2) h = an_AddCircObj(s, dc, &it.base, &it.circ);
    if (it.family == 3) h = an_AddBmpObj(s, dc, &it.base, &it.bmp);
    if (it.family == 4) h = an_AddArowObj(s, dc, &it.base, &it.arow);
    if (!h) {
      std::fprintf(stderr, "bxannotate: %s:%d: the object cannot be added\n", script.c_str(), it.line);
      return false;
    }
  }
  return true;
}

namespace {

// `own` and the image of every stamp in the session: the render never
// replaces a picture it drew.
std::vector<std::string> withStampImages(int16_t s, std::vector<std::string> own) {
  _ann_base_record_struct base{};
  for (uint32_t o = an_GetFirstBase(s, &base); o; o = an_GetNextBase(s, &base)) {
    _ann_bmp_record_struct bmp{};
    if (base.type != ANN_TYPE_BITMAP || an_GetBmpObj(s, o, &bmp) != 0) continue;
    std::string image(bmp.reference, strnlen(bmp.reference, sizeof bmp.reference));
    image = image.substr(0, image.find(';'));
    if (!image.empty() && image[0] != '&') own.push_back(image);
  }
  return own;
}

}  // namespace

int renderObjects(const QImage& page, const PageView& view, const std::string& script, const std::string& anoFile,
                  bool mono, const std::string& out, const std::string& source, const std::vector<std::string>& own) {
  const int page0 = view.page0;
  // Black and white as burn-in draws it: the page one bit a pixel.
  QImage target;
  try {
    if (!mono) target = page.convertToFormat(QImage::Format_RGB32);
    else target = page.format() == QImage::Format_Mono ? page.copy() : vad32an::gdi::reduceToMono(page);
  } catch (const std::bad_alloc&) {
  }
  if (target.isNull()) {
    std::fprintf(stderr, "bxannotate: out of memory for the page\n");
    return 1;
  }
  _ann_env_struct env{};
  env.hBitmap = kBitmap;
  env.curPage = uint16_t(page0);
  // Nothing is drawn while the objects come in (the client area is empty
  // meanwhile); then each is drawn once, a band of the page at a time.
  env.clientWidth = env.scaledWidth = int16_t(target.width());
  env.scaledHeight = int16_t(target.height());
  env.imageWidth = int16_t(view.imageWidth);
  env.imageHeight = int16_t(view.imageHeight);
  env.scale = int16_t(view.scale);
  env.aspect = int16_t(view.aspect);
  env.rotation = int16_t(view.rotation);
  env.resolution = int16_t(view.resolution);
  const int16_t s = an_AnnotationInit(&env);
  auto finish = [&](int status) {
    if (s >= 0) {
      if (!anoFile.empty()) an_AnnotationClose(s);
      an_AnnotationShutdown(s, 0);
    }
    return status;
  };
  if (s < 0) {
    std::fprintf(stderr, "bxannotate: no annotation session\n");
    return finish(1);
  }
  if (!anoFile.empty()) {
    uint16_t temp = 0;
    if (const int16_t r = an_AnnotationOpen(s, 0, anoFile.c_str(), 0, &temp); r != 0) {
      std::fprintf(stderr, "bxannotate: cannot read %s (%d)\n", anoFile.c_str(), r);
      return finish(1);
    }
  }
  if (!script.empty() && !addScript(s, 0, script, page0)) return finish(1);
  if (vad32an::drawTurnedPageObjects(s, target, view.turn) != 0) {
    std::fprintf(stderr, "bxannotate: cannot draw the objects onto the page\n");
    return finish(1);
  }
  return finish(writePng(target, out, source, withStampImages(s, own)) ? 0 : 1);
}

bool openWork(QFile& file, const std::string& workPath) {
  const int fd = ::open(workPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  if (file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) return true;
  ::close(fd);
  errno = EIO;
  return false;
}

bool writePng(const QImage& image, const std::string& out, const std::string& source,
              const std::vector<std::string>& own) {
  w32::userfile::Options options;
  options.source = source;
  options.ownFiles = own;
  w32::userfile::Target target(out, options);
  if (target.ok()) {
    QFile work;
    if (!openWork(work, target.workPath())) {
      std::fprintf(stderr, "bxannotate: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
      return false;
    }
    if (!image.save(&work, "PNG") || !work.flush()) {
      const std::string full = target.workFault();
      std::fprintf(stderr, "bxannotate: cannot write %s: %s\n", out.c_str(),
                   full.empty() ? "the image could not be encoded" : full.c_str());
      return false;
    }
  }
  if (!target.commit()) {
    std::fprintf(stderr, "bxannotate: %s\n", target.error().c_str());
    return false;
  }
  return true;
}

}  // namespace bxannotate
