// Text as the suite's SOAP messages carry it. Every context of the suite
// sends and reads narrow text fields as UTF-8 (the runtime's UTF-8 string
// mode), so that every character arrives whole, not only those up to U+00FF;
// wide fields are std::wstring (UTF-32 here), converted from and to the
// suite's UTF-16 text at this boundary.
#pragma once

#include <string>
#include <string_view>

namespace ulvsoap {

// Narrow text in the process's ANSI code page to the UTF-8 of a field; bytes
// that are not valid text become U+FFFD, so a message is always well-formed.
std::string toWire(std::string_view ansi);
// A field's UTF-8 back to the ANSI code page (characters it lacks become '?').
std::string fromWire(std::string_view utf8);

// UTF-16 to a wide field and back (a lone surrogate becomes U+FFFD).
std::wstring toWide(std::u16string_view text);
std::u16string fromWide(std::wstring_view text);

}  // namespace ulvsoap
