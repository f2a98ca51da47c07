// New files that appear in a folder only when they are whole.
#include "ulvhlps/completefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "ulvhlps/filehelpers.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/text.h"

namespace ulvhlps {
namespace {

constexpr int kLockTries = 200;
constexpr long kLockPauseNs = 10'000'000;  // 10 ms, so 2 s in all
constexpr int kNameTries = 100;

// The folder held open with a shared flock while a writer works (a removal
// takes it exclusively).
class heldfolder {
public:
    explicit heldfolder(const std::string& folder)
        : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~heldfolder() {
        if (fd_ >= 0) close(fd_);
    }
    heldfolder(const heldfolder&) = delete;
    heldfolder& operator=(const heldfolder&) = delete;

    int fd() const { return fd_; }
    bool lock(int how, int tries) {
        for (int i = 0; fd_ >= 0 && i < tries; ++i) {
            if (flock(fd_, how | LOCK_NB) == 0) return true;
            if (errno != EWOULDBLOCK && errno != EINTR) return false;
            if (i + 1 < tries) {
                timespec pause{0, kLockPauseNs};
                nanosleep(&pause, nullptr);
            }
        }
        return false;
    }

private:
    int fd_;
};

// A new hidden work file in the folder, created exclusively; its name, or
// empty.
std::string newworkfile(int dir, const char* workprefix, const char* ext) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const std::string name = std::string(workprefix) + std::to_string(getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1) + 1) + "." + ext;
        const int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return name;
        }
        if (errno != EEXIST) break;
    }
    return {};
}

// Renames the whole work file to a unique name, replacing nothing; the new
// path, or empty.
std::string placeworkfile(const std::string& folder, const std::string& workpath, const char* prefix,
                          const char* ext) {
    const std::u16string folder16 = w32::text::utf8ToUtf16(folder), ext16 = w32::text::utf8ToUtf16(ext);
    const std::u16string prefix16 = prefix ? w32::text::utf8ToUtf16(prefix) : std::u16string();
    const std::u16string work16 = w32::text::utf8ToUtf16(workpath);
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        w32::WCHAR path[4096] = {};
        if (!hlp_files::getuniquefilenamew(folder16.c_str(), ext16.c_str(), nullptr, 0, path, 4096,
                                           prefix ? prefix16.c_str() : nullptr))
            break;
        if (w32::MoveFileExW(work16.c_str(), path, 0)) return w32::text::utf16ToUtf8(path);
        if (w32::GetLastError() != w32::ERROR_ALREADY_EXISTS) break;
    }
    return {};
}

}  // namespace

std::string makecompletefile(const std::string& folder, const char* workprefix, const char* prefix,
                             const char* ext, const std::function<bool(const std::string& work)>& write) {
    if (!workprefix || workprefix[0] != '.' || !ext || !write) return {};
    heldfolder held(folder);
    if (!held.lock(LOCK_SH, kLockTries)) return {};
    const std::string work = newworkfile(held.fd(), workprefix, ext);
    if (work.empty()) return {};
    std::string placed;
    struct stat st;
    if (write(folder + "/" + work) && fstatat(held.fd(), work.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && fchmodat(held.fd(), work.c_str(), 0600, 0) == 0)
        placed = placeworkfile(folder, folder + "/" + work, prefix, ext);
    if (placed.empty()) unlinkat(held.fd(), work.c_str(), 0);
    return placed;
}

namespace {

// Removes a work folder of the effective user in dir with the regular files
// in it, never following a link; false when it is not such a folder or
// something in it stays.
bool removeworkfolder(int dir, const char* name) {
    const int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    DIR* inner = fstat(fd, &st) == 0 && st.st_uid == geteuid() ? fdopendir(fd) : nullptr;
    if (!inner) {
        close(fd);
        return false;
    }
    while (dirent* e = readdir(inner)) {
        struct stat f;
        if (fstatat(fd, e->d_name, &f, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(f.st_mode)) unlinkat(fd, e->d_name, 0);
    }
    closedir(inner);
    return unlinkat(dir, name, AT_REMOVEDIR) == 0;
}

}  // namespace

int removeunfinishedfiles(const std::string& folder, const char* workprefix) {
    if (!workprefix || workprefix[0] != '.') return -1;
    DIR* d = opendir(folder.c_str());
    if (!d) return -1;
    if (flock(dirfd(d), LOCK_EX | LOCK_NB) != 0) {
        closedir(d);
        return -1;
    }
    const std::size_t length = std::strlen(workprefix);
    // A converter writing a work file builds it in a work folder of its own
    // beside it, "." and the work file's name (see w32/userfile.h).
    const std::string folderprefix = std::string(".") + workprefix;
    int removed = 0;
    while (dirent* e = readdir(d)) {
        struct stat st;
        if (std::strncmp(e->d_name, workprefix, length) == 0) {
            if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                st.st_uid == geteuid() && unlinkat(dirfd(d), e->d_name, 0) == 0)
                ++removed;
        } else if (std::strncmp(e->d_name, folderprefix.c_str(), folderprefix.size()) == 0 &&
                   removeworkfolder(dirfd(d), e->d_name)) {
            ++removed;
        }
    }
    closedir(d);
    return removed;
}

}  // namespace ulvhlps
