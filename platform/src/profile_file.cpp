// Ini files on disk: locating, bounded reading, locked replace by rename.
#include "profile_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>
#include <thread>
#include <vector>

#include "own_lock.h"
#include "path_parts.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/folders.h"
#include "w32/text.h"
#include "w32/userfile.h"

namespace w32::profile::detail {

namespace {

// A writer waits this long for another writer of the same folder.
constexpr auto kLockWait = std::chrono::seconds(10);

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Writes the whole file through the shared writer of users' files: built
// beside the file and renamed onto it (flushed, keeping the replaced file's
// mode, a new one 0666 within the umask), or copied into a file with other
// names so that they all see it. The writers' lock is held throughout.
bool replaceFile(const std::string& target, const std::string& bytes) {
    userfile::Options options;
    options.durable = true;
    return userfile::writeFile(target, bytes, options);  // sets the last error
}

// The names earlier writers gave their temporary files: "." + base + "." + pid
// + "." + counter + ".tmp". The pid of such a name, or 0 when it is none.
pid_t tempWriter(std::string_view name, std::string_view base) {
    auto digits = [](std::string_view t) {
        return !t.empty() && t.size() <= 10 && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (name.size() < base.size() + 2 || name[0] != '.' || name.substr(1, base.size()) != base) return 0;
    std::string_view rest = name.substr(1 + base.size());  // ".<pid>.<counter>.tmp"
    if (rest.size() < 2 || rest[0] != '.' || !rest.ends_with(".tmp")) return 0;
    rest = rest.substr(1, rest.size() - 5);
    auto dot = rest.find('.');
    if (dot == std::string_view::npos || !digits(rest.substr(0, dot)) || !digits(rest.substr(dot + 1))) return 0;
    return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dot))));
}

bool writerGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the temporary files (of earlier writers) and work folders that
// writers of this file left when they were killed: those whose writer's
// process is gone (a live writer keeps its work folder locked too).
void removeDeadWritersTemps(int dirFd, const std::string& base) {
    int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0) ::close(copy);
        return;
    }
    std::vector<std::string> staleFiles;
    while (const dirent* e = ::readdir(dir))
        if (writerGone(tempWriter(e->d_name, base))) staleFiles.emplace_back(e->d_name);
    ::closedir(dir);
    for (const std::string& name : staleFiles) {
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dirFd, name.c_str(), 0);
    }
    userfile::removeDeadWork(dirFd, base);
}

// The file a path names, its links resolved as realpath resolves them. A
// privileged writer follows only links of root or of itself: a link that
// another user put in a shared folder would lead the write onto any file.
// False with the last error set when such a link is met.
bool resolveForWriting(const std::string& path, std::string& out) {
    out = path;
    if (::geteuid() != 0) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            out = real;
            std::free(real);
        }
        return true;
    }
    std::string done;
    if (path.empty() || path.front() != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) {
            SetLastErrorFromErrno();
            return false;
        }
        done = std::strcmp(cwd, "/") == 0 ? std::string() : std::string(cwd);
    }
    std::deque<std::string> parts;
    auto push = [&parts](const std::string& text, bool front) {
        const std::vector<std::string> found = w32::detail::pathParts(text);
        if (front) parts.insert(parts.begin(), found.begin(), found.end());
        else parts.insert(parts.end(), found.begin(), found.end());
    };
    push(path, false);
    for (int links = 0; !parts.empty();) {
        std::string part = std::move(parts.front());
        parts.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            auto slash = done.rfind('/');
            done = slash == std::string::npos ? std::string() : done.substr(0, slash);
            continue;
        }
        std::string next = done + "/" + part;
        struct stat st;
        if (::lstat(next.c_str(), &st) != 0) {
            // Missing from here on: the rest stands as written.
            done = next;
            for (const std::string& p : parts) done += "/" + p;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (++links > 40) {
            SetLastErrorFromErrno(ELOOP);
            return false;
        }
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            SetLastErrorFromErrno(n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        std::string to(target.data(), static_cast<std::size_t>(n));
        if (!to.empty() && to.front() == '/') done.clear();
        push(to, true);
    }
    out = done.empty() ? "/" : done;
    return true;
}

}  // namespace

