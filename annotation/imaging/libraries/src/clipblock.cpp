/*
 * Converts annotation objects to and from one contiguous clipboard block. The block starts with a
 * module word, an object count and a size word, followed by records that each carry a length word,
 * a base record, a type record and, for notes, the text with a zero byte. encode measures all
 * objects before writing, and decode checks each length before reading what it covers; both use
 * typeRecordSize to decide which types are carried. Either one rejects the whole block on an error
 * instead of giving part of it.
 */
#include "qqlibs/clipblock.h"

#include <unistd.h>

#include <cstring>

#include "bytes.h"
#include "vad32an_records.h"

namespace qqlibs::clip {
namespace {

using namespace bytes;

static_assert(kBaseRecordSize == vad32an::kBaseSize);

// The type record size of a type the block carries, 0 for any other type.
std::size_t typeRecordSize(uint16_t type) {
    switch (type) {
        case ANN_TYPE_RECT:
        case ANN_TYPE_HILITE:
        case ANN_TYPE_WHITEOUT:
        case ANN_TYPE_CIRCLE:
        case ANN_TYPE_ARROW: return kShapeRecordSize;
        case ANN_TYPE_BITMAP: return kBitmapRecordSize;
        case ANN_TYPE_POSTIT: return kNoteRecordSize;
        default: return 0;
    }
}

}  // namespace

// The process id marks who wrote the block, so a forked child has a different word from its
// parent.
uint32_t moduleWord() { return static_cast<uint32_t>(::getpid()); }

// Counts what follows the length word, not the word itself. The extra 1 for a note is its zero
// byte, so a note with 5 characters adds 6 to the two fixed records.
uint32_t recordLength(const ClipObject& o) {
    const std::size_t size = typeRecordSize(o.base.type);
    if (size == 0) return 0;
    std::size_t length = kBaseRecordSize + size;
    if (o.base.type == ANN_TYPE_POSTIT) length += o.text.size() + 1;
    return static_cast<uint32_t>(length);
}

std::vector<uint8_t> encode(const std::vector<ClipObject>& objects) {
    uint64_t s = kEmptySizeWord;
    for (const auto& o : objects) {
        // The text limit keeps the 16-bit size word of a note from wrapping: 0xFFFF - 108 is
        // 65427, and 108 + 65427 is exactly 65535. One unsupported type or type record of the
        // wrong size empties the whole result.
        const uint32_t length = recordLength(o);
        if (length == 0 || o.typeRecord.size() != typeRecordSize(o.base.type) || o.text.size() > 0xFFFF - 108)
            return {};
        s += 4 + uint64_t(length);
    }
    // The sum is kept in 64 bits so that this test sees the true total before it is narrowed to
    // the 32-bit size word.
    if (s + 10 > UINT32_MAX) return {};
    std::vector<uint8_t> out(static_cast<std::size_t>(s) + 10, 0);
    put32(out.data(), moduleWord());
    put32(out.data() + 4, static_cast<uint32_t>(objects.size()));
    put32(out.data() + 8, static_cast<uint32_t>(s));
    uint8_t* p = out.data() + kHeaderSize;
    for (const auto& o : objects) {
        const uint32_t length = recordLength(o);
        put32(p, length);
        // The view mode is cleared in a copy, leaving the caller's object as it was.
        _ann_base_record_struct base = o.base;
        base.viewMode = 0;
        vad32an::writeBase(base, p + 4);
        uint8_t* type = p + 4 + kBaseRecordSize;
        std::memcpy(type, o.typeRecord.data(), o.typeRecord.size());
        if (o.base.type == ANN_TYPE_POSTIT) {
            const auto t = static_cast<uint32_t>(o.text.size());
            put16(type + kNoteSizeOffset, 108 + t);
            put16(type + kNoteTextLengthOffset, t);
            std::memcpy(type + kNoteRecordSize, o.text.data(), t);  // the zero byte is already there
        }
        p += 4 + length;
    }
    return out;
}

Decoded decode(const uint8_t* data, std::size_t size) {
    Decoded result;
    // Drops the objects gathered so far, so a caller that gets an error never sees a partial
    // block.
    auto fail = [&](DecodeError e) {
        result.error = e;
        result.block = {};
        result.skipped = 0;
        return result;
    };
    if (!data || size < kHeaderSize) return fail(DecodeError::Short);
    const uint32_t n = get32(data + 4);
    const uint32_t s = get32(data + 8);
    // Widened to 64 bits because s + 10 could wrap for a size word near the maximum. A buffer
    // longer than s + 10 is accepted and its extra bytes are ignored.
    if (s < kEmptySizeWord || uint64_t(s) + 10 > size) return fail(DecodeError::Short);
    // Each record holds at least its length word and a base record.
    const std::size_t recordsEnd = kHeaderSize + (s - kEmptySizeWord);
    // Bounds the count by the smallest possible record before the loop starts, by division so that
    // nothing can overflow.
    if (n > (s - kEmptySizeWord) / (4 + kBaseRecordSize)) return fail(DecodeError::Count);
    result.block.module = get32(data);
    std::size_t at = kHeaderSize;
    for (uint32_t i = 0; i < n; ++i) {
        if (recordsEnd - at < 4) return fail(DecodeError::RecordBounds);
        const uint32_t length = get32(data + at);
        // The subtraction cannot wrap, as the test above left at least 4 bytes. It also keeps at
        // from passing recordsEnd in later rounds.
        if (length < kBaseRecordSize || length > recordsEnd - at - 4) return fail(DecodeError::RecordBounds);
        const uint8_t* base = data + at + 4;
        const uint8_t* type = base + kBaseRecordSize;
        const uint16_t kind = get16(base + 4);
        const std::size_t recordSize = typeRecordSize(kind);
        if (recordSize == 0) {
            // An unknown type is counted and stepped over by its length, so the objects after it
            // are still read.
            ++result.skipped;
        } else if (kind == ANN_TYPE_POSTIT) {
            // Must come before the text length is read, which lies in the note record. With a text
            // length of 5, the next test wants exactly 6 bytes after that record, the last of them
            // zero.
            if (length < kBaseRecordSize + kNoteRecordSize + 1) return fail(DecodeError::RecordLength);
            const uint16_t t = get16(type + kNoteTextLengthOffset);
            if (length != kBaseRecordSize + kNoteRecordSize + t + 1 || type[kNoteRecordSize + t] != 0)
                return fail(DecodeError::NoteText);
        } else if (length != kBaseRecordSize + recordSize) {
            return fail(DecodeError::RecordLength);
        }
        if (recordSize != 0) {
            ClipObject o;
            o.base = vad32an::readBase(base);
            o.base.field.name[sizeof o.base.field.name - 1] = 0;  // a name from outside ends in its field
            o.typeRecord.assign(type, type + recordSize);
            if (kind == ANN_TYPE_POSTIT) {
                const uint16_t t = get16(type + kNoteTextLengthOffset);
                o.text.assign(reinterpret_cast<const char*>(type + kNoteRecordSize), t);
            }
            result.block.objects.push_back(std::move(o));
        }
        at += 4 + std::size_t(length);
    }
    // The count and the size word must agree: bytes left over after the last record make the block
    // invalid.
    if (at != recordsEnd) return fail(DecodeError::SizeMismatch);
    return result;
}

bool isOwnBlock(const uint8_t* data, std::size_t size) {
    return data && size >= kHeaderSize && get32(data) == moduleWord();
}

}  // namespace qqlibs::clip
