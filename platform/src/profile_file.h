// Ini files on disk for the profile functions (not exported): where a name
// lives, reading it within the limits, and replacing it safely.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "w32/profile.h"

namespace w32::profile::detail {

struct IniPath {
    std::string path;       // as handed to the kernel (UTF-8 from a wide name)
    std::u16string base;    // the file name without folders (after the last '/' or '\')
    bool windowsFolder = false;
};

// A file name as the caller gave it: wide (W calls) or the bytes of an A
// call, which are used as they are, so that a name that is not UTF-8 names
// that very file (converted to UTF-16 it would name another).
struct FileName {
    const WCHAR* wide = nullptr;
    const char* bytes = nullptr;
    bool narrow = false;
    FileName(const WCHAR* name) : wide(name) {}  // NOLINT: the W calls' names
    static FileName ansi(const char* name) {
        FileName n(nullptr);
        n.bytes = name;
        n.narrow = true;
        return n;
    }
};

// A bare name (no '/') is in the Windows folder, anything else as it stands;
// null is win.ini. nullopt (ERROR_INVALID_PARAMETER) for an empty name.
std::optional<IniPath> locate(const FileName& fileName);

// The file's bytes within kMaxFileBytes; what is no regular file (a FIFO, a
// device, a folder, also at the end of a link) is refused at once.
struct FileBytes {
    DWORD error = 0;  // 0, ERROR_FILE_NOT_FOUND, ERROR_FILE_TOO_LARGE, ERROR_ACCESS_DENIED, ...
    std::string bytes;
};
FileBytes readFile(const std::string& path);

struct Loaded {
    DWORD error = 0;               // as FileBytes
    std::optional<Document> doc;   // set when error is 0
};
Loaded load(const std::string& path);

// Reads the file (a missing one as empty), lets edit change it and, when
// edit says it changed something, writes it through a temporary file beside
// it and a rename, holding a lock on the folder throughout so that writers do
// not lose each other's changes. The Windows folder is created when missing.
// False with the last error set on failure; the file is then as it was.
bool update(const IniPath& where, const std::function<bool(Document&)>& edit);

}  // namespace w32::profile::detail
