/*
 * Turns log events into the text that goes into the CSV log: a fixed header, one row per event,
 * and a hex dump of attached bytes. A row is put together in UTF-16: the fixed columns and the
 * quoted source come first, and the event's text then gets the units that are left. Nothing here
 * opens or writes a file; callers convert and store the results.
 */
#include "csv_row.h"

#include <algorithm>
#include <cstdint>

#include "text16.h"
#include "w32/format.h"

namespace ulvlog {

const std::string& csvheader() {
    static const std::string header =
        "\xEF\xBB\xBF"
        "Date,Time,Milliseconds,Log Level,Process ID,Thread ID,Event Type,Source,Description\r\n\r\n";
    return header;
}

std::u16string_view typeword(int type) {
    switch (type) {
    case 0: return u"error  ";
    case 1: return u"warning";
    case 2: return u"info   ";
    case 3: return u"section";
    default: return u"n/a";
    }
}

std::u16string blankcontrols(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = u' ';
    return out;
}

std::u16string csvquoted(std::u16string_view text, std::size_t room) {
    std::u16string out;
    out.reserve(std::min(text.size(), room));
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        // A quote costs two units because it is doubled, and a surrogate pair costs two because
        // both halves go together. With room 3, the text a"b gives a"" : a takes 1, the quote
        // brings it to 3, and b would make 4.
        std::size_t cost = (c == u'"' || pair) ? 2 : 1;
        if (out.size() + cost > room) break;
        out += c;
        if (c == u'"') out += u'"';
        if (pair) out += text[++i];
    }
    return out;
}

std::u16string formatrow(const w32::SYSTEMTIME& t, int levelColumn, w32::DWORD pid, w32::DWORD tid, int type,
                         std::u16string_view source, std::u16string_view text) {
    // The texts go in as %s arguments, never as the format; their quotes are
    // doubled so that a CSV reader keeps the columns.
    std::u16string quotedSource = csvquoted(source, kMaxRowUnits);
    std::u16string row = w32::fmt::format(u"%04d-%02d-%02d,%02d:%02d:%02d,%03d,%d,\"#%08x\",\"#%08x\",\"%s\",\"%s\",\"",
                                          t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                                          levelColumn, pid, tid, std::u16string(typeword(type)).c_str(),
                                          quotedSource.c_str());
    constexpr std::u16string_view tail = u"\"\r\n";
    // The sizes are unsigned, so the comparison comes before the subtraction. With 500 units of
    // columns and 3 of tail, 3592 remain for the text.
    std::size_t room = kMaxRowUnits > row.size() + tail.size() ? kMaxRowUnits - row.size() - tail.size() : 0;
    // Blanking replaces unit for unit, so it does not change the room needed, and a line break in
    // the text cannot split the row.
    row += csvquoted(blankcontrols(text), room);
    row += tail;
    return row;
}

std::string hexdump(const void* data, w32::DWORD size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The printed length is the cut one: 5000 bytes are reported and dumped as 4096.
    w32::DWORD n = std::min<w32::DWORD>(size, 4096);
    std::string out = w32::fmt::format("Raw data: [Address:#%08x] [Length:%4d]\r\n",
                                       static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(data)),
                                       static_cast<int>(n));
    for (w32::DWORD line = 0; line < n; line += 16) {
        out += w32::fmt::format(" %08X  ", static_cast<unsigned>(line));
        std::string chars;
        for (w32::DWORD i = 0; i < 16; ++i) {
            if (line + i < n) {
                std::uint8_t b = bytes[line + i];
                out += w32::fmt::format("%02X ", b);
                chars += (b < 0x20 || b >= 0x7F) ? '.' : static_cast<char>(b);
            } else {
                // Fillers keep the character column aligned on a short last line; 20 bytes give a
                // second line with 4 values and 12 fillers.
                out += ".. ";
            }
            if (i == 7) out += ' ';
        }
        out += ' ';
        out += chars;
        out += "\r\n";
    }
    out += "\r\n";
    return out;
}

}  // namespace ulvlog
