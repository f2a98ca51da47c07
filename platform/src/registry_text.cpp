// The Windows .reg text: export of a key tree and import of a file, checked
// completely before anything changes and applied in one transaction per hive.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>

#include "registry_core.h"
#include "registry_keys.h"
#include "w32/error.h"
#include "w32/text.h"

namespace w32::registry {

namespace {

using detail::Hive;
using detail::KeyRef;

// ERROR_SUCCESS as a LONG, so that comparing it with the LONG results used here never mixes signed
// and unsigned.
constexpr LONG kOk = static_cast<LONG>(ERROR_SUCCESS);
// Export writes this header. The parser compares the trimmed first line with both headers exactly,
// including case.
const std::u16string kHeader5 = u"Windows Registry Editor Version 5.00";
const std::u16string kHeader4 = u"REGEDIT4";

// ---- export ----

std::u16string ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// Escapes only the backslash and the quote, the same two that quotedText unescapes, so C:\a is
// written as "C:\\a" and reads back unchanged.
std::u16string quoted(std::u16string_view s) {
    std::u16string out = u"\"";
    for (char16_t c : s) {
        if (c == u'\\' || c == u'"') out.push_back(u'\\');
        out.push_back(c);
    }
    out.push_back(u'"');
    return out;
}

// REG_SZ data that reads back identically from "text": one terminator at
// the end, no other NUL, no line break.
bool plainText(const std::string& data, std::u16string* text) {
    // Data of no bytes fails here and is written as hex(1): with nothing after it. That keeps it
    // apart from an empty string, which is two zero bytes and is written as "".
    if (data.size() < 2 || data.size() % 2) return false;
    std::u16string w = detail::bytesWide(data);
    if (w.back() != 0) return false;
    w.pop_back();
    for (char16_t c : w)
        if (c == 0 || c == u'\r' || c == u'\n') return false;
    *text = std::move(w);
    return true;
}

// Uses the readable forms only where import restores the same bytes, and falls back to hex for
// everything else. A REG_DWORD of 3 bytes, for instance, becomes hex(4): followed by its three
// bytes, so type and size both survive.
void appendValue(std::u16string& out, const detail::StoredValue& v) {
    std::u16string line = v.name.empty() ? u"@" : quoted(v.name);
    line += u"=";
    std::u16string str;
    char buf[32];
    if (v.type == REG_SZ && plainText(v.data, &str)) {
        out += line + quoted(str) + u"\r\n";
        return;
    }
    if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d = 0;
        // The data is little-endian, so it is read from the last byte down: 78 56 34 12 gives
        // 12345678. The cast to unsigned char is needed because a negative char would set all the
        // higher bits.
        for (int i = 3; i >= 0; --i) d = (d << 8) | static_cast<unsigned char>(v.data[static_cast<size_t>(i)]);
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        out += line + ascii(buf) + u"\r\n";
        return;
    }
    if (v.type == REG_BINARY) {
        line += u"hex:";
    } else {
        // The type number is written in hex as well: REG_EXPAND_SZ (2) gives hex(2): and REG_QWORD
        // (11) gives hex(b):.
        std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
        line += ascii(buf);
    }
    // Lines of at most 80 characters, continued with a backslash as regedit does.
    for (size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(v.data[i]));
        line += ascii(buf);
        if (i + 1 < v.data.size()) {
            line += u",";
            // A line that passes this test at 76 characters grows by one "xx," to 79, and the
            // backslash makes 80. A long value name can exceed that by itself; the break then
            // comes right after the first byte.
            if (line.size() > 76) {
                out += line + u"\\\r\n";
                line = u"  ";
            }
        }
    }
    out += line + u"\r\n";
}

// A .reg file has no way to write a line break inside a name: a file with
// one would not read back.
bool breaksLine(std::u16string_view name) { return name.find_first_of(u"\r\n") != std::u16string_view::npos; }

