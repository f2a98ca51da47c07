// The line level of the vCard reader: physical lines unfolded into
// properties, each split into name, parameters and a decoded value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mapibook::vcard {

struct Param {
    std::string name;                 // upper case; empty for a 2.1 bare type ("WORK")
    std::vector<std::string> values;  // comma-separated values, quotes removed
};

struct Property {
    std::size_t line = 0;  // first physical line, 1-based
    std::string name;      // upper case, without a group prefix ("item1.")
    std::vector<Param> params;
    std::string raw;  // the value as written (after unfolding)

    // Every type named by TYPE= or as a 2.1 bare parameter, lower case.
    std::vector<std::string> types() const;
    // The value of a named parameter (first one), or empty.
    std::string param(const char* name) const;
};

struct LineFault {
    std::size_t line = 0;
    std::string message;
    std::string oversized;  // a property longer than the limit: its name (as Property::name)
};

// Splits the text into unfolded logical lines and parses each one. A line
// that cannot be parsed (no colon, too long) gives a LineFault in its place
// so that the caller can drop the card it belongs to.
struct Logical {
    bool ok = true;
    Property property;
    LineFault fault;
};
std::vector<Logical> readLogicalLines(std::string_view text, std::size_t maxLineBytes);

// The value decoded to UTF-8: quoted-printable or base64 by its ENCODING,
// converted from its CHARSET (or, without one, taken as UTF-8 when it is
// valid UTF-8 and as Windows-1252 otherwise). In a text whose encoding the
// file states itself (a byte order mark, or UTF-16), a value written as it
// is is that text, whatever its CHARSET says: CHARSET then names only the
// bytes of a quoted-printable or base64 value (and of a value that is not
// UTF-8 after all). Escapes are left in.
std::string decodedValue(const Property& property, bool statedText = false);

// Splits a structured value at unescaped separators and removes the escapes
// of each part (\\ \, \; \n \N); a backslash before any other character
// is kept.
std::vector<std::string> splitStructured(const std::string& value, char separator);
std::string unescapeText(const std::string& value);

}  // namespace mapibook::vcard
