// Calls on an open file handle: position, size, times, end of file, flush,
// type and byte-range locks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "file_internal.h"
#include "w32/error.h"

namespace w32 {

using namespace files::detail;

namespace {

// Shares ownership of the object behind the handle, so it stays alive for as long as the caller
// keeps the pointer. The calls below reach their descriptor through this, and on null they return
// their own failure value at once, since the last error is already ERROR_INVALID_HANDLE.
std::shared_ptr<FileObject> fileOf(HANDLE h) {
    auto f = files::object(h);
    if (!f) SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

// Moves the descriptor's position; false with the last error set.
bool seekTo(int fd, LONGLONG distance, DWORD method, LONGLONG* result) {
    int whence;
    switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
    }
    // The target is worked out here instead of being left to lseek, so a move before the start can
    // be told apart from other failures and get its own error code.
    off_t base = 0;
    if (whence != SEEK_SET) {
        if (whence == SEEK_CUR) base = lseek(fd, 0, SEEK_CUR);
        else {
            struct stat st;
            // The end is the size fstat reports, so finding it does not move the position.
            base = fstat(fd, &st) == 0 ? st.st_size : -1;
        }
        if (base < 0) {
            SetLastErrorFromErrno();
            return false;
        }
    }
    // With base 10, a distance of -11 gives -1 and fails with ERROR_NEGATIVE_SEEK. The upper bound
    // is tested by subtraction because base + distance could itself overflow. Both tests come
    // before the final lseek, so a refused move leaves the position as it was.
    if ((distance < 0 && base + distance < 0) || (distance > 0 && base > std::numeric_limits<off_t>::max() - distance)) {
        SetLastError(distance < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
        return false;
    }
    off_t to = lseek(fd, base + distance, SEEK_SET);
    if (to < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    *result = to;
    return true;
}

// The locked region, cut below the share records.
bool lockRegion(DWORD offLow, DWORD offHigh, DWORD lenLow, DWORD lenHigh, off_t* start, off_t* len) {
    // The share records in file_share.cpp start at byte 2^62. This limit has to stay at or below
    // that base, or a caller's byte-range lock could cover them.
    constexpr std::uint64_t limit = std::uint64_t(1) << 62;
    std::uint64_t s = (std::uint64_t(offHigh) << 32) | offLow;
    std::uint64_t l = (std::uint64_t(lenHigh) << 32) | lenLow;
    // A zero length is refused because fcntl reads l_len 0 as "to the end of the file, however far
    // it grows", which would run over the share records.
    if (l == 0 || s >= limit) return false;
    // A region starting at 2^62 - 10 with length 100 is cut to 10 bytes. Lock and unlock both pass
    // through here, so the same arguments give the same cut region both times.
    if (l > limit - s) l = limit - s;
    *start = static_cast<off_t>(s);
    *len = static_cast<off_t>(l);
    return true;
}

// Common path of the four lock calls; `type` is an fcntl lock type, with F_UNLCK releasing. The
// locks belong to the open file description, so two separate opens conflict even within one
// process, and closing an unrelated descriptor of the file does not drop them.
BOOL doLock(HANDLE h, short type, bool wait, DWORD offLow, DWORD offHigh, DWORD lenLow, DWORD lenHigh) {
    auto f = fileOf(h);
    if (!f) return FALSE;
    // Zeroed because the F_OFD_ commands require l_pid to be 0 and fail with EINVAL otherwise.
    struct flock fl {};
    if (!lockRegion(offLow, offHigh, lenLow, lenHigh, &fl.l_start, &fl.l_len)) return fail(ERROR_INVALID_PARAMETER);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    int rc;
    // Only the waiting form can block for long, so only it is restarted when a signal interrupts
    // it.
    do rc = fcntl(f->fd(), wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    while (rc != 0 && errno == EINTR && wait);
    if (rc != 0) {
        // Either code may report a conflicting lock held elsewhere, so both become
        // ERROR_LOCK_VIOLATION.
        if (errno == EAGAIN || errno == EACCES) return fail(ERROR_LOCK_VIOLATION);
        SetLastErrorFromErrno();
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method) {
    auto f = fileOf(h);
    if (!f) return INVALID_SET_FILE_POINTER;
    // With a high half, the two parts form one signed 64-bit distance: high -1 and low 0xFFFFFFFF
    // make -1. The casts through DWORD stop a negative low half from spreading its sign into the
    // high bits. Without a high half, the low part alone is signed.
    LONGLONG move = distanceHigh ? static_cast<LONGLONG>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                         static_cast<DWORD>(distance))
                                 : static_cast<LONGLONG>(distance);
    // Remembered before the move, so that a result too large for the caller can be undone.
    off_t before = lseek(f->fd(), 0, SEEK_CUR);
    LONGLONG to;
    if (!seekTo(f->fd(), move, method, &to)) return INVALID_SET_FILE_POINTER;
    if (!distanceHigh && to > 0xFFFFFFFFLL) {
        // The new position would not fit the result: stay where we were.
        if (before >= 0) lseek(f->fd(), before, SEEK_SET);
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(to) >> 32);
    // A valid position may have the low half 0xFFFFFFFF, which equals INVALID_SET_FILE_POINTER.
    // The cleared last error is what lets a caller tell the two apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(static_cast<std::uint64_t>(to) & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method) {
    auto f = fileOf(h);
    if (!f) return FALSE;
    LONGLONG to;
    if (!seekTo(f->fd(), distance.QuadPart, method, &to)) return FALSE;
    if (newPosition) newPosition->QuadPart = to;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetFileSize(HANDLE h, LPDWORD sizeHigh) {
    LARGE_INTEGER size;
    // The last error comes from GetFileSizeEx in both outcomes, and it matters here: a size whose
    // low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE but leaves ERROR_SUCCESS. A size of 5
    // GiB gives high 1 and low 0x40000000.
    if (!GetFileSizeEx(h, &size)) return INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(size.QuadPart) >> 32);
    return static_cast<DWORD>(static_cast<std::uint64_t>(size.QuadPart) & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE h, PLARGE_INTEGER size) {
    auto f = fileOf(h);
    if (!f) return FALSE;
    if (!size) return fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (fstat(f->fd(), &st) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    // For pipes, devices and folders st_size is no length of file data, so they report 0.
    size->QuadPart = S_ISREG(st.st_mode) ? st.st_size : 0;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
    auto f = fileOf(h);
    if (!f) return FALSE;
    struct stat st;
    if (fstat(f->fd(), &st) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    // The empty name with AT_EMPTY_PATH makes the lookup apply to the descriptor itself, so it
    // still works after the file was renamed or deleted.
    if (creation) *creation = creationTime(f->fd(), "", AT_EMPTY_PATH, st);
    if (lastAccess) *lastAccess = toFileTime(st.st_atim);
    if (lastWrite) *lastWrite = toFileTime(st.st_mtim);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The creation time is accepted and ignored, as futimens sets only access and modification times.
BOOL SetFileTime(HANDLE h, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
    auto f = fileOf(h);
    if (!f) return FALSE;
    // UTIME_OMIT leaves a time as it is, so a null argument changes nothing. Index 0 is access and
    // 1 is modification, the order futimens expects.
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (lastAccess) fromFileTime(*lastAccess, &times[0]);
    if (lastWrite) fromFileTime(*lastWrite, &times[1]);
    if (futimens(f->fd(), times) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL SetEndOfFile(HANDLE h) {
    auto f = fileOf(h);
    if (!f) return FALSE;
    if (!f->canWrite()) return fail(ERROR_ACCESS_DENIED);
    // The current position becomes the new size. Past the old end, ftruncate extends the file with
    // zero bytes; the position itself does not move.
    off_t at = lseek(f->fd(), 0, SEEK_CUR);
    if (at < 0 || ftruncate(f->fd(), at) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE h) {
    auto f = fileOf(h);
    if (!f) return FALSE;
    if (!f->canWrite()) return fail(ERROR_ACCESS_DENIED);
    if (fsync(f->fd()) != 0 && errno != EINVAL && errno != EROFS) {  // pipes and devices have nothing to sync
        SetLastErrorFromErrno();
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetFileType(HANDLE h) {
    auto f = fileOf(h);
    if (!f) return FILE_TYPE_UNKNOWN;
    struct stat st;
    if (fstat(f->fd(), &st) != 0) {
        SetLastErrorFromErrno();
        return FILE_TYPE_UNKNOWN;
    }
    // Cleared before the kinds are told apart, so FILE_TYPE_UNKNOWN with ERROR_SUCCESS means an
    // unlisted kind, while a failed call leaves an error code.
    SetLastError(ERROR_SUCCESS);
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

BOOL LockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh) {
    // Exclusive and without waiting: a conflict fails at once with ERROR_LOCK_VIOLATION.
    return doLock(h, F_WRLCK, false, offsetLow, offsetHigh, lengthLow, lengthHigh);
}

BOOL UnlockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh) {
    return doLock(h, F_UNLCK, false, offsetLow, offsetHigh, lengthLow, lengthHigh);
}

BOOL LockFileEx(HANDLE h, DWORD flags, DWORD, DWORD lengthLow, DWORD lengthHigh, LPOVERLAPPED overlapped) {
    if (!overlapped) return fail(ERROR_INVALID_PARAMETER);
    // Without LOCKFILE_FAIL_IMMEDIATELY the calling thread blocks until the region is free. The
    // OVERLAPPED supplies only the start offset here.
    return doLock(h, (flags & LOCKFILE_EXCLUSIVE_LOCK) ? F_WRLCK : F_RDLCK, !(flags & LOCKFILE_FAIL_IMMEDIATELY),
                  overlapped->Offset, overlapped->OffsetHigh, lengthLow, lengthHigh);
}

BOOL UnlockFileEx(HANDLE h, DWORD, DWORD lengthLow, DWORD lengthHigh, LPOVERLAPPED overlapped) {
    if (!overlapped) return fail(ERROR_INVALID_PARAMETER);
    return doLock(h, F_UNLCK, false, overlapped->Offset, overlapped->OffsetHigh, lengthLow, lengthHigh);
}

}  // namespace w32
