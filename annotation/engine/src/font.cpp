// Font files through fontconfig and FreeType, with GDI's metric rules.
#include "font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "w32/text.h"

namespace vad32an::gdi {

namespace {
// Realises a LOGFONT as a FreeType face with GDI-style metrics and paints single bytes of note
// text into an image. Font::create looks in a shared cache first; on a miss it asks fontconfig for
// a file, loads it, derives the pixel size and metrics, and fills glyph and width tables indexed
// by byte. Font::drawGlyph uses those tables later and renders each glyph only when it is first
// needed. The helpers here store and read the record's 32-bit fields low byte first, whatever the
// host's byte order.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

FT_Library library() {
  // Initialised once for the process; a failed start stays null, and Font::create then returns
  // null for each font not yet cached.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// The file fontconfig picks for a face name, weight and slant ("" when none).
std::string fontFile(const std::string& face, int weight, bool italic) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.empty() ? "Arial" : face.c_str()));
  // A weight of 0 or less counts as regular (400) and larger ones are capped at 1000, before the
  // conversion to fontconfig's own scale.
  FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(weight <= 0 ? 400 : std::min(weight, 1000)));
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  // Both substitution steps have to come before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* m = FcFontMatch(nullptr, p, &result);
  std::string file;
  FcChar8* f = nullptr;
  // The string f belongs to the pattern m, so it is copied into file before m is destroyed.
  if (m && FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch) file = reinterpret_cast<const char*>(f);
  if (m) FcPatternDestroy(m);
  FcPatternDestroy(p);
  return file;
}

// One rendered glyph, kept after its first use. If rendering fails, width and rows stay 0 and
// drawing it does nothing.
struct Glyph {
  bool done = false;
  int left = 0, top = 0;  // bitmap origin relative to the pen on the baseline
  int width = 0, rows = 0;
  std::vector<uint8_t> coverage;  // 0..255 per pixel
};
}  // namespace

struct Font::Face {
  FT_Face face = nullptr;
  int ascent = 0;
  // Mutable because the const drawGlyph fills these on demand. Grey and mono are kept apart since
  // the two modes are loaded and rendered with different settings.
  mutable Glyph grey[256], mono[256];
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

// Writes exactly 60 bytes: five 32-bit fields at 0 to 19, eight single bytes at 20 to 27 and the
// 32-byte face name from 28. readLogFont must keep the same offsets.
void writeLogFont(const LogFont& f, uint8_t* out) {
  put32(out + 0, uint32_t(f.lfHeight));
  put32(out + 4, uint32_t(f.lfWidth));
  put32(out + 8, uint32_t(f.lfEscapement));
  put32(out + 12, uint32_t(f.lfOrientation));
  put32(out + 16, uint32_t(f.lfWeight));
  const uint8_t bytes[8] = {f.lfItalic,       f.lfUnderline,     f.lfStrikeOut, f.lfCharSet,
                            f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,   f.lfPitchAndFamily};
  std::memcpy(out + 20, bytes, 8);
  std::memcpy(out + 28, f.lfFaceName, 32);
}

LogFont readLogFont(const uint8_t* in) {
  LogFont f;
  f.lfHeight = int32_t(get32(in + 0));
  f.lfWidth = int32_t(get32(in + 4));
  f.lfEscapement = int32_t(get32(in + 8));
  f.lfOrientation = int32_t(get32(in + 12));
  f.lfWeight = int32_t(get32(in + 16));
  f.lfItalic = in[20];
  f.lfUnderline = in[21];
  f.lfStrikeOut = in[22];
  f.lfCharSet = in[23];
  f.lfOutPrecision = in[24];
  f.lfClipPrecision = in[25];
  f.lfQuality = in[26];
  f.lfPitchAndFamily = in[27];
  std::memcpy(f.lfFaceName, in + 28, 32);
  // A record may fill all 32 name bytes, so the last one is forced to zero to keep the name
  // terminated.
  f.lfFaceName[31] = 0;
  return f;
}

// The product is formed in 64 bits and rounded on magnitudes, with the sign put back at the end:
// MulDiv(-7, 1, 2) gives (7 + 1) / 2 = 4, hence -4. A magnitude above INT32_MAX also returns -1,
// so -1 can be a real result or a failure.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  const bool negative = (p < 0) != (c < 0);
  const long long ap = p < 0 ? -p : p, ac = c < 0 ? -static_cast<long long>(c) : c;
  const long long r = (ap + ac / 2) / ac;
  if (r > INT32_MAX) return -1;
  return static_cast<int32_t>(negative ? -r : r);
}