// A null value means that the key name is at fault. Line breaks in the name are shown as \r and \n
// to keep the message on one line. For a value, path is added as it is, because its key names were
// checked before.
LONG cannotExport(const std::u16string& path, const std::u16string* value, std::string* problem) {
    if (problem) {
        std::string shown;
        for (char c : text::utf16ToUtf8(value ? *value : path))
            shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
        *problem = value ? "the value name \"" + shown + "\" under " + text::utf16ToUtf8(path) : "the key name \"" + shown + "\"";
        *problem += " holds a line break, which a .reg file cannot hold";
    }
    return static_cast<LONG>(ERROR_INVALID_DATA);
}

// Writes a key before its subkeys: heading, values, a blank line, then each child by recursion.
// After an error out holds a partial text, which exportKey does not pass on.
LONG exportTree(Hive& hive, std::int64_t id, const std::u16string& path, std::u16string& out, std::string* problem) {
    std::vector<detail::StoredValue> values;
    LONG r = hive.values(id, &values);
    if (r != kOk) return r;
    out += u"[" + path + u"]\r\n";
    for (const auto& v : values) {
        if (breaksLine(v.name)) return cannotExport(path, &v.name, problem);
        appendValue(out, v);
    }
    out += u"\r\n";
    std::vector<std::pair<std::int64_t, std::u16string>> kids;
    if ((r = hive.children(id, &kids)) != kOk) return r;
    for (const auto& [kid, name] : kids) {
        std::u16string child = path + u"\\" + name;
        // Checked before going down, so the path a recursive call receives is free of line breaks
        // and can go straight into its heading.
        if (breaksLine(name)) return cannotExport(child, nullptr, problem);
        if ((r = exportTree(hive, kid, child, out, problem)) != kOk) return r;
    }
    return kOk;
}

// ---- import ----

struct Op {
    // One step of the import. Each op carries its own root and path, so applyOps needs no notion
    // of a current key. An empty path is the root itself, an empty name is the default value, and
    // type and data matter only for setValue.
    enum Kind { createKey, deleteKey, setValue, deleteValue } kind;
    HKEY root = nullptr;
    std::vector<std::u16string> path;
    std::u16string name;
    DWORD type = 0;
    std::string data;
    std::size_t line = 0;
};

// Line numbers start at 1; 0 means that the problem concerns the file as a whole, and bad() then
// leaves out the "line N: " prefix.
struct Failure {
    std::size_t line;
    std::string message;
};

