// The records that the template field library and the stamp library exchange
// with their callers, and their byte images.
//
// In a call the records are caller-owned buffers of the full size with the
// layout below (little-endian, narrow zero-terminated text, zero-filled by
// whoever builds one). Where a record leaves the process (a library file) it
// is written and read field by field through the functions here, never as a
// dump of the structure.
#pragma once

#include <cstddef>
#include <cstdint>

// What a text field keeps in the shared area of a template field record.
struct reze_text_area {
    char text[512];      // the field's text
    char faceName[32];   // font face
    int16_t pointSize;   // font size in points
};

// What a bitmap field keeps there: its image path overlaps the text area.
struct reze_bitmap_area {
    char unusedText[256];
    char path[290];      // full path of the image file
};

// A template field (1,150 bytes).
struct _reze_record_struct {
    int16_t index;       // set by the library
    uint16_t kind;       // 0 text field, any other value a bitmap field
    int16_t width;       // hundredths of an inch
    int16_t height;
    int16_t number;      // field number, nonzero
    char name[80];
    union {
        reze_text_area textField;
        reze_bitmap_area bitmapField;
    };
    uint16_t letter;     // one ASCII letter: alignment or placement
    uint8_t unused[512]; // left alone by the callers
};

// A stamp (854 bytes).
struct _stamp_record_struct {
    int16_t index;          // set by the library
    char path[256];         // full path of the stamp image file
    int16_t width;          // hundredths of an inch
    int16_t height;
    char description[592];  // the text listed to the user
};

static_assert(sizeof(reze_text_area) == 546 && sizeof(reze_bitmap_area) == 546);
static_assert(sizeof(_reze_record_struct) == 1150);
static_assert(offsetof(_reze_record_struct, kind) == 2);
static_assert(offsetof(_reze_record_struct, width) == 4);
static_assert(offsetof(_reze_record_struct, height) == 6);
static_assert(offsetof(_reze_record_struct, number) == 8);
static_assert(offsetof(_reze_record_struct, name) == 10);
static_assert(offsetof(_reze_record_struct, textField) == 90);
static_assert(offsetof(_reze_record_struct, textField) + offsetof(reze_text_area, faceName) == 602);
static_assert(offsetof(_reze_record_struct, textField) + offsetof(reze_text_area, pointSize) == 634);
static_assert(offsetof(_reze_record_struct, bitmapField) + offsetof(reze_bitmap_area, path) == 346);
static_assert(offsetof(_reze_record_struct, letter) == 636);
static_assert(offsetof(_reze_record_struct, unused) == 638);

static_assert(sizeof(_stamp_record_struct) == 854);
static_assert(offsetof(_stamp_record_struct, path) == 2);
static_assert(offsetof(_stamp_record_struct, width) == 258);
static_assert(offsetof(_stamp_record_struct, height) == 260);
static_assert(offsetof(_stamp_record_struct, description) == 262);

namespace qqlibs {

inline constexpr std::size_t kRezeRecordSize = 1150;
inline constexpr std::size_t kStampRecordSize = 854;

// Byte images. A template field is written by its kind: a text field's area
// as text, face and point size, a bitmap field's as its path. Reading puts a
// zero byte at the end of every text field the record's kind uses, so that a
// damaged image never gives the caller an unterminated text.
void writeRezeRecord(const _reze_record_struct& record, uint8_t* out);
void readRezeRecord(const uint8_t* in, _reze_record_struct& record);
void writeStampRecord(const _stamp_record_struct& record, uint8_t* out);
void readStampRecord(const uint8_t* in, _stamp_record_struct& record);

// The index field of a byte image (its first two bytes).
int16_t recordImageIndex(const uint8_t* image);
void setRecordImageIndex(uint8_t* image, int16_t index);

}  // namespace qqlibs