unsigned noteCodePage() {
  static const unsigned cp = [] {
    const unsigned acp = w32::text::ansiCodePage();
    if (acp == w32::CP_UTF8 || acp == w32::CP_UTF7) return 1252u;
    // Looks for a byte that starts a longer character. One is enough to fall back to 1252, because
    // widths and glyphs are looked up by single byte.
    for (int b = 0x80; b < 0x100; ++b) {
      const std::string s(1, char(b));
      if (w32::text::dbcsCharacterLength(s, 0, acp) > 1) return 1252u;
    }
    return acp;
  }();
  return cp;
}

// Defined here because Face is only complete in this file, and the unique_ptr needs the complete
// type to delete it.
Font::~Font() = default;

std::shared_ptr<Font> Font::create(const LogFont& lf, int32_t deviceHeight) {
  // Realised fonts are kept: a note lays its text out on every key.
  using Key = std::tuple<std::string, int, bool, bool, bool, int32_t>;
  static std::map<Key, std::shared_ptr<Font>> cache;
  static std::mutex lock;
  char faceName[33] = {};
  std::memcpy(faceName, lf.lfFaceName, 32);
  // The key holds deviceHeight and not lfHeight, so records that differ only in lfHeight share one
  // font.
  const Key key{faceName, lf.lfWeight, lf.lfItalic != 0, lf.lfUnderline != 0, lf.lfStrikeOut != 0, deviceHeight};
  std::lock_guard<std::mutex> guard(lock);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  if (!library()) return nullptr;
  const std::string file = fontFile(faceName, lf.lfWeight, lf.lfItalic != 0);
  if (file.empty()) return nullptr;
  std::shared_ptr<Font> font(new Font);
  font->face_ = std::make_unique<Face>();
  FT_Face face = nullptr;
  if (FT_New_Face(library(), file.c_str(), 0, &face) != 0) return nullptr;
  font->face_->face = face;
  const int upem = face->units_per_EM ? face->units_per_EM : 2048;
  int winAscent = face->ascender, winDescent = -face->descender, lineGap = 0;
  int hheaAscent = face->ascender, hheaDescent = face->descender;
  // FreeType marks a missing OS/2 table with version 0xFFFF; the face's own ascender and descender
  // then stand in.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
    winAscent = os2->usWinAscent;
    winDescent = os2->usWinDescent;
  }
  if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
    hheaAscent = hhea->Ascender;
    hheaDescent = hhea->Descender;
    lineGap = hhea->Line_Gap;
  }
  // GDI: a negative height is the em, a positive one the cell (ascent plus
  // descent of the Windows metrics), 0 a default cell.
  int32_t h = deviceHeight == 0 ? 16 : deviceHeight;
  // With 2048 units per em and Windows metrics 1854 + 434 = 2288, a cell height of 20 gives 20 *
  // 2048 / 2288, rounded to 18 pixels per em. Ascent is then 16, descent 4, height 20 and internal
  // leading 2.
  const int32_t ppem = h < 0 ? -h : std::max(1, MulDiv(h, upem, winAscent + winDescent));
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(1, ppem)));
  TextMetric& tm = font->tm_;
  tm.tmAscent = MulDiv(winAscent, ppem, upem);
  tm.tmDescent = MulDiv(winDescent, ppem, upem);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = tm.tmHeight - ppem;
  // Only the part of the line gap that the Windows cell does not already cover becomes external
  // leading; a negative rest counts as 0.
  const int extra = lineGap - ((winAscent + winDescent) - (hheaAscent - hheaDescent));
  tm.tmExternalLeading = extra > 0 ? MulDiv(extra, ppem, upem) : 0;
  font->face_->ascent = tm.tmAscent;
  const unsigned cp = noteCodePage();
  for (int b = 0; b < 256; ++b) {
    const std::u16string w = w32::text::toWide(std::string(1, char(b)), cp);
    const FT_ULong code = w.empty() ? 0 : w[0];
    const FT_UInt glyph = FT_Get_Char_Index(face, code);
    font->glyphs_[b] = glyph;
    // Advances come in 1/64 pixel, so adding 32 before the shift rounds to the nearest pixel: 600
    // becomes 632 >> 6 = 9. A glyph that fails to load keeps width 0.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0)
      font->widths_[b] = int32_t((face->glyph->advance.x + 32) >> 6);
  }
  tm.tmAveCharWidth = font->widths_['x'];
  font->underline_ = lf.lfUnderline != 0;
  font->strike_ = lf.lfStrikeOut != 0;
  // Every zoom level realises its own sizes: the cache forgets them all now
  // and then (fonts in use live on in their holders).
  if (cache.size() >= 256) cache.clear();
  // Stored after the possible clearing, so the new font is in the cache either way.
  cache[key] = font;
  return font;
}

