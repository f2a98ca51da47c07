// Opening a file the user names to append to (a log) under the rules of the
// writer of users' files: the name resolved once, folder by folder, with the
// kernel's rule for links in shared sticky folders; another user's file
// planted there, a folder, a socket or a read-only file refused; the file
// opened through the folder found, never through a link, and checked to be
// the file found.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "w32/error.h"
#include "w32/userfile.h"

namespace w32::userfile {

int openAppend(const std::string& name, const Options& options, std::string* error, Fault* fault) {
    Options resolveOnly = options;
    resolveOnly.workLater = true;
    Target target(name, resolveOnly);
    auto refused = [&](Fault why, DWORD code, const std::string& text) {
        if (error) *error = text;
        if (fault) *fault = why;
        SetLastError(code);
        return -1;
    };
    if (!target.ok()) return refused(target.fault(), target.lastError(), target.error());
    const std::string head = "cannot write " + name + ": ";
    // Not blocking, so that a FIFO without a reader fails at once.
    const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const bool fresh = target.kind() == Kind::newfile;
    int fd;
    if (target.folderFd() < 0)
        fd = ::open(target.path().c_str(), flags);  // a descriptor's name (/dev/stdout)
    else if (fresh)
        fd = ::openat(target.folderFd(), target.fileName().c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW,
                      options.newMode & 07777);
    else
        fd = ::openat(target.folderFd(), target.fileName().c_str(), flags | O_NOFOLLOW);
    if (fd < 0) {
        const int err = errno;
        if (err == ENXIO) return refused(Fault::noreader, ERROR_NO_DATA, head + "no reader has it open");
        if (err == EEXIST || err == ELOOP)
            return refused(Fault::denied, ERROR_ACCESS_DENIED, head + "it was changed by someone else while it was opened");
        if (err == EACCES || err == EPERM || err == EROFS)
            return refused(Fault::denied, ERROR_ACCESS_DENIED,
                           head + "it may not be written (" + std::strerror(err) + ")");
        return refused(err == ENOENT ? Fault::missing : Fault::failed, ErrorFromErrno(err), head + std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (target.folderFd() >= 0 && !fresh && !target.isFound(st))) {
        ::close(fd);
        return refused(Fault::denied, ERROR_ACCESS_DENIED, head + "it was changed by someone else while it was opened");
    }
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    return fd;
}

}  // namespace w32::userfile
