// The profile calls: argument rules, W and A forms, results cut to the
// caller's buffer as Windows cuts them.
#include <algorithm>

#include "profile_names.h"
#include "profile_source.h"
#include "w32/error.h"
#include "w32/profile.h"
#include "w32/text.h"

namespace w32 {

namespace {

using namespace profile::detail;

// What a read call hands back before it is cut to the buffer: a text, or a
// list of names (each with its NUL; the final NUL is added when copying).
struct Answer {
    // Selects the rule copyOut follows: a text is closed by one NUL, a list by a NUL of its own
    // after the one that ends its last item.
    bool list = false;
    std::u16string text;
    // Becomes the last-error value when the answer fits whole; a cut answer reports
    // ERROR_MORE_DATA instead.
    DWORD error = 0;
    bool listEnd = false;  // a text that also ends as a list (a default given for a key list)
};

// {"ab", "c"} becomes ab, NUL, c, NUL: 5 units. The closing NUL is left to copyOut, so a buffer of
// 6 holds it all and the call returns 5.
Answer listAnswer(const std::vector<std::u16string>& items, DWORD error) {
    Answer a{true, {}, error};
    for (const auto& item : items) {
        a.text += item;
        a.text.push_back(u'\0');
    }
    return a;
}

// Cuts the answer to size units (characters for W, bytes for A); cutLength
// gives the largest length <= max at a character boundary.
template <typename Char, typename Cut>
DWORD copyOut(std::basic_string_view<Char> text, bool list, bool listEnd, DWORD error, Char* buffer, DWORD size,
              Cut cutLength) {
    // Nothing may be written here, so the two cases differ only in the error: a real buffer of
    // size 0 is too small, a null one is a bad argument.
    if (!buffer || size == 0) {
        SetLastError(buffer ? ERROR_MORE_DATA : ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t room = size;
    if (!list) {
        // Strictly less, to leave a place for the NUL: 4 units fit in a buffer of 5, while a
        // buffer of 4 goes on to the cut below.
        if (text.size() < room) {
            std::copy(text.begin(), text.end(), buffer);
            buffer[text.size()] = 0;
            // The second NUL is written only if there is room for it. "abc" in a buffer of 5 gets
            // two, in a buffer of 4 just one, and the call succeeds with 3 either way.
            if (listEnd && text.size() + 1 < room) buffer[text.size() + 1] = 0;
            SetLastError(error);
            return static_cast<DWORD>(text.size());
        }
        // The boundary may lie below room - 1, so n can be shorter than the length returned. With
        // size 4 and two letters followed by a surrogate pair, n is 2, the other two units are
        // zeroed and the result is still 3.
        std::size_t n = cutLength(text, room - 1);
        std::copy_n(text.begin(), n, buffer);
        std::fill(buffer + n, buffer + room, Char(0));
        SetLastError(ERROR_MORE_DATA);
        return size - 1;
    }
    // The length of a list counts each item's NUL but not the closing one, hence the + 1 here and
    // the plain size in the result.
    if (text.size() + 1 <= room) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        // An empty list has no item NUL to pair with the closing one, so a caller that looks for
        // two NULs gets the second from here.
        if (text.empty() && room >= 2) buffer[1] = 0;
        SetLastError(error);
        return static_cast<DWORD>(text.size());
    }
    // Only size 1 with a non-empty list gets this far. It must leave before the next step, where
    // room - 2 would wrap round to a huge unsigned length.
    if (room < 2) {
        buffer[0] = 0;
        SetLastError(ERROR_MORE_DATA);
        return 0;
    }
    // Two units are held back so that even a cut list ends in two NULs. The 5 units of ab, NUL, c,
    // NUL in a buffer of 5 keep 3, the rest is zeroed, and the result is 3.
    std::size_t n = cutLength(text, room - 2);
    std::copy_n(text.begin(), n, buffer);
    std::fill(buffer + n, buffer + room, Char(0));
    SetLastError(ERROR_MORE_DATA);
    return size - 2;
}

DWORD copyWide(const Answer& a, WCHAR* buffer, DWORD size) {
    return copyOut<char16_t>(a.text, a.list, a.listEnd, a.error, buffer, size,
                             [](std::u16string_view s, std::size_t max) { return text::utf16CutLength(s, max); });
}

// Converts first and cuts afterwards, because size and result count bytes here and one character
// may take more than one byte.
DWORD copyAnsi(const Answer& a, char* buffer, DWORD size) {
    std::string narrow = text::fromWide(a.text, CP_ACP);
    return copyOut<char>(narrow, a.list, a.listEnd, a.error, buffer, size,
                         [](std::string_view s, std::size_t max) { return text::ansiCutLength(s, max); });
}

// A default copied where a list was asked for also ends as a list.
Answer defaultAnswer(const WCHAR* defaultValue, DWORD error, bool asList) {
    // list stays false even where a list was asked for, so a default that is too long is cut by
    // the text rule and returns size - 1, not size - 2.
    return Answer{false, std::u16string(trimRight(text::view(defaultValue))), error, asList};
}

// Null arguments choose the question: no section asks for the section names, no key for the key
// names of a section, otherwise for one value. Errors travel inside the Answer because copyOut
// sets the last error at the very end.
Answer queryString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, const FileName& fileName) {
    auto where = locate(fileName);
    if (!section) {
        if (!where) return listAnswer({}, GetLastError());
        ReadList names = readSectionNames(*where);
        return listAnswer(*names.items, names.error);
    }
    if (!where) return defaultAnswer(defaultValue, GetLastError(), !key);
    if (!key) {
        ReadList keys = readKeys(*where, text::view(section));
        // A missing section and one without keys are treated alike: both answer with the default,
        // closed as a list.
        if (!keys.items || keys.items->empty()) return defaultAnswer(defaultValue, keys.error, true);
        return listAnswer(*keys.items, keys.error);
    }
    ReadValue v = readValue(*where, text::view(section), text::view(key));
    // Only a missing value brings in the default. A key that is present with an empty value
    // answers with an empty text, unlike in queryInt.
    if (!v.value) return defaultAnswer(defaultValue, v.error, false);
    return Answer{false, std::move(*v.value), v.error};
}

// Each failure ends as an empty list with an error code, since these calls take no default.
Answer querySection(const WCHAR* section, const FileName& fileName) {
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return listAnswer({}, ERROR_INVALID_PARAMETER);
    }
    auto where = locate(fileName);
    if (!where) return listAnswer({}, GetLastError());
    ReadList lines = readSection(*where, text::view(section));
    return listAnswer(lines.items ? *lines.items : std::vector<std::u16string>(), lines.error);
}

// Windows' integer reading: sign, then a base prefix ("0x", "0o", "0b"),
// digits until the first other character, wrapping like the 32-bit result.
UINT toInt(std::u16string_view s) {
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s.remove_prefix(1);
    }
    unsigned base = 10;
    if (s.size() >= 2 && s[0] == u'0') {
        char16_t p = s[1];
        if (p == u'x' || p == u'X') base = 16;
        else if (p == u'o' || p == u'O') base = 8;
        else if (p == u'b' || p == u'B') base = 2;
        // A leading zero alone changes nothing: "010" is read as decimal 10, while "0x10" loses
        // its prefix and gives 16.
        if (base != 10) s.remove_prefix(2);
    }
    UINT value = 0;
    for (char16_t c : s) {
        unsigned digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else break;
        // Letters count as digits only where the base reaches them: "12b" stops at b (11) and
        // gives 12, and "0b12" stops at 2 and gives 1.
        if (digit >= base) break;
        value = value * base + digit;
    }
    // Unsigned subtraction is defined to wrap, so "-1" gives 4294967295, the same bits as a 32-bit
    // -1.
    return negative ? 0u - value : value;
}

