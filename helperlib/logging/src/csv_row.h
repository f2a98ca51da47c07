// The rows of the CSV log file.
#pragma once

#include <string>
#include <string_view>

#include "w32/types.h"

namespace ulvlog {

// The 90 bytes that begin an empty log.
const std::string& csvheader();
// "error  ", "warning", "info   ", "section" for 0 to 3, "n/a" otherwise.
std::u16string_view typeword(int type);
// Control characters (C0, DEL, C1) become blanks.
std::u16string blankcontrols(std::u16string_view text);
// A text inside a quoted CSV field: every '"' doubled, at most `room` units,
// never cut inside a doubled quote or a surrogate pair.
std::u16string csvquoted(std::u16string_view text, std::size_t room);
// The row of an event, at most kMaxRowUnits UTF-16 units: a long text is cut
// (never inside a surrogate pair or a doubled quote) so that the closing quote and CR LF stay.
inline constexpr std::size_t kMaxRowUnits = 4095;
std::u16string formatrow(const w32::SYSTEMTIME& time, int levelColumn, w32::DWORD pid, w32::DWORD tid, int type,
                         std::u16string_view source, std::u16string_view text);
// The earlier generation's hex dump of an event's data (at most 4,096
// bytes): "Raw data: ..." and one line per 16 bytes, closed by an empty line.
std::string hexdump(const void* data, w32::DWORD size);

}  // namespace ulvlog
