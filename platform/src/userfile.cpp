// Writing a file the user names: decide by what the target is, build the
// content in a private work file, then rename it onto a regular file, copy it
// into a file with other names or into a device or FIFO.
#include "w32/userfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "w32/error.h"
#include "w32/folders.h"

namespace w32::userfile {

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) return ".";
    if (cut == 0) return "/";
    return path.substr(0, cut);
}

std::string lastPart(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string canonicalFolder(const std::string& folder) {
    char buf[PATH_MAX];
    return ::realpath(folder.c_str(), buf) ? std::string(buf) : std::string();
}

// A link in a sticky folder open to all that neither the caller nor the
// folder's owner made: the kernel's protected_symlinks rule, kept also where
// the link is resolved here by name.
bool untrustedLink(const std::string& link, const struct stat& ls) {
    struct stat ds {};
    if (::stat(folderOf(link).c_str(), &ds) != 0) return true;
    if (!(ds.st_mode & S_ISVTX) || !(ds.st_mode & S_IWOTH)) return false;
    return ls.st_uid != ::geteuid() && ls.st_uid != ds.st_uid;
}

void removeFolder(const std::string& dir) {
    if (dir.empty()) return;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") ::unlink((dir + "/" + n).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(dir.c_str());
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

// Writes to a FIFO or pipe whose reader went away fail with EPIPE instead of
// ending the process: SIGPIPE is held for this thread while it writes, and
// one that was raised meanwhile is taken before it is let through.
class PipeSignalHold {
public:
    PipeSignalHold() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    ~PipeSignalHold() {
        if (!wasPending_) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec none{0, 0};
            while (sigtimedwait(&pipe, nullptr, &none) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t old_{};
    bool wasPending_ = false;
};

thread_local std::string lastFailureText;

DWORD errorFor(int err) {
    if (err == ENOSPC || err == EDQUOT) return ERROR_DISK_FULL;
    return ErrorFromErrno(err);
}

}  // namespace

std::string lastFailure() { return lastFailureText; }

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

Target::Target(const std::string& name, Options options) : name_(name), options_(std::move(options)) {
    lastFailureText.clear();
    if (resolve()) makeWork();
}

Target::~Target() { removeFolder(folder_); }

bool Target::fail(Fault fault, DWORD error, const std::string& text) {
    fault_ = fault;
    lastError_ = error;
    error_ = "cannot write " + name_ + ": " + text;
    lastFailureText = error_;
    return false;
}

bool Target::resolve() {
    if (name_.empty()) return fail(Fault::missing, ERROR_PATH_NOT_FOUND, "no file name was given");
    std::string p = name_;
    struct stat ls {};
    bool viaDescriptor = false;
    for (int hops = 0;; ++hops) {
        if (::lstat(p.c_str(), &ls) != 0) {
            const int err = errno;
            if (err != ENOENT) return fail(Fault::failed, errorFor(err), std::strerror(err));
            // Nothing there (perhaps a dangling link's end): a new file in a
            // folder that must exist.
            const std::string folder = folderOf(p);
            struct stat ds {};
            if (::stat(folder.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode))
                return fail(Fault::missing, ERROR_PATH_NOT_FOUND, "the folder " + folder + " is not there");
            path_ = p;
            kind_ = Kind::newfile;
            return true;
        }
        if (!S_ISLNK(ls.st_mode)) break;
        if (hops >= 40) return fail(Fault::failed, ERROR_CANT_RESOLVE_FILENAME, "too many levels of links");
        // A descriptor's link (/dev/stdout, /dev/fd/N, /proc/PID/fd/N) names
        // no file that could be replaced: the open descriptor is written.
        if (canonicalFolder(folderOf(p)).rfind("/proc/", 0) == 0) {
            viaDescriptor = true;
            break;
        }
        if (untrustedLink(p, ls))
            return fail(Fault::denied, ERROR_ACCESS_DENIED,
                        "the link " + p + " belongs to another user in a shared folder and is not followed");
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
        if (n < 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
        const std::string to(buf, static_cast<std::size_t>(n));
        p = (!to.empty() && to[0] == '/') ? to : folderOf(p) + "/" + to;
    }

    struct stat st {};
    if (::stat(viaDescriptor ? name_.c_str() : p.c_str(), &st) != 0)
        return fail(Fault::failed, errorFor(errno), std::strerror(errno));
    for (const std::string& own : options_.ownFiles) {
        struct stat os {};
        if (!own.empty() && ::stat(own.c_str(), &os) == 0 && os.st_dev == st.st_dev && os.st_ino == st.st_ino)
            return fail(Fault::ownfile, ERROR_ACCESS_DENIED, "it is one of the document's own files");
    }
    if (S_ISDIR(st.st_mode)) return fail(Fault::notafile, ERROR_ACCESS_DENIED, "it is a folder");
    if (S_ISSOCK(st.st_mode)) return fail(Fault::notafile, ERROR_ACCESS_DENIED, "it is a socket");
    if (S_ISBLK(st.st_mode)) return fail(Fault::notafile, ERROR_ACCESS_DENIED, "it is a block device");
    if (viaDescriptor || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        kind_ = Kind::stream;
        path_ = viaDescriptor ? name_ : p;
        return true;
    }
    if (!S_ISREG(st.st_mode)) return fail(Fault::notafile, ERROR_ACCESS_DENIED, "it is not a file");
    path_ = p;
    kind_ = st.st_nlink > 1 ? Kind::linked : Kind::regular;
    mode_ = st.st_mode & 07777;
    uid_ = static_cast<int>(st.st_uid);
    gid_ = static_cast<int>(st.st_gid);
    return true;
}

bool Target::makeWork() {
    const std::string base = lastPart(path_);
    std::string folder;
    if (kind_ != Kind::stream) {
        // A short name: the folder's name must fit a name's 255 bytes. It
        // carries the writer's process, so that a writer that locks the
        // folder may remove what a killed one left.
        std::string pattern =
            folderOf(path_) + "/." + base.substr(0, 32) + "." + std::to_string(::getpid()) + ".XXXXXX";
        if (::mkdtemp(pattern.data())) folder = pattern;
        else {
            const int err = errno;
            // A file with other names is copied into, so its content may be
            // built elsewhere when its folder is closed to the writer.
            if (kind_ != Kind::linked) {
                if (err == EACCES || err == EPERM || err == EROFS)
                    return fail(Fault::denied, ERROR_ACCESS_DENIED,
                                "the folder " + folderOf(path_) + " may not be written (" + std::strerror(err) + ")");
                return fail(Fault::failed, errorFor(err),
                            "no work file could be made in " + folderOf(path_) + " (" + std::strerror(err) + ")");
            }
        }
    }
    if (folder.empty()) {
        const std::string temp = w32::folders::userTemp();
        if (temp.empty() || !w32::folders::makePrivateDir(temp))
            return fail(Fault::failed, ERROR_ACCESS_DENIED,
                        "the private temporary folder " + w32::folders::userRuntimePath() + "/tmp cannot be used");
        std::string pattern = temp + "/write.XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return fail(Fault::failed, errorFor(errno), "no work file could be made in " + temp);
        folder = pattern;
    }
    folder_ = folder;
    std::string workName = kind_ == Kind::stream ? lastPart(name_) : base;
    if (workName.empty() || workName == "." || workName == "..") workName = "file";
    work_ = folder_ + "/" + workName;
    const int fd = ::open(work_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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

bool Target::commit() {
    if (!ok()) return false;
    if (committed_) return true;
    bool placed = false;
    switch (kind_) {
        case Kind::newfile:
        case Kind::regular: placed = placeRegular(); break;
        case Kind::linked: placed = placeLinked(); break;
        case Kind::stream: placed = placeStream(); break;
    }
    if (placed) {
        committed_ = true;
        work_.clear();
    }
    return placed;
}

bool Target::placeRegular() {
    unsigned mode = mode_;
    if (options_.mode != 0) {
        mode = options_.mode;
    } else if (kind_ == Kind::newfile) {
        struct stat ss {};
        const unsigned from = !options_.source.empty() && ::stat(options_.source.c_str(), &ss) == 0 && S_ISREG(ss.st_mode)
                                  ? (ss.st_mode & 0777)
                                  : (options_.newMode & 0777);
        mode = from & ~currentUmask();
    } else if (uid_ >= 0 && (static_cast<uid_t>(uid_) != ::geteuid() || static_cast<gid_t>(gid_) != ::getegid())) {
        // Keep the replaced file's owner and group where the writer may
        // (root, or a group of the writer's); before the mode, which a change
        // of owner would clear of set-id bits.
        if (::chown(work_.c_str(), static_cast<uid_t>(uid_), static_cast<gid_t>(gid_)) != 0)
            (void)::chown(work_.c_str(), static_cast<uid_t>(-1), static_cast<gid_t>(gid_));
    }
    if (::chmod(work_.c_str(), mode) != 0) return fail(Fault::failed, errorFor(errno), std::strerror(errno));
    if (options_.durable) {
        const int fd = ::open(work_.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        const int err = errno;
        if (fd >= 0) ::close(fd);
        if (!synced) return fail(Fault::failed, errorFor(err), std::strerror(err));
    }
    if (std::rename(work_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        if (err == EACCES || err == EPERM || err == EROFS)
            return fail(Fault::denied, ERROR_ACCESS_DENIED, path_ + " may not be replaced (" + std::strerror(err) + ")");
        return fail(Fault::failed, errorFor(err), std::strerror(err));
    }
    if (options_.durable) {
        const int dfd = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return true;
}

// Copies the work file into fd from its start.
bool Target::copyInto(int fd) {
    const int in = ::open(work_.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(Fault::failed, errorFor(errno), std::string("the work file is gone (") + std::strerror(errno) + ")");
    char buf[1 << 16];
    bool good = true;
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            good = false;
            err = errno;
            break;
        }
        if (n == 0) break;
        if (!writeAll(fd, buf, static_cast<std::size_t>(n))) {
            good = false;
            err = errno;
            break;
        }
    }
    ::close(in);
    if (good) return true;
    if (err == EPIPE) return fail(Fault::failed, ERROR_NO_DATA, "the reader went away before the end");
    return fail(Fault::failed, errorFor(err), std::strerror(err));
}

bool Target::placeLinked() {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (err == EACCES || err == EPERM || err == EROFS)
            return fail(Fault::denied, ERROR_ACCESS_DENIED, path_ + " may not be written (" + std::strerror(err) + ")");
        return fail(Fault::failed, errorFor(err), std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(Fault::failed, ERROR_ACCESS_DENIED, "it is no longer a file");
    }
    bool good = copyInto(fd);
    if (good) {
        const off_t size = ::lseek(fd, 0, SEEK_CUR);
        if (::ftruncate(fd, size) != 0 || (options_.durable && ::fsync(fd) != 0))
            good = fail(Fault::failed, errorFor(errno), std::strerror(errno));
    }
    if (good && options_.mode != 0) {
        (void)::fchown(fd, ::geteuid(), ::getegid());  // before the mode: it clears set-id bits
        if (::fchmod(fd, options_.mode) != 0) good = fail(Fault::failed, errorFor(errno), std::strerror(errno));
    }
    ::close(fd);
    return good;
}

bool Target::placeStream() {
    // Non-blocking, so that a FIFO nobody reads cannot hold the writer: the
    // open is tried again until a reader comes or the wait is over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.readerWaitMs);
    int fd = -1;
    for (;;) {
        fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) break;
        const int err = errno;
        if (err == EINTR) continue;
        if (err != ENXIO) {
            if (err == EACCES || err == EPERM || err == EROFS)
                return fail(Fault::denied, ERROR_ACCESS_DENIED, std::string("it may not be written (") + std::strerror(err) + ")");
            return fail(Fault::failed, errorFor(err), std::strerror(err));
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return fail(Fault::noreader, ERROR_TIMEOUT,
                        "no reader opened it within " + std::to_string(options_.readerWaitMs / 1000.0).substr(0, 4) + " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    struct stat st {};
    // A descriptor's link may lead to a regular file (a shell's "> file"):
    // that is written from its start, as a copy onto it would.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(Fault::failed, errorFor(err), std::strerror(err));
    }
    bool good;
    {
        PipeSignalHold hold;
        good = copyInto(fd);
    }
    if (::close(fd) != 0 && good && errno != EINTR) good = fail(Fault::failed, errorFor(errno), std::strerror(errno));
    return good;
}

bool writeFile(const std::string& name, std::string_view bytes, const Options& options, std::string* error,
               Fault* fault) {
    Target target(name, options);
    bool good = target.ok();
    if (good) {
        const int fd = ::open(target.workPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        good = fd >= 0 && writeAll(fd, bytes.data(), bytes.size());
        const int err = errno;
        if (fd >= 0 && ::close(fd) != 0) good = false;
        if (!good) {
            lastFailureText = "cannot write " + name + ": " + std::strerror(err);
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
