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
#include <string>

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

// What the kernel's lock table (/proc/locks) shows of the record bytes of one
// file: for each byte, the most locks within the record bytes covering it
// that one reading showed. Asked only where F_OFD_GETLK reports a lock of
// another program over a record byte: it reports one conflicting lock, the
// first in the kernel's list, so a record taken after that lock lies hidden
// under it. The kernel hands the table out a page per read and starts each
// page again by its count of entries, so a lock released elsewhere on the
// machine between two pages makes that reading skip an entry; locks taken
// and released while the table is generated wait for the page and land just
// between pages. A reading is therefore taken whole with raw reads before
// any of it is parsed (the pages follow each other within microseconds), a
// record seen in any of several readings counts, and the table is read only
// as often as the bytes asked for need. The table names the file
// by its inode number only, as the device number it shows may differ from
// the one fstat gives (btrfs subvolumes, overlayfs). Without a readable
// table the records under such a lock go unseen.
class RecordTable {
public:
    RecordTable(int fd, int readings) : fd_(fd), readings_(readings) {}

    // True when a reading shows more than `others` locks within the record
    // bytes covering `at`. Readings made for one byte count for the next.
    bool showsMore(off_t at, int others) {
        if (at < kBase || at >= kRecordsEnd) return false;
        const int byte = int(at - kBase);
        while (most_[byte] <= others && done_ < readings_ && readOnce()) ++done_;
        return most_[byte] > others;
    }

private:
    static constexpr int kBytes = int(kRecordsEnd - kBase);

    bool readOnce() {
        if (ino_ == 0) {
            struct stat st;
            if (fstat(fd_, &st) != 0) return false;
            ino_ = st.st_ino;
        }
        if (!readTable(text_)) return false;
        int counts[kBytes] = {};
        count(text_, ino_, counts);
        for (int i = 0; i < kBytes; ++i) most_[i] = std::max(most_[i], counts[i]);
        return true;
    }

    static bool readTable(std::string& text) {
        const int table = open("/proc/locks", O_RDONLY | O_CLOEXEC);
        if (table < 0) return false;
        text.clear();
        size_t used = 0;
        for (;;) {
            if (text.size() - used < 8192) text.resize(std::max<size_t>(text.size() * 2, 65536));
            const ssize_t got = read(table, text.data() + used, text.size() - used);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                close(table);
                text.resize(used);
                return got == 0;
            }
            used += size_t(got);
        }
    }

    // Adds each lock on inode `ino` lying within the record bytes to the
    // bytes it covers.
    static void count(const std::string& text, unsigned long long ino, int* counts) {
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            char line[256];
            const size_t length = std::min(end - at, sizeof line - 1);
            std::memcpy(line, text.data() + at, length);
            line[length] = '\0';
            at = end + 1;
            // "1: OFDLCK ADVISORY READ -1 fe:00:1234 4611686018427387904 4611686018427387904";
            // "1: -> ..." lines are waiters, which hold nothing.
            char kind[16], mode[16], type[16], dev[32], startText[32], endText[32];
            long pid;
            if (std::sscanf(line, "%*[^:]: %15s %15s %15s %ld %31s %31s %31s", kind, mode, type, &pid, dev,
                            startText, endText) != 7)
                continue;
            if (std::strcmp(kind, "POSIX") != 0 && std::strcmp(kind, "OFDLCK") != 0) continue;
            const char* inoText = std::strrchr(dev, ':');
            if (!inoText || std::strtoull(inoText + 1, nullptr, 10) != ino) continue;
            char* endOfNumber = nullptr;
            const long long first = std::strtoll(startText, nullptr, 10);
            const long long last = std::strtoll(endText, &endOfNumber, 10);
            if (*endOfNumber != '\0') continue;  // "EOF": reaches outside the records
            if (first < kBase || last >= kRecordsEnd || last < first) continue;
            for (long long b = first; b <= last; ++b) ++counts[b - kBase];
        }
    }

    int fd_;
    int readings_;
    int done_ = 0;
    unsigned long long ino_ = 0;
    std::string text_;
    int most_[kBytes] = {};
};

// A record seen in any of this many readings of the lock table counts. On a
// machine four times oversubscribed with processes taking and releasing
// locks, one reading in twenty-five missed a record and never more than two
// in a row did (a reading parsed while it was read missed one in five, six
// in a row).
constexpr int kTableReadings = 10;

// True when a handle other than this descriptor's holds a record at `at`
// (`ownAt`: this descriptor holds one there itself). `table` is asked only
// when another program's lock covers `at`.
bool heldByOther(int fd, off_t at, RecordTable& table, bool ownAt = false) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    if (fl.l_type == F_UNLCK) return false;
    return withinRecords(fl) || table.showsMore(at, ownAt ? 1 : 0);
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
            // One reading of the lock table will do here: a turn missed
            // only ends the wait early, and the open then tests again
            // after taking its records.
            RecordTable table(fd, 1);
            if (waited >= kTurnWait || (waited >= kForeignWait && !heldByOther(fd, kTurn, table))) return;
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
        RecordTable table(fd, kTableReadings);
        for (unsigned r : kRights) {
            if ((rights & r) && heldByOther(fd, kDenies + slot(r), table, taken && !(shared & r))) return true;
            if (!(shared & r) && heldByOther(fd, kOpenedFor + slot(r), table, taken && (rights & r)))
                return true;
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
    RecordTable table(fd, kTableReadings);
    for (unsigned r : kRights)
        if ((rights & r) && heldByOther(fd, kDenies + slot(r), table)) return true;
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
