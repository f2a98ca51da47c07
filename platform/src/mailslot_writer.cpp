// The writing side of a mailslot: what CreateFile returns for a mailslot
// name. Registered with the device names at library load.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ipc_socket.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/mailslot.h"

namespace w32 {

namespace {

class MailslotWriter : public StreamObject {
public:
    explicit MailslotWriter(int fd) : fd_(fd) {}
    ~MailslotWriter() override { close(fd_); }

    BOOL write(const void* buffer, DWORD toWrite, DWORD* written, OVERLAPPED*) override {
        if (written) *written = 0;
        if (toWrite && !buffer) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        ssize_t n = send(fd_, buffer, toWrite, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(toWrite)) {
            if (written) *written = toWrite;
            return TRUE;
        }
        switch (n < 0 ? errno : EMSGSIZE) {
        case EAGAIN: SetLastError(ERROR_NOT_ENOUGH_QUOTA); break;
        case ECONNREFUSED:
        case ECONNRESET:
        case ENOTCONN:
        case EPIPE: SetLastError(ERROR_HANDLE_EOF); break;  // the reader closed its slot
        case EMSGSIZE: SetLastError(ERROR_INVALID_PARAMETER); break;
        default: SetLastErrorFromErrno(); break;
        }
        return FALSE;
    }

private:
    int fd_;
};

struct RegisterPrefix {
    RegisterPrefix() {
        devices::registerPrefix("\\\\.\\mailslot\\", [](const std::string& name, DWORD, DWORD, DWORD) {
            return mailslot::openWriter(name);
        });
    }
} g_registerPrefix;

}  // namespace

namespace mailslot {

namespace {

// A machine slot's message goes only to a socket of the machine's owner in
// the machine's folder: what else stands there is nobody's to read it.
bool isMachineSocket(const std::string& path) {
    if (!folders::isMachineFolder(path.substr(0, path.rfind('/')))) {
        if (GetLastError() == ERROR_PATH_NOT_FOUND || GetLastError() == ERROR_FILE_NOT_FOUND)
            SetLastError(ERROR_FILE_NOT_FOUND);  // no reader has made it yet
        return false;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (!S_ISSOCK(st.st_mode) || !folders::isMachineOwner(st.st_uid)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

}  // namespace


HANDLE openWriter(const std::string& name) {
    std::string path = socketPath(name);
    if (path.empty()) return INVALID_HANDLE_VALUE;
    if (path.substr(0, path.rfind('/')) == folders::machineMailslots() && !isMachineSocket(path))
        return INVALID_HANDLE_VALUE;
    sockaddr_un addr;
    socklen_t len;
    if (!ipc::makeAddress(path, addr, len)) return INVALID_HANDLE_VALUE;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        int err = errno;
        close(fd);
        // No socket, or one that a reader left behind: no reader.
        SetLastError(err == ENOENT || err == ECONNREFUSED || err == ENOTDIR ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    return handles::insert(std::make_shared<MailslotWriter>(fd));
}

}  // namespace mailslot

}  // namespace w32