ImportResult bad(std::size_t line, const std::string& message) {
    ImportResult r;
    r.error = static_cast<LONG>(ERROR_BAD_FORMAT);
    r.line = line;
    r.message = line ? "line " + std::to_string(line) + ": " + message : message;
    return r;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view trim(std::u16string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool startsWithFold(std::u16string_view s, std::u16string_view prefix) {
    return s.size() >= prefix.size() && detail::fold(s.substr(0, prefix.size())) == detail::fold(prefix);
}

// Comma-separated hex bytes ("01,2,ff") read in pieces; a byte is one or
// two digits, blanks around bytes and commas are allowed.
struct HexBytes {
    // A byte is stored at its first digit and widened by the second: "1" stores 01, and a
    // following "f" turns it into 1f. The last element may therefore be only half read between two
    // calls of feed.
    std::string bytes;
    const char* error = nullptr;

    bool feed(std::u16string_view s) {
        for (char16_t c : s) {
            if (isBlank(c)) {
                // A blank ends the byte, so "1 2" is an error and not 12. Blanks at the start or
                // after a comma change nothing.
                if (state_ == inByte) state_ = afterByte;
                continue;
            }
            int d = hexDigit(c);
            if (c == u',') {
                if (state_ == start || state_ == afterComma) return bad("hex digit expected");
                state_ = afterComma;
            } else if (d < 0) {
                return bad(state_ == afterByte || state_ == inByte ? "',' expected between hex bytes"
                                                                   : "hex digit expected");
            } else if (state_ == inByte && digits_ == 1) {
                bytes.back() = static_cast<char>((static_cast<unsigned char>(bytes.back()) << 4) | d);
                digits_ = 2;
            } else if (state_ == inByte || state_ == afterByte) {
                // Reached by a third digit in a row, as in "123", or by a digit after a blank
                // without a comma between.
                return bad("',' expected between hex bytes");
            } else {
                bytes.push_back(static_cast<char>(d));
                state_ = inByte;
                digits_ = 1;
            }
        }
        return true;
    }
    // The end of the value: a ',' must be followed by a byte.
    bool finish() { return state_ == afterComma ? bad("hex byte expected after the last ','") : true; }

private:
    bool bad(const char* message) {
        error = message;
        return false;
    }
    // Kept between calls of feed, which is what joins continued lines: "hex:1\" followed by "  2"
    // reads as the single byte 12.
    enum { start, inByte, afterByte, afterComma } state_ = start;
    int digits_ = 0;
};

// Turns the bytes of a file into ops without touching a hive. An object is good for one parse,
// since lines_ and the current key are not reset. On failure ops keeps what was read so far, so
// the caller must look at the result first.
class Parser {
public:
    Parser(const ImportLimits& limits) : limits_(limits) {}

    std::optional<Failure> parse(std::string_view bytes, std::vector<Op>* ops) {
        if (bytes.size() > limits_.maxFileSize)
            return Failure{0, "file larger than " + std::to_string(limits_.maxFileSize) + " bytes"};
        std::u16string& text = text_;
        // The byte order marks are tested before the content, so a marked file is decoded by its
        // mark whatever its header says.
        if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
            static_cast<unsigned char>(bytes[1]) == 0xFE) {
            if (bytes.size() % 2) return Failure{0, "UTF-16 file with an odd number of bytes"};
            text = detail::bytesWide(bytes.substr(2));
        } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
                   static_cast<unsigned char>(bytes[1]) == 0xFF) {
            return Failure{1, "big-endian UTF-16 is not supported"};
        } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            text = text::utf8ToUtf16(bytes.substr(3));
        } else if (bytes.substr(0, 8) == "REGEDIT4" || !text::isValidUtf8(bytes)) {
            // A file without a mark also lands here when it is not valid UTF-8. One that begins
            // with REGEDIT4 is taken as ANSI even if its bytes would be valid UTF-8.
            text = text::toWide(bytes, CP_ACP);  // ANSI, as REGEDIT4 files are written
        } else {
            text = text::utf8ToUtf16(bytes);
        }
        splitLines(text);
        if (lines_.empty()) return Failure{1, "empty file"};
        std::u16string_view header = trim(lines_[0]);
        if (header == kHeader4) {
            // Set by the header and not by the encoding: a UTF-16 file headed REGEDIT4 also gets
            // its hex text data converted in hexValue.
            ansi_ = true;
        } else if (header != kHeader5) {
            return Failure{1, "not a registry file (expected \"Windows Registry Editor Version 5.00\" or "
                              "\"REGEDIT4\")"};
        }
        for (index_ = 1; index_ < lines_.size(); ++index_) {
            if (lines_[index_].size() > limits_.maxLineLength)
                return fail("line longer than " + std::to_string(limits_.maxLineLength) + " characters");
            std::u16string_view line = trim(lines_[index_]);
            // A ';' starts a comment only at the beginning of a line. After a value it is an
            // error, and so it is in a continuation line of hex data.
            if (line.empty() || line.front() == u';') continue;
            std::optional<Failure> f;
            if (line.front() == u'[') f = keyLine(line, ops);
            else if (line.front() == u'"' || line.front() == u'@') f = valueLine(line, ops);
            else f = fail("unexpected text (expected [key], \"name\"=value or @=value)");
            if (f) return f;
        }
        return std::nullopt;
    }

