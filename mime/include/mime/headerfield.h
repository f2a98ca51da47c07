// One header field: its name, its value exactly as in the mail, and the
// value decoded into wide text (a cache). Also the parsing of one unfolded
// header line, the folding writer and the parameter helpers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mime {

class CUtils;
class CLazyStreamWriter;

class CHeaderField {
public:
    CHeaderField(std::string name, std::string value, CUtils* context)
        : name_(std::move(name)), value_(std::move(value)), context_(context) {}
    virtual ~CHeaderField() = default;

    const std::string& Name() const { return name_; }
    const std::string& Value() const { return value_; }
    // The value becomes the text and the cache goes stale. A text holding a
    // CR or an LF is refused (false): it would end the field and start
    // another.
    bool SetValue(std::string_view value);
    // The cache becomes the text and the value its encoded form (words of at
    // most 75 characters).
    void SetValueW(const char16_t* value);
    // The decoded value (decoded again when the value changed).
    const std::u16string& GetValueW();
    // The name, ": " and the value folded: after more than 78 characters of
    // value a line breaks before white space outside quotes (in address
    // fields also after a comma or a ';'), and never when 39 or fewer
    // characters would be left; white space before an encoded word breaks
    // the line whenever the word would end past the 76th character. No line
    // end.
    void Write(CLazyStreamWriter& writer) const;

private:
    std::string name_;
    std::string value_;
    std::u16string decoded_;
    int stale_ = 0;
    CUtils* context_;
};

// A field with both texts unchanged.
CHeaderField* CreateHeaderField(const char* name, const char* value, CUtils* context);
// A field from one unfolded header line, or null when the line is no header
// (no colon, or a character before it outside '!'..'~'). One space or tab
// after the colon is dropped; "Content-" fields lose their comments.
CHeaderField* ParseHeaderLine(std::string_view line, CUtils* context);
// The same, taking the line's buffer for the value.
CHeaderField* ParseOwnedHeaderLine(std::string&& line, CUtils* context);

// True when a header value may be stored as it is: no CR, LF or NUL.
bool IsSafeHeaderValue(std::string_view value);

// Pieces of a value split at `separator` outside double quotes (a quote
// escaped with a backslash inside a quoted string does not end it); empty
// pieces are kept, an empty last piece is not.
std::vector<std::string> SplitParameters(std::string_view value, char separator);
// One leading backslash and one leading quote skipped; the text up to the
// next unescaped quote, with \" and \\ taken as the character they escape.
std::string UnquoteValue(std::string_view text);
// A parameter value between double quotes, with '"' and '\' escaped.
std::string QuoteValue(std::string_view text);
// 0..255, or -1 when either character is no hexadecimal digit.
int HexPairToByte(char high, char low);

}  // namespace mime
