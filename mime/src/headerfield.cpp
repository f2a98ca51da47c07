#include "mime/headerfield.h"

#include <strings.h>

#include <new>

#include "mime/lazywriter.h"
#include "mime/utils.h"

namespace mime {

namespace {

bool ieq(std::string_view a, const char* b) {
    std::size_t n = std::char_traits<char>::length(b);
    return a.size() == n && strncasecmp(a.data(), b, n) == 0;
}

// Fields whose values are address lists: white space after a comma is not
// part of their meaning, so they may also break after a comma.
bool isAddressField(std::string_view name) {
    for (const char* n : {"From", "To", "Cc", "Bcc", "Reply-To", "Sender"})
        if (ieq(name, n)) return true;
    return false;
}

// Removes comments: text in nested parentheses outside quoted strings.
// No parenthesis is kept; one right after a backslash neither opens nor
// closes a comment, and a ')' without its '(' closes nothing, so that it
// cannot swallow the rest of the value.
std::string stripComments(std::string_view v) {
    std::string out;
    out.reserve(v.size());
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        bool escaped = i > 0 && v[i - 1] == '\\';
        if (quoted) {
            out.push_back(c);
            if (c == '"' && !escaped) quoted = false;
            continue;
        }
        if (c == '(' || c == ')') {
            if (!escaped) {
                if (c == '(')
                    ++depth;
                else if (depth > 0)
                    --depth;
            }
            continue;
        }
        if (depth > 0) continue;
        if (c == '"') quoted = true;
        out.push_back(c);
    }
    return out;
}

}  // namespace

bool IsSafeHeaderValue(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool CHeaderField::SetValue(std::string_view value) {
    if (!IsSafeHeaderValue(value)) return false;
    value_.assign(value);
    decoded_.clear();
    stale_ = 1;
    return true;
}

void CHeaderField::SetValueW(const char16_t* value) {
    decoded_ = value ? std::u16string(value) : std::u16string();
    value_ = context_->EncodeHeaderValue(value, 1);
}

const std::u16string& CHeaderField::GetValueW() {
    if (decoded_.empty() || stale_) {
        decoded_ = context_->DecodeHeaderValue(value_.c_str());
        stale_ = 0;
    }
    return decoded_;
}

namespace {

// The length of the encoded word that starts at `at`, or 0 when none does.
std::size_t encodedWordAt(const std::string& v, std::size_t at) {
    if (v.compare(at, 2, "=?") != 0) return 0;
    std::size_t end = v.find_first_of(" \t\"", at);
    return (end == std::string::npos ? v.size() : end) - at;
}

// RFC 2047's limit for a line holding encoded words.
constexpr std::size_t kEncodedLine = 76;

}  // namespace

void CHeaderField::Write(CLazyStreamWriter& writer) const {
    writer.Write(name_.data(), static_cast<unsigned>(name_.size()));
    writer.Write(": ", 2);
    const bool lists = isAddressField(name_);
    std::size_t counter = 0;                 // value characters on the current line
    std::size_t lead = name_.size() + 2;     // what precedes them on the first line
    bool quoted = false;
    const std::size_t n = value_.size();
    std::size_t start = 0;  // first byte not yet written
    auto breakBefore = [&](std::size_t i, const char* text, unsigned length) {
        writer.Write(value_.data() + start, static_cast<unsigned>(i - start));
        writer.Write(text, length);
        start = i + 1;
        counter = 1;
        lead = 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        char c = value_[i];
        if (c == '"') quoted = !quoted;
        const bool blank = c == ' ' || c == '\t';
        // Encoded words (also those of a quoted file name) each begin a new
        // line when they would not fit RFC 2047's line; decoders drop the
        // white space between two words, so the text stays the same.
        if (blank && counter > 0) {
            std::size_t word = encodedWordAt(value_, i + 1);
            if (word && lead + counter + 1 + word > kEncodedLine) {
                breakBefore(i, "\r\n", 2);
                writer.Put(c);
                continue;
            }
        }
        if (counter > 78 && n - i > 39 && !quoted) {
            if (blank) {
                breakBefore(i, "\r\n", 2);
                writer.Put(c);
                continue;
            }
            // Address lists also break after a separator: a comma, or the
            // ';' that ends every address of the gateway's lists. The tab
            // that begins the next line goes again when the line is unfolded.
            if (lists && c == ',') {
                breakBefore(i, ",\r\n\t", 4);
                continue;
            }
            if (lists && c == ';') {
                breakBefore(i, ";\r\n\t", 4);
                continue;
            }
        }
        ++counter;
    }
    writer.Write(value_.data() + start, static_cast<unsigned>(n - start));
}

CHeaderField* CreateHeaderField(const char* name, const char* value, CUtils* context) {
    return new (std::nothrow) CHeaderField(name ? name : "", value ? value : "", context);
}

CHeaderField* ParseHeaderLine(std::string_view line, CUtils* context) {
    return ParseOwnedHeaderLine(std::string(line), context);
}

CHeaderField* ParseOwnedHeaderLine(std::string&& line, CUtils* context) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return nullptr;
    for (std::size_t i = 0; i < colon; ++i)
        if (line[i] < '!' || line[i] > '~') return nullptr;
    std::string name = line.substr(0, colon);
    std::size_t from = colon + 1;
    if (from < line.size() && (line[from] == ' ' || line[from] == '\t')) ++from;
    // The value stays in the line's own buffer: a long line is not copied again.
    std::string v;
    if (name.size() >= 8 && strncasecmp(name.data(), "content-", 8) == 0) {
        v = stripComments(std::string_view(line).substr(from));
    } else {
        line.erase(0, from);
        v = std::move(line);
    }
    return new (std::nothrow) CHeaderField(std::move(name), std::move(v), context);
}

std::vector<std::string> SplitParameters(std::string_view value, char separator) {
    std::vector<std::string> pieces;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (quoted && c == '\\' && i + 1 < value.size() && (value[i + 1] == '"' || value[i + 1] == '\\')) {
            ++i;
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            pieces.emplace_back(value.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < value.size()) pieces.emplace_back(value.substr(start));
    return pieces;
}

std::string UnquoteValue(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '\\') ++i;
    if (i < text.size() && text[i] == '"') ++i;
    std::string out;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') break;
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) c = text[++i];
        out.push_back(c);
    }
    return out;
}

std::string QuoteValue(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

int HexPairToByte(char high, char low) {
    auto hex = [](char h) {
        if (h >= '0' && h <= '9') return h - '0';
        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
        return -1;
    };
    int a = hex(high), b = hex(low);
    return a < 0 || b < 0 ? -1 : a * 16 + b;
}

}  // namespace mime
