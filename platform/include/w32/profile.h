// The profile (ini-file) functions with the Windows rules, and the document
// engine underneath them.
//
// Files: a bare name (no '/') lives in the Windows folder
// (w32::folders::windowsFolder()); any other path is taken as it stands
// (relative ones from the current directory); a null file name is win.ini.
// Encodings: UTF-16LE with a byte-order mark, UTF-8 with a byte-order mark,
// otherwise ANSI (the process code page). A file is written back in the
// encoding it has; a new file is ANSI. Every write goes through a temporary
// file beside the target and a rename, under a lock on the folder, and leaves
// every line it does not change byte for byte as it was; the temporary files
// that killed writers left beside the target go with the next write. A write
// follows links to the file they name; for root only links owned by root
// (another user's link in a shared folder gives ERROR_ACCESS_DENIED).
//
// Reading: section and key names compare without case and without
// surrounding blanks; values lose surrounding blanks and then one pair of
// matching surrounding quotes ("..." or '...'); the first of duplicate
// sections or keys wins. A missing value gives the default with its trailing
// blanks removed (null = ""). Lines starting with ';' are comments; a line
// without '=' inside a section is a key with an empty value. Lines before the
// first section are kept but not reachable.
//
// Buffers: results are cut to size - 1 characters (bytes for the A forms,
// never splitting a UTF-8 sequence or a surrogate pair) and the return value
// is then size - 1 (ERROR_MORE_DATA). A null section gives the section names
// and a null key the key names of the section, as lists of NUL-terminated
// names ended by one more NUL; a list cut to the buffer ends with two NULs
// and returns size - 2. Return values never count the final terminator. A
// key list of a missing or empty section gives the default instead, followed
// by two NULs where they fit.
//
// Last error: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND when the file is missing
// (the default is still returned), ERROR_MORE_DATA when cut,
// ERROR_FILE_TOO_LARGE for a file over kMaxFileBytes (read as missing,
// never written), ERROR_ACCESS_DENIED for what is no regular file (a FIFO,
// device or folder, also at the end of a link: refused at once, never
// waited on, read as missing, never written).
//
// Ini-file mapping: when the key HKLM
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\IniFileMapping\<base name>"
// exists for the file (names without case), its calls use the registry as
// Windows does:
//   - a value named after the section holds the location of its keys;
//   - a subkey named after the section holds per-key locations in values
//     named after the keys, and the location of its other keys in its
//     default value;
//   - otherwise the mapping key's default value holds a location under
//     which each section is a subkey named after the section;
//   - a section none of these cover uses the file.
// A location is "USR:<path>" (HKEY_CURRENT_USER\<path>) or "SYS:<path>"
// (HKEY_LOCAL_MACHINE\SOFTWARE\<path>), optionally preceded by '!' (writes go
// to the file too), '@' (a value missing in the registry is not looked up
// in the file) and '#' (accepted, no effect here). Each ini key is a REG_SZ
// value named after the key; values come back as stored, without trimming.
// Listings merge the registry's names with the file's where a read would
// fall back to the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "w32/types.h"

namespace w32 {

ULV_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                                       DWORD size, LPCWSTR fileName);
ULV_API DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                       DWORD size, LPCSTR fileName);

// The value converted as Windows does: optional sign, then decimal digits,
// or "0x" hex, "0o" octal, "0b" binary; conversion stops at the first other
// character ("102abc" = 102, "abc" = 0); a negative value comes back as its
// two's complement. A missing or empty value gives the default.
ULV_API UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
ULV_API UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// The section's lines as a list: "key=value" entries and lines without '='
// as they are (blanks around them removed); comments and blank lines left out.
ULV_API DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName);
ULV_API DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);

ULV_API DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName);
ULV_API DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);

// Sets a value (creating the file and the section); a null value deletes the
// key, a null key deletes the section (its header through its last entry;
// comments and blank lines after that belong to what follows). All three
// null asks to flush a cache, which does not exist here: FALSE, as Windows
// answers. Names or values that would not read back as written (CR or LF
// anywhere, ']' in a section name, '=' in a key, a key starting with ';' or
// '[') are refused with ERROR_INVALID_PARAMETER for files.
ULV_API BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
ULV_API BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Replaces the section's entries (its lines after the header through its
// last entry) with the lines of a list of NUL-terminated strings ended by one
// more NUL; a null list deletes the section.
ULV_API BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName);
ULV_API BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName);

// win.ini in the Windows folder.
ULV_API DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size);
ULV_API DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
ULV_API UINT GetProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue);
ULV_API UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);
ULV_API BOOL WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value);
ULV_API BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);

