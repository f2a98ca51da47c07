// Path text shared by the file helpers, file classes and lists: narrow
// paths widened once, results written back into the caller's buffers, and
// folder + name joined as the helpers do it.
#pragma once

#include <string>
#include <string_view>

#include "chars.h"
#include "w32/text.h"
#include "w32/types.h"

namespace ulvhlps::filenames {

inline bool issep(w32::WCHAR c) { return c == u'/' || c == u'\\'; }

// ANSI text to UTF-16 (an empty text for null).
inline std::u16string widen(const char* s) { return w32::text::toWide(chars::view(s), w32::CP_ACP); }
inline std::u16string widen(const w32::WCHAR* s) { return std::u16string(chars::view(s)); }
inline std::string narrow(std::u16string_view s) { return w32::text::fromWide(s, w32::CP_ACP); }

// folder + '/' + name, without the '/' when the folder is empty or already
// ends with one. A folder written the Windows way with a trailing '\' has it
// taken as the separator ("dir\" + name is "dir/name"), since paths are
// otherwise literal and "dir\name" would name a file beside the folder.
inline std::u16string join(std::u16string_view folder, std::u16string_view name) {
    std::u16string r(folder);
    if (!r.empty() && r.back() == u'\\') r.back() = u'/';
    if (!r.empty() && r.back() != u'/') r += u'/';
    r += name;
    return r;
}

// Writes the text into out of size characters: whole (1), or 0 and nothing
// written when it does not fit.
inline int putwhole(w32::WCHAR* out, int size, std::u16string_view s) {
    if (!out || size <= 0 || s.size() + 1 > static_cast<std::size_t>(size)) return 0;
    s.copy(out, s.size());
    out[s.size()] = 0;
    return 1;
}
inline int putwhole(char* out, int size, std::u16string_view s) {
    if (!out || size <= 0) return 0;
    std::string n = narrow(s);
    if (n.size() + 1 > static_cast<std::size_t>(size)) return 0;
    n.copy(out, n.size());
    out[n.size()] = 0;
    return 1;
}

// Writes the text cut to size characters at a character boundary.
inline void putcut(w32::WCHAR* out, int size, std::u16string_view s) {
    if (out && size > 0) chars::copycut(out, static_cast<std::size_t>(size), s);
}
inline void putcut(char* out, int size, std::u16string_view s) {
    if (out && size > 0) chars::copycut(out, static_cast<std::size_t>(size), std::string_view(narrow(s)));
}

// True when the path names a symbolic link (the link itself, not followed).
bool islink(std::u16string_view path);

}  // namespace ulvhlps::filenames
