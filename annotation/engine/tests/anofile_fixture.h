// Annotation files built byte by byte from the format's tables, apart from
// the engine's own writer, and small PNG images for base pages and stamps.
#pragma once

#include <QImage>
#include <ulvimaging/handles.h>
#include <ulvimaging/imaging.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace anotest {

struct Bytes {
  std::vector<uint8_t> b;
  size_t size() const { return b.size(); }
  Bytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
  Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
  Bytes& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  // A text in a fixed field, zero-filled.
  Bytes& field(const std::string& s, size_t width) {
    b.insert(b.end(), s.begin(), s.end());
    return zeros(width - s.size());
  }
  Bytes& raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  void set32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  }
  void set16(size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  }
};

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
inline std::string fieldAt(const std::vector<uint8_t>& b, size_t at, size_t width) {
  std::string s(reinterpret_cast<const char*>(b.data() + at), width);
  return s.substr(0, s.find('\0'));
}

inline std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
inline void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A PNG of w x h: black on the left third, white elsewhere, with padding
// bytes after the image data when asked (to size embedded images).
inline std::vector<uint8_t> png(int w, int h, const std::string& path) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(0xFFFFFFFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 3; ++x) img.setPixel(x, y, 0xFF000000);
  img.save(QString::fromStdString(path), "PNG");
  return readAll(path);
}

// A page of an image reference as the kit shows it; null when it cannot be had.
inline QImage kitPage(const std::string& reference, int16_t page = 0) {
  const int16_t image = qq_OpenFile(reference.c_str());
  if (image < 0) return {};
  QImage out;
  if (qq_SetPage(image, page) >= 0) {
    const uint32_t bmp = qq_LoadBitmap(image, nullptr);
    if (const QImage* img = ulvimaging::bitmapimage(bmp)) out = img->convertToFormat(QImage::Format_RGB32);
    qq_DeleteBitmap(bmp);
  }
  qq_CloseFile(image);
  return out;
}

constexpr char kSignature[] = "Diruze ZID Annotation File 1.0\x1A";

inline Bytes header(uint32_t firstImage, uint32_t firstPage) {
  Bytes h;
  h.field(kSignature, 32).zeros(32).u32(firstImage).u32(firstPage).zeros(20);
  return h;
}

inline void imageRecord(Bytes& f, uint32_t next, const std::string& name, const std::vector<uint8_t>& bytes,
                        uint32_t mtime) {
  f.u32(next).field(name, 128).u32(uint32_t(bytes.size())).u32(mtime).zeros(30).raw(bytes);
}

inline void pageRecord(Bytes& f, uint32_t next, uint16_t index, const std::string& ref, uint16_t basePage,
                       uint32_t offset, uint32_t length, uint16_t count) {
  f.u32(next).u16(index).field(ref, 256).u16(basePage).u32(offset).u32(length).u16(count).zeros(20);
}

inline void objectHeader(Bytes& f, uint16_t type, int16_t l, int16_t t, int16_t r, int16_t b, uint32_t colour,
                         uint16_t opaque, uint32_t rop, const std::string& fieldName = "", uint16_t number = 0,
                         uint16_t kind = 0) {
  f.u16(type).u16(90).field(fieldName, 32).u16(number).u16(kind);
  f.u16(uint16_t(l)).u16(uint16_t(t)).u16(uint16_t(r)).u16(uint16_t(b));
  f.u32(colour).u16(opaque).u16(0).u32(rop).zeros(30);
}

inline void shapeRecord(Bytes& f, uint16_t width, uint32_t colour, uint32_t fill, uint32_t word, uint16_t filled) {
  f.u16(18).u16(width).u32(colour).u32(fill).u32(word).u16(filled);
}

inline void arrowRecord(Bytes& f, uint32_t colour, uint16_t head, uint16_t width, int16_t dir, uint32_t word) {
  f.u16(18).u16(0).u32(colour).u16(head).u16(width).u16(uint16_t(dir)).u32(word);
}

inline void noteRecord(Bytes& f, const std::string& text, uint32_t kind = 0, uint16_t points = 10) {
  const uint16_t stored = uint16_t(text.size() + 1);
  f.u16(uint16_t(68 + stored)).u16(stored).field("Arial", 32).zeros(8).u16(points);
  f.u16(1).u16(5).u8(0).u8(0).u8(0).u8(0).u16(0);
  f.u32(0x00000000).u32(0x0000FFFF).u32(kind);
  f.field(text, stored);
}

inline void stampRecord(Bytes& f, const std::string& ref, uint32_t offset, uint32_t length, uint16_t w, uint16_t h,
                        uint16_t fit, int16_t rotation = 0, uint16_t version = 1) {
  f.u16(356).u16(version).field(ref, 256).u32(offset).u32(length);
  for (int i = 0; i < 80; ++i) f.u8(uint8_t(i + 1));  // extra data carried unchanged
  f.u16(w).u16(h).u16(fit).u16(uint16_t(rotation));
}

// Tiny files on a blank 1728 x 2200 page, each with one object whose
// drawing must cost no more than the page's: a note far off the page, and a
// note (cyan) and a stamp (seal.png beside them, black on its left third,
// stretched black over the whole page) tens of thousands of pixels wide.
struct OversizeFiles {
  std::string far, huge, stamp, seal;
};
inline OversizeFiles oversizeFiles(const std::string& folder) {
  OversizeFiles o{folder + "/far.ano", folder + "/huge.ano", folder + "/stamp.ano", folder + "/seal.png"};
  png(30, 10, o.seal);
  auto write = [](const std::string& path, auto object) {
    Bytes f = header(0, 92);
    pageRecord(f, 0, 0, "&1728x2200x204x196x1x1", 0, 0, 0, 1);
    object(f);
    writeAll(path, f.b);
  };
  constexpr uint16_t kNote = 3, kStamp = 5;
  constexpr uint32_t kCopy = 0x00CC0020, kAnd = 0x008800C6;
  write(o.far, [](Bytes& f) {
    objectHeader(f, kNote, 17988, 500, 26478, 26957, 0, 1, kCopy);
    noteRecord(f, "far away");
  });
  write(o.huge, [](Bytes& f) {
    objectHeader(f, kNote, 0, 0, 32000, 32000, 0, 1, kCopy);
    noteRecord(f, "huge");
  });
  write(o.stamp, [&](Bytes& f) {
    objectHeader(f, kStamp, -2000, -2000, 32000, 32000, 0, 0, kAnd);
    stampRecord(f, o.seal, 0, 0, 30, 10, 1);
  });
  return o;
}

}  // namespace anotest
