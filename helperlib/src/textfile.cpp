/*
 * Reads and writes text files line by line in char and WCHAR form, and can write a hex dump. Reads
 * go through a 256-character buffer whose state lives in the object, so it lasts from one call to
 * the next. Writes go straight to the handle and leave that state alone.
 */
#include "ulvhlps/textfile.h"

#include <cstdio>
#include <string>

#include "chars.h"
#include "fileops.h"
#include "linereader.h"

namespace ulvhlps {

using namespace w32;

namespace {

template <class Ch>
int writetextline(HANDLE h, const Ch* text) {
    if (!text) return -1;
    DWORD bytes = static_cast<DWORD>(chars::len(text) * sizeof(Ch));
    if (!fileops::write(h, text, bytes, nullptr)) return 0;
    const Ch crlf[2] = {Ch('\r'), Ch('\n')};
    fileops::write(h, crlf, sizeof crlf, nullptr);  // not reported, as callers expect
    // The count is in bytes and leaves out the line ending: "abc" gives 3 as char and 6 as WCHAR.
    // Null text gives -1 and a failed text write 0.
    return static_cast<int>(bytes);
}

std::string hexline(const BYTE* row, DWORD offset, DWORD n) {
    char cell[16];
    std::snprintf(cell, sizeof cell, " %08X  ", static_cast<unsigned>(offset));
    std::string line = cell;
    for (DWORD i = 0; i < 16; ++i) {
        if (i < n) {
            std::snprintf(cell, sizeof cell, "%02X ", row[i]);
            line += cell;
        } else {
            // Placeholders as wide as a real cell keep the character column aligned on a short
            // last row.
            line += ".. ";
        }
        if (i == 7) line += ' ';
    }
    line += ' ';
    for (DWORD i = 0; i < n; ++i) line += (row[i] < 0x20 || row[i] == 0x7F) ? '.' : static_cast<char>(row[i]);
    return line;
}

}  // namespace

int textfile_c::close() {
    // Buffered characters belong to the file being closed and must not be served after another is
    // opened.
    count_ = index_ = 0;
    return binaryfile_c::close();
}

int textfile_c::readline(string_c& line) {
    std::string text;
    if (!lines::buffer<char, 256>{line_, count_, index_, lineoffset_}.readline(handle_, text)) return -1;
    line.assign(text.c_str());
    return line.length();
}

int textfile_c::readline(char* buffer, int size) {
    return lines::buffer<char, 256>{line_, count_, index_, lineoffset_}.readline(handle_, buffer, size);
}

int textfile_c::writeline(const char* text) { return writetextline(handle_, text); }

// Memory given here is taken as readable: there is no probe for it.
int textfile_c::writehexdump(const void* data, DWORD count) {
    if (!data || count == 0) return 0;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    for (DWORD offset = 0; offset < count; offset += 16) {
        // The last row may be short: 20 bytes give rows of 16 and 4.
        DWORD n = count - offset < 16 ? count - offset : 16;
        writeline(hexline(bytes + offset, offset, n).c_str());
    }
    return 1;
}

// Drops characters read ahead, so the next read fetches from the handle's current position.
void textfile_c::resetbuffer() { count_ = index_ = 0; }
DWORD textfile_c::getlineoffset() { return lineoffset_; }

int textfilew_c::close() {
    count_ = index_ = 0;
    return binaryfilew_c::close();
}

int textfilew_c::readline(WCHAR* buffer, int size) {
    return lines::buffer<WCHAR, 256>{line_, count_, index_, lineoffset_}.readline(handle_, buffer, size);
}

int textfilew_c::readline(stringw_c& line) {
    std::u16string text;
    if (!lines::buffer<WCHAR, 256>{line_, count_, index_, lineoffset_}.readline(handle_, text)) return -1;
    line.assign(text.c_str());
    return line.length();
}

int textfilew_c::writeline(const WCHAR* text) { return writetextline(handle_, text); }

WCHAR textfilew_c::readchar() {
    WCHAR c = 0;
    // Failure gives 0, which a zero character in the file would also give.
    return lines::buffer<WCHAR, 256>{line_, count_, index_, lineoffset_}.take(handle_, c) ? c : 0;
}

void textfilew_c::resetbuffer() { count_ = index_ = 0; }
DWORD textfilew_c::getlineoffset() const { return lineoffset_; }

}  // namespace ulvhlps
