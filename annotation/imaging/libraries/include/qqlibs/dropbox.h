// The drop box: the library item (a stamp or a template field) that the
// owner hands a view to place with the next click. A caller-owned block
// that begins with its own size and kind; narrow zero-terminated texts,
// sizes in hundredths of an inch.
#pragma once

#include <cstddef>
#include <cstdint>

// A stamp (kind 1, 344 bytes).
struct drop_box_stamp {
    uint16_t size;   // 344
    uint16_t kind;   // 1
    char path[256];  // the stamp image file
    uint16_t width;
    uint16_t height;
    char description[80];
};

// A template field (kind 2, 816 bytes).
struct drop_box_field {
    uint16_t size;    // 816
    uint16_t kind;    // 2
    uint16_t bitmap;  // 0 text field, nonzero bitmap field
    uint16_t number;  // field number
    char name[256];
    uint16_t width;
    uint16_t height;
    char text[256];        // shown in a text field
    char bitmapText[256];  // shown in a bitmap field
    int16_t justification; // the letter
    int16_t pointSize;
    char faceName[32];
};

union drop_box_props {
    struct {
        uint16_t size;
        uint16_t kind;
    } head;
    drop_box_stamp stamp;
    drop_box_field field;
};

static_assert(sizeof(drop_box_stamp) == 344);
static_assert(offsetof(drop_box_stamp, kind) == 2);
static_assert(offsetof(drop_box_stamp, path) == 4);
static_assert(offsetof(drop_box_stamp, width) == 260);
static_assert(offsetof(drop_box_stamp, height) == 262);
static_assert(offsetof(drop_box_stamp, description) == 264);
static_assert(sizeof(drop_box_field) == 816);
static_assert(offsetof(drop_box_field, bitmap) == 4);
static_assert(offsetof(drop_box_field, number) == 6);
static_assert(offsetof(drop_box_field, name) == 8);
static_assert(offsetof(drop_box_field, width) == 264);
static_assert(offsetof(drop_box_field, height) == 266);
static_assert(offsetof(drop_box_field, text) == 268);
static_assert(offsetof(drop_box_field, bitmapText) == 524);
static_assert(offsetof(drop_box_field, justification) == 780);
static_assert(offsetof(drop_box_field, pointSize) == 782);
static_assert(offsetof(drop_box_field, faceName) == 784);
static_assert(sizeof(drop_box_props) == 816);

namespace qqlibs {

inline constexpr uint16_t kDropBoxStamp = 1;
inline constexpr uint16_t kDropBoxField = 2;
inline constexpr std::size_t kDropBoxStampSize = 344;
inline constexpr std::size_t kDropBoxFieldSize = 816;

// The byte image of a drop box: as many bytes as its size word says (344 or
// 816), written field by field. 0 (nothing written) when the size word is
// neither or out has less room.
std::size_t writeDropBox(const drop_box_props& box, uint8_t* out, std::size_t room);

// Reads a drop box from its byte image: the size word (read as signed 16-bit)
// must be 344 or 816, the image at least that long. Every text ends with a
// zero byte afterwards. False, box zeroed, for anything else.
bool readDropBox(const uint8_t* in, std::size_t available, drop_box_props& box);

}  // namespace qqlibs
