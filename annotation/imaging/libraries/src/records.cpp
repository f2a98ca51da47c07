/*
 * Converts the two record structs to and from byte images in which each field has a fixed offset.
 * Each write function has a read function that mirrors it, so an offset changed in one must change
 * in the other, and files already stored would no longer fit. Both layouts begin with the index,
 * which lets library code handle it without knowing the record type.
 */
#include "qqlibs/records.h"

#include <cstring>

#include "bytes.h"

namespace qqlibs {

using namespace bytes;

void writeRezeRecord(const _reze_record_struct& r, uint8_t* out) {
    // The two branches below fill different parts of the image, so clearing it first keeps old
    // bytes of the caller's buffer out of the parts left unwritten.
    std::memset(out, 0, kRezeRecordSize);
    put16(out + 0, uint16_t(r.index));
    put16(out + 2, r.kind);
    put16(out + 4, uint16_t(r.width));
    put16(out + 6, uint16_t(r.height));
    put16(out + 8, uint16_t(r.number));
    putText(out + 10, r.name);
    if (r.kind == 0) {
        putText(out + 90, r.textField.text);
        putText(out + 602, r.textField.faceName);
        put16(out + 634, uint16_t(r.textField.pointSize));
    } else {
        putText(out + 90, r.bitmapField.unusedText);
        putText(out + 346, r.bitmapField.path);
    }
    put16(out + 636, r.letter);
    std::memcpy(out + 638, r.unused, sizeof r.unused);
}

void readRezeRecord(const uint8_t* in, _reze_record_struct& r) {
    // Whatever the chosen branch does not set stays zero.
    std::memset(&r, 0, sizeof r);
    r.index = int16_t(get16(in + 0));
    r.kind = get16(in + 2);
    r.width = int16_t(get16(in + 4));
    r.height = int16_t(get16(in + 6));
    r.number = int16_t(get16(in + 8));
    getText(in + 10, r.name);
    // The kind has to be read before this point. Every value other than 0 is taken as a bitmap
    // field.
    if (r.kind == 0) {
        getText(in + 90, r.textField.text);
        getText(in + 602, r.textField.faceName);
        r.textField.pointSize = int16_t(get16(in + 634));
    } else {
        std::memcpy(r.bitmapField.unusedText, in + 90, sizeof r.bitmapField.unusedText);
        getText(in + 346, r.bitmapField.path);
    }
    r.letter = get16(in + 636);
    std::memcpy(r.unused, in + 638, sizeof r.unused);
}

void writeStampRecord(const _stamp_record_struct& r, uint8_t* out) {
    put16(out + 0, uint16_t(r.index));
    putText(out + 2, r.path);
    put16(out + 258, uint16_t(r.width));
    put16(out + 260, uint16_t(r.height));
    putText(out + 262, r.description);
}

void readStampRecord(const uint8_t* in, _stamp_record_struct& r) {
    r.index = int16_t(get16(in + 0));
    getText(in + 2, r.path);
    r.width = int16_t(get16(in + 258));
    r.height = int16_t(get16(in + 260));
    getText(in + 262, r.description);
}

// Offset 0 holds the index in both layouts, so this serves either record type.
int16_t recordImageIndex(const uint8_t* image) { return int16_t(get16(image)); }
void setRecordImageIndex(uint8_t* image, int16_t index) { put16(image, uint16_t(index)); }

}  // namespace qqlibs
