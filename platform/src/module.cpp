#include "w32/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "copy_out.h"
#include "w32/error.h"
#include "w32/folders.h"

namespace w32 {

namespace {

void* programHandle() {
    static void* h = dlopen(nullptr, RTLD_NOW);
    return h;
}

std::string programPath() {
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n)) : std::string();
}

// The path of every module handle handed out, so that a handle can be
// checked before the loader is given it (a stale or foreign value would
// crash dlsym and dlinfo).
struct Known {
    std::mutex lock;
    std::map<void*, std::string> paths;
};
Known& known() {
    static Known* k = new Known;
    return *k;
}

void remember(void* h, const std::string& path) {
    Known& k = known();
    std::lock_guard g(k.lock);
    k.paths[h] = path;
}

void forget(void* h) {
    Known& k = known();
    std::lock_guard g(k.lock);
    k.paths.erase(h);
}

bool pathOf(void* h, std::string* path) {
    Known& k = known();
    std::lock_guard g(k.lock);
    auto it = k.paths.find(h);
    if (it == k.paths.end()) return false;
    *path = it->second;
    return true;
}

// Holds one extra load of a known, still loaded module while a call uses it.
class Pin {
public:
    explicit Pin(HMODULE module) {
        void* h = module ? static_cast<void*>(module) : programHandle();
        if (h == programHandle()) {
            handle_ = h;
            path_ = programPath();
            return;
        }
        if (!pathOf(h, &path_)) return;
        void* again = dlopen(path_.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (again == h) {
            handle_ = h;
            pinned_ = true;
        } else if (again) {
            dlclose(again);
        }
    }
    ~Pin() {
        if (pinned_) dlclose(handle_);
    }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

    // Null (with ERROR_MOD_NOT_FOUND set) when the handle is not a loaded module.
    void* handle() const {
        if (!handle_) SetLastError(ERROR_MOD_NOT_FOUND);
        return handle_;
    }
    const std::string& path() const { return path_; }
    bool isProgram() const { return handle_ && !pinned_; }

private:
    void* handle_ = nullptr;
    std::string path_;
    bool pinned_ = false;
};

// The handle of a loaded module given its path, without counting a load.
HMODULE handleOfLoaded(const std::string& path) {
    void* h = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h) return nullptr;
    remember(h, path);
    dlclose(h);  // the module stays loaded by whoever loaded it
    return static_cast<HMODULE>(h);
}

// Whether the segments the loader maps lie inside the file: a module cut
// short (a copy or an installation that stopped) would otherwise be mapped
// past its end, and the loader's first touch there ends the process with
// SIGBUS. Another class of file is left to the loader, which refuses it.
bool segmentsInFile(int fd, off_t size) {
    ElfW(Ehdr) header;
    if (pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
    if (header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32)) return true;
    if (header.e_phentsize != sizeof(ElfW(Phdr))) return false;
    const auto file = static_cast<std::uint64_t>(size);
    if (header.e_phoff > file || header.e_phnum * std::uint64_t(sizeof(ElfW(Phdr))) > file - header.e_phoff)
        return false;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        if (pread(fd, &segment, sizeof segment, static_cast<off_t>(header.e_phoff + i * sizeof segment)) !=
            static_cast<ssize_t>(sizeof segment))
            return false;
        if (segment.p_type == PT_LOAD && (segment.p_offset > file || segment.p_filesz > file - segment.p_offset))
            return false;
    }
    return true;
}