private:
    // The lines are views into text_.
    void splitLines(std::u16string_view text) {
        // The <= gives a text that ends in a line feed one more, empty line, and gives an empty
        // text a single empty line, which then fails the header check. At most one '\r' is removed
        // per line, so both LF and CRLF endings work.
        size_t i = 0;
        while (i <= text.size()) {
            size_t j = text.find(u'\n', i);
            if (j == std::u16string_view::npos) j = text.size();
            std::u16string_view line = text.substr(i, j - i);
            if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
            lines_.push_back(line);
            i = j + 1;
        }
    }

    std::size_t lineNo() const { return index_ + 1; }
    Failure fail(const std::string& message) const { return Failure{lineNo(), message}; }

    std::optional<Failure> keyLine(std::u16string_view line, std::vector<Op>* ops) {
        // The last ']' closes the key, so a name may contain one: [HKEY_CURRENT_USER\a]b] means
        // the key a]b.
        size_t close = line.rfind(u']');
        if (close == std::u16string_view::npos || close == 0) return fail("']' expected at the end of the key");
        if (!trim(line.substr(close + 1)).empty()) return fail("unexpected text after ']'");
        std::u16string_view inner = line.substr(1, close - 1);
        bool remove = !inner.empty() && inner.front() == u'-';
        if (remove) inner.remove_prefix(1);
        HKEY root = nullptr;
        std::u16string sub;
        if (!parseKeyPath(inner, &root, &sub)) return fail("unknown root key (expected HKEY_LOCAL_MACHINE, ...)");
        // Keys under any other root are refused while parsing, before a hive is opened for the
        // import.
        if (root != HKEY_LOCAL_MACHINE && root != HKEY_CURRENT_USER && root != HKEY_CLASSES_ROOT)
            return fail(text::utf16ToUtf8(rootName(root)) + " cannot be changed");
        Op op{remove ? Op::deleteKey : Op::createKey};
        op.root = root;
        op.line = lineNo();
        LONG r = detail::splitPath(sub, &op.path);
        if (r == static_cast<LONG>(ERROR_BAD_PATHNAME)) return fail("empty key name after the root");
        if (r != kOk || op.path.size() > limits_.maxKeyDepth)
            return fail("key deeper than " + std::to_string(std::min<size_t>(limits_.maxKeyDepth, REG_MAX_KEY_DEPTH)) +
                        " levels or a name longer than 255 characters");
        // Can be tested only after the split: [-HKEY_CURRENT_USER] gives an empty path, which is
        // fine for creating but not for deleting.
        if (remove && op.path.empty()) return fail("a root key cannot be deleted");
        // For a deleted key this turns false while current_ is still set. The values below it are
        // then checked for syntax but add no op.
        inKey_ = !remove;
        ops->push_back(std::move(op));
        current_ = ops->size() - 1;
        return std::nullopt;
    }

    // A quoted text starting at s[pos] == '"'; pos ends after the closing quote.
    std::optional<Failure> quotedText(std::u16string_view s, size_t& pos, std::u16string* out) {
        ++pos;
        for (; pos < s.size(); ++pos) {
            char16_t c = s[pos];
            if (c == u'"') {
                ++pos;
                return std::nullopt;
            }
            // A backslash before any other character stands for itself, so a hand-written
            // "C:\temp" keeps its backslash. The bounds test covers a backslash at the very end of
            // the line.
            if (c == u'\\' && pos + 1 < s.size() && (s[pos + 1] == u'\\' || s[pos + 1] == u'"')) c = s[++pos];
            out->push_back(c);
        }
        return fail("closing '\"' missing");
    }

    std::optional<Failure> valueLine(std::u16string_view line, std::vector<Op>* ops) {
        if (!current_) return fail("value before the first [key]");
        Op op{Op::setValue};
        op.line = lineNo();
        size_t pos = 0;
        // For '@' op.name stays empty, which means the default value; a quoted empty name, ""=,
        // leads to the same value.
        if (line.front() == u'@') {
            pos = 1;
        } else if (auto f = quotedText(line, pos, &op.name)) {
            return f;
        }
        if (op.name.size() > REG_MAX_VALUE_NAME) return fail("value name longer than 16383 characters");
        while (pos < line.size() && isBlank(line[pos])) ++pos;
        if (pos >= line.size() || line[pos] != u'=') return fail("'=' expected after the value name");
        ++pos;
        while (pos < line.size() && isBlank(line[pos])) ++pos;
        std::u16string_view rest = line.substr(pos);
        // Only a bare - deletes the value; "-" in quotes is a string holding a hyphen.
        if (trim(rest) == u"-") {
            op.kind = Op::deleteValue;
        } else if (!rest.empty() && rest.front() == u'"') {
            std::u16string s;
            size_t p = 0;
            if (auto f = quotedText(rest, p, &s)) return f;
            if (!trim(rest.substr(p)).empty()) return fail("unexpected text after the closing '\"'");
            // The stored string includes its terminator, so "" becomes two zero bytes. This is the
            // counterpart of plainText, which takes the terminator off.
            s.push_back(0);
            op.type = REG_SZ;
            op.data = detail::wideBytes(s);
        } else if (startsWithFold(rest, u"dword:")) {
            std::u16string_view digits = trim(rest.substr(6));
            if (digits.empty()) return fail("dword: needs 1 to 8 hex digits");
            for (char16_t c : digits)
                if (hexDigit(c) < 0) return fail("hex digit expected after dword:");
            // Leading zeros are taken (0ffffffff is a 32-bit value); more than
            // 8 digits after them do not fit.
            while (digits.size() > 1 && digits.front() == u'0') digits.remove_prefix(1);
            if (digits.size() > 8) return fail("dword: needs 1 to 8 hex digits (a value of 32 bits)");
            DWORD d = 0;
            for (char16_t c : digits) d = (d << 4) | static_cast<DWORD>(hexDigit(c));
            op.type = REG_DWORD;
            // Stored little-endian whatever the host's byte order: dword:12345678 becomes 78 56 34
            // 12, the order appendValue reads.
            op.data.assign({static_cast<char>(d & 0xFF), static_cast<char>((d >> 8) & 0xFF),
                            static_cast<char>((d >> 16) & 0xFF), static_cast<char>(d >> 24)});
        } else if (startsWithFold(rest, u"hex")) {
            if (auto f = hexValue(rest.substr(3), &op)) return f;
        } else {
            return fail("unknown value (expected \"text\", dword:, hex:, hex(n): or -)");
        }
        // hexValue has already checked the raw bytes, but converting REGEDIT4 text to UTF-16 makes
        // them more, so the final size counts too. The line is op.line because continuation lines
        // may have moved the index.
        if (op.data.size() > limits_.maxValueSize)
            return Failure{op.line, "value larger than " + std::to_string(limits_.maxValueSize) + " bytes"};
        if (!inKey_) return std::nullopt;  // values under a deleted key are ignored, as regedit does
        // This reference points into ops, and push_back may move the elements, so root and path
        // are copied before the new op is added.
        const Op& key = (*ops)[*current_];
        op.root = key.root;
        op.path = key.path;
        ops->push_back(std::move(op));
        return std::nullopt;
    }

    // After "hex": "(n):" or ":" and comma-separated bytes, continued over
    // lines ending in '\'. Errors in the value name the line it starts on.
    std::optional<Failure> hexValue(std::u16string_view s, Op* op) {
        // Remembered before the loop below moves the index, so that an error deep in a long value
        // names the line with the value's name.
        const size_t first = lineNo();
        auto failValue = [first](const std::string& message) { return Failure{first, message}; };
        size_t pos = 0;
        op->type = REG_BINARY;
        if (pos < s.size() && s[pos] == u'(') {
            DWORD t = 0;
            size_t n = 0;
            // The digits are hex, so (b) is type 11. With more than 8 digits the upper ones are
            // shifted out of t, but the count in n then rejects the value.
            for (++pos; pos < s.size() && hexDigit(s[pos]) >= 0; ++pos, ++n) t = (t << 4) | hexDigit(s[pos]);
            if (n == 0 || n > 8 || pos >= s.size() || s[pos] != u')') return fail("hex(n): needs a hex type number");
            ++pos;
            op->type = t;
        }
        if (pos >= s.size() || s[pos] != u':') return fail("':' expected after hex");
        ++pos;
        // Each line is read as it comes, the parse carried from one line to
        // the next as if they were joined: linear in the value.
        HexBytes hex;
        std::u16string_view part = trim(s.substr(pos));
        for (;;) {
            // The part is already trimmed, so blanks after the backslash do not hide it.
            const bool continued = !part.empty() && part.back() == u'\\';
            if (continued) part = trim(part.substr(0, part.size() - 1));
            if (!hex.feed(part)) return failValue(hex.error);
            // Checked after each line, so an oversized value stops the parse early and is not
            // collected to its end first.
            if (hex.bytes.size() > limits_.maxValueSize)
                return failValue("value larger than " + std::to_string(limits_.maxValueSize) + " bytes");
            if (!continued) break;
            if (index_ + 1 >= lines_.size() || trim(lines_[index_ + 1]).empty())
                return failValue("continuation line missing after '\\'");
            // Takes the next line away from the loop in parse, which is why the length limit has
            // to be tested again here.
            ++index_;
            if (lines_[index_].size() > limits_.maxLineLength)
                return fail("line longer than " + std::to_string(limits_.maxLineLength) + " characters");
            part = trim(lines_[index_]);
        }
        // Called only after the last line: a comma before a backslash is normal, since the next
        // line brings the byte.
        if (!hex.finish()) return failValue(hex.error);
        std::string bytes = std::move(hex.bytes);
        if (ansi_ && detail::isTextType(op->type))
            bytes = detail::wideBytes(text::toWide(bytes, CP_ACP));  // REGEDIT4 keeps text data in ANSI
        op->data = std::move(bytes);
        return std::nullopt;
    }

    // Only a reference, so the caller's limits must outlive the parser.
    const ImportLimits& limits_;
    std::u16string text_;
    std::vector<std::u16string_view> lines_;
    size_t index_ = 0;
    bool ansi_ = false;
    bool inKey_ = false;
    // The position in ops of the latest key line, empty before the first one. An index stays valid
    // when the vector grows, where a pointer would not.
    std::optional<size_t> current_;
};

