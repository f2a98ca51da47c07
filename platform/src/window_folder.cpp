/*
 * Keeps the user's windows as socket files in one private folder, where each file name carries a
 * class key and a window id. Lookups read the folder afresh through list(), and connecting to a
 * file shows whether its window still lives; a refused connection removes the stale file. Beside
 * this, a table under one mutex maps the process's own ids to their endpoint and creating thread,
 * so that a thread can reach its own windows without a socket.
 */
#include "window_folder.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "ipc_socket.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/text.h"

namespace w32::windowfolder {

namespace {

// "." + up to 10 digits of the id.
constexpr std::size_t kIdPart = 11;

struct LocalTable {
    std::mutex lock;
    std::map<LONG, std::pair<WindowEndpoint::Impl*, std::thread::id>> entries;
};
LocalTable& locals() {
    // Allocated once and never freed, so calls made while static objects are destroyed still find
    // a live table.
    static LocalTable* t = new LocalTable;
    return *t;
}

}  // namespace

std::string folder() {
    std::string rt = folders::userRuntime();
    if (rt.empty()) return {};
    std::string dir = rt + "/windows";
    if (!folders::makePrivateDir(dir)) return {};
    return dir;
}

std::string classKey(const std::string& folder, std::string_view classUtf8) {
    sockaddr_un probe;
    const std::size_t room = sizeof probe.sun_path - 1;
    // On Linux sun_path holds 108 bytes, so room is 107; a 30-byte folder leaves 107 - 30 - 1 - 11
    // = 65 bytes for the key, and a folder over 78 bytes is turned down.
    if (folder.size() + 1 + kIdPart + 17 > room) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return {};
    }
    return ipc::fileNameFor(ipc::asciiUpper(classUtf8), room - folder.size() - 1 - kIdPart);
}

std::vector<Entry> list(const std::string& folder) {
    std::vector<Entry> out;
    DIR* d = opendir(folder.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        auto dot = name.rfind('.');
        // Splits at the last dot, so "A.B.42" gives key "A.B" and id 42; an empty key, no id or
        // more than ten id characters rules the name out.
        if (dot == std::string::npos || dot == 0 || dot + 1 >= name.size() || name.size() - dot > kIdPart) continue;
        char* end = nullptr;
        long id = std::strtol(name.c_str() + dot + 1, &end, 10);
        if (*end || id <= 0 || id > 0x7FFFFFFF) continue;
        Entry entry;
        entry.path = folder + "/" + name;
        struct stat st;
        if (lstat(entry.path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) continue;
        entry.key = name.substr(0, dot);
        entry.id = static_cast<LONG>(id);
        entry.inode = st.st_ino;
        entry.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        out.push_back(std::move(entry));
    }
    closedir(d);
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return a.mtimeNs != b.mtimeNs ? a.mtimeNs > b.mtimeNs : a.path < b.path;
    });
    return out;
}

int connectTo(const Entry& entry) {
    sockaddr_un addr;
    socklen_t len;
    if (!ipc::makeAddress(entry.path, addr, len)) return -1;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return -1;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) return fd;
    int err = errno;
    close(fd);
    // On a non-blocking Unix socket EAGAIN means a full backlog: the window lives, so its file
    // stays.
    if (err == EAGAIN) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return -1;
    }
    if (err == ECONNREFUSED) {
        // Nobody listens: the window's process died. Remove the file unless
        // it was replaced since it was listed.
        struct stat st;
        if (lstat(entry.path.c_str(), &st) == 0 && st.st_ino == entry.inode) unlink(entry.path.c_str());
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
}

int connectToId(const std::string& folder, LONG id) {
    for (const Entry& e : list(folder)) {
        if (e.id != id) continue;
        int fd = connectTo(e);
        // Goes on past a dead file to another with the same id, but stops at a busy one, leaving
        // its quota error for the caller.
        if (fd >= 0 || GetLastError() == ERROR_NOT_ENOUGH_QUOTA) return fd;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
}

bool addLocal(LONG id, WindowEndpoint::Impl* impl) {
    LocalTable& t = locals();
    std::lock_guard g(t.lock);
    // emplace keeps an existing entry, so a duplicate id gives false. Must be called on the thread
    // that is to own the window.
    return t.entries.emplace(id, std::make_pair(impl, std::this_thread::get_id())).second;
}

void removeLocal(LONG id) {
    LocalTable& t = locals();
    std::lock_guard g(t.lock);
    t.entries.erase(id);
}

WindowEndpoint::Impl* localOnThisThread(LONG id) {
    LocalTable& t = locals();
    std::lock_guard g(t.lock);
    auto it = t.entries.find(id);
    if (it == t.entries.end() || it->second.second != std::this_thread::get_id()) return nullptr;
    return it->second.first;
}

// The ids are copied out, in ascending order, so the caller holds no lock while handlers add or
// remove windows.
std::vector<LONG> localIdsOnThisThread() {
    LocalTable& t = locals();
    std::lock_guard g(t.lock);
    std::vector<LONG> ids;
    for (const auto& [id, entry] : t.entries)
        if (entry.second == std::this_thread::get_id()) ids.push_back(id);
    return ids;
}

std::u16string classOf(const Entry& entry) {
    // The reverse of ipc::fileNameFor: "%XX" is an escaped byte of UTF-8;
    // a name starting with '#' is a hash.
    if (entry.key.empty() || entry.key[0] == '#') return {};
    std::string utf8;
    for (std::size_t i = 0; i < entry.key.size(); ++i) {
        // "%41" becomes "A"; a '%' without two characters after it is kept as it stands.
        if (entry.key[i] == '%' && i + 2 < entry.key.size()) {
            utf8 += static_cast<char>(std::strtoul(entry.key.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            utf8 += entry.key[i];
        }
    }
    return text::utf8ToUtf16(utf8);
}

}  // namespace w32::windowfolder
