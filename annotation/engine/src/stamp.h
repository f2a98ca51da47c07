// The bitmap (stamp) type: its in-memory record, its references and the
// property calls behind the Bmp exports. The draw routine is stamp_draw.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "model.h"

namespace vad32an {

constexpr size_t kBmpRecordSize = 364;
constexpr size_t kReferenceField = 256;  // bytes, NUL included

struct BitmapRecord {
  std::string reference;  // without a trailing page part
  int16_t page = 0;
  uint16_t srcHeight = 0, srcWidth = 0;
  int16_t rotation = 0;
  uint16_t fitMode = 0;
  uint16_t tempImage = 0;
  uint32_t dwRop = 0;
  uint8_t extra[80] = {};
  uint32_t placeholder = 0;  // 1 while the white stand-in is shown
};

// The tool default: empty reference, fit mode 2, SRCAND.
BitmapRecord stampFactoryDefault();
const BitmapRecord& stampDefault(const Session& s);

// Splits a reference as records bring it: exactly one ";" gives name and
// page; three keep "name;offset;length" and give the page after the third;
// otherwise the whole text, page 0. A negative page becomes 0.
void splitStampReference(const std::string& text, std::string& reference, int16_t& page);
// "name;offset;length" into its parts (offset and length 0 when absent).
void splitEmbeddedReference(const std::string& reference, std::string& name, uint32_t& offset,
                            uint32_t& length);

// The 364-byte exchanged record; false when the reference has no NUL in its field.
bool stampFromBytes(const uint8_t* in, BitmapRecord& out);
void stampToBytes(const BitmapRecord& r, uint8_t* out);

// The internals of the Bmp exports: get (0/3), set (the update's result),
// add (object handle or 0), default set and get (0/3).
int16_t stampGetObj(int16_t session, uint32_t object, _ann_bmp_record_struct* rec);
int16_t stampSetObj(int16_t session, uint32_t dc, uint32_t object, const _ann_base_record_struct* base,
                    const _ann_bmp_record_struct* rec);
uint32_t stampAddObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                     const _ann_bmp_record_struct* rec);
int16_t stampSetDefault(int16_t session, const _ann_base_record_struct* base, const _ann_bmp_record_struct* rec);
int16_t stampGetDefault(int16_t session, _ann_base_record_struct* base, _ann_bmp_record_struct* rec);

}  // namespace vad32an
