// The reversible password scrambler: what the suite keeps of a password in
// the registry or a settings file is two lower-case letters per byte, and
// the text comes back just before use. It hides a password from a casual
// look; it is not encryption. The scheme has no key and no setting: every
// module scrambles with the same fixed sequence, so that what one module
// stores every other module reads.
//
// Contract:
// - The plain side is a terminated byte text; each byte is combined with a
//   key byte that depends only on its position, so the same text always
//   gives the same letters and a change in byte k changes only pair k.
// - Any letters unscramble without error (letters outside the scheme give
//   whatever bytes the arithmetic yields; an unpaired last letter is
//   ignored). The only refusal is a null pointer (result 0, nothing written).
#pragma once

#include "w32/types.h"

namespace ulvhlps {

struct hlp_scrambler {
    // out must hold 2 x length + 1 bytes.
    static int scramblestring(const char* plain, char* out);
    // out must hold letters / 2 + 1 bytes.
    static int unscramblestring(const char* letters, char* out);
    // Wide forms: the UTF-8 form of the text is scrambled; results are cut
    // to size characters including the terminator (nothing is written when
    // size is 0 or less).
    static int scramblestringw(const w32::WCHAR* plain, w32::WCHAR* out, int size);
    static int unscramblestringw(const w32::WCHAR* letters, w32::WCHAR* out, int size);
};

}  // namespace ulvhlps
