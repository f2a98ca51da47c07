// Any text file to UTF-8 with a mark.
#include "bxutf8conv.h"
#include "files.h"
#include "scalar.h"
#include "w32/file.h"

namespace {

using bxutf8conv::ReplacementFile;
using bxutf8conv::SourceFile;

bool writeScalar(ReplacementFile& out, std::uint32_t cp) {
    if (cp == 0xFEFF) return true;  // the source's mark, or one inside it
    char bytes[4];
    return out.write(bytes, bxutf8conv::encodeScalar(cp, bytes));
}

int fromLatin1(SourceFile& in, ReplacementFile& out) {
    unsigned char byte;
    int got;
    while ((got = in.next(&byte)) > 0)
        if (!writeScalar(out, byte)) return BXUTF8CONV_FILEERROR;
    return got < 0 ? BXUTF8CONV_FILEERROR : BXUTF8CONV_OK;
}

// UTF-16 units two bytes at a time (a last odd byte is ignored); a
// surrogate pair is one character, a lone surrogate has no UTF-8 form.
int fromUtf16(SourceFile& in, ReplacementFile& out, bool bigEndian) {
    std::uint32_t high = 0;  // a high surrogate waiting for its partner
    for (;;) {
        unsigned char b[2];
        int got = in.next(&b[0]);
        if (got > 0) got = in.next(&b[1]);
        if (got < 0) return BXUTF8CONV_FILEERROR;
        if (got == 0) break;
        const std::uint32_t unit = bigEndian ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
        if (high) {
            if (unit < 0xDC00 || unit > 0xDFFF) return BXUTF8CONV_BADFORMAT;
            const std::uint32_t cp = 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00);
            high = 0;
            if (!writeScalar(out, cp)) return BXUTF8CONV_FILEERROR;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            high = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return BXUTF8CONV_BADFORMAT;
        } else if (!writeScalar(out, unit)) {
            return BXUTF8CONV_FILEERROR;
        }
    }
    return high ? BXUTF8CONV_BADFORMAT : BXUTF8CONV_OK;
}

}  // namespace

extern "C" int bxutf8conv_converttextfiletoUTF8(const char* source, const char* destination) {
    if (!source || !*source || !destination || !*destination) return BXUTF8CONV_BADARG;
    int format = 0;
    if (const int r = bxutf8conv_gettextfileformat(source, &format); r != BXUTF8CONV_OK) return r;
    if (format == BXUTF8CONV_FORMAT_UTF8)
        return w32::CopyFileA(source, destination, 0) ? BXUTF8CONV_OK : BXUTF8CONV_FILEERROR;
    // References are not turned back into characters: no conversion exists.
    if (format == BXUTF8CONV_FORMAT_NCR) return BXUTF8CONV_BADFORMAT;

    SourceFile in;
    ReplacementFile out;
    if (!in.open(source) || !out.create(destination, source)) return BXUTF8CONV_FILEERROR;
    if (!out.write("\xEF\xBB\xBF", 3)) return BXUTF8CONV_FILEERROR;
    const int result = format == BXUTF8CONV_FORMAT_PLAIN ? fromLatin1(in, out)
                                                         : fromUtf16(in, out, format == BXUTF8CONV_FORMAT_UTF16BE);
    if (result != BXUTF8CONV_OK) return result;
    in.close();  // the destination may be the source itself
    return out.commit() ? BXUTF8CONV_OK : BXUTF8CONV_FILEERROR;
}