// Runs in three steps: resolve each op's root, collect the distinct hives in a fixed order, then
// run the ops in file order inside nested writes. Without ops no hive is opened and the result is
// kOk.
LONG applyOps(const std::vector<Op>& ops, std::size_t* failedLine, HKEY* failedRoot) {
    // The references are resolved once: every op runs in the hives as they
    // are now, inside their transactions.
    std::vector<KeyRef> refs(ops.size());
    std::vector<std::shared_ptr<Hive>> hives;
    for (size_t i = 0; i < ops.size(); ++i) {
        LONG r = detail::resolve(ops[i].root, &refs[i]);
        if (r != kOk) return r;
        *failedRoot = ops[i].root;
        if (LONG failure = refs[i].hive->failure()) return failure;  // damaged: say which
        if (std::find(hives.begin(), hives.end(), refs[i].hive) == hives.end()) hives.push_back(refs[i].hive);
    }
    *failedRoot = nullptr;
    // One lock order for every import, so that two imports cannot wait on each other.
    std::sort(hives.begin(), hives.end());
    // Each level enters the write of one hive and calls the next from inside it. With hives A and
    // B the ops run within B's write, itself within A's, so an op's error is what the callback of
    // each enclosing write returns.
    std::function<LONG(size_t)> nest = [&](size_t level) -> LONG {
        if (level < hives.size()) return hives[level]->write([&] { return nest(level + 1); });
        for (size_t i = 0; i < ops.size(); ++i) {
            const Op& op = ops[i];
            const KeyRef& ref = refs[i];
            *failedLine = op.line;
            *failedRoot = op.root;
            std::int64_t base = 0, id = 0;
            // Setting a value creates its key if needed; the two deletions must not create a key
            // just to find nothing in it.
            bool create = op.kind == Op::createKey || op.kind == Op::setValue;
            // Looked up again for each op, because an earlier op of the same file may have created
            // or deleted keys on this path.
            LONG r = detail::locate(ref, create, &base);
            if (r == kOk) r = detail::walk(*ref.hive, base, op.path, create, &id, nullptr);
            if (r == static_cast<LONG>(ERROR_FILE_NOT_FOUND) && !create) continue;  // nothing to delete
            if (r != kOk) return r;
            switch (op.kind) {
                case Op::createKey: break;
                case Op::deleteKey: r = ref.hive->deleteTree(id); break;
                case Op::setValue: r = ref.hive->setValue(id, op.name, op.type, op.data); break;
                case Op::deleteValue:
                    r = ref.hive->deleteValue(id, op.name);
                    // The value is already absent, which is what the line asks for, so the import
                    // goes on.
                    if (r == static_cast<LONG>(ERROR_FILE_NOT_FOUND)) r = kOk;
                    break;
            }
            if (r != kOk) return r;
        }
        *failedLine = 0;
        return kOk;
    };
    return nest(0);
}

