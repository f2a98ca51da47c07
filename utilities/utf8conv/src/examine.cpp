// How wide the characters of a UTF-8 text file are.
#include "bxutf8conv.h"
#include "files.h"
#include "window.h"

// The result starts at the 8-bit width and only rises: U+00E9 leaves it, U+20AC raises it to 16,
// U+1F600 to 32, which ends the scan early. After a read error *width holds the width reached so
// far.
extern "C" int bxutf8conv_examineUTF8textfile(const char* path, int* width) {
    if (!path || !*path || !width) return BXUTF8CONV_BADARG;
    int format = 0;
    if (const int r = bxutf8conv_gettextfileformat(path, &format); r != BXUTF8CONV_OK) return r;
    if (format != BXUTF8CONV_FORMAT_UTF8) return BXUTF8CONV_BADFORMAT;
    *width = BXUTF8CONV_WIDTH_8;
    bxutf8conv::SourceFile in;
    if (!in.open(path)) return BXUTF8CONV_FILEERROR;
    bxutf8conv::Utf8Window window(in);
    for (;;) {
        std::uint32_t cp = 0;
        const auto step = window.next(&cp);
        if (step == bxutf8conv::Utf8Window::Step::End) return BXUTF8CONV_OK;
        if (step == bxutf8conv::Utf8Window::Step::ReadError) return BXUTF8CONV_FILEERROR;
        // The mark is skipped wherever it stands; counted as a character, it would make every file
        // at least 16 bits wide.
        if (step != bxutf8conv::Utf8Window::Step::Character || cp == 0xFEFF || cp < 0x100) continue;
        if (cp > 0xFFFF) {
            *width = BXUTF8CONV_WIDTH_32;
            return BXUTF8CONV_OK;  // nothing can raise it further
        }
        *width = BXUTF8CONV_WIDTH_16;
    }
}