namespace profile {

// Limits for files read from outside.
inline constexpr std::size_t kMaxFileBytes = 16u * 1024 * 1024;
// A longer line is kept byte for byte but not interpreted.
inline constexpr std::size_t kMaxLineChars = 64u * 1024;

enum class Encoding { Ansi, Utf8Bom, Utf16Le };

// Name comparison of the profile functions: without case, blanks around the
// names ignored.
ULV_API bool sameName(std::u16string_view a, std::u16string_view b);

// One ini file in memory: parsed from its bytes, queried and edited by name,
// and written back with every untouched line as it was.
class ULV_API Document {
public:
    Document() = default;
    // Any bytes parse; nullopt only for input over kMaxFileBytes.
    static std::optional<Document> parse(std::string_view bytes);
    // What parse(bytes)->value(section, key) gives, found in one pass over
    // the bytes without building the document (reads of large files);
    // nullopt also for input over kMaxFileBytes.
    static std::optional<std::u16string> lookup(std::string_view bytes, std::u16string_view section,
                                                std::u16string_view key);

    Encoding encoding() const { return encoding_; }

    // Section names in file order, the first spelling of duplicates once.
    std::vector<std::u16string> sectionNames() const;
    bool hasSection(std::u16string_view section) const;
    // Key names of the (first) section in file order, duplicates once;
    // nullopt when the section is missing.
    std::optional<std::vector<std::u16string>> keyNames(std::u16string_view section) const;
    // The value as it stands in the file, blanks around it removed, quotes
    // kept; nullopt when the section or key is missing.
    std::optional<std::u16string> rawValue(std::u16string_view section, std::u16string_view key) const;
    // The value as GetPrivateProfileString returns it (one pair of
    // surrounding quotes removed).
    std::optional<std::u16string> value(std::u16string_view section, std::u16string_view key) const;
    // "key=value" entries and other non-comment lines of the section.
    std::optional<std::vector<std::u16string>> sectionLines(std::u16string_view section) const;

    // Edits; the names must have passed the write checks. True when
    // something changed.
    bool setValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    bool deleteKey(std::u16string_view section, std::u16string_view key);
    bool deleteSection(std::u16string_view section);
    void replaceSection(std::u16string_view section, const std::vector<std::u16string>& lines);

    // The file's bytes: byte-order mark, untouched lines as read, changed
    // and new lines in the file's encoding.
    std::string serialize() const;

private:
    enum class Eol : unsigned char { None, Lf, CrLf };
    // One line, kept as spans: an untouched line's bytes in bytes_ and its
    // decoded text in chars_, a changed or new line's text in edits_. Names
    // and values are spans of the line's text. No line holds storage of its
    // own, so that a file near the size limit parses in one pass over its
    // bytes.
    struct Line {
        enum class Kind : unsigned char { Blank, Comment, Section, Entry, Other, Opaque };
        Kind kind = Kind::Blank;
        Eol eol = Eol::None;
        bool dirty = false;     // text in edits_[textAt], encoded anew when written
        bool eolAdded = false;  // an untouched last line that was given the file's line end
        std::uint32_t rawAt = 0, rawLength = 0;      // bytes as read, terminator included
        std::uint32_t textAt = 0, textLength = 0;    // content without terminator
        std::uint32_t nameAt = 0, nameLength = 0;    // section name or key, trimmed, within the text
        std::uint32_t valueAt = 0, valueLength = 0;  // Entry: value, trimmed, within the text
    };

    std::u16string_view textOf(const Line& l) const;
    std::u16string_view nameOf(const Line& l) const { return textOf(l).substr(l.nameAt, l.nameLength); }
    std::u16string_view valueOf(const Line& l) const { return textOf(l).substr(l.valueAt, l.valueLength); }
    // Sets kind, name and value from the line's text (Opaque stays Opaque).
    static void classify(Line& line, std::u16string_view text);
    // Splits bytes (at most kMaxFileBytes) into lines, decodes and
    // classifies each and hands it on with its text (valid during the call)
    // until `each` answers false. The file's encoding.
    static Encoding scan(std::string_view bytes, const std::function<bool(Line&, std::u16string_view)>& each);
    // Gives a line new text: kept in edits_, classified.
    void setText(Line& line, std::u16string text);
    // Index of the first header of the section, or npos.
    std::size_t findSection(std::u16string_view section) const;
    // One past the section's last entry (the header + 1 when it has none).
    std::size_t entriesEnd(std::size_t header) const;
    // One past the section's last line (the next header or the end).
    std::size_t sectionEnd(std::size_t header) const;
    std::size_t findKey(std::size_t header, std::u16string_view key) const;
    Line makeLine(std::u16string text);
    // Gives a last line without a terminator the file's line end, so that
    // lines can follow it.
    void terminateLast();
    std::string encode(std::u16string_view text) const;

    Encoding encoding_ = Encoding::Ansi;
    std::string bom_;
    std::string tail_;  // an odd trailing byte of a UTF-16 file, kept as it was
    Eol newline_ = Eol::CrLf;
    std::string bytes_;                  // the file as read
    std::u16string chars_;               // the text of the lines as read, one after the other
    std::vector<std::u16string> edits_;  // the text of changed and new lines
    std::vector<Line> lines_;
};

}  // namespace profile

}  // namespace w32