// Shared by checkText and importText, so with the same limits both accept exactly the same files.
ImportResult parseOnly(std::string_view bytes, const ImportLimits& limits, std::vector<Op>* ops) {
    Parser parser(limits);
    if (auto f = parser.parse(bytes, ops)) return bad(f->line, f->message);
    return {};
}

}  // namespace

// Writes to out only on success. A name with a line break gives ERROR_INVALID_DATA, and problem,
// if not null, then says which name it was.
LONG exportKey(HKEY root, std::u16string_view subkey, std::string* out, std::string* problem) {
    if (!out) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    std::u16string name = rootName(root);
    if (name.empty()) return static_cast<LONG>(ERROR_INVALID_HANDLE);
    KeyRef ref;
    LONG r = detail::resolve(root, &ref);
    if (r != kOk) return r;
    std::vector<std::u16string> parts;
    if ((r = detail::splitPath(subkey, &parts)) != kOk) return r;
    std::u16string path = name;
    // The path in the headings is built from the subkey argument, so the exported key appears as
    // the caller spelled it, while the keys below it use their stored names.
    for (const auto& p : parts) {
        path += u"\\" + p;
        if (breaksLine(p)) return cannotExport(path, nullptr, problem);
    }
    std::u16string body = kHeader5 + u"\r\n\r\n";
    r = ref.hive->read([&] {
        std::int64_t id = 0;
        LONG rr = detail::locate(ref, false, &id);
        // Only the root itself may be absent, and it then exports as a lone heading. With a subkey
        // the same error goes back to the caller.
        if (rr == static_cast<LONG>(ERROR_FILE_NOT_FOUND) && parts.empty()) {
            body += u"[" + path + u"]\r\n\r\n";  // a view whose key does not exist yet
            return kOk;
        }
        if (rr != kOk) return rr;
        if ((rr = detail::walk(*ref.hive, id, parts, false, &id, nullptr)) != kOk) return rr;
        return exportTree(*ref.hive, id, path, body, problem);
    });
    if (r != kOk) return r;
    *out = "\xFF\xFE" + detail::wideBytes(body);
    return kOk;
}

