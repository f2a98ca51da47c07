/*
 * Takes apart and edits path strings in the caller's own buffers, by text alone and without
 * touching the file system. nameat and dotat find where the file name and its extension begin, and
 * the other templates build on them. Each public function forwards its narrow or wide text to one
 * template. Where a sized and an unsized form exist, they differ only in the room they pass:
 * roomof(size) makes the template check before it writes, kTrusted turns the check off.
 */
#include "ulvhlps/path.h"

#include <string>

#include "chars.h"

namespace ulvhlps {

namespace {

using w32::WCHAR;

// Both separators are recognised in the input, but the ones this code adds are forward slashes.
template <class Ch>
bool issep(Ch c) {
    return c == '/' || c == '\\';
}

// Index of the file name inside p.
template <class Ch>
std::size_t nameat(std::basic_string_view<Ch> p) {
    // i stands one behind the character tested, so it is already the index of the name when a
    // separator is found, and the unsigned count can stop at 0. A path that ends in a separator
    // gives p.size(), an empty name.
    for (std::size_t i = p.size(); i > 0; --i)
        if (issep(p[i - 1])) return i;
    return 0;
}

// Index of the dot of the extension, or npos when the file name has none.
template <class Ch>
std::size_t dotat(std::basic_string_view<Ch> p) {
    std::size_t name = nameat(p);
    std::size_t dot = p.rfind(Ch('.'));
    // A dot in a directory does not count: "dir.d/file" has its dot at 3 but its name at 6. A
    // leading dot does, so ".profile" is all extension.
    return (dot == std::basic_string_view<Ch>::npos || dot < name) ? std::basic_string_view<Ch>::npos : dot;
}

// The extension of a name given for comparison or replacement: after its
// last dot, or the whole name.
template <class Ch>
std::basic_string_view<Ch> nameext(const Ch* name) {
    auto v = chars::view(name);
    auto dot = v.rfind(Ch('.'));
    return dot == std::basic_string_view<Ch>::npos ? v : v.substr(dot + 1);
}

// Room of a buffer in characters, terminator included; the unsized forms
// trust the caller's buffer.
constexpr std::size_t kTrusted = static_cast<std::size_t>(-1);
// Sizes of 0 or less become no room at all. A plain cast would turn -1 into kTrusted and switch
// the checks off.
std::size_t roomof(int size) { return size > 0 ? static_cast<std::size_t>(size) : 0; }

// Succeeds without writing when a separator already ends the path. Otherwise it needs n + 2
// characters, for the separator and the terminator: "dir" fits a room of 5 but not 4.
template <class Ch>
int addsep(Ch* path, std::size_t room) {
    if (!path) return 0;
    std::size_t n = chars::len(path);
    if (n > 0 && issep(path[n - 1])) return 1;
    if (room != kTrusted && n + 2 > room) return 0;
    path[n] = '/';
    path[n + 1] = 0;
    return 1;
}

// Takes off one separator at most, so "a//" becomes "a/" and "/" becomes empty.
template <class Ch>
void removesep(Ch* path) {
    if (!path) return;
    std::size_t n = chars::len(path);
    if (n > 0 && issep(path[n - 1])) path[n - 1] = 0;
}

// Keeps the separator before the removed name: "a/b.txt" becomes "a/". One trailing separator is
// ignored first, so "a/b/" also becomes "a/".
template <class Ch>
int removename(Ch* path, std::size_t room) {
    if (!path) return 0;
    std::size_t n = chars::len(path);
    if (n > 0 && issep(path[n - 1])) --n;
    std::size_t name = nameat(std::basic_string_view<Ch>(path, n));
    if (name > 0) {
        path[name] = 0;
        return 1;
    }
    // Only a path without a directory part gets here, and it is given a separator instead: "file"
    // becomes "file/". This is the one case that can lengthen the text, hence the check.
    if (room != kTrusted && n + 2 > room) return 0;
    path[n] = '/';
    path[n + 1] = 0;
    return 1;
}

// The result is built in a string of its own before path is written, so name and ext may point
// into path. A given name replaces everything behind the last separator, and ext follows it as it
// stands, with no dot added.
template <class Ch>
void changenameext(Ch* path, int size, const Ch* name, const Ch* ext) {
    if (!path || size <= 0) return;
    std::basic_string<Ch> p(chars::view(path));
    if (name) {
        // The whole path is the file name when it has no separator.
        p.resize(nameat<Ch>(p));
        p += chars::view(name);
        if (ext) p += chars::view(ext);
    } else {
        if (!ext) return;
        std::size_t dot = dotat<Ch>(p);
        // Both ".c" and "c" turn "a/x.txt" into "a/x.c": the old dot is dropped only when ext
        // brings its own.
        if (dot != std::basic_string<Ch>::npos) p.resize(ext[0] == '.' ? dot : dot + 1);
        p += chars::view(ext);
    }
    chars::copycut<Ch>(path, static_cast<std::size_t>(size), p);
}

// Replaces an existing extension and adds none: without a dot in the file name it returns 0 and
// changes nothing. For "a.txt" and "b.json" the dot is at 1, total is 1 + 1 + 4 = 6, and the room
// must be at least 7.
template <class Ch>
int changeext(Ch* path, std::size_t room, const Ch* name) {
    if (!path || !name) return 0;
    auto p = chars::view(path);
    std::size_t dot = dotat(p);
    if (dot == std::basic_string_view<Ch>::npos) return 0;
    auto ext = nameext(name);
    std::size_t total = dot + 1 + ext.size();
    if (room != kTrusted && total + 1 > room) return 0;
    // ext may lie inside path: move it, then terminate.
    for (std::size_t i = 0; i < ext.size(); ++i) path[dot + 1 + i] = ext[i];
    path[total] = 0;
    return 1;
}

// A null name asks whether there is an extension at all. Otherwise "txt", ".TXT" and "b.txt" all
// match "a.txt".
template <class Ch>
int isext(const Ch* path, const Ch* name) {
    if (!path) return 0;
    auto p = chars::view(path);
    std::size_t dot = dotat(p);
    if (dot == std::basic_string_view<Ch>::npos || !name) return dot != std::basic_string_view<Ch>::npos ? 1 : 0;
    std::basic_string<Ch> a(p.substr(dot + 1)), b(nameext(name));
    return chars::comparenocase(a.c_str(), b.c_str()) == 0 ? 1 : 0;
}

template <class Ch>
Ch* filename(Ch* path) {
    if (!path) return nullptr;
    return path + nameat(chars::view(static_cast<const Ch*>(path)));
}

template <class Ch>
Ch* extension(Ch* path) {
    if (!path) return nullptr;
    auto p = chars::view(static_cast<const Ch*>(path));
    std::size_t dot = dotat(p);
    // Without an extension the result is the file name, not null or an empty string, so "a/readme"
    // gives "readme".
    return dot == std::basic_string_view<Ch>::npos ? path + nameat(p) : path + dot + 1;
}

}  // namespace

int hlp_path::addbackslash(char* path) { return addsep(path, kTrusted); }
int hlp_path::addbackslashw(WCHAR* path) { return addsep(path, kTrusted); }
int hlp_path::addbackslash(char* path, int size) { return addsep(path, roomof(size)); }
int hlp_path::addbackslashw(WCHAR* path, int size) { return addsep(path, roomof(size)); }

void hlp_path::removebackslash(char* path) { removesep(path); }
void hlp_path::removebackslashw(WCHAR* path) { removesep(path); }

// The unsized forms drop the result, and the buffer needs room for one more character in case a
// separator is added.
void hlp_path::removefilename(char* path) { removename(path, kTrusted); }
void hlp_path::removefilenamew(WCHAR* path) { removename(path, kTrusted); }
int hlp_path::removefilename(char* path, int size) { return removename(path, roomof(size)); }
int hlp_path::removefilenamew(WCHAR* path, int size) { return removename(path, roomof(size)); }

void hlp_path::changefilenameandext(char* path, int size, const char* name, const char* ext) {
    changenameext(path, size, name, ext);
}
void hlp_path::changefilenameandextw(WCHAR* path, int size, const WCHAR* name, const WCHAR* ext) {
    changenameext(path, size, name, ext);
}

int hlp_path::changeextension(char* path, const char* name) { return changeext(path, kTrusted, name); }
int hlp_path::changeextensionw(WCHAR* path, const WCHAR* name) { return changeext(path, kTrusted, name); }
int hlp_path::changeextension(char* path, int size, const char* name) {
    return changeext(path, roomof(size), name);
}
int hlp_path::changeextensionw(WCHAR* path, int size, const WCHAR* name) {
    return changeext(path, roomof(size), name);
}

int hlp_path::isextension(const char* path, const char* name) { return isext(path, name); }
int hlp_path::isextensionw(const WCHAR* path, const WCHAR* name) { return isext(path, name); }

const char* hlp_path::getfilename(const char* path) { return filename(path); }
const WCHAR* hlp_path::getfilenamew(const WCHAR* path) { return filename(path); }
char* hlp_path::getfilename(char* path) { return filename(path); }
WCHAR* hlp_path::getfilenamew(WCHAR* path) { return filename(path); }
const char* hlp_path::getextension(const char* path) { return extension(path); }
const WCHAR* hlp_path::getextensionw(const WCHAR* path) { return extension(path); }
char* hlp_path::getextension(char* path) { return extension(path); }
WCHAR* hlp_path::getextensionw(WCHAR* path) { return extension(path); }

}  // namespace ulvhlps
