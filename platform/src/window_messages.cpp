// Registered window messages: stable numbers for equal names in every
// process of the user.
//
// A name's number is 0xC000 + (hash of the upper-cased name mod 0x4000). The
// table file "window-messages" in the user's runtime folder records each name
// given out, one line "XXXX <escaped name>"; under an flock a process reads
// it, takes the recorded number of its name, or else the hash number or the
// next one that no other name holds, and appends its line. Lines that do not
// parse (a write cut short) are ignored.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "ipc_socket.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/text.h"
#include "w32/window.h"

namespace w32 {

namespace {

constexpr UINT kFirst = 0xC000;
constexpr UINT kCount = 0x4000;
constexpr std::size_t kMaxName = 255;
constexpr off_t kMaxTable = 4 * 1024 * 1024;
constexpr auto kTableLockWait = std::chrono::seconds(2);

struct Cache {
    std::mutex lock;
    std::map<std::string, UINT> numbers;  // keyed by table path and the table's name form
};
Cache& cache() {
    static Cache* c = new Cache;
    return *c;
}

struct LockedFile {
    int fd = -1;
    ~LockedFile() {
        if (fd >= 0) close(fd);  // releases the flock
    }
};

UINT lookupOrAdd(const std::string& path, const std::string& key) {
    LockedFile f;
    f.fd = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f.fd < 0) {
        SetLastErrorFromErrno();
        return 0;
    }
    // The table is locked for a few system calls; a holder that keeps it
    // longer is stuck, and no caller waits for it without a bound.
    const auto until = std::chrono::steady_clock::now() + kTableLockWait;
    while (flock(f.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            SetLastErrorFromErrno();
            return 0;
        }
        if (std::chrono::steady_clock::now() >= until) {
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    struct stat st;
    if (fstat(f.fd, &st) != 0 || st.st_size > kMaxTable) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    std::string content(static_cast<std::size_t>(st.st_size), '\0');
    if (pread(f.fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size())) {
        SetLastError(ERROR_READ_FAULT);
        return 0;
    }
    std::map<std::string, UINT> byName;
    std::set<UINT> taken;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t nl = content.find('\n', pos);
        if (nl == std::string::npos) break;  // a cut-off last line
        std::string line = content.substr(pos, nl - pos);
        pos = nl + 1;
        if (line.size() < 6 || line[4] != ' ') continue;
        char* end = nullptr;
        unsigned long number = std::strtoul(line.substr(0, 4).c_str(), &end, 16);
        if (*end || number < kFirst || number >= kFirst + kCount) continue;
        std::string name = line.substr(5);
        if (byName.emplace(name, static_cast<UINT>(number)).second) taken.insert(static_cast<UINT>(number));
    }
    if (auto it = byName.find(key); it != byName.end()) return it->second;
    if (taken.size() >= kCount) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    UINT number = kFirst + static_cast<UINT>(ipc::fnv1a(key) % kCount);
    while (taken.count(number)) number = number + 1 >= kFirst + kCount ? kFirst : number + 1;
    char head[8];
    std::snprintf(head, sizeof head, "%04X ", number);
    std::string line = (content.empty() || content.back() == '\n' ? "" : "\n") + std::string(head) + key + "\n";
    if (write(f.fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        SetLastErrorFromErrno();
        return 0;
    }
    return number;
}

UINT registerName(const std::string& utf8) {
    if (utf8.empty() || text::toWide(utf8, CP_UTF8).size() > kMaxName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string rt = folders::userRuntime();
    if (rt.empty()) return 0;
    std::string path = rt + "/window-messages";
    std::string key = ipc::fileNameFor(ipc::asciiUpper(utf8), 4 * kMaxName * 3);
    Cache& c = cache();
    std::lock_guard g(c.lock);
    std::string cacheKey = path + '\n' + key;
    if (auto it = c.numbers.find(cacheKey); it != c.numbers.end()) return it->second;
    UINT number = lookupOrAdd(path, key);
    if (number) c.numbers.emplace(cacheKey, number);
    return number;
}

}  // namespace

UINT RegisterWindowMessageW(LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return registerName(text::utf16ToUtf8(text::view(name)));
}

UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return registerName(text::ansiToUtf8(name));
}

}  // namespace w32
