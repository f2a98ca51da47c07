// Telling a text file's format by its first bytes.
#include <cstring>

#include "bxutf8conv.h"
#include "files.h"

namespace {
bool isEmptyPath(const char* path) { return !path || !*path; }
}  // namespace

// A file without a known mark, an empty one included, is reported as plain, not as an error.
extern "C" int bxutf8conv_gettextfileformat(const char* path, int* format) {
    if (isEmptyPath(path) || !format) return BXUTF8CONV_BADARG;
    *format = BXUTF8CONV_FORMAT_PLAIN;
    bxutf8conv::SourceFile file;
    if (!file.open(path)) return BXUTF8CONV_FILEERROR;
    unsigned char head[16];
    int n = 0;
    if (!file.readHead(head, sizeof head, &n)) return BXUTF8CONV_FILEERROR;
    file.close();
    if (n < 2) return BXUTF8CONV_OK;
    // Each length test precedes the bytes it covers, since head is uninitialised beyond n. The
    // marks differ in their first byte, so no file matches two of them.
    if (n >= 8 && std::memcmp(head, "&#xFEFF;", 8) == 0)
        *format = BXUTF8CONV_FORMAT_NCR;
    else if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        *format = BXUTF8CONV_FORMAT_UTF8;
    else if (head[0] == 0xFF && head[1] == 0xFE)
        *format = BXUTF8CONV_FORMAT_UTF16LE;
    else if (head[0] == 0xFE && head[1] == 0xFF)
        *format = BXUTF8CONV_FORMAT_UTF16BE;
    return BXUTF8CONV_OK;
}
