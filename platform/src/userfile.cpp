// Writing a file the user names: resolve the name once, folder by folder,
// decide by what the target is, build the content in a private work file,
// then rename it onto a regular file, or copy it into a file that cannot be
// replaced, a device or a FIFO.
#include "w32/userfile.h"

#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "descriptor_names.h"
#include "failure_text.h"
#include "own_lock.h"
#include "path_parts.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/pipesignal.h"
#include "w32/startfds.h"

namespace w32::userfile {

namespace {

std::string lastPart(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() { closeFd(fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset(int f) {
        closeFd(fd);
        fd = f;
    }
    int release() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

// A sticky folder that others may write (/tmp): the kernel's rules for
// links and files planted there apply.
bool sharedSticky(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & (S_IWOTH | S_IWGRP));
}

// A link or file there that neither the writer nor the folder's owner made.
bool planted(const struct stat& folder, const struct stat& entry) {
    return sharedSticky(folder) && entry.st_uid != ::geteuid() && entry.st_uid != folder.st_uid;
}

bool onProc(int dirFd) {
    struct statfs fs {};
    return ::fstatfs(dirFd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

std::string descriptorName(int fd) {
    switch (fd) {
        case 0: return "standard input";
        case 1: return "standard output";
        case 2: return "standard error";
        default: return "descriptor " + std::to_string(fd);
    }
}

// The deepest folder a work folder's clean-up goes into: a writer's work
// holds at most the work folder of a writer it called.
constexpr int kWorkDepth = 8;

// The names in the folder dirFd (O_PATH will do) but "." and "..".
std::vector<std::string> namesIn(int dirFd) {
    std::vector<std::string> names;
    const int copy = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!d) {
        if (copy >= 0) ::close(copy);
        return names;
    }
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(d);
    return names;
}

// Whether the open folder fd is where something is mounted: a bind mount of
// a folder of the same file system too, which the device does not tell.
bool mountPoint(int fd) {
    struct statx sx {};
    return ::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, 0, &sx) == 0 &&
           (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// Empties the open folder dirFd, walking by descriptors: a link is removed,
// never followed, and a folder inside is emptied and removed only when it is
// the writer's own on the same file system and no mount point (what is not
// stays, and so does the folder holding it).
void emptyFolder(int dirFd, int depth) {
    struct stat top {};
    if (::fstat(dirFd, &top) != 0) return;
    for (const std::string& name : namesIn(dirFd)) {
        if (::unlinkat(dirFd, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM)) continue;
        if (depth >= kWorkDepth) continue;
        Fd inner(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (inner.fd < 0 || ::fstat(inner.fd, &st) != 0 || st.st_uid != ::geteuid() || st.st_dev != top.st_dev ||
            mountPoint(inner.fd))
            continue;
        emptyFolder(inner.fd, depth + 1);
        ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    }
}

// Removes the folder name in parentFd with everything in it (see
// emptyFolder), never through a link.
void removeFolderAt(int parentFd, const std::string& name) {
    Fd dir(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd >= 0) emptyFolder(dir.fd, 0);
    ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

void removeFolder(const std::string& dir) {
    if (dir.empty()) return;
    removeFolderAt(AT_FDCWD, dir);
}

// The process a work folder's name carries, 0 when the name is not
// prefix + pid + "." + six characters.
pid_t workWriter(std::string_view name, std::string_view prefix) {
    if (name.size() < prefix.size() + 8 || name.substr(0, prefix.size()) != prefix) return 0;
    std::string_view rest = name.substr(prefix.size());  // "<pid>.XXXXXX"
    if (rest[rest.size() - 7] != '.') return 0;
    std::string_view pid = rest.substr(0, rest.size() - 7);
    if (pid.empty() || pid.size() > 10 || pid.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    return static_cast<pid_t>(std::stol(std::string(pid)));
}

bool writerGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// The prefix of the work folders beside a file named base.
std::string workPrefix(const std::string& base) { return "." + base.substr(0, 32) + "."; }

// Removes the work folders named prefix + pid + ".XXXXXX" in the folder
// folderFd whose writer is gone: folders of the writer's own user whose
// process is not there and that no process holds locked (a live writer
// keeps its work folder locked, which no other user can, for it is 0700);
// one where something is mounted is left whole.
void removeDeadWorkWith(int folderFd, const std::string& prefix) {
    for (const std::string& name : namesIn(folderFd)) {
        if (!writerGone(workWriter(name, prefix))) continue;
        const int held = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (held < 0) continue;
        struct stat st {};
        // Emptied through the folder that was looked at and locked, so that
        // what took its name meanwhile is not.
        if (::fstat(held, &st) == 0 && st.st_uid == ::geteuid() && !mountPoint(held) &&
            ::flock(held, LOCK_EX | LOCK_NB) == 0) {
            emptyFolder(held, 0);
            ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
        }
        ::close(held);
    }
}

// A work folder of this process, locked for as long as it is there.
int lockWorkFolder(int parentFd, const std::string& name) {
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) (void)::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// Makes a work folder prefix + pid + ".XXXXXX" (mode 0700) in parentFd; its
// name, or empty with errno set.
std::string makeWorkFolder(int parentFd, const std::string& prefix) {
    const std::string stem = prefix + std::to_string(::getpid()) + ".";
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int tries = 0; tries < 100; ++tries) {
        std::string candidate = stem;
        for (int i = 0; i < 6; ++i) candidate += kLetters[random() % (sizeof kLetters - 1)];
        if (::mkdirat(parentFd, candidate.c_str(), 0700) == 0) return candidate;
        if (errno != EEXIST) return {};
    }
    return {};
}

// Sets on `to` the access list `acl`, a minimal one too (which takes off
// every entry the file had beyond its mode); where the file system has no
// access lists, the mode it stands for.
bool setAccessList(int to, acl_t acl) {
    if (::acl_set_fd(to, acl) == 0) return true;
    if (errno != ENOTSUP && errno != ENOSYS) return false;
    mode_t mode = 0;
    if (::acl_equiv_mode(acl, &mode) < 0) return false;
    return ::fchmod(to, mode & 0777) == 0;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool pwriteAll(int fd, const char* data, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Into a non-blocking stream: each time the reader takes nothing it is given
// waitMs more; ETIMEDOUT when it took nothing for that long.
bool writeStream(int fd, const char* data, std::size_t size, unsigned waitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
            continue;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
    return true;
}

thread_local std::string lastFailureText;

// Less room than this left on a disk after a write failed: the disk is full
// (a file system keeps a little back for its own records).
constexpr unsigned long long kFullBelow = 64 * 1024;

// The longest wait for another writer into the same file.
constexpr std::chrono::milliseconds kTurnWait{10000};

DWORD errorFor(int err) {
    if (err == ENOSPC || err == EDQUOT) return ERROR_DISK_FULL;
    return ErrorFromErrno(err);
}

bool deniedErrno(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// The name of a descriptor's file for the calls that take a name (the
// extended attributes of a file opened O_PATH).
std::string procName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Puts a name's parts in front of those still to walk.
void pushParts(std::deque<std::string>& parts, const std::string& text) {
    const std::vector<std::string> found = w32::detail::pathParts(text);
    parts.insert(parts.begin(), found.begin(), found.end());
}

}  // namespace

std::string lastFailure() { return lastFailureText; }

void detail::tellFailure(std::string text) { lastFailureText = std::move(text); }

unsigned currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void removeDeadWork(int folderFd, const std::string& base) { removeDeadWorkWith(folderFd, workPrefix(base)); }

Target::Target(const std::string& name, Options options) : name_(name), options_(std::move(options)) {
    lastFailureText.clear();
    if (resolve() && !options_.workLater) makeWork();
}

std::string Target::workFault() const {
    if (work_.empty()) return {};
    struct statvfs fs {};
    const int got = workDirFd_ >= 0 ? ::fstatvfs(workDirFd_, &fs) : ::statvfs(folder_.c_str(), &fs);
    if (got != 0) return {};
    // Full as this writer sees it (an administrator may use the reserve).
    const unsigned long long left = (::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) * fs.f_frsize;
    return left < kFullBelow ? std::strerror(ENOSPC) : std::string();
}

Target::~Target() {
    if (!committed_ && fault_ == Fault::none) {
        const std::string full = workFault();
        if (!full.empty()) lastFailureText = "cannot write " + name_ + ": " + full;
    }
    if (workDirFd_ >= 0) {
        closeFd(workDirFd_);
        removeFolderAt(dirFd_, workDirName_);
    } else {
        removeFolder(folder_);
    }
    closeFd(lockFd_);
    closeFd(dirFd_);
}

bool Target::fail(Fault fault, DWORD error, const std::string& text) {
    fault_ = fault;
    lastError_ = error;
    error_ = "cannot write " + name_ + ": " + text;
    lastFailureText = error_;
    return false;
}

// Walks the name folder by folder on descriptors, as the kernel would, with
// its rule for links in shared sticky folders applied to every link met;
// ends holding the folder the file is in and the file's name there.
bool Target::resolve() {
    if (name_.empty()) return fail(Fault::missing, ERROR_PATH_NOT_FOUND, "no file name was given");
    std::deque<std::string> parts;
    pushParts(parts, name_);
    bool absolute = name_[0] == '/';
    std::vector<std::string> done;  // the folder reached, as text
    auto text = [&](const std::string& more = std::string()) {
        if (!absolute && done.empty()) return more.empty() ? std::string(".") : more;
        std::string t;
        for (const std::string& d : done) t += (t.empty() ? "" : "/") + d;
        if (absolute) t = "/" + t;
        if (!more.empty()) t += (t.back() == '/' ? "" : "/") + more;
        return t;
    };
    Fd dir(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
    struct stat st {};
    bool found = false, fresh = false;
    int hops = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool lastOne = parts.empty();
        if (part == ".") continue;
        if (part == "..") {
            Fd up(::openat(dir.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (up.fd < 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
            dir.reset(up.release());
            if (!done.empty() && done.back() != "..") done.pop_back();
            else if (!absolute) done.push_back("..");
            continue;
        }
        if (::fstatat(dir.fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            if (err == ENOENT && lastOne) {
                // Nothing there (perhaps a dangling link's end): a new file.
                fresh = found = true;
                last_ = part;
                break;
            }
            if (err == ENOENT || err == ENOTDIR)
                return fail(Fault::missing, ERROR_PATH_NOT_FOUND, "the folder " + text(part) + " is not there");
            if (deniedErrno(err))
                return fail(Fault::denied, ERROR_ACCESS_DENIED,
                            "the folder " + text() + " may not be searched (" + std::strerror(err) + ")");
            return fail(Fault::failed, errorFor(err), std::strerror(err));
        }
        if (S_ISLNK(st.st_mode)) {
            // A descriptor's link (/dev/stdout, /dev/fd/N, /proc/PID/fd/N)
            // names no file that could be replaced: the open descriptor is
            // written.
            if (onProc(dir.fd)) {
                viaDescriptor_ = true;
                break;
            }
            if (++hops > 40) return fail(Fault::failed, ERROR_CANT_RESOLVE_FILENAME, "too many levels of links");
            struct stat ds {};
            if (::fstat(dir.fd, &ds) != 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
            if (planted(ds, st))
                return fail(Fault::denied, ERROR_ACCESS_DENIED,
                            "the link " + text(part) + " belongs to another user in a shared folder and is not followed");
            if (options_.rootLinksOnly && ::geteuid() == 0 && st.st_uid != 0)
                return fail(Fault::denied, ERROR_ACCESS_DENIED,
                            "the link " + text(part) + " belongs to another user and is not followed");
            std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
            const ssize_t n = ::readlinkat(dir.fd, part.c_str(), buf.data(), buf.size());
            if (n < 0 || static_cast<std::size_t>(n) >= buf.size())
                return fail(Fault::failed, errorFor(n < 0 ? errno : ENAMETOOLONG),
                            std::strerror(n < 0 ? errno : ENAMETOOLONG));
            const std::string to(buf.data(), static_cast<std::size_t>(n));
            if (to.empty()) return fail(Fault::missing, ERROR_PATH_NOT_FOUND, "the link " + text(part) + " is empty");
            if (to[0] == '/') {
                Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (root.fd < 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
                dir.reset(root.release());
                done.clear();
                absolute = true;
            }
            pushParts(parts, to);
            continue;
        }
        if (lastOne) {
            found = true;
            last_ = part;
            break;
        }
        if (!S_ISDIR(st.st_mode))
            return fail(Fault::missing, ERROR_PATH_NOT_FOUND, "the folder " + text(part) + " is not there");
        Fd next(::openat(dir.fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
        dir.reset(next.release());
        done.push_back(part);
    }

    if (viaDescriptor_) {
        const int fd = w32::detail::descriptorOf(name_);
        if (fd >= 0 && !startfds::wasOpen(fd))
            return fail(Fault::denied, ERROR_INVALID_HANDLE,
                        "the program was started without " + descriptorName(fd) + ", so the name leads elsewhere");
        if (::stat(name_.c_str(), &st) != 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
        if (S_ISDIR(st.st_mode)) return fail(Fault::notafile, ERROR_ACCESS_DENIED, "it is a folder");
        if (S_ISSOCK(st.st_mode)) return fail(Fault::notafile, ERROR_ACCESS_DENIED, "it is a socket");
        if (S_ISBLK(st.st_mode)) return fail(Fault::notafile, ERROR_ACCESS_DENIED, "it is a block device");
        if (ownFile(st)) return fail(Fault::ownfile, ERROR_ACCESS_DENIED, "it is one of the document's own files");
        kind_ = Kind::stream;
        path_ = name_;
        return true;
    }
    // The name ended on a folder ("/", "..", "dir/.").
    if (!found) return fail(Fault::notafile, ERROR_ACCESS_DENIED, "it is a folder");
    struct stat ds {};
    if (::fstat(dir.fd, &ds) != 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
    shared_ = sharedSticky(ds);
    folderText_ = text();
    path_ = text(last_);
    dirFd_ = dir.release();
    if (fresh) {
        kind_ = Kind::newfile;
        return true;
    }
    return refuse(st, ds);
}

bool Target::isFound(const struct stat& st) const {
    return kind_ != Kind::newfile && !viaDescriptor_ && st.st_dev == dev_ && st.st_ino == ino_;
}

// Whether the file found is one of the document's own (device and inode).
bool Target::ownFile(const struct stat& st) const {
    for (const std::string& own : options_.ownFiles) {
        struct stat os {};
        if (!own.empty() && ::stat(own.c_str(), &os) == 0 && os.st_dev == st.st_dev && os.st_ino == st.st_ino)
            return true;
    }
    return false;
}

// Decides by the file found: what it is, whose it is, whether it may be
// written at all.
bool Target::refuse(const struct stat& st, const struct stat& folder) {
    if (ownFile(st)) return fail(Fault::ownfile, ERROR_ACCESS_DENIED, "it is one of the document's own files");
    if (S_ISDIR(st.st_mode)) return fail(Fault::notafile, ERROR_ACCESS_DENIED, "it is a folder");
    if (S_ISSOCK(st.st_mode)) return fail(Fault::notafile, ERROR_ACCESS_DENIED, "it is a socket");
    if (S_ISBLK(st.st_mode)) return fail(Fault::notafile, ERROR_ACCESS_DENIED, "it is a block device");
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
        return fail(Fault::notafile, ERROR_ACCESS_DENIED, "it is not a file");
    if (planted(folder, st))
        return fail(Fault::denied, ERROR_ACCESS_DENIED,
                    path_ + " belongs to another user in a shared folder and is not written");
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    if (!S_ISREG(st.st_mode)) {
        kind_ = Kind::stream;
        return true;
    }
    if ((st.st_mode & 0222) == 0)
        return fail(Fault::denied, ERROR_ACCESS_DENIED, "it is read-only (no one may write it)");
    kind_ = st.st_nlink > 1 ? Kind::linked : Kind::regular;
    inPlace_ = kind_ == Kind::linked;
    mode_ = st.st_mode & 07777;
    uid_ = static_cast<int>(st.st_uid);
    gid_ = static_cast<int>(st.st_gid);
    size_ = st.st_size;
    return !inPlace_ || mayOwn();
}

// A file written into with a fixed mode must become the writer's own (its
// content may be a secret, or run by a spooler that trusts only its owner's
// files): another user's file is refused before anything is written, except
// by an administrator.
bool Target::mayOwn() {
    if (options_.mode == 0 || uid_ < 0 || static_cast<uid_t>(uid_) == ::geteuid() || ::geteuid() == 0) return true;
    return notOwnable();
}

bool Target::notOwnable() {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", options_.mode);
    return fail(Fault::denied, ERROR_ACCESS_DENIED,
                path_ + " is another user's file and cannot become yours at mode " + mode +
                    "; nothing was written");
}

// Makes the private work folder beside the file (or, for a stream, in the
// user's private temporary folder), first clearing what killed writers of
// the same name left there; the folder is held locked while it is there.
bool Target::makeWork() {
    if (!ok()) return false;
    if (!work_.empty() || committed_) return true;
    if (kind_ == Kind::stream) {
        // Built in the user's private temporary folder.
    } else {
        removeDeadWorkWith(dirFd_, workPrefix(last_));
        // A short name: the folder's name must fit a name's 255 bytes. It
        // carries the writer's process, so that the next writer may remove
        // what a killed one left.
        workDirName_ = makeWorkFolder(dirFd_, workPrefix(last_));
        int err = workDirName_.empty() ? errno : 0;
        if (!workDirName_.empty()) {
            lockFd_ = lockWorkFolder(dirFd_, workDirName_);
            workDirFd_ = ::openat(dirFd_, workDirName_.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (workDirFd_ < 0) {
                err = errno;
                ::unlinkat(dirFd_, workDirName_.c_str(), AT_REMOVEDIR);
                return fail(Fault::failed, errorFor(err), std::string("no work file could be made (") + std::strerror(err) + ")");
            }
            // Writers open the work file by name: through the folder's
            // descriptor, so that a folder on the way that another user may
            // rename cannot lead the name elsewhere. That name needs /proc.
            folder_ = procName(workDirFd_);
            if (::access(folder_.c_str(), F_OK) != 0)
                return fail(Fault::failed, ERROR_PATH_NOT_FOUND,
                            "the work file beside it is named through /proc, which is not there (" +
                                std::string(std::strerror(errno)) + ")");
        } else {
            // A file that may be written in a folder that may not: written
            // into, its content built elsewhere.
            const bool writable = kind_ != Kind::newfile &&
                                  ::faccessat(dirFd_, last_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
            if (writable && err != EROFS) {
                inPlace_ = true;
                if (!mayOwn()) return false;
            } else if (deniedErrno(err)) {
                return fail(Fault::denied, ERROR_ACCESS_DENIED,
                            "the folder " + folderText_ + " may not be written (" + std::strerror(err) + ")");
            } else {
                return fail(Fault::failed, errorFor(err),
                            "no work file could be made in " + folderText_ + " (" + std::strerror(err) + ")");
            }
        }
    }
    if (folder_.empty()) {
        const std::string temp = w32::folders::userTemp();
        if (temp.empty() || !w32::folders::makePrivateDir(temp))
            return fail(Fault::failed, ERROR_ACCESS_DENIED,
                        "the private temporary folder " + w32::folders::userRuntimePath() + "/tmp cannot be used");
        // Named for the writer's process like those beside a file, so that
        // the next writer clears what a killed one left.
        Fd tempFd(::open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (tempFd.fd >= 0) removeDeadWorkWith(tempFd.fd, "write.");
        const std::string made = tempFd.fd >= 0 ? makeWorkFolder(tempFd.fd, "write.") : std::string();
        if (made.empty()) return fail(Fault::failed, errorFor(errno), "no work file could be made in " + temp);
        lockFd_ = lockWorkFolder(tempFd.fd, made);
        folder_ = temp + "/" + made;
    }
    std::string workName = kind_ == Kind::stream ? lastPart(name_) : last_;
    if (workName.empty() || workName == "." || workName == "..") workName = "file";
    work_ = folder_ + "/" + workName;
    const int fd = workDirFd_ >= 0
                       ? ::openat(workDirFd_, workName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                       : ::open(work_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        work_.clear();
        return fail(Fault::failed, errorFor(err), std::string("no work file could be made (") + std::strerror(err) + ")");
    }
    ::close(fd);
    return true;
}

std::string Target::scratchPath(const std::string& name) const {
    return folder_.empty() ? std::string() : folder_ + "/" + lastPart(name);
}

bool Target::workGone() {
    return fail(Fault::failed, errorFor(errno), std::string("the work file is gone (") + std::strerror(errno) + ")");
}

int Target::openWork(int flags) const {
    if (workDirFd_ >= 0) return ::openat(workDirFd_, lastPart(work_).c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    return ::open(work_.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

bool Target::commit() {
    if (!ok()) return false;
    if (committed_) return true;
    bool placed = false;
    switch (kind_) {
        case Kind::newfile:
        case Kind::regular: placed = inPlace_ ? placeInto() : placeRegular(); break;
        case Kind::linked: placed = placeInto(); break;
        case Kind::stream: placed = placeStream(); break;
    }
    if (placed) {
        committed_ = true;
        work_.clear();
    } else {
        lastFailureText = error_;
    }
    return placed;
}

// The access list and every extended attribute of the file `from` (opened
// O_PATH) onto the work file `to`. False when one could not be carried: the
// new file would then give more (or other) access than the old one.
bool Target::carryAttributes(int from, int to) {
    const std::string fromName = procName(from);
    if (options_.mode == 0) {
        // Exactly the old file's list, a minimal one too: the work file took
        // the folder's default entries, which the old file may not have had.
        acl_t acl = ::acl_get_file(fromName.c_str(), ACL_TYPE_ACCESS);
        if (!acl) {
            if (errno != ENOTSUP && errno != ENOSYS) return false;
        } else {
            const bool set = setAccessList(to, acl);
            ::acl_free(acl);
            if (!set) return false;
        }
    }
    ssize_t size = ::listxattr(fromName.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    std::vector<char> names(static_cast<std::size_t>(size) + 1);
    size = ::listxattr(fromName.c_str(), names.data(), names.size());
    if (size < 0) return false;
    for (const char* n = names.data(); n < names.data() + size; n += std::strlen(n) + 1) {
        const std::string attr = n;
        if (attr.rfind("system.posix_acl_", 0) == 0) continue;  // the access list, above
        if (attr == "security.capability") continue;             // a write takes a program's privileges off
        ssize_t len = ::getxattr(fromName.c_str(), n, nullptr, 0);
        if (len < 0) return false;
        std::vector<char> value(static_cast<std::size_t>(len) + 1);
        len = ::getxattr(fromName.c_str(), n, value.data(), value.size());
        if (len < 0 || ::fsetxattr(to, n, value.data(), static_cast<std::size_t>(len), 0) != 0) return false;
    }
    return true;
}

// Gives the work file what a file made with `mode` gets in the folder: the
// mode within the umask, or where the folder has a default access list,
// that list cut to the mode (the umask then does not apply). The kernel
// works it out on a file made so in the work folder, which took the
// folder's default list.
bool Target::newFileAccess(int to, unsigned mode) {
    Fd probe;
    std::string probeName;
    for (int i = 0; i < 100 && probe.fd < 0; ++i) {
        probeName = ".mode" + std::to_string(i);
        probe.reset(::openat(workDirFd_, probeName.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (probe.fd < 0 && errno != EEXIST) break;
    }
    if (probe.fd < 0) return fail(Fault::failed, errorFor(errno), std::string("no work file could be made (") + std::strerror(errno) + ")");
    ::unlinkat(workDirFd_, probeName.c_str(), 0);
    bool good;
    if (acl_t acl = ::acl_get_fd(probe.fd)) {
        good = setAccessList(to, acl);
        ::acl_free(acl);
    } else {
        struct stat ps {};
        good = (errno == ENOTSUP || errno == ENOSYS) && ::fstat(probe.fd, &ps) == 0 && ::fchmod(to, ps.st_mode & 0777) == 0;
    }
    return good || fail(Fault::failed, errorFor(errno), std::strerror(errno));
}

// The fixed mode on the file fd, and no access list beside it.
bool Target::fixMode(int fd) {
    if (acl_t acl = ::acl_from_mode(options_.mode & 0777)) {
        const bool good = setAccessList(fd, acl);
        ::acl_free(acl);
        if (!good) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
    }
    if (::fchmod(fd, options_.mode) != 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
    return true;
}

bool Target::placeRegular() {
    Fd work(openWork(O_RDONLY));
    if (work.fd < 0) return workGone();
    // A replaced file loses its set-id bits, as any write takes them off.
    unsigned mode = mode_ & ~static_cast<unsigned>(S_ISUID | S_ISGID);
    if (options_.mode != 0) {
        mode = options_.mode;
        if (!fixMode(work.fd)) return false;
    } else if (kind_ == Kind::newfile) {
        struct stat ss {};
        const unsigned from = !options_.source.empty() && ::stat(options_.source.c_str(), &ss) == 0 && S_ISREG(ss.st_mode)
                                  ? (ss.st_mode & 0777)
                                  : (options_.newMode & 0777);
        if (!newFileAccess(work.fd, from)) return false;
    } else if (!shared_ && uid_ >= 0 &&
               (static_cast<uid_t>(uid_) != ::geteuid() || static_cast<gid_t>(gid_) != ::getegid())) {
        // Keep the replaced file's owner and group where the writer may
        // (root, or a group of the writer's); before the mode, which a change
        // of owner would clear of set-id bits. Not in a shared sticky folder:
        // there the new file is the writer's.
        if (::fchown(work.fd, static_cast<uid_t>(uid_), static_cast<gid_t>(gid_)) != 0)
            (void)::fchown(work.fd, static_cast<uid_t>(-1), static_cast<gid_t>(gid_));
    }
    if (kind_ == Kind::regular && options_.mode == 0 && ::fchmod(work.fd, mode) != 0)
        return fail(Fault::failed, errorFor(errno), std::strerror(errno));
    if (kind_ == Kind::regular) {
        Fd old(::openat(dirFd_, last_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat os {};
        if (old.fd < 0 || ::fstat(old.fd, &os) != 0 || os.st_dev != dev_ || os.st_ino != ino_)
            return fail(Fault::failed, ERROR_ACCESS_DENIED, "it was changed by someone else while it was written");
        if (!carryAttributes(old.fd, work.fd)) {
            // What a new file cannot carry stays by writing into the old one.
            if (::faccessat(dirFd_, last_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
                return fail(Fault::denied, ERROR_ACCESS_DENIED,
                            "its access list or extended attributes cannot be kept on a new file, and it may not be "
                            "written into");
            inPlace_ = true;
            return placeInto();
        }
    }
    if (options_.durable && ::fsync(work.fd) != 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
    if (::renameat(workDirFd_, lastPart(work_).c_str(), dirFd_, last_.c_str()) != 0) {
        const int err = errno;
        // A file mounted over another cannot be replaced, only written into.
        if (err == EBUSY && kind_ == Kind::regular) {
            inPlace_ = true;
            return placeInto();
        }
        if (deniedErrno(err))
            return fail(Fault::denied, ERROR_ACCESS_DENIED, path_ + " may not be replaced (" + std::strerror(err) + ")");
        return fail(Fault::failed, errorFor(err), std::strerror(err));
    }
    if (options_.durable) {
        Fd folder(::openat(dirFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.fd >= 0) ::fsync(folder.fd);
    }
    return true;
}

// Copies the work file's bytes [from, to) into out: at the same offsets, or
// in order into a stream.
bool Target::copyRange(int in, int out, long long from, long long to, bool stream) {
    std::vector<char> buf(1 << 16);
    for (long long at = from; at < to;) {
        const std::size_t want = static_cast<std::size_t>(std::min<long long>(to - at, static_cast<long long>(buf.size())));
        const ssize_t n = ::pread(in, buf.data(), want, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            return fail(Fault::failed, errorFor(err), std::string("the work file cannot be read (") + std::strerror(err) + ")");
        }
        const bool good = stream ? writeStream(out, buf.data(), static_cast<std::size_t>(n), options_.progressWaitMs)
                                 : pwriteAll(out, buf.data(), static_cast<std::size_t>(n), static_cast<off_t>(at));
        if (!good) {
            const int err = errno;
            if (err == EPIPE) return fail(Fault::failed, ERROR_NO_DATA, "the reader went away before the end");
            if (err == ETIMEDOUT && stream)
                return fail(Fault::noreader, ERROR_TIMEOUT,
                            "the reader does not read (nothing taken for " +
                                std::to_string(options_.progressWaitMs / 1000.0).substr(0, 4) + " s)");
            return fail(Fault::failed, errorFor(err),
                        std::string(std::strerror(err)) + (stream ? "" : "; it may hold part of the new content"));
        }
        at += n;
    }
    return true;
}

// Writes the work file into the file itself (its inode and every name kept):
// the room is reserved first, so that a full disk fails before the old
// content is touched.
bool Target::placeInto() {
    Fd work(openWork(O_RDONLY));
    if (work.fd < 0) return workGone();
    Fd fd(::openat(dirFd_, last_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.fd < 0) {
        const int err = errno;
        if (deniedErrno(err))
            return fail(Fault::denied, ERROR_ACCESS_DENIED, path_ + " may not be written (" + std::strerror(err) + ")");
        return fail(Fault::failed, errorFor(err), std::strerror(err));
    }
    struct stat st {}, ws {};
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != dev_ || st.st_ino != ino_)
        return fail(Fault::failed, ERROR_ACCESS_DENIED, "it was changed by someone else while it was written");
    if (::fstat(work.fd, &ws) != 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
    // Writers of the same user writing into one file take turns, so that
    // the file ends with one whole content; without that turn nothing is
    // written.
    const auto turn = w32::detail::takeFileTurn("into", st, kTurnWait);
    if (turn->state() == w32::detail::OwnLock::State::busy)
        return fail(Fault::failed, ERROR_SHARING_VIOLATION, "another write into it did not end in time");
    if (!turn->held()) return fail(Fault::failed, turn->lastError(), "it was not written, " + turn->error());
    // With a fixed mode the file is made the writer's at that mode before
    // the content goes in.
    if (options_.mode != 0) {
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd.fd, ::geteuid(), ::getegid()) != 0 &&
            st.st_uid != ::geteuid()) {
            return notOwnable();
        }
        if (!fixMode(fd.fd)) return false;
    }
    const long long oldSize = st.st_size, newSize = ws.st_size;
    // The room for the whole new content is reserved first (a sparse file's
    // holes take room when written): a full disk fails before the old
    // content is touched. Where the file system reserves no room, the part
    // beyond the old end is written first: when that fails, the old end is
    // put back and the old content is whole.
    bool tailFirst = false;
    if (newSize > 0 && ::fallocate(fd.fd, 0, 0, newSize) != 0) {
        const int err = errno;
        if (err == EOPNOTSUPP || err == ENOSYS) {
            tailFirst = newSize > oldSize;
        } else {
            if (newSize > oldSize) (void)::ftruncate(fd.fd, oldSize);
            return fail(Fault::failed, errorFor(err),
                        "no room for the new content (" + std::string(std::strerror(err)) + "); it was not changed");
        }
    }
    if (tailFirst && !copyRange(work.fd, fd.fd, oldSize, newSize, false)) {
        (void)::ftruncate(fd.fd, oldSize);
        const std::string why = lastError_ == ERROR_DISK_FULL ? std::strerror(ENOSPC) : "the write failed";
        error_ = "cannot write " + name_ + ": no room for the new content (" + why + "); it was not changed";
        lastFailureText = error_;
        return false;
    }
    if (!copyRange(work.fd, fd.fd, 0, tailFirst ? oldSize : newSize, false)) return false;
    if (::ftruncate(fd.fd, newSize) != 0 || (options_.durable && ::fsync(fd.fd) != 0))
        return fail(Fault::failed, errorFor(errno), std::strerror(errno));
    return true;
}

bool Target::placeStream() {
    // Non-blocking, so that a FIFO nobody reads cannot hold the writer: the
    // open is tried again until a reader comes or the wait is over; always
    // the FIFO that was found, never what took its name meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.readerWaitMs);
    Fd fd;
    for (;;) {
        const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        fd.reset(viaDescriptor_ ? ::open(path_.c_str(), flags) : ::openat(dirFd_, last_.c_str(), flags | O_NOFOLLOW));
        if (fd.fd >= 0) break;
        const int err = errno;
        if (err == EINTR) continue;
        if (err == ELOOP && !viaDescriptor_)
            return fail(Fault::denied, ERROR_ACCESS_DENIED, "it was replaced by a link while waiting for a reader");
        if (err != ENXIO) {
            if (deniedErrno(err))
                return fail(Fault::denied, ERROR_ACCESS_DENIED, std::string("it may not be written (") + std::strerror(err) + ")");
            return fail(Fault::failed, errorFor(err), std::strerror(err));
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return fail(Fault::noreader, ERROR_TIMEOUT,
                        "no reader opened it within " + std::to_string(options_.readerWaitMs / 1000.0).substr(0, 4) + " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
    if (!viaDescriptor_ && (st.st_dev != dev_ || st.st_ino != ino_))
        return fail(Fault::denied, ERROR_ACCESS_DENIED, "it was replaced while waiting for a reader");
    // A descriptor's link may lead to a regular file (a shell's "> file"):
    // that is written from its start, as a copy onto it would.
    if (S_ISREG(st.st_mode) && ::ftruncate(fd.fd, 0) != 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
    Fd work(openWork(O_RDONLY));
    if (work.fd < 0) return workGone();
    struct stat ws {};
    if (::fstat(work.fd, &ws) != 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
    bool good;
    {
        w32::PipeSignalHold hold;
        good = copyRange(work.fd, fd.fd, 0, ws.st_size, true);
    }
    const int f = fd.release();
    if (::close(f) != 0 && good && errno != EINTR) good = fail(Fault::failed, errorFor(errno), std::strerror(errno));
    return good;
}

bool writeFile(const std::string& name, std::string_view bytes, const Options& options, std::string* error,
               Fault* fault) {
    Target target(name, options);
    return writeFile(target, bytes, error, fault);
}

bool writeFile(Target& target, std::string_view bytes, std::string* error, Fault* fault) {
    bool good = target.makeWork();
    if (good) {
        const int fd = ::open(target.workPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        good = fd >= 0 && writeAll(fd, bytes.data(), bytes.size());
        const int err = errno;
        if (fd >= 0 && ::close(fd) != 0) good = false;
        if (!good) {
            lastFailureText = "cannot write " + target.name() + ": " + std::strerror(err);
            if (error) *error = lastFailureText;
            if (fault) *fault = Fault::failed;
            SetLastError(errorFor(err));
            return false;
        }
        good = target.commit();
    }
    if (!good) {
        if (error) *error = target.error();
        if (fault) *fault = target.fault();
        SetLastError(target.lastError());
    }
    return good;
}

}  // namespace w32::userfile