// Covers the text only. What depends on the hives, such as a damaged one, shows up first in
// importText.
ImportResult checkText(std::string_view bytes, const ImportLimits& limits) {
    std::vector<Op> ops;
    return parseOnly(bytes, limits, &ops);
}

ImportResult importText(std::string_view bytes, const ImportLimits& limits) {
    std::vector<Op> ops;
    ImportResult result = parseOnly(bytes, limits, &ops);
    // A file with an error anywhere ends here, before any hive is resolved or written.
    if (result.error != kOk) return result;
    std::size_t line = 0;
    HKEY root = nullptr;
    LONG r = applyOps(ops, &line, &root);
    // Set only after success and judged by the roots in the ops, so a deletion that found nothing
    // under HKEY_LOCAL_MACHINE counts as well.
    result.machine = r == kOk && std::any_of(ops.begin(), ops.end(), [](const Op& op) {
                         return op.root == HKEY_LOCAL_MACHINE || op.root == HKEY_CLASSES_ROOT;
                     });
    if (r != kOk) {
        result.error = r;
        result.line = line;
        result.root = root;
        result.message = (line ? "line " + std::to_string(line) + ": " : std::string()) + ErrorText(static_cast<DWORD>(r));
    }
    return result;
}

}  // namespace w32::registry
