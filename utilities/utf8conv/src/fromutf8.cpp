// A UTF-8 text file to another format.
#include <cstdio>

#include "bxutf8conv.h"
#include "files.h"
#include "scalar.h"
#include "window.h"

namespace {

using bxutf8conv::ReplacementFile;

// Unwritable means the target format has no form for the character, which the caller reports as a
// bad format, not as a file error.
enum class Put { Done, WriteFailed, Unwritable };

bool writeUnit(ReplacementFile& out, std::uint32_t unit, bool bigEndian) {
    const char bytes[2] = {static_cast<char>(bigEndian ? unit >> 8 : unit & 0xFF),
                           static_cast<char>(bigEndian ? unit & 0xFF : unit >> 8)};
    return out.write(bytes, 2);
}

// Format 0 has no mark and succeeds without writing. The mark of format 4 is the character
// reference spelled out in ASCII.
bool writeMark(ReplacementFile& out, int target) {
    switch (target) {
        case 1: return out.write("\xEF\xBB\xBF", 3);
        case 2: return out.write("\xFF\xFE", 2);
        case 3: return out.write("\xFE\xFF", 2);
        case 4: return out.write("&#xFEFF;", 8);
        default: return true;
    }
}

// One character in the target format.
Put putChar(ReplacementFile& out, int target, std::uint32_t cp) {
    // U+FEFF is dropped wherever it occurs, since writeMark() alone decides on the mark; otherwise
    // the source's mark would appear twice, or despite the no-mark flag.
    if (cp == 0xFEFF) return Put::Done;
    bool ok = true;
    switch (target) {
        case 0: {
            if (cp > 0xFF) return Put::Unwritable;
            const char byte = static_cast<char>(cp);
            ok = out.write(&byte, 1);
            break;
        }
        case 1: {
            char bytes[4];
            ok = out.write(bytes, bxutf8conv::encodeScalar(cp, bytes));
            break;
        }
        case 2:
        case 3:
            if (cp <= 0xFFFF) {
                ok = writeUnit(out, cp, target == 3);
            } else {
                const std::uint32_t v = cp - 0x10000;
                // U+1F600 gives v = 0xF600: the upper ten bits, 0x3D, make 0xD83D and the lower
                // ten, 0x200, make 0xDE00.
                ok = writeUnit(out, 0xD800 + (v >> 10), target == 3) && writeUnit(out, 0xDC00 + (v & 0x3FF), target == 3);
            }
            break;
        default:
            if (cp < 0x80) {
                const char byte = static_cast<char>(cp);
                ok = out.write(&byte, 1);
            } else {
                char ref[16];
                // U+00E9 is padded to 00E9; the longest reference, for U+10FFFF, takes 10
                // characters and a terminator, within the 16.
                const int n = std::snprintf(ref, sizeof ref, "&#x%04X;", static_cast<unsigned>(cp));
                ok = out.write(ref, n);
            }
            break;
    }
    return ok ? Put::Done : Put::WriteFailed;
}

}  // namespace

extern "C" int bxutf8conv_convertUTF8textfileto(const char* source, const char* destination, std::uint32_t flags) {
    const int target = static_cast<int>(flags & 0xFFFF);
    if (!source || !*source || !destination || !*destination || target > 4) return BXUTF8CONV_BADARG;
    // With the any-source flag no mark is required, so plain ASCII passes, and bytes that are not
    // UTF-8 are dropped in the loop below.
    if (!(flags & BXUTF8CONV_FLAG_ANYSOURCE)) {
        int format = 0;
        if (const int r = bxutf8conv_gettextfileformat(source, &format); r != BXUTF8CONV_OK) return r;
        if (format != BXUTF8CONV_FORMAT_UTF8) return BXUTF8CONV_BADFORMAT;
    }
    bxutf8conv::SourceFile in;
    ReplacementFile out;
    // From here on each early return leaves the work file to the destructor of out, which deletes
    // it; only commit() puts it in place.
    if (!in.open(source) || !out.create(destination, source)) return BXUTF8CONV_FILEERROR;
    if (!(flags & BXUTF8CONV_FLAG_NOMARK) && !writeMark(out, target)) return BXUTF8CONV_FILEERROR;

    bxutf8conv::Utf8Window window(in);
    for (;;) {
        std::uint32_t cp = 0;
        const auto step = window.next(&cp);
        if (step == bxutf8conv::Utf8Window::Step::End) break;
        if (step == bxutf8conv::Utf8Window::Step::ReadError) return BXUTF8CONV_FILEERROR;
        if (step == bxutf8conv::Utf8Window::Step::Invalid) continue;
        switch (putChar(out, target, cp)) {
            case Put::Done: break;
            case Put::WriteFailed: return BXUTF8CONV_FILEERROR;
            case Put::Unwritable: return BXUTF8CONV_BADFORMAT;
        }
    }
    in.close();  // the destination may be the source itself
    return out.commit() ? BXUTF8CONV_OK : BXUTF8CONV_FILEERROR;
}
