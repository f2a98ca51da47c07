// The resource-module loader: parsed modules by handle, counted loads, and
// string fetches with the rules of LoadString.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "ansicut.h"
#include "ulvhlps/resource.h"
#include "w32/error.h"
#include "w32/text.h"

namespace ulvhlps::res {

namespace {

// loads counts the loads not yet matched by freemodule. realpath repeats the key in bypath, so
// that the last free can find and erase that entry as well.
struct entry {
    std::shared_ptr<const resourcemodule> module;
    std::string realpath;
    unsigned loads = 0;
};

// Both maps describe the same modules, so they are changed together and only with lock held.
struct registry {
    std::mutex lock;
    std::map<w32::HMODULE, entry> byhandle;
    std::map<std::string, w32::HMODULE> bypath;
};

registry& modules() {
    static registry* r = new registry;  // outlives static destructors of other modules
    return *r;
}

// One text for each thread, cleared at the start of each load. The reference from loaderror
// therefore shows only the calling thread's last load.
thread_local std::string t_loaderror;

w32::HMODULE load(const std::string& given) {
    t_loaderror.clear();
    if (given.empty()) {
        w32::SetLastError(w32::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path = modulefile(given);
    char resolved[PATH_MAX];
    // Links and relative spellings are resolved first, so that every way of writing one file's
    // path leads to the same entry and handle.
    if (!::realpath(path.c_str(), resolved)) {
        // Saved at once, before another call can change errno.
        int e = errno;
        w32::SetLastError(e == ENOENT || e == ENOTDIR ? w32::ERROR_MOD_NOT_FOUND : w32::ErrorFromErrno(e));
        return nullptr;
    }
    struct stat st {};
    if (::stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) {
        w32::SetLastError(w32::ERROR_ACCESS_DENIED);
        return nullptr;
    }
    registry& r = modules();
    {
        // A file already loaded gives the same handle again with its count raised, and is not
        // parsed a second time.
        std::lock_guard<std::mutex> guard(r.lock);
        if (auto it = r.bypath.find(resolved); it != r.bypath.end()) {
            ++r.byhandle[it->second].loads;
            return it->second;
        }
    }
    // Parse outside the lock; a second thread loading the same file at the
    // same moment keeps whichever copy is entered first.
    auto module = std::make_shared<resourcemodule>();
    parseerror err;
    if (!parsefile(resolved, false, *module, err)) {
        // Taken before the message is built, which might change the last error.
        w32::DWORD code = w32::GetLastError();
        t_loaderror = err.describe(path);
        w32::SetLastError(code == w32::ERROR_ACCESS_DENIED ? code : w32::ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(r.lock);
    // The lock was free during parsing, so the file may have been entered meanwhile. In that case
    // this thread's copy is dropped and the entered one is counted up.
    if (auto it = r.bypath.find(resolved); it != r.bypath.end()) {
        ++r.byhandle[it->second].loads;
        return it->second;
    }
    // The module's address serves as the handle. It is unique as long as the entry owns the
    // module, and lookups compare it without following it.
    auto handle = reinterpret_cast<w32::HMODULE>(const_cast<resourcemodule*>(module.get()));
    r.byhandle[handle] = entry{module, resolved, 1};
    r.bypath[resolved] = handle;
    return handle;
}

// The returned pointer lies inside the module that keep owns, so keep must live as long as the
// text is used. It holds the data even if another thread frees the module meanwhile.
const std::u16string* findstring(w32::HMODULE module, w32::UINT id, std::shared_ptr<const resourcemodule>& keep) {
    keep = find(module);
    if (!keep) {
        w32::SetLastError(w32::ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Without the range check the cast would turn id 0x10001 into 1 and fetch a wrong string. An
    // empty string counts as missing.
    auto it = id <= 0xFFFF ? keep->strings.find(static_cast<std::uint16_t>(id)) : keep->strings.end();
    if (it == keep->strings.end() || it->second.empty()) {
        w32::SetLastError(w32::ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return &it->second;
}

}  // namespace

// The system names its resource modules "<name>.dll"; here they are "<name>.res".
std::string modulefile(std::string path) {
    std::size_t slash = path.rfind('/');
    std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    // Makes sure that the last four characters all belong to the file name. The case is folded in
    // a copy, so "Foo.DLL" becomes "Foo.res".
    if (path.size() >= name + 4) {
        std::string ext = path.substr(path.size() - 4);
        for (char& c : ext)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (ext == ".dll") path.replace(path.size() - 4, 4, ".res");
    }
    return path;
}

w32::HMODULE loadmodule(const char* path) {
    if (!path) {
        w32::SetLastError(w32::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return load(w32::text::ansiToUtf8(path));
}

w32::HMODULE loadmodulew(const w32::WCHAR* path) {
    if (!path) {
        w32::SetLastError(w32::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return load(w32::text::utf16ToUtf8(w32::text::view(path)));
}

w32::BOOL freemodule(w32::HMODULE module) {
    registry& r = modules();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.byhandle.find(module);
    if (it == r.byhandle.end()) {
        w32::SetLastError(w32::ERROR_MOD_NOT_FOUND);
        return w32::FALSE;
    }
    if (--it->second.loads == 0) {
        // This must come first, since erasing the entry destroys the path used here.
        r.bypath.erase(it->second.realpath);
        r.byhandle.erase(it);  // callers still holding find()'s pointer keep the data
    }
    return w32::TRUE;
}

// The pointer is copied under the lock, so the caller shares ownership before a freemodule can
// drop the entry.
std::shared_ptr<const resourcemodule> find(w32::HMODULE module) {
    if (!module) return nullptr;
    registry& r = modules();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.byhandle.find(module);
    return it == r.byhandle.end() ? nullptr : it->second.module;
}

const std::string& loaderror() { return t_loaderror; }

// Returns the number of characters without the terminator. When the string is not found, the
// buffer is made empty and the result is 0.
int loadstringw(w32::HMODULE module, w32::UINT id, w32::WCHAR* buffer, int size) {
    if (!buffer || size < 1) {
        w32::SetLastError(w32::ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::shared_ptr<const resourcemodule> keep;
    const std::u16string* text = findstring(module, id, keep);
    if (!text) {
        buffer[0] = 0;
        return 0;
    }
    std::size_t n = w32::text::utf16CutLength(*text, static_cast<std::size_t>(size - 1));
    text->copy(buffer, n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

int loadstringa(w32::HMODULE module, w32::UINT id, char* buffer, int size) {
    if (!buffer || size < 1) {
        w32::SetLastError(w32::ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::shared_ptr<const resourcemodule> keep;
    const std::u16string* text = findstring(module, id, keep);
    if (!text) {
        buffer[0] = 0;
        return 0;
    }
    // The limit is in bytes of the ANSI text, with one byte of size kept back for the terminator.
    std::string ansi = detail::ansiprefix(*text, static_cast<std::size_t>(size - 1));
    ansi.copy(buffer, ansi.size());
    buffer[ansi.size()] = 0;
    return static_cast<int>(ansi.size());
}

}  // namespace ulvhlps::res
