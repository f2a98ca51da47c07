// The block in which annotations travel on the clipboard, between views of
// one process and between programs. It is offered under the registered
// format name kFormatName, which is the MIME type kMimeType here.
//
//   +0   u32  module word: the id of the process that wrote the block
//   +4   u32  object count n
//   +8   u32  size word S = 88 + the sum over the records of (4 + L)
//   +12  n records: u32 L, the 76-byte base record, then L - 76 bytes of
//        the type record (for a note its 104 bytes, the text and a zero byte)
//   then 86 spare bytes, zero; S + 10 bytes in all
//
// L is 108 for rectangles, highlights, white-outs (types 2, 7, 9), circles
// (4) and arrows (6), 440 for stamps (5) and 181 + t for a note (3) whose
// record's text length word is t. Everything is little-endian and written
// field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vad32an.h"

namespace qqlibs::clip {

inline constexpr char kFormatName[] = "ZAR_ANNOTATION_CLIPBOARD_FORMAT_32";
inline constexpr char kMimeType[] = "application/x-zar-annotation-clipboard-format-32";

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kSpareSize = 86;
inline constexpr uint32_t kEmptySizeWord = 88;  // S of a block without records
inline constexpr std::size_t kBaseRecordSize = 76;
inline constexpr std::size_t kShapeRecordSize = 32;
inline constexpr std::size_t kBitmapRecordSize = 364;
inline constexpr std::size_t kNoteRecordSize = 104;
inline constexpr std::size_t kNoteSizeOffset = 0;         // u16 size word of a note record: 108 + t
inline constexpr std::size_t kNoteTextLengthOffset = 86;  // u16 text length t of a note record

// One annotation as the block carries it.
struct ClipObject {
    _ann_base_record_struct base{};
    // The type record's bytes: 32 for the shapes, 364 for a stamp, 104 for a
    // note (whose size and text length words the block keeps in step with
    // the text).
    std::vector<uint8_t> typeRecord;
    std::string text;  // a note's text, without its zero byte
};

struct ClipBlock {
    uint32_t module = 0;
    std::vector<ClipObject> objects;
};

// The module word of blocks this process writes: its process id.
uint32_t moduleWord();

// The length word L of an object, 0 for a type the block cannot carry.
uint32_t recordLength(const ClipObject& object);

// The block (S + 10 bytes) with this process's module word; every base
// record's view mode is written as 0. Empty when an object's type is not
// one of the block's or its type record has the wrong size.
std::vector<uint8_t> encode(const std::vector<ClipObject>& objects);

enum class DecodeError {
    None,
    Short,          // fewer than S + 10 bytes, or S below 88
    Count,          // more records than S has room for
    RecordBounds,   // a record's L runs past S, or is below 76
    RecordLength,   // L does not fit the record's type
    NoteText,       // a note's text length and L disagree, or its zero byte is missing
    SizeMismatch,   // the records do not add up to S
};

struct Decoded {
    DecodeError error = DecodeError::None;
    ClipBlock block;    // empty unless error is None
    std::size_t skipped = 0;  // records of types a view does not paste
};

// Checks the whole block before anything is taken from it: nothing is
// returned from a block with any fault.
Decoded decode(const uint8_t* data, std::size_t size);

// Whether the data is a block that this process wrote.
bool isOwnBlock(const uint8_t* data, std::size_t size);

}  // namespace qqlibs::clip
