#include "vcard_property.h"

#include <algorithm>
#include <cctype>

#include "ascii.h"
#include "w32/text.h"

namespace mapibook::vcard {
namespace {

// The position of the colon that ends the name and parameters, passing over
// quoted parameter values; npos when there is none.
std::size_t valueColon(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) return i;
    }
    return std::string_view::npos;
}

// A quoted-printable value continues on the next physical line when the line
// ends with '=' (2.1 soft line break).
bool isQuotedPrintableHead(std::string_view line) {
    std::size_t colon = valueColon(line);
    if (colon == std::string_view::npos) return false;
    return asciiUpper(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

std::vector<std::string> splitParamValues(std::string_view s) {
    std::vector<std::string> values;
    std::string current;
    bool quoted = false;
    for (char c : s) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) {
            values.push_back(current);
            current.clear();
        } else current += c;
    }
    values.push_back(current);
    return values;
}

bool parseProperty(std::string_view line, Property& out) {
    std::size_t colon = valueColon(line);
    if (colon == std::string_view::npos) return false;
    std::string_view head = line.substr(0, colon);
    out.raw.assign(line.substr(colon + 1));
    // Name, then ';'-separated parameters (quotes may hold ';').
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    for (char c : head) {
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted) {
            parts.push_back(current);
            current.clear();
        } else current += c;
    }
    parts.push_back(current);
    std::string name = asciiUpper(parts[0]);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(0, dot + 1);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    if (name.empty()) return false;
    out.name = name;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        Param p;
        std::size_t eq = parts[i].find('=');
        if (eq == std::string::npos) {
            p.values.push_back(parts[i]);
        } else {
            p.name = asciiUpper(parts[i].substr(0, eq));
            p.values = splitParamValues(std::string_view(parts[i]).substr(eq + 1));
        }
        out.params.push_back(std::move(p));
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string decodeQuotedPrintable(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '=' && i + 2 < s.size()) {
            int hi = hexDigit(s[i + 1]);
            int lo = hexDigit(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::string decodeBase64(std::string_view s) {
    std::string out;
    unsigned int acc = 0;
    int bits = 0;
    for (char c : s) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else continue;  // padding and white space
        acc = (acc << 6) | static_cast<unsigned int>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> Property::types() const {
    std::vector<std::string> result;
    for (const Param& p : params) {
        if (p.name.empty() || p.name == "TYPE")
            for (const std::string& v : p.values) {
                // A quoted list ("work,voice") is a list as well.
                std::size_t start = 0;
                while (start <= v.size()) {
                    std::size_t comma = v.find(',', start);
                    std::string one = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                    if (!one.empty()) result.push_back(asciiLower(one));
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
            }
    }
    return result;
}

std::string Property::param(const char* wanted) const {
    for (const Param& p : params)
        if (p.name == wanted && !p.values.empty()) return p.values.front();
    return {};
}

namespace {

// The name of the property a line begins with (upper case, without a group
// prefix), from its first bytes; empty when they hold no name.
std::string leadingName(std::string_view line) {
    std::size_t end = line.find_first_of(":;");
    if (end == std::string_view::npos) return {};
    std::string name = asciiUpper(std::string(line.substr(0, end)));
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(0, dot + 1);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    return name;
}

// Whether a line ends with a backslash that escapes nothing before it (an
// odd run of them).
bool endsWithLoneBackslash(std::string_view line) {
    std::size_t run = 0;
    while (run < line.size() && line[line.size() - 1 - run] == '\\') ++run;
    return run % 2 == 1;
}

}  // namespace

std::vector<Logical> readLogicalLines(std::string_view text, std::size_t maxLineBytes) {
    std::vector<Logical> lines;
    std::string current;
    std::size_t currentLine = 0;
    bool tooLong = false;
    bool have = false;
    bool qpPending = false;  // the current line ended with a soft break
    std::string oversized;   // the name of the property that grew too long

    auto flush = [&]() {
        if (!have) return;
        Logical l;
        if (tooLong) {
            l.ok = false;
            l.fault = {currentLine, "property longer than the limit", oversized};
        } else if (!current.empty() && !parseProperty(current, l.property)) {
            l.ok = false;
            l.fault = {currentLine, "line without a property name and value"};
        } else if (current.empty()) {
            have = false;
            return;
        }
        l.property.line = currentLine;
        lines.push_back(std::move(l));
        current.clear();
        have = false;
        tooLong = false;
    };
    auto append = [&](std::string_view part) {
        if (tooLong) return;
        if (current.size() + part.size() > maxLineBytes) {
            tooLong = true;
            oversized = leadingName(current.size() < 256 ? current + std::string(part.substr(0, 256)) : current);
        } else {
            current.append(part);
        }
    };

    std::size_t pos = 0;
    std::size_t number = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        std::string_view physical = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        ++number;
        // A byte order mark begins a UTF-8 file that Windows programs save,
        // and each part of files joined into one; it is no part of a line.
        if (physical.starts_with("\xEF\xBB\xBF")) physical.remove_prefix(3);
        // A line ends with CR LF, LF, CR, or CR CR LF (as some phones export).
        if (end == std::string_view::npos) pos = text.size();
        else if (text.substr(end, 3) == "\r\r\n") pos = end + 3;
        else pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);

        if (have && qpPending) {
            append(physical);
        } else if (have && !physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
            append(physical.substr(1));
        } else if (have && !tooLong && endsWithLoneBackslash(current) &&
                   physical.find(':') == std::string_view::npos) {
            // Android writes a line break inside a 2.1 value (a street of
            // two lines) as a backslash at the end of the line; the next
            // line, which cannot begin a property, is the value's rest.
            append("\n");
            append(physical);
        } else {
            flush();
            if (physical.empty()) continue;
            have = true;
            currentLine = number;
            append(physical);
        }
        qpPending = false;
        if (!tooLong && !current.empty() && current.back() == '=' && isQuotedPrintableHead(current)) {
            current.pop_back();
            qpPending = true;
        }
    }
    flush();
    return lines;
}

std::string decodedValue(const Property& property, bool statedText) {
    std::string bytes = property.raw;
    std::string encoding = asciiUpper(property.param("ENCODING"));
    bool qp = encoding == "QUOTED-PRINTABLE";
    bool b64 = encoding == "B" || encoding == "BASE64";
    for (const Param& p : property.params)
        if (p.name.empty())
            for (const std::string& v : p.values) {
                std::string u = asciiUpper(v);
                if (u == "QUOTED-PRINTABLE") qp = true;
                if (u == "BASE64") b64 = true;
            }
    if (qp) bytes = decodeQuotedPrintable(bytes);
    else if (b64) bytes = decodeBase64(bytes);

    std::string charset = property.param("CHARSET");
    if (!charset.empty() && (qp || b64 || !statedText || !w32::text::isValidUtf8(bytes))) {
        w32::UINT cp = w32::text::codePageFromCharset(charset);
        if (cp != 0 && cp != w32::CP_UTF8) return w32::text::utf16ToUtf8(w32::text::toWide(bytes, cp));
    }
    if (w32::text::isValidUtf8(bytes)) return bytes;
    return w32::text::utf16ToUtf8(w32::text::toWide(bytes, 1252));
}

std::vector<std::string> splitStructured(const std::string& value, char separator) {
    std::vector<std::string> parts;
    std::string current;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            current += value[i];
            current += value[++i];
        } else if (value[i] == separator) {
            parts.push_back(unescapeText(current));
            current.clear();
        } else current += value[i];
    }
    parts.push_back(unescapeText(current));
    return parts;
}

std::string unescapeText(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char n = value[i + 1];
            if (n == 'n' || n == 'N' || n == '\n') {
                out += '\n';
                ++i;
            } else if (n == '\\' || n == ',' || n == ';') {
                out += n;
                ++i;
            } else {
                out += '\\';  // escapes nothing (2.1 text, "C:\Users"): kept as written
            }
        } else out += value[i];
    }
    return out;
}

}  // namespace mapibook::vcard
