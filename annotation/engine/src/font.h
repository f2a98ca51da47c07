// Fonts in GDI's place: a LOGFONT realised from a font file (fontconfig
// finds the file for the face name, so "Arial" gives Liberation Sans;
// FreeType loads it), with GDI's metric rules and the byte widths of the
// code page that note texts are stored in.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vad32an::gdi {

// LOGFONT, the 60-byte record of the exchanged records.
struct LogFont {
  int32_t lfHeight = 0;  // < 0: character (em) height, > 0: cell height, 0: a default size
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};
constexpr size_t kLogFontSize = 60;
void writeLogFont(const LogFont& f, uint8_t* out);
LogFont readLogFont(const uint8_t* in);

// a * b / c rounded half away from zero; -1 when c is 0 (GDI's MulDiv).
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// TEXTMETRIC's heights, in device pixels.
struct TextMetric {
  int32_t tmHeight = 0;
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  int32_t tmInternalLeading = 0;
  int32_t tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0;
};

// The code page note texts are kept in: the ANSI code page when it is a
// single-byte one, else 1252.
unsigned noteCodePage();

// A font realised at a device height (the LOGFONT's lfHeight already in
// device units). Widths are the hinted advances of the code page's bytes.
class Font {
 public:
  // Null when no font file can be found or loaded.
  static std::shared_ptr<Font> create(const LogFont& lf, int32_t deviceHeight);
  ~Font();
  const TextMetric& metrics() const { return tm_; }
  int32_t width(uint8_t byte) const { return widths_[byte]; }
  bool underline() const { return underline_; }
  bool strikeOut() const { return strike_; }
  // Draws one byte's glyph with its cell's top-left at (x, y) in colour c,
  // clipped to `clip` (device pixels). Anti-aliased unless `mono`.
  void drawGlyph(QImage& dst, int x, int y, uint8_t byte, QRgb c, const QRect& clip, bool mono) const;

 private:
  Font() = default;
  struct Face;
  std::unique_ptr<Face> face_;
  TextMetric tm_;
  std::array<int32_t, 256> widths_{};
  std::array<uint32_t, 256> glyphs_{};
  bool underline_ = false, strike_ = false;
};

}  // namespace vad32an::gdi
