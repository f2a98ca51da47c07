// Opening files that others may have placed, for reading, without waiting
// for a peer at the other end of a FIFO or device.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_internal.h"
#include "w32/error.h"

namespace w32::files {

namespace {

int refuseNonFile() {
    SetLastError(ERROR_ACCESS_DENIED);
    errno = EINVAL;
    return -1;
}

}  // namespace

int openForReading(const std::string& path) {
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        errno = ENOENT;
        return -1;
    }
    // The kind first, so that a device is not even opened; O_NONBLOCK keeps
    // a FIFO swapped in after this look from stalling the open.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refuseNonFile();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        SetLastError(detail::pathError(path, err));
        errno = err;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuseNonFile();
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        SetLastErrorFromErrno(err);
        errno = err;
        return -1;
    }
    SetLastError(ERROR_SUCCESS);
    return fd;
}

}  // namespace w32::files