std::optional<IniPath> locate(const FileName& fileName) {
    std::string bytes;
    std::u16string_view name;
    if (fileName.narrow) {
        // Bytes in the ANSI code page: under UTF-8 exactly as given.
        bytes = text::ansiToUtf8(fileName.bytes ? fileName.bytes : "win.ini");
    } else {
        name = fileName.wide ? text::view(fileName.wide) : std::u16string_view(u"win.ini");
        bytes = text::utf16ToUtf8(name);
        // A surrogate without its pair names no file: converted, it would
        // name another (U+FFFD in its place).
        if (text::utf8ToUtf16(bytes) != name) {
            SetLastError(ERROR_INVALID_NAME);
            return std::nullopt;
        }
    }
    if (bytes.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    IniPath where;
    if (bytes.find('/') == std::string::npos) {
        where.windowsFolder = true;
        where.path = folders::windowsFolder() + "/" + bytes;
    } else {
        where.path = bytes;
    }
    // The base name finds the file's mapping (names the registry holds as
    // text).
    const auto cut = bytes.find_last_of("/\\");
    const std::string base = cut == std::string::npos ? bytes : bytes.substr(cut + 1);
    where.base = text::utf8ToUtf16(base);
    return where;
}

FileBytes readFile(const std::string& path) {
    FileBytes out;
    // Ini files come from shares and folders that others write: a FIFO or
    // device in a file's place is refused without waiting for its peer.
    Fd fd(files::openForReading(path));
    if (fd.get() < 0) {
        out.error = (errno == ENOENT || errno == ENOTDIR) ? ERROR_FILE_NOT_FOUND : GetLastError();
        return out;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        out.error = ErrorFromErrno(errno);
        return out;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
        out.error = ERROR_FILE_TOO_LARGE;
        return out;
    }
    // Read to the limit and one byte more, in case the file grew.
    std::string& bytes = out.bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (bytes.size() > kMaxFileBytes) break;
            bytes.resize(std::min(bytes.size() * 2, kMaxFileBytes + 1));
        }
        ssize_t n = ::read(fd.get(), bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error = ErrorFromErrno(errno);
            bytes.clear();
            return out;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
    if (have > kMaxFileBytes) {
        out.error = ERROR_FILE_TOO_LARGE;
        bytes.clear();
    }
    return out;
}

Loaded load(const std::string& path) {
    Loaded out;
    FileBytes file = readFile(path);
    out.error = file.error;
    if (out.error) return out;
    out.doc = Document::parse(file.bytes);
    if (!out.doc) out.error = ERROR_FILE_TOO_LARGE;
    return out;
}

bool update(const IniPath& where, const std::function<bool(Document&)>& edit) {
    if (where.windowsFolder && !folders::makeDirs(folders::windowsFolder())) return false;
    // Write through a link to the file it names, as Windows writes through
    // to the file a path resolves to.
    std::string target;
    if (!resolveForWriting(where.path, target)) return false;
    Fd dir(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return false;
    }
    // Writers of the folder's ini files take turns on a lock file of their
    // user's, which no other user can hold against them.
    w32::detail::OwnLock lock(dir.get(), ".ulv-ini." + std::to_string(::geteuid()) + ".lock",
                 std::chrono::duration_cast<std::chrono::milliseconds>(kLockWait));
    if (!lock.held() && lock.state() != w32::detail::OwnLock::State::unlocked) {
        SetLastError(lock.lastError());
        return false;
    }
    removeDeadWritersTemps(dir.get(), target.substr(target.rfind('/') + 1));
    Loaded file = load(target);
    Document doc;
    if (file.error == ERROR_FILE_NOT_FOUND) {
        doc = Document();
    } else if (file.error != 0) {
        SetLastError(file.error);
        return false;
    } else {
        doc = std::move(*file.doc);
    }
    if (!edit(doc)) return true;
    std::string bytes = doc.serialize();
    if (bytes.size() > kMaxFileBytes) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    return replaceFile(target, bytes);  // the lock goes with its file
}

}  // namespace w32::profile::detail
