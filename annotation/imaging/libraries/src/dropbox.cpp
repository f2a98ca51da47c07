/*
 * Converts a drop box between its structure and a fixed byte image, with numbers stored low byte
 * first. The size word alone selects the stamp or field layout in both directions; the kind word
 * is copied without being compared. The offsets in the writer and the reader must stay equal to
 * each other and to those asserted in the header.
 */
#include "qqlibs/dropbox.h"

#include <cstring>

#include "bytes.h"

namespace qqlibs {

using namespace bytes;

// Text fields are copied whole, including whatever follows their terminator, and none is added
// here.
std::size_t writeDropBox(const drop_box_props& box, uint8_t* out, std::size_t room) {
    if (!out) return 0;
    if (box.head.size == kDropBoxStampSize && room >= kDropBoxStampSize) {
        const drop_box_stamp& s = box.stamp;
        put16(out + 0, s.size);
        put16(out + 2, s.kind);
        putText(out + 4, s.path);
        put16(out + 260, s.width);
        put16(out + 262, s.height);
        putText(out + 264, s.description);
        return kDropBoxStampSize;
    }
    if (box.head.size == kDropBoxFieldSize && room >= kDropBoxFieldSize) {
        const drop_box_field& f = box.field;
        put16(out + 0, f.size);
        put16(out + 2, f.kind);
        put16(out + 4, f.bitmap);
        put16(out + 6, f.number);
        putText(out + 8, f.name);
        put16(out + 264, f.width);
        put16(out + 266, f.height);
        putText(out + 268, f.text);
        putText(out + 524, f.bitmapText);
        // The cast keeps the bit pattern, so -1 is stored as 0xFFFF and the reader's cast back to
        // int16_t gives -1 again.
        put16(out + 780, uint16_t(f.justification));
        put16(out + 782, uint16_t(f.pointSize));
        putText(out + 784, f.faceName);
        return kDropBoxFieldSize;
    }
    return 0;
}

bool readDropBox(const uint8_t* in, std::size_t available, drop_box_props& box) {
    // Clearing first covers every failing return, and leaves the rest of the union zero after a
    // stamp, which fills 344 of its 816 bytes.
    std::memset(&box, 0, sizeof box);
    if (!in || available < 2) return false;
    // Bytes 0x58 0x01 give 344 and 0x30 0x03 give 816. A word of 0xFFFF becomes -1 and matches
    // neither.
    const int16_t size = int16_t(get16(in));
    if (size == int16_t(kDropBoxStampSize) && available >= kDropBoxStampSize) {
        drop_box_stamp& s = box.stamp;
        s.size = get16(in + 0);
        s.kind = get16(in + 2);
        // The last byte is overwritten with zero, so at most 255 characters of this 256-byte field
        // survive.
        getText(in + 4, s.path);
        s.width = get16(in + 260);
        s.height = get16(in + 262);
        getText(in + 264, s.description);
        return true;
    }
    if (size == int16_t(kDropBoxFieldSize) && available >= kDropBoxFieldSize) {
        drop_box_field& f = box.field;
        f.size = get16(in + 0);
        f.kind = get16(in + 2);
        f.bitmap = get16(in + 4);
        f.number = get16(in + 6);
        getText(in + 8, f.name);
        f.width = get16(in + 264);
        f.height = get16(in + 266);
        getText(in + 268, f.text);
        getText(in + 524, f.bitmapText);
        f.justification = int16_t(get16(in + 780));
        f.pointSize = int16_t(get16(in + 782));
        getText(in + 784, f.faceName);
        return true;
    }
    return false;
}

}  // namespace qqlibs
