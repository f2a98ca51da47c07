// Share modes as open-file-description locks on single bytes far above the
// data of the file itself (the scheme is described in file.h).
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file_internal.h"
#include "w32/error.h"

namespace w32::files::detail {

namespace {

constexpr off_t kBase = off_t(1) << 62;
constexpr off_t kOpenedFor = kBase;      // + 0 read, + 1 write, + 2 delete
constexpr off_t kDenies = kBase + 3;     // + 0 read, + 1 write, + 2 delete
constexpr off_t kTurn = kBase + 6;       // held with the turn's flock
constexpr off_t kRecordsEnd = kBase + 7;  // one past the last record byte

// Index 0, 1, 2 of a right bit.
constexpr off_t slot(unsigned right) { return right == kRead ? 0 : right == kWrite ? 1 : 2; }

bool setLock(int fd, off_t at, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when a lock reported by F_OFD_GETLK lies within the record bytes. The
// records one handle holds merge into one lock where they are adjacent; a
// lock reaching outside them (a whole-file read lock of another program) is
// none of this layer's and never refuses an open.
bool withinRecords(const struct flock& fl) {
    return fl.l_whence == SEEK_SET && fl.l_start >= kBase && fl.l_len > 0 && fl.l_len <= kRecordsEnd - fl.l_start;
}

// The number of locks within the record bytes covering `at` on the inode
// `ino`, as one reading of the kernel's lock table shows them; -1 when the
// table cannot be read.
int recordsInLockTable(unsigned long long ino, off_t at) {
    FILE* table = std::fopen("/proc/locks", "re");
    if (!table) return -1;
    int covering = 0;
    char line[256];
    while (std::fgets(line, sizeof line, table)) {
        // "1: OFDLCK ADVISORY READ -1 fe:00:1234 4611686018427387904 4611686018427387904";
        // "1: -> ..." lines are waiters, which hold nothing.
        char kind[16], mode[16], type[16], dev[32], startText[32], endText[32];
        long pid;
        if (std::sscanf(line, "%*[^:]: %15s %15s %15s %ld %31s %31s %31s", kind, mode, type, &pid, dev, startText,
                        endText) != 7)
            continue;
        if (std::strcmp(kind, "POSIX") != 0 && std::strcmp(kind, "OFDLCK") != 0) continue;
        const char* inoText = std::strrchr(dev, ':');
        if (!inoText || std::strtoull(inoText + 1, nullptr, 10) != ino) continue;
        char* endOfNumber = nullptr;
        const long long start = std::strtoll(startText, nullptr, 10);
        const long long end = std::strtoll(endText, &endOfNumber, 10);
        if (*endOfNumber != '\0') continue;  // "EOF": reaches outside the records
        if (start >= kBase && end < kRecordsEnd && start <= at && at <= end) ++covering;
    }
    std::fclose(table);
    return covering;
}

// True when the kernel's lock table shows a lock within the record bytes
// covering `at` on the file of `fd`, held by a handle other than this
// descriptor's (which holds such a lock itself when `ownAt`). Asked only when
// a lock of another program covers `at`: F_OFD_GETLK reports one conflicting
// lock, so that lock may hide a record on the same byte. The table names the
// file by its inode number only, as the device number it shows may differ
// from the one fstat gives (btrfs subvolumes, overlayfs). The kernel hands
// the table out a page per read and starts each page again by its count of
// entries, so a lock released meanwhile elsewhere on the machine can make a
// reading skip an entry. On a busy machine (many locks taken and released
// while the table is read, the reader preempted between pages) three
// readings in a row were seen to miss one, so the table is read up to ten
// times (tens of microseconds a reading; only where another program holds
// such a lock).
// Without a readable table the records under such a lock go unseen.
bool recordInLockTable(int fd, off_t at, bool ownAt) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    for (int reading = 0; reading < 10; ++reading) {
        const int covering = recordsInLockTable(st.st_ino, at);
        if (covering < 0) return false;
        if (covering > (ownAt ? 1 : 0)) return true;
    }
    return false;
}

// True when a handle other than this descriptor's holds a record at `at`
// (`ownAt`: this descriptor holds one there itself).
bool heldByOther(int fd, off_t at, bool ownAt = false) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    if (fl.l_type == F_UNLCK) return false;
    return withinRecords(fl) || recordInLockTable(fd, at, ownAt);
}

bool isRegular(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

constexpr unsigned kRights[] = {kRead, kWrite, kDelete};

// The opens of one file take turns at their share-mode test through an
// exclusive flock on their own descriptors (flock works whatever the
// descriptor's access, unlike a write record). A turn lasts a few system
// calls and shows by a record on its own byte while it lasts. A flock
// without that record (another program flocking the file, or a turn in the
// instant before its record) is waited for only as long as an open takes
// under load; a turn with it (its process preempted or stopped) for longer.
// After that the open goes on without the turn. Network file systems that
// turn flock into a whole-file record would meet the share records
// themselves, so they go without it at once.
class OpenGuard {
public:
    static constexpr auto kForeignWait = std::chrono::milliseconds(50);
    static constexpr auto kTurnWait = std::chrono::seconds(2);

    explicit OpenGuard(int fd) {
        if (onNetworkFileSystem(fd)) return;
        const auto start = std::chrono::steady_clock::now();
        useconds_t pause = 20;
        for (int tries = 0;; ++tries) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                fd_ = fd;
                marked_ = setLock(fd, kTurn, F_RDLCK);
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            const auto waited = std::chrono::steady_clock::now() - start;
            if (waited >= kTurnWait || (waited >= kForeignWait && !heldByOther(fd, kTurn))) return;
            if (tries < 8) {
                sched_yield();
            } else {
                usleep(pause);
                pause = std::min<useconds_t>(pause * 2, 2000);
            }
        }
    }
    ~OpenGuard() {
        if (fd_ < 0) return;
        if (marked_) setLock(fd_, kTurn, F_UNLCK);
        ::flock(fd_, LOCK_UN);
    }
    OpenGuard(const OpenGuard&) = delete;
    OpenGuard& operator=(const OpenGuard&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    static bool onNetworkFileSystem(int fd) {
        struct statfs fs;
        if (fstatfs(fd, &fs) != 0) return false;
        switch (static_cast<unsigned long>(fs.f_type)) {
            case 0x6969UL:      // NFS
            case 0xFF534D42UL:  // CIFS
            case 0xFE534D42UL:  // SMB2
            case 0x517BUL:      // SMB
                return true;
            default:
                return false;
        }
    }
    int fd_ = -1;
    bool marked_ = false;
};

}  // namespace

unsigned rightsOf(DWORD access) {
    unsigned r = 0;
    if (access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA)) r |= kRead;
    if (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) r |= kWrite;
    if (access & (GENERIC_ALL | DELETE)) r |= kDelete;
    return r;
}