// What the file at path is, looked at before the loader opens it: a FIFO,
// a device or a socket in a module's place is no module and is never opened
// (an open would wait for a writer); a module that a user other than the
// caller and root may change or replace (the file, a folder on its way, a
// link) is refused as other users' files are (folders::othersCannotChange).
// The loader is then given the path itself, whose every name only the
// caller and root may change, so that the module keeps its name for later
// lookups by path.
DWORD loadError(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND;
    if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (!S_ISREG(st.st_mode)) return ERROR_BAD_EXE_FORMAT;
    if (!folders::othersCannotChange(path)) return ERROR_ACCESS_DENIED;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND;
    char magic[4] = {};
    struct stat opened;
    const bool whole = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                       read(fd, magic, sizeof magic) == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0 &&
                       segmentsInFile(fd, opened.st_size);
    close(fd);
    return whole ? 0 : ERROR_BAD_EXE_FORMAT;
}

HMODULE load(const std::string& name, HANDLE hFile) {
    if (hFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (name.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const std::string path = name.front() == '/' ? name : folders::programFolder() + "/" + name;
    if (DWORD err = loadError(path)) {
        SetLastError(err);
        return nullptr;
    }
    dlerror();
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* msg = dlerror();
        const std::string why = msg ? msg : "";
        if (why.find("undefined symbol") != std::string::npos) SetLastError(ERROR_PROC_NOT_FOUND);
        else if (why.find("cannot open shared object file") != std::string::npos) SetLastError(ERROR_MOD_NOT_FOUND);
        else SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    remember(h, path);
    return static_cast<HMODULE>(h);
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int collectName(dl_phdr_info* info, std::size_t, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name ? info->dlpi_name : "");
    return 0;
}

HMODULE moduleHandle(const char* utf8Name) {
    if (!utf8Name) return static_cast<HMODULE>(programHandle());
    const std::string name = utf8Name;
    std::vector<std::string> loaded;
    dl_iterate_phdr(collectName, &loaded);  // names first: no loader call inside its lock
    const bool byPath = name.find('/') != std::string::npos;
    for (const std::string& entry : loaded) {
        const bool isProgram = entry.empty();
        const std::string path = isProgram ? programPath() : entry;
        const bool match = byPath ? path == name : equalNoCase(baseName(path), name);
        if (!match) continue;
        if (isProgram) return static_cast<HMODULE>(programHandle());
        if (HMODULE h = handleOfLoaded(path)) return h;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

template <class C>
DWORD moduleFileNameT(HMODULE module, C* buffer, DWORD size) {
    Pin pin(module);
    if (!pin.handle()) return 0;
    const auto path = detail::toCaller(pin.path(), C{});
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (detail::copyIfFits(path, buffer, size)) {
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(path.size());
    }
    detail::copyCut(path, buffer, size);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName) { return LoadLibraryExA(fileName, nullptr, 0); }
HMODULE LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE hFile, DWORD) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return load(detail::fromCaller(fileName), hFile);
}

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE hFile, DWORD) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return load(detail::fromCaller(fileName), hFile);
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    std::string path;
    {
        Pin pin(module);
        if (!pin.handle()) return FALSE;
        if (pin.isProgram()) return TRUE;
        path = pin.path();
        dlclose(pin.handle());  // the caller's load; the pin's own goes with it
    }
    if (void* still = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD)) dlclose(still);
    else forget(module);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (reinterpret_cast<std::uintptr_t>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    Pin pin(module);
    if (!pin.handle()) return nullptr;
    dlerror();
    void* symbol = dlsym(pin.handle(), procName);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (!moduleName) return moduleHandle(nullptr);
    return moduleHandle(detail::fromCaller(moduleName).c_str());
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    if (!moduleName) return moduleHandle(nullptr);
    return moduleHandle(detail::fromCaller(moduleName).c_str());
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) { return moduleFileNameT(module, fileName, size); }
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) { return moduleFileNameT(module, fileName, size); }

HMODULE moduleFromAddress(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    link_map* programMap = nullptr;
    if (dlinfo(programHandle(), RTLD_DI_LINKMAP, &programMap) == 0 && map == programMap)
        return static_cast<HMODULE>(programHandle());
    if (HMODULE h = map->l_name && *map->l_name ? handleOfLoaded(map->l_name) : nullptr) return h;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

}  // namespace w32
