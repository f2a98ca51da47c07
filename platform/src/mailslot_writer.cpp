// The writing side of a mailslot: what CreateFile returns for a mailslot
// name. Registered with the device names at library load.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "ipc_socket.h"
#include "mailslot_place.h"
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

// A descriptor that closes itself.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

bool ownedAsTheSlot(const struct stat& st, const SlotPlace& place) {
    return place.machine ? folders::isMachineOwner(st.st_uid) : st.st_uid == place.owner;
}

// The slot's socket, opened (O_PATH) without following a link at any step
// below the place's base, each folder and the socket being the slot owner's.
// A missing step is a slot without reader (ERROR_FILE_NOT_FOUND); a link or
// an entry of anyone else is refused (ERROR_ACCESS_DENIED): whoever planted
// it must not have the message, nor pass it on to another user's slot with
// this process's credentials.
Fd openSocket(const SlotPlace& place) {
    const auto fail = [](DWORD error) {
        SetLastError(error);
        return Fd();
    };
    // A machine slot's folder is one that only the machine's owner may change.
    if (place.machine && !folders::isMachineFolder(place.base)) {
        const DWORD error = GetLastError();
        return fail(error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ERROR_FILE_NOT_FOUND
                                                                                   : ERROR_ACCESS_DENIED);
    }
    Fd dir(open(place.base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) return fail(ERROR_FILE_NOT_FOUND);
    for (const std::string& name : place.folders) {
        Fd next(openat(dir.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (next.fd < 0) return fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        if (fstat(next.fd, &st) != 0 || !ownedAsTheSlot(st, place)) return fail(ERROR_ACCESS_DENIED);
        dir = std::move(next);
    }
    Fd socketFile(openat(dir.fd, place.file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (socketFile.fd < 0) return fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    struct stat st;
    if (fstat(socketFile.fd, &st) != 0 || !S_ISSOCK(st.st_mode) || !ownedAsTheSlot(st, place))
        return fail(ERROR_ACCESS_DENIED);
    return socketFile;
}

}  // namespace

HANDLE openWriter(const std::string& name) {
    SlotPlace place;
    if (!placeOf(name, place)) return INVALID_HANDLE_VALUE;
    Fd socketFile = openSocket(place);
    if (socketFile.fd < 0) return INVALID_HANDLE_VALUE;
    // Connected through the opened file, so that what the name means now
    // does not matter.
    sockaddr_un addr;
    socklen_t len;
    if (!ipc::makeAddress("/proc/self/fd/" + std::to_string(socketFile.fd), addr, len)) return INVALID_HANDLE_VALUE;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        int err = errno;
        close(fd);
        // A socket that a reader left behind: no reader.
        SetLastError(err == ENOENT || err == ECONNREFUSED || err == ENOTDIR ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    return handles::insert(std::make_shared<MailslotWriter>(fd));
}

}  // namespace mailslot

}  // namespace w32
