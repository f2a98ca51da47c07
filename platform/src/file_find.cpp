// Directory searches with the Windows wildcard rules.
#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "file_internal.h"
#include "w32/error.h"
#include "w32/text.h"

namespace w32 {

using namespace files::detail;

namespace {

// The pattern alphabet after the Windows rewriting: '?' becomes kAnyOne,
// '*' before '.' kStarToDot, '.' before a wildcard or at the end kDotOrEnd.
constexpr char32_t kAnyOne = 0x110000;
// These values lie above 0x10FFFF, the last Unicode code point, so no character of a name can be
// mistaken for one.
constexpr char32_t kStarToDot = 0x110001;
constexpr char32_t kDotOrEnd = 0x110002;

// Folds to upper case for comparison, independent of the process locale. The locale object is
// created once and kept; if that fails, characters beyond ASCII compare exactly.
char32_t fold(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return utf8 ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), utf8)) : c;
}

std::u32string codePoints(std::string_view utf8) {
    std::u16string w = text::utf8ToUtf16(utf8);
    std::u32string out;
    out.reserve(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
        char32_t c = w[i];
        // Joins a surrogate pair so that '?' stands for one whole character. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size()) c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
        out += fold(c);
    }
    return out;
}

// Rewrites in place from left to right, so the following character is still the original when it
// is tested. "a?.*" becomes a, kAnyOne, kDotOrEnd, '*' and so matches "ab" as well as "ab.txt".
// "*.*" is special because it must also match names without a dot.
std::u32string compilePattern(std::string_view pattern) {
    if (pattern == "*.*") return U"*";
    std::u32string p = codePoints(pattern);
    for (std::size_t i = 0; i < p.size(); ++i) {
        bool last = i + 1 == p.size();
        char32_t next = last ? 0 : p[i + 1];
        if (p[i] == U'?') p[i] = kAnyOne;
        else if (p[i] == U'*' && next == U'.') p[i] = kStarToDot;
        else if (p[i] == U'.' && (last || next == U'*' || next == U'?')) p[i] = kDotOrEnd;
    }
    return p;
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Dynamic programming over (pattern position, name position).
bool matches(const std::u32string& p, const std::u32string& n) {
    // Without a dot this is npos, which no position equals, so kStarToDot then behaves like '*'.
    std::size_t lastDot = n.rfind(U'.');
    std::vector<char> cur(n.size() + 1, 0), next(n.size() + 1, 0);
    // can[j]: pattern suffix from i matches name suffix from j, filled from i = end.
    cur[n.size()] = 1;
    // cur holds the row for pattern position i + 1 and next the row being built for i. Names are
    // walked from the end because a star reads next[j + 1] from the same row.
    for (std::size_t i = p.size(); i-- > 0;) {
        std::fill(next.begin(), next.end(), 0);
        for (std::size_t j = n.size() + 1; j-- > 0;) {
            bool atEnd = j == n.size();
            bool m = false;
            switch (p[i]) {
            // Either the star stops here, or it takes one character and stays active.
            case U'*': m = cur[j] || (!atEnd && next[j + 1]); break;
            case kStarToDot:
                // Zero or more characters, but never the name's last dot.
                m = cur[j] || (!atEnd && j != lastDot && next[j + 1]);
                break;
            case kAnyOne: m = (atEnd || n[j] == U'.') ? cur[j] : cur[j + 1]; break;
            // Matching at the end without a dot is what lets "a.*" find "a".
            case kDotOrEnd: m = atEnd ? cur[j] : (n[j] == U'.' && cur[j + 1]); break;
            default: m = !atEnd && n[j] == p[i] && cur[j + 1]; break;
            }
            next[j] = m;
        }
        std::swap(cur, next);
    }
    return cur[0];
}

// State of one search: the matching names are collected when it starts, and index is the next one
// to hand out. Attributes are read only when an entry is returned.
struct FindObject : KernelObject {
    std::string folder;  // with a trailing '/' unless empty
    std::vector<std::string> names;
    std::size_t index = 0;
};

template <class Data>
bool fillName(Data* data, const std::string& name);

template <>
bool fillName(WIN32_FIND_DATAW* data, const std::string& name) {
    std::u16string w = text::utf8ToUtf16(name);
    // Leaves room for the terminator. A longer name is not cut, as it would then name another
    // file; next skips the entry instead.
    if (w.size() > MAX_PATH - 1) return false;
    std::memcpy(data->cFileName, w.data(), w.size() * sizeof(WCHAR));
    data->cFileName[w.size()] = 0;
    data->cAlternateFileName[0] = 0;
    return true;
}

template <>
bool fillName(WIN32_FIND_DATAA* data, const std::string& name) {
    std::string a = text::utf8ToAnsi(name);
    // The limit applies to the converted bytes, so a name can fit the wide record and not this
    // one.
    if (a.size() > MAX_PATH - 1) return false;
    std::memcpy(data->cFileName, a.data(), a.size());
    data->cFileName[a.size()] = 0;
    data->cAlternateFileName[0] = 0;
    return true;
}

// Fills the record from the next entry that still exists and fits.
template <class Data>
bool next(FindObject& f, Data* data) {
    while (f.index < f.names.size()) {
        // The index moves on before the checks, so a skipped entry is not tried again.
        const std::string& name = f.names[f.index++];
        std::string full = f.folder + name;
        struct stat st;
        // stat describes the file behind a link; lstat takes over for a dangling link. If both
        // fail, the entry has gone since the listing and is passed over.
        if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
        std::memset(data, 0, sizeof *data);
        if (!fillName(data, name)) continue;
        data->dwFileAttributes = attributesOf(st, name);
        data->ftCreationTime = creationTime(AT_FDCWD, full.c_str(), 0, st);
        data->ftLastAccessTime = toFileTime(st.st_atim);
        data->ftLastWriteTime = toFileTime(st.st_mtim);
        // Only regular files report a size. It is split into halves: 0x100000005 gives high 1 and
        // low 5.
        std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        return true;
    }
    return false;
}

template <class Data>
HANDLE findFirst(const std::string& pattern, Data* data) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (pattern.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto slash = pattern.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    std::string last = pattern.substr(slash == std::string::npos ? 0 : slash + 1);
    if (last.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto f = std::make_shared<FindObject>();
    f->folder = folder;
    std::u32string compiled = compilePattern(last);
    bool wild = hasWildcard(last);
    bool dot = false, dotdot = false;
    std::vector<std::pair<std::u32string, std::string>> found;
    // The whole listing is read and the directory closed before the first result, so files the
    // caller adds or deletes during the search do not disturb the iteration.
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        std::u32string folded = codePoints(name);
        if (!matches(compiled, folded)) continue;
        if (name == ".") dot = true;
        else if (name == "..") dotdot = true;
        else found.emplace_back(std::move(folded), std::move(name));
    }
    closedir(dir);
    // Orders by folded name, then by the real name when two differ only in case.
    std::sort(found.begin(), found.end());
    // The pattern ".." also matches "." because its final dot may match the end of the name.
    // Without wildcards, each of these two entries is therefore kept only if it was asked for
    // exactly.
    if (dot && (wild || last == ".")) f->names.push_back(".");
    if (dotdot && (wild || last == "..")) f->names.push_back("..");
    for (auto& [folded, name] : found) f->names.push_back(std::move(name));
    // The first record is filled before a handle exists, so a search without a usable entry leaves
    // nothing to close.
    if (!next(*f, data)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return handles::insert(std::move(f));
}

template <class Data>
BOOL findNext(HANDLE h, Data* data) {
    auto f = handles::get<FindObject>(h);
    if (!f) return fail(ERROR_INVALID_HANDLE);
    if (!data) return fail(ERROR_INVALID_PARAMETER);
    // Running out here is ERROR_NO_MORE_FILES, the normal end of a search, whereas findFirst
    // reports ERROR_FILE_NOT_FOUND.
    if (!next(*f, data)) return fail(ERROR_NO_MORE_FILES);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) { return findFirst(pathFromW(pattern), data); }
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) { return findFirst(pathFromA(pattern), data); }
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) { return findNext(find, data); }
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) { return findNext(find, data); }

BOOL FindClose(HANDLE find) {
    // The handle is looked up as a FindObject before removal, so the call acts on search handles
    // only.
    if (!handles::get<FindObject>(find)) return fail(ERROR_INVALID_HANDLE);
    handles::remove(find);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace w32