void Font::drawGlyph(QImage& dst, int x, int y, uint8_t byte, QRgb c, const QRect& clip, bool mono) const {
  Glyph& g = mono ? face_->mono[byte] : face_->grey[byte];
  if (!g.done) {
    // Set before loading, so that a glyph that fails is not tried again on each draw.
    g.done = true;
    FT_Face face = face_->face;
    if (FT_Load_Glyph(face, glyphs_[byte], mono ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bm = face->glyph->bitmap;
      g.left = face->glyph->bitmap_left;
      g.top = face->glyph->bitmap_top;
      g.width = int(bm.width);
      g.rows = int(bm.rows);
      g.coverage.assign(size_t(g.width) * g.rows, 0);
      for (int r = 0; r < g.rows; ++r)
        for (int i = 0; i < g.width; ++i) {
          // Rows are stepped by pitch, which can be larger than the visible width. Mono rows pack
          // eight pixels to a byte, highest bit first: pixel 10 is in byte 1 under mask 0x20.
          const uint8_t* row = bm.buffer + r * bm.pitch;
          g.coverage[size_t(r) * g.width + i] =
              mono ? ((row[i >> 3] & (0x80 >> (i & 7))) ? 255 : 0) : row[i];
        }
    }
  }
  // Limiting the clip to the image keeps the row and pixel accesses below in bounds. The image
  // must have 32-bit pixels, as its rows are accessed as QRgb.
  const QRect area = clip.intersected(dst.rect());
  // y is the top of the cell, so the baseline lies ascent below it and the bitmap starts g.top
  // above that: y 100, ascent 16 and top 13 give row 103.
  const int ox = x + g.left, oy = y + face_->ascent - g.top;
  for (int r = 0; r < g.rows; ++r) {
    const int py = oy + r;
    if (py < area.top() || py > area.bottom()) continue;
    QRgb* line = reinterpret_cast<QRgb*>(dst.scanLine(py));
    for (int i = 0; i < g.width; ++i) {
      const int px = ox + i;
      if (px < area.left() || px > area.right()) continue;
      const int a = g.coverage[size_t(r) * g.width + i];
      if (a == 0) continue;
      const QRgb d = line[px];
      // Adding 127 rounds the division by 255. Full coverage gives exactly the text colour; 200
      // over 100 at coverage 128 gives 38427 / 255 = 150.
      auto mix = [a](int s, int t) { return (s * a + t * (255 - a) + 127) / 255; };
      line[px] = qRgb(mix(qRed(c), qRed(d)), mix(qGreen(c), qGreen(d)), mix(qBlue(c), qBlue(d)));
    }
  }
}

}  // namespace vad32an::gdi
