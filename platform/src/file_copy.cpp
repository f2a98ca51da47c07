// Copying, moving and replacing files. Targets are always replaced by a
// rename, so a reader sees the old or the whole new file and a link at the
// target is replaced rather than written through.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "file_internal.h"
#include "w32/error.h"

namespace w32 {

using namespace files::detail;

namespace {

// A fresh name beside `path` for a temporary entry.
std::string siblingName(const std::string& path) {
    // One generator per thread, so concurrent calls need no lock.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // The name stays in the target's own folder so that the later rename does not cross file
    // systems. "d/a.txt" becomes "d/.a.txt." plus eight random characters.
    std::string name = parentOf(path) + "/." + std::string(baseNameOf(path)) + ".";
    for (int i = 0; i < 8; ++i) name += digits[rng() % 36];
    return name;
}

// Returns false with errno still describing the failed call, which copyFile reads straight
// afterwards.
bool copyBytes(int in, int out) {
    for (;;) {
        // Null offsets make the kernel advance both descriptors' own positions, so the read and
        // write loop below can carry on from wherever this one stops.
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        // These errors mean that this pair of files cannot use the call, not that the data is bad,
        // so the plain loop takes over. Others, such as a full disk, end the copy.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take fewer bytes than asked. If 65536 are read and 40000 written, the next
        // round writes the remaining 25536.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
    }
}

// rename() that does not replace an existing target (EEXIST then).
int renameNoReplace(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    // Only a missing flag or system call leads to the fallback. EEXIST and the rest go back to the
    // caller in errno.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // File systems without the flag: a hard link fails atomically on an existing name.
    if (link(from, to) != 0) return -1;
    unlink(from);
    return 0;
}

// Checks that an existing target may be replaced (see file.h).
bool targetReplaceable(const std::string& to, const struct stat& st) {
    // The callers pass lstat data, so a link at the target is judged as a link: the mode of the
    // file it points to does not block the replacement.
    if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    if (S_ISREG(st.st_mode) && isReadOnly(st)) return fail(ERROR_ACCESS_DENIED);
    if (pathRefuses(to, kWrite | kDelete)) return fail(ERROR_SHARING_VIOLATION);
    return true;
}

}  // namespace

namespace files::detail {

// Works in stages: open and check the source, check the target, fill a temporary file beside the
// target, then rename it into place. Until that rename the target is untouched, and a failure
// after the temporary file exists removes it.
bool copyFile(const std::string& from, const std::string& to, bool failIfExists) {
    if (from.empty() || to.empty()) return fail(ERROR_PATH_NOT_FOUND);
    // O_NONBLOCK stops the open from waiting on a FIFO that has no writer, and O_NOCTTY stops a
    // terminal from becoming the controlling one. The type check that follows then refuses both.
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) return failPath(from, errno);
    struct stat st;
    // fstat looks at the opened descriptor, so the answer holds even if the name is changed
    // meanwhile.
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return fail(ERROR_ACCESS_DENIED);
    }
    // Drops O_NONBLOCK now that the source is known to be a regular file. F_SETFL does not touch
    // the access mode or close-on-exec.
    fcntl(in, F_SETFL, 0);
    if (refuses(in, kRead)) {
        close(in);
        return fail(ERROR_SHARING_VIOLATION);
    }
    struct stat tst;
    // lstat also finds a dangling link, which counts as an existing target. This is an early
    // answer before any copying; with failIfExists, renameNoReplace decides again at the end in
    // case a target appears meanwhile.
    if (lstat(to.c_str(), &tst) == 0) {
        bool ok = failIfExists ? fail(ERROR_FILE_EXISTS) : targetReplaceable(to, tst);
        if (!ok) {
            close(in);
            return false;
        }
    }

    std::string tmp;
    int out = -1;
    for (int i = 0; i < 100 && out < 0; ++i) {
        tmp = siblingName(to);
        // O_EXCL guarantees a new file, and mode 0600 keeps other users out until the source's
        // mode is applied. Only a name collision is worth another try.
        out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        int err = errno;
        close(in);
        return failPath(to, err);
    }
    timespec times[2] = {st.st_atim, st.st_mtim};
    // The order matters. Writing would change the modification time and can clear set-id bits, so
    // mode and times follow the data. fsync comes before the rename so that the final name is not
    // given to data still unwritten.
    bool ok = copyBytes(in, out) && fchmod(out, st.st_mode & 07777) == 0 && futimens(out, times) == 0 &&
              fsync(out) == 0;
    int err = errno;
    close(in);
    // close can report a late write error, which must stop the rename. An earlier error is kept
    // because it came first.
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        int rc = failIfExists ? renameNoReplace(tmp.c_str(), to.c_str()) : rename(tmp.c_str(), to.c_str());
        if (rc == 0) {
            SetLastError(ERROR_SUCCESS);
            return true;
        }
        err = errno;
    }
    unlink(tmp.c_str());
    if (err == EEXIST) return fail(ERROR_FILE_EXISTS);
    return failPath(to, err);
}

}  // namespace files::detail