// A null section or key returns the default before the file is located and leaves the last error
// alone.
UINT queryInt(const WCHAR* section, const WCHAR* key, INT defaultValue, const FileName& fileName) {
    if (!section || !key) return static_cast<UINT>(defaultValue);
    auto where = locate(fileName);
    if (!where) return static_cast<UINT>(defaultValue);
    ReadValue v = readValue(*where, text::view(section), text::view(key));
    SetLastError(v.error);
    // An empty value counts as missing, but a text without digits does not: "abc" goes to toInt
    // and gives 0, not the default.
    if (!v.value || v.value->empty()) return static_cast<UINT>(defaultValue);
    return toInt(*v.value);
}

// Null and empty differ: a null key removes the section whatever value holds, a null value removes
// the key, and an empty value is written as a value.
BOOL writeString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const FileName& fileName) {
    if (!section && !key && !value) {
        // A request to flush the cache: there is none, and Windows answers FALSE.
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto where = locate(fileName);
    if (!where) return FALSE;
    bool ok;
    if (!key) ok = removeSection(*where, text::view(section));
    else if (!value) ok = removeKey(*where, text::view(section), text::view(key));
    else ok = writeValue(*where, text::view(section), text::view(key), text::view(value));
    // The last error is cleared on success only; after a failure it stays as the failed step left
    // it.
    if (ok) SetLastError(ERROR_SUCCESS);
    return ok ? TRUE : FALSE;
}

BOOL writeSection(const WCHAR* section, const std::vector<std::u16string>* lines, const FileName& fileName) {
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto where = locate(fileName);
    if (!where) return FALSE;
    // The full name is needed, since a plain writeSection would find this function first. A null
    // list removes the section, while an empty one is still passed on as a write.
    bool ok = lines ? profile::detail::writeSection(*where, text::view(section), *lines)
                    : removeSection(*where, text::view(section));
    if (ok) SetLastError(ERROR_SUCCESS);
    return ok ? TRUE : FALSE;
}

// A list of NUL-terminated strings ended by an empty one.
template <typename Char>
std::vector<std::basic_string<Char>> splitList(const Char* p) {
    std::vector<std::basic_string<Char>> out;
    // There is no length to check against: the caller's block must end with an empty string.
    // "a=1", "b=2" and the closing NUL give two items; a block that starts with NUL gives none.
    while (*p) {
        std::basic_string<Char> s(p);
        // Steps over the string and its NUL, and must come before the move, which may leave s
        // empty.
        p += s.size() + 1;
        out.push_back(std::move(s));
    }
    return out;
}

// ANSI arguments as wide ones; null stays null.
class Wide {
public:
    // The flag keeps null apart from "", which both leave text_ empty; the query and write
    // functions treat the two differently.
    explicit Wide(const char* s) : null_(!s), text_(s ? text::toWide(s, CP_ACP) : std::u16string()) {}
    // The pointer lives only as long as this object. The A calls pass it from temporaries, which
    // last until the whole call expression has finished.
    const WCHAR* get() const { return null_ ? nullptr : text_.c_str(); }

private:
    bool null_;
    std::u16string text_;
};

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName) {
    return copyWide(queryString(section, key, defaultValue, fileName), buffer, size);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
    return copyAnsi(queryString(Wide(section).get(), Wide(key).get(), Wide(defaultValue).get(),
                                FileName::ansi(fileName)),
                    buffer, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
    return queryInt(section, key, defaultValue, fileName);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    return queryInt(Wide(section).get(), Wide(key).get(), defaultValue, FileName::ansi(fileName));
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName) {
    return copyWide(querySection(section, fileName), buffer, size);
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
    return copyAnsi(querySection(Wide(section).get(), FileName::ansi(fileName)), buffer, size);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName) {
    // The null section makes queryString answer with the names; it returns from that branch
    // without looking at the null key and default.
    return copyWide(queryString(nullptr, nullptr, nullptr, fileName), buffer, size);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
    return copyAnsi(queryString(nullptr, nullptr, nullptr, FileName::ansi(fileName)), buffer, size);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
    return writeString(section, key, value, fileName);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    return writeString(Wide(section).get(), Wide(key).get(), Wide(value).get(), FileName::ansi(fileName));
}

BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName) {
    // Null lines ask for the section to be removed, so they must be caught before splitList, which
    // reads through the pointer.
    if (!lines) return writeSection(section, nullptr, fileName);
    auto list = splitList(lines);
    return writeSection(section, &list, fileName);
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName) {
    if (!lines) return writeSection(Wide(section).get(), nullptr, FileName::ansi(fileName));
    std::vector<std::u16string> list;
    // The block is split while still in bytes and each line is converted by itself, so the
    // conversion never meets the NULs between them.
    for (const auto& line : splitList(lines)) list.push_back(text::toWide(line, CP_ACP));
    return writeSection(Wide(section).get(), &list, FileName::ansi(fileName));
}

DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size) {
    // The calls without a file name are the private ones with win.ini filled in, so null
    // arguments, cutting and errors follow the same rules.
    return GetPrivateProfileStringW(section, key, defaultValue, buffer, size, u"win.ini");
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, "win.ini");
}

UINT GetProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue) {
    return GetPrivateProfileIntW(section, key, defaultValue, u"win.ini");
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue) {
    return GetPrivateProfileIntA(section, key, defaultValue, "win.ini");
}

BOOL WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
    return WritePrivateProfileStringW(section, key, value, u"win.ini");
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileStringA(section, key, value, "win.ini");
}

}  // namespace w32
