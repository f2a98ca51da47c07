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
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "failure_text.h"
#include "file_internal.h"
#include "own_lock.h"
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
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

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
// writers of this file left when they were killed: the writer's user's own,
// whose writer's process is gone (a live writer keeps its work folder locked
// too). Another user's file of such a name is left alone: in a sticky or
// shared folder it is theirs, not the writer's, to remove.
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
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(dirFd, name.c_str(), 0);
    }
    userfile::removeDeadWork(dirFd, base);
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

namespace {

// The bytes of an open regular file within kMaxFileBytes.
FileBytes readOpen(int fd) {
    FileBytes out;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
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
        ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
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

// The old file of a write, through the folder the name led to, checked to
// be the file found there. changed: another file has the name since (one
// where there was none, another inode, a link, no file any more).
FileBytes readFound(const userfile::Target& target, bool& changed) {
    changed = false;
    FileBytes out;
    const bool fresh = target.kind() == userfile::Kind::newfile;
    struct stat st {};
    if (::fstatat(target.folderFd(), target.fileName().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT && fresh) out.error = ERROR_FILE_NOT_FOUND;
        else if (errno == ENOENT) changed = true;
        else out.error = ErrorFromErrno(errno);
        return out;
    }
    if (fresh || !S_ISREG(st.st_mode) || !target.isFound(st)) {
        changed = true;
        return out;
    }
    Fd fd(::openat(target.folderFd(), target.fileName().c_str(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ELOOP) changed = true;
        else out.error = ErrorFromErrno(errno);
        return out;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !target.isFound(st)) {
        changed = true;
        return out;
    }
    return readOpen(fd.get());
}

}  // namespace

FileBytes readFile(const std::string& path) {
    // Ini files come from shares and folders that others write: a FIFO or
    // device in a file's place is refused without waiting for its peer.
    Fd fd(files::openForReading(path));
    if (fd.get() < 0) {
        FileBytes out;
        out.error = (errno == ENOENT || errno == ENOTDIR) ? ERROR_FILE_NOT_FOUND : GetLastError();
        return out;
    }
    return readOpen(fd.get());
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

namespace {

// A write refused for want of its turn: the last error and the reason
// (userfile::lastFailure) name the file, the lock and why.
bool noTurn(const userfile::Target& target, const w32::detail::OwnLock& lock) {
    userfile::detail::tellFailure("cannot write " + target.name() + ": it was not written, " + lock.error());
    SetLastError(lock.lastError() ? lock.lastError() : ERROR_ACCESS_DENIED);
    return false;
}

}  // namespace

bool update(const IniPath& where, const std::function<bool(Document&)>& edit) {
    if (where.windowsFolder && !folders::makeDirs(folders::windowsFolder())) return false;
    // The name is resolved once: the lock, the old file and the new one are
    // all taken through the folder it led to. A link is written through to
    // the file it names, as Windows writes through to the file a path
    // resolves to; a privileged writer follows only root's links (another
    // user's could lead the write onto any file). The new file is flushed,
    // keeps the replaced file's mode (a new one 0666 within the umask), and
    // a file with other names is written into so that they all see it.
    userfile::Options options;
    options.durable = true;
    options.rootLinksOnly = true;
    options.workLater = true;
    std::unique_ptr<userfile::Target> target;
    Fd dir;
    std::unique_ptr<w32::detail::OwnLock> lock;  // the folder's
    struct stat locked {};
    bool closed = false;                         // the user may not write the folder
    std::unique_ptr<w32::detail::OwnLock> turn;  // the file's, in a closed folder
    struct stat turnFile {};
    FileBytes old;
    for (int tries = 0;; ++tries) {
        target = std::make_unique<userfile::Target>(where.path, options);
        if (!target->ok()) {
            SetLastError(target->lastError());
            return false;
        }
        // A FIFO or device in a file's place is refused without waiting for
        // its peer, as reads refuse it.
        if (target->kind() == userfile::Kind::stream) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        struct stat folder {};
        if (::fstat(target->folderFd(), &folder) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        if (dir.get() < 0 || folder.st_dev != locked.st_dev || folder.st_ino != locked.st_ino) {
            turn.reset();
            lock.reset();
            dir.reset(::openat(target->folderFd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (dir.get() < 0) {
                SetLastErrorFromErrno();
                return false;
            }
            // Writers of one user into the folder's ini files take turns on a
            // lock found from the user and what every writer of the file
            // sees, the folder, never from their environment, and that no
            // other user can hold: a lock file beside the ini wherever the
            // user may make files in the folder (as the write's rename
            // must); a lock of the folder's (by device and inode) in the
            // user's lock folder where the user may not (the file is written
            // into) and for root where the folder is not root's alone (root
            // takes no turn another user can keep it from). A writer that
            // sees the folder read-only takes the lock beside it as the
            // others do, and without it writes nothing.
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kLockWait);
            const uid_t me = ::geteuid();
            const bool makes = ::faccessat(dir.get(), ".", W_OK, AT_EACCESS) == 0 || errno == EROFS;
            if (makes && (me != 0 || (folder.st_uid == me && !(folder.st_mode & 022))))
                lock = std::make_unique<w32::detail::OwnLock>(dir.get(), ".ulv-ini." + std::to_string(me) + ".lock",
                                                              wait, files::detail::parentOf(target->path()));
            else
                lock = w32::detail::takeFileTurn("inifolder", folder, wait);
            if (!lock->held()) return noTurn(*target, *lock);
            closed = !makes;
            removeDeadWritersTemps(dir.get(), target->fileName());
            locked = folder;
        }
        // In a folder the user may not write the file is written into: the
        // user's writers of that file, by any of its names, also take turns
        // on a lock of the file's.
        struct stat file {};
        if (closed && ::fstatat(target->folderFd(), target->fileName().c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 &&
            target->isFound(file) && (!turn || file.st_dev != turnFile.st_dev || file.st_ino != turnFile.st_ino)) {
            turn.reset();
            turn = w32::detail::takeFileTurn("ini", file,
                                             std::chrono::duration_cast<std::chrono::milliseconds>(kLockWait));
            if (!turn->held()) return noTurn(*target, *turn);
            turnFile = file;
        }
        bool changed = false;
        old = readFound(*target, changed);
        if (!changed) break;
        // Another writer put its file in place between the look and the
        // lock: looked at again, holding the lock.
        if (tries == 3) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
    }
    Document doc;
    if (old.error == ERROR_FILE_NOT_FOUND) {
        doc = Document();
    } else if (old.error != 0) {
        SetLastError(old.error);
        return false;
    } else if (auto parsed = Document::parse(old.bytes)) {
        doc = std::move(*parsed);
    } else {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    if (!edit(doc)) return true;
    std::string bytes = doc.serialize();
    if (bytes.size() > kMaxFileBytes) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    return userfile::writeFile(*target, bytes);  // sets the last error; the lock is let go after
}

}  // namespace w32::profile::detail
