/*
 * Writes a job file that appears under its final name only when complete. create opens the owner's
 * folder below the spool root and a hidden temporary file in it, write gathers data, and commit
 * flushes, syncs and renames. abort, also run by the destructor, removes an uncommitted file. The
 * folder is held as a descriptor and files are named relative to it, so later path changes do not
 * redirect them. A copy of the descriptor and temporary name is kept globally for the signal
 * handler, which allows for one active SpoolFile per process.
 */
#include "bxprint/spoolfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace bxprint {

namespace {

// What a signal handler needs to remove the temporary file.
std::atomic<int> g_dirFd{-1};
// The name takes 44 characters: a dot, 38 for the braced GUID and 5 for ".part".
char g_tempName[64];

}  // namespace

std::string newGuidText() {
    unsigned char b[16] = {};
    std::size_t got = 0;
    // getrandom may be interrupted or return fewer bytes than asked for, so the loop goes on from
    // got.
    while (got < sizeof b) {
        const ssize_t n = getrandom(b + got, sizeof b - got, 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            // No entropy source: time and process still make a unique name
            // with the O_EXCL create behind it.
            const auto t = static_cast<unsigned long long>(time(nullptr)) ^ (static_cast<unsigned long long>(getpid()) << 32);
            std::memcpy(b, &t, sizeof t);
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // Sets the version 4 and variant bits of a random UUID: 0xFF becomes 0x4F in byte 6 and 0xBF
    // in byte 8.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char text[40];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

SpoolFile::~SpoolFile() {
    // Must come before the close, since the unlink needs dirFd_. After a commit tempName_ is empty
    // and nothing is removed.
    abort();
    if (dirFd_ >= 0) close(dirFd_);
}

bool SpoolFile::fail(const std::string& what) {
    error_ = what;
    return false;
}

bool SpoolFile::create(const std::string& spoolRoot, const std::string& owner, uid_t uid, gid_t gid) {
    // The owner's name becomes a single path component, so names that would lead elsewhere are
    // refused.
    if (owner.empty() || owner == "." || owner == ".." || owner.find('/') != std::string::npos)
        return fail("invalid owner name");
    const int rootFd = open(spoolRoot.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (rootFd < 0) return fail("cannot open the spool folder " + spoolRoot + ": " + std::strerror(errno));
    struct stat st;
    // 022 covers the write bits of group and others: mode 0755 passes, 0775 does not.
    if (fstat(rootFd, &st) != 0 || st.st_uid != 0 || (st.st_mode & 022) != 0) {
        close(rootFd);
        return fail("the spool folder " + spoolRoot + " is not root's or is writable by others");
    }
    if (mkdirat(rootFd, owner.c_str(), 0700) == 0) {
        // A new folder is root's until it is handed over below.
    } else if (errno != EEXIST) {
        const std::string why = std::strerror(errno);
        close(rootFd);
        return fail("cannot create the folder of " + owner + ": " + why);
    }
    const int dirFd = openat(rootFd, owner.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(rootFd);
    if (dirFd < 0) return fail("cannot open the folder of " + owner + ": " + std::strerror(errno));
    // Root is accepted as well because a folder just made above is still root's, as is one left by
    // a run that ended before the handover.
    if (fstat(dirFd, &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_uid != uid && st.st_uid != 0)) {
        close(dirFd);
        return fail("the folder of " + owner + " belongs to someone else");
    }
    if ((st.st_uid != uid || st.st_gid != gid) && fchown(dirFd, uid, gid) != 0) {
        close(dirFd);
        return fail("cannot hand the folder over to " + owner);
    }
    if ((st.st_mode & 07777) != 0700 && fchmod(dirFd, 0700) != 0) {
        close(dirFd);
        return fail("cannot make the folder of " + owner + " private");
    }
    // From here the destructor closes the descriptor; the returns above have to do it themselves.
    dirFd_ = dirFd;
    folder_ = spoolRoot + owner + "/";
    const std::string guid = newGuidText();
    finalName_ = guid + ".bxk";
    tempName_ = "." + guid + ".part";
    // The name is filled in before the descriptor is published, because the handler uses the name
    // as soon as it sees a descriptor other than -1.
    std::snprintf(g_tempName, sizeof g_tempName, "%s", tempName_.c_str());
    g_dirFd.store(dirFd_);
    fileFd_ = openat(dirFd_, tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fileFd_ < 0) {
        g_dirFd.store(-1);
        return fail("cannot create the job file: " + std::string(std::strerror(errno)));
    }
    if (fchown(fileFd_, uid, gid) != 0) {
        abort();
        return fail("cannot hand the job file over to " + owner);
    }
    return true;
}

// True may mean only that the data is buffered. Writing starts at 262144 bytes, so a full disk may
// first show in a later write or in commit.
bool SpoolFile::write(const void* data, std::size_t size) {
    constexpr std::size_t kPiece = 1 << 18;
    pending_.append(static_cast<const char*>(data), size);
    return pending_.size() < kPiece || flush();
}

bool SpoolFile::flush() {
    if (fileFd_ < 0) return fail("no job file");
    const char* p = pending_.data();
    std::size_t size = pending_.size();
    while (size > 0) {
        const ssize_t n = ::write(fileFd_, p, size);
        // A write may take only part of the data; the loop continues with the rest.
        if (n < 0) {
            if (errno == EINTR) continue;
            pending_.clear();
            return fail("cannot write the job file: " + std::string(std::strerror(errno)));
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    pending_.clear();
    return true;
}

std::string SpoolFile::commit() {
    if (fileFd_ < 0) {
        fail("no job file");
        return {};
    }
    if (!flush()) {
        abort();
        return {};
    }
    // Synced before the rename, so that after a crash the final name does not stand for data that
    // never reached the disk.
    if (fsync(fileFd_) != 0) {
        fail("cannot write the job file to disk: " + std::string(std::strerror(errno)));
        abort();
        return {};
    }
    close(fileFd_);
    fileFd_ = -1;
    if (renameat(dirFd_, tempName_.c_str(), dirFd_, finalName_.c_str()) != 0) {
        fail("cannot name the job file: " + std::string(std::strerror(errno)));
        unlinkat(dirFd_, tempName_.c_str(), 0);
        g_dirFd.store(-1);
        return {};
    }
    g_dirFd.store(-1);
    // Syncing the folder makes the rename itself durable; the result does not affect the return
    // value.
    fsync(dirFd_);
    tempName_.clear();
    return folder_ + finalName_;
}

// Can be called repeatedly and after commit, as each part is skipped once its descriptor or name
// is gone.
void SpoolFile::abort() {
    pending_.clear();
    if (fileFd_ >= 0) {
        close(fileFd_);
        fileFd_ = -1;
    }
    if (dirFd_ >= 0 && !tempName_.empty()) unlinkat(dirFd_, tempName_.c_str(), 0);
    tempName_.clear();
    g_dirFd.store(-1);
}

void SpoolFile::abortFromSignal() {
    // The exchange takes the descriptor and marks it used in one step, so the file is unlinked at
    // most once from here.
    const int fd = g_dirFd.exchange(-1);
    if (fd >= 0) unlinkat(fd, g_tempName, 0);
}

}  // namespace bxprint