namespace {

// Tries a plain rename first and turns to copy and delete only when the two paths lie on different
// file systems and the flags permit it.
BOOL moveFile(const std::string& from, const std::string& to, DWORD flags) {
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return fail(ERROR_NOT_SUPPORTED);
    if (from.empty() || to.empty()) return fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    // lstat makes a link the thing that moves, not the file it points to.
    if (lstat(from.c_str(), &st) != 0) return failPath(from, errno);
    if (pathRefuses(from, kDelete)) return fail(ERROR_SHARING_VIOLATION);
    bool replace = flags & MOVEFILE_REPLACE_EXISTING;
    struct stat tst;
    // A target with the same device and inode is the source itself under this or another name, so
    // the replacement checks do not apply to it.
    if (lstat(to.c_str(), &tst) == 0 && !(tst.st_dev == st.st_dev && tst.st_ino == st.st_ino)) {
        if (!replace) return fail(ERROR_ALREADY_EXISTS);
        if (!targetReplaceable(to, tst)) return FALSE;
    }
    int rc = replace ? rename(from.c_str(), to.c_str()) : renameNoReplace(from.c_str(), to.c_str());
    if (rc == 0) {
        if (flags & MOVEFILE_WRITE_THROUGH) {
            int dir = open(parentOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // The move has already happened, so failing to open the folder does not turn it into
            // an error.
            if (dir >= 0) {
                fsync(dir);
                close(dir);
            }
        }
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    int err = errno;
    if (err == EEXIST) return fail(ERROR_ALREADY_EXISTS);
    if (err == EXDEV) {
        if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(st.st_mode)) return fail(ERROR_NOT_SAME_DEVICE);
        if (!copyFile(from, to, !replace)) {
            // copyFile reports an existing target as ERROR_FILE_EXISTS, but a move uses
            // ERROR_ALREADY_EXISTS in its other branches, so the code is translated.
            if (GetLastError() == ERROR_FILE_EXISTS) SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        // The source goes only after the finished copy has its final name. If it cannot be
        // removed, both files remain and the move reports failure.
        if (unlink(from.c_str()) != 0) return failPath(from, errno);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    if (err == ENOTEMPTY || err == EISDIR) return fail(ERROR_ACCESS_DENIED);
    struct stat again;
    // rename does not tell which path was at fault. If the source still exists, the target is
    // blamed: ENOENT with a missing target folder then becomes ERROR_PATH_NOT_FOUND.
    return failPath(lstat(from.c_str(), &again) != 0 ? from : to, err);
}

BOOL replaceFile(const std::string& replaced, const std::string& replacement, const std::string& backup) {
    if (replaced.empty() || replacement.empty()) return fail(ERROR_PATH_NOT_FOUND);
    struct stat st, rst;
    if (stat(replaced.c_str(), &st) != 0) return failPath(replaced, errno);
    if (lstat(replacement.c_str(), &rst) != 0) return failPath(replacement, errno);
    if (!S_ISREG(st.st_mode) || isReadOnly(st)) return fail(ERROR_ACCESS_DENIED);
    if (pathRefuses(replaced, kWrite | kDelete) || pathRefuses(replacement, kDelete))
        return fail(ERROR_SHARING_VIOLATION);
    if (!backup.empty()) {
        // A second name for the old file, moved onto the backup name, so the
        // replaced name exists at every moment.
        std::string tmp;
        int rc = -1;
        for (int i = 0; i < 100 && rc != 0; ++i) {
            tmp = siblingName(backup);
            rc = link(replaced.c_str(), tmp.c_str());
            if (rc != 0 && errno != EEXIST) break;
        }
        // rename replaces an older backup in one step. If it fails, the extra link is removed and
        // rc sends control to the copy below.
        if (rc == 0 && rename(tmp.c_str(), backup.c_str()) != 0) {
            unlink(tmp.c_str());
            rc = -1;
        }
        // Covers file systems without hard links and a backup on another file system. Nothing has
        // been replaced yet, so a failure here leaves the old file under its name.
        if (rc != 0 && !copyFile(replaced, backup, false)) return fail(ERROR_UNABLE_TO_REMOVE_REPLACED);
    }
    // The old file's mode is applied before the rename, so the replaced name does not briefly show
    // the other mode. A link is left out because chmod would change the file it points to.
    if (S_ISREG(rst.st_mode)) chmod(replacement.c_str(), st.st_mode & 07777);
    if (rename(replacement.c_str(), replaced.c_str()) != 0) {
        // Across file systems copyFile does the replacing, itself ending in a rename, and the
        // replacement is then removed. On failure a backup already made stays.
        if (errno != EXDEV || !copyFile(replacement, replaced, false)) return fail(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
        unlink(replacement.c_str());
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists) {
    return copyFile(pathFromW(existing), pathFromW(target), failIfExists) ? TRUE : FALSE;
}
BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL failIfExists) {
    return copyFile(pathFromA(existing), pathFromA(target), failIfExists) ? TRUE : FALSE;
}
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target) {
    // Without MOVEFILE_REPLACE_EXISTING, a different file at the target fails the call.
    return moveFile(pathFromW(existing), pathFromW(target), MOVEFILE_COPY_ALLOWED);
}
BOOL MoveFileA(LPCSTR existing, LPCSTR target) {
    return moveFile(pathFromA(existing), pathFromA(target), MOVEFILE_COPY_ALLOWED);
}
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
    return moveFile(pathFromW(existing), pathFromW(target), flags);
}
BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
    return moveFile(pathFromA(existing), pathFromA(target), flags);
}
BOOL ReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD, LPVOID, LPVOID) {
    return replaceFile(pathFromW(replaced), pathFromW(replacement), pathFromW(backup));
}
BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD, LPVOID, LPVOID) {
    // A null backup becomes an empty string in pathFromA, which replaceFile takes as a request for
    // no backup.
    return replaceFile(pathFromA(replaced), pathFromA(replacement), pathFromA(backup));
}

}  // namespace w32
