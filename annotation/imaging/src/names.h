// The names the layer derives from a file name. The extension is what
// follows the last "." of the last path component ("/" or "\" separated);
// a name without one has none. Extensions compare without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace vad32qq::names {

// The extension without its dot, "" when none.
std::string extension(std::string_view name);
bool hasextension(std::string_view name, std::string_view ext);  // ext without dot
// The extension replaced by `ext` (".ANO"), appended when there is none.
std::string withextension(std::string_view name, std::string_view ext);
// A cover-page template's base image: its drive, folder and name with ".TIF".
std::string coverbase(std::string_view name);
// The next file of a one-file-per-page output: the run of digits before the
// extension raised by one (at least two digits, zero-padded), "01" inserted
// when there is none; a name without extension gets ".tif".
// OUT.TIF -> OUT01.TIF, OUT09.TIF -> OUT10.TIF, OUT9.TIF -> OUT10.TIF,
// OUT99.TIF -> OUT100.TIF.
std::string nextoutput(std::string_view name);
// True when the name and its NUL fit a caller's buffer of `size` bytes.
inline bool fits(std::string_view name, std::size_t size) { return name.size() < size; }

}  // namespace vad32qq::names