bool takeShareRecords(int fd, unsigned rights, DWORD share) {
    if (rights == 0 || !isRegular(fd)) return true;
    unsigned shared = (share & FILE_SHARE_READ ? kRead : 0) | (share & FILE_SHARE_WRITE ? kWrite : 0) |
                      (share & FILE_SHARE_DELETE ? kDelete : 0);
    bool taken = false;  // this descriptor holds its records (the test again below)
    auto conflicts = [&] {
        for (unsigned r : kRights) {
            if ((rights & r) && heldByOther(fd, kDenies + slot(r), taken && !(shared & r))) return true;
            if (!(shared & r) && heldByOther(fd, kOpenedFor + slot(r), taken && (rights & r))) return true;
        }
        return false;
    };
    // Test and take as one step: no other open of the file is between its
    // own test and take, so an open that is refused has never held a record
    // that another open could meet.
    OpenGuard guard(fd);
    if (conflicts()) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    // A shared lock needs a readable descriptor; a descriptor that cannot
    // hold records (write-only on an unreadable file) does without them.
    for (unsigned r : kRights) {
        if ((rights & r) && !setLock(fd, kOpenedFor + slot(r), F_RDLCK)) return true;
        if (!(shared & r) && !setLock(fd, kDenies + slot(r), F_RDLCK)) return true;
    }
    // Without the guard an open racing this one may have taken its records
    // after the test above: test again, so that two conflicting opens never
    // both succeed.
    taken = true;
    if (guard.held() || !conflicts()) return true;
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kBase;
    fl.l_len = 6;
    fcntl(fd, F_OFD_SETLK, &fl);
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
}

bool refuses(int fd, unsigned rights) {
    if (!isRegular(fd)) return false;
    for (unsigned r : kRights)
        if ((rights & r) && heldByOther(fd, kDenies + slot(r))) return true;
    return false;
}

bool pathRefuses(const std::string& path, unsigned rights) { return pathRefusesAt(AT_FDCWD, path, rights); }

bool pathRefusesAt(int dirfd, const std::string& name, unsigned rights) {
    int fd = openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    bool refused = refuses(fd, rights);
    close(fd);
    return refused;
}

}  // namespace w32::files::detail
