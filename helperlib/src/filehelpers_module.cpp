// Paths of files beside a module or the program.
#include <mutex>
#include <string>
#include <vector>

#include "filenames.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/path.h"
#include "ulvhlps/providers.h"

namespace ulvhlps {

using namespace w32;
using filenames::widen;

namespace {

using u16 = std::u16string;

// Long enough for any path the platform hands out.
constexpr DWORD kRoom = 32768;

bool modulepath(HMODULE module, u16& out) {
    std::vector<WCHAR> buffer(kRoom);
    DWORD n = subsystemproviders::getdll()->GetModuleFileNameW(module, buffer.data(), kRoom);
    // A result of 0 is a failure, and one that fills the buffer means the path was cut, so neither
    // is used.
    if (n == 0 || n >= kRoom) return false;
    out.assign(buffer.data(), n);
    return true;
}

// The program's path, read once per module and kept.
bool programpath(u16& out) {
    // The lock guards cached, which is filled only on success; after a failure it is still empty
    // and the next call tries again.
    static std::mutex lock;
    static u16 cached;
    std::lock_guard<std::mutex> guard(lock);
    if (cached.empty() && !modulepath(nullptr, cached)) return false;
    out = cached;
    return true;
}

// Takes the path of the module, or of the program when module is null, and changes its file name,
// extension or both. At least one of the two must be given.
template <class Ch>
int beside(const Ch* name, const Ch* ext, Ch* out, int size, HMODULE module) {
    if (!out || size < 1 || (!name && !ext)) return 0;
    u16 path;
    if (!(module ? modulepath(module, path) : programpath(path))) return 0;
    u16 n = widen(name), x = widen(ext);
    // Sized for the old path plus both new parts, with 2 units over for a dot and the terminator:
    // 20 + 4 + 3 + 2 = 29.
    std::vector<WCHAR> work(path.size() + n.size() + x.size() + 2);
    path.copy(work.data(), path.size());
    // copy() writes no terminator of its own.
    work[path.size()] = 0;
    // A part that was not given goes on as null, not as empty text, so the two remain distinct.
    hlp_path::changefilenameandextw(work.data(), static_cast<int>(work.size()), name ? n.c_str() : nullptr,
                                    ext ? x.c_str() : nullptr);
    return filenames::putwhole(out, size, work.data());
}

}  // namespace

int hlp_files::getmodulepath(const char* name, const char* ext, char* out, int size, HMODULE module) {
    return beside(name, ext, out, size, module);
}
int hlp_files::getmodulepathw(const WCHAR* name, const WCHAR* ext, WCHAR* out, int size, HMODULE module) {
    return beside(name, ext, out, size, module);
}

}  // namespace ulvhlps
