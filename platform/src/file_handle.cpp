// CreateFile and the object behind its handles: dispositions, access, share
// records, delete-on-close, and reading and writing through the handle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

#include "file_internal.h"
#include "w32/error.h"
#include "w32/sync.h"

namespace w32 {

using namespace files::detail;

namespace {

// Handles of this process per file, so that a file opened with
// FILE_FLAG_DELETE_ON_CLOSE goes when the last handle of the process closes.
struct OpenFiles {
    // Exists from the first open handle on a file to the last. path is the name used by the latest
    // delete-on-close open.
    struct Entry {
        int handles = 0;
        bool deletePending = false;
        std::string path;
    };
    std::mutex lock;
    // Keyed by device and inode, so opens through different names or hard links of one file share
    // an entry. Guarded by lock.
    std::map<std::pair<dev_t, ino_t>, Entry> entries;
};

OpenFiles& openFiles() {
    // Deliberately not freed, so handles closed while static objects are being destroyed still
    // find it.
    static OpenFiles* o = new OpenFiles;
    return *o;
}

std::pair<dev_t, ino_t> keyOf(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
}

void setEvent(HANDLE event) { SetEvent(event); }
// Atomic because it can be replaced while other threads are completing transfers.
std::atomic<files::EventSignaller> g_signaller{setEvent};

void complete(OVERLAPPED* o, DWORD count, DWORD error) {
    // The results are stored before the event is signalled, since a woken thread may read them at
    // once.
    o->Internal = error;  // 0 when it succeeded, as Windows' status
    o->InternalHigh = count;
    if (o->hEvent)
        if (auto s = g_signaller.load()) s(o->hEvent);
}

}  // namespace

// Takes over the descriptor, which the destructor closes, and counts this handle in the shared
// table.
FileObject::FileObject(int fd, std::string path, DWORD access, DWORD flags)
    : fd_(fd), path_(std::move(path)), access_(access), flags_(flags) {
    auto key = keyOf(fd_);
    OpenFiles& o = openFiles();
    std::lock_guard g(o.lock);
    auto& e = o.entries[key];
    ++e.handles;
    if (flags_ & FILE_FLAG_DELETE_ON_CLOSE) {
        // Once set, the mark stays until the last handle closes, even if the handle that asked for
        // deletion closes first.
        e.deletePending = true;
        e.path = path_;
    }
}

FileObject::~FileObject() {
    // The key comes from the descriptor, so it must be taken before close.
    auto key = keyOf(fd_);
    std::string doomed;
    {
        OpenFiles& o = openFiles();
        std::lock_guard g(o.lock);
        auto it = o.entries.find(key);
        if (it != o.entries.end() && --it->second.handles == 0) {
            // The path is copied out because erase destroys the entry, and the unlink then runs
            // without holding the lock.
            if (it->second.deletePending) doomed = it->second.path;
            o.entries.erase(it);
        }
    }
    // Remove the name only while it still names this file.
    struct stat st;
    if (!doomed.empty() && lstat(doomed.c_str(), &st) == 0 && st.st_dev == key.first && st.st_ino == key.second)
        unlink(doomed.c_str());
    // Closing last keeps the inode in use during the comparison above, so its number cannot have
    // passed to a new file.
    close(fd_);
}

bool FileObject::canRead() const { return rightsOf(access_) & kRead; }
bool FileObject::canWrite() const { return rightsOf(access_) & kWrite; }

// Transfers synchronously even with an OVERLAPPED: the loop finishes and complete records the
// result before returning. Without one, the descriptor's own position is used and advanced.
BOOL FileObject::read(void* buffer, DWORD toRead, DWORD* done, OVERLAPPED* overlapped) {
    if (done) *done = 0;
    if (!canRead()) return fail(ERROR_ACCESS_DENIED);
    if (toRead && !buffer) return fail(ERROR_NOACCESS);
    auto* p = static_cast<char*>(buffer);
    off_t at = 0;
    // The two halves form a 64-bit offset: OffsetHigh 1 and Offset 0x10 give 0x100000010.
    if (overlapped) at = static_cast<off_t>((static_cast<std::uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
    struct stat st;
    // A regular file is read until the request is filled or the file ends. Anything else gets one
    // successful read, as waiting for more could block.
    bool regular = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    DWORD total = 0;
    while (total < toRead) {
        ssize_t n = overlapped ? pread(fd_, p + total, toRead - total, at + total) : ::read(fd_, p + total, toRead - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first because signalling the event may change errno.
            int err = errno;
            if (overlapped) complete(overlapped, total, ErrorFromErrno(err));
            if (done) *done = total;
            SetLastErrorFromErrno(err);
            return FALSE;
        }
        if (n == 0) break;
        total += static_cast<DWORD>(n);
        if (!regular) break;  // pipes and devices give what they have
    }
    if (done) *done = total;
    if (overlapped) {
        // pread does not move the file position, but a handle opened without FILE_FLAG_OVERLAPPED
        // is expected to advance. Reading 20 bytes at 100 leaves it at 120.
        if (!(flags_ & FILE_FLAG_OVERLAPPED)) lseek(fd_, at + total, SEEK_SET);
        // With an OVERLAPPED, the end of the file is a failure; without one it is success with a
        // count of zero.
        if (total == 0 && toRead > 0) {
            complete(overlapped, 0, ERROR_HANDLE_EOF);
            return fail(ERROR_HANDLE_EOF);
        }
        complete(overlapped, total, 0);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL FileObject::write(const void* buffer, DWORD toWrite, DWORD* done, OVERLAPPED* overlapped) {
    if (done) *done = 0;
    if (!canWrite()) return fail(ERROR_ACCESS_DENIED);
    if (toWrite && !buffer) return fail(ERROR_NOACCESS);
    const auto* p = static_cast<const char*>(buffer);
    off_t at = 0;
    if (overlapped) at = static_cast<off_t>((static_cast<std::uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
    DWORD total = 0;
    // Continues after a short write until all bytes are out or an error occurs.
    while (total < toWrite) {
        ssize_t n = overlapped ? pwrite(fd_, p + total, toWrite - total, at + total) : ::write(fd_, p + total, toWrite - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            if (overlapped) complete(overlapped, total, ErrorFromErrno(err));
            // Bytes written before the error are still reported, so the caller can tell how far
            // the transfer got.
            if (done) *done = total;
            SetLastErrorFromErrno(err);
            return FALSE;
        }
        total += static_cast<DWORD>(n);
    }
    if (done) *done = total;
    if (overlapped) {
        if (!(flags_ & FILE_FLAG_OVERLAPPED)) lseek(fd_, at + total, SEEK_SET);
        complete(overlapped, total, 0);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace files {
std::shared_ptr<FileObject> object(HANDLE h) { return handles::get<FileObject>(h); }
// Null restores the default, so complete always finds a function to call.
void setEventSignaller(EventSignaller signaller) { g_signaller.store(signaller ? signaller : setEvent); }
}  // namespace files

namespace {

HANDLE failOpen(DWORD code) {
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

// Opens in a fixed order: device names, argument checks, open or create, type check on the
// descriptor, share records, truncation, and only then the handle. Each failure after the open
// closes the descriptor.
HANDLE createFile(const std::string& name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    HANDLE device;
    if (devices::open(name, access, share, disposition, &device)) return device;
    if (name.empty()) return failOpen(ERROR_PATH_NOT_FOUND);
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return failOpen(ERROR_INVALID_PARAMETER);
    unsigned rights = rightsOf(access);
    // Deletion at close counts as delete access when the share records are taken, although the
    // caller did not name it in access.
    if (flags & FILE_FLAG_DELETE_ON_CLOSE) rights |= kDelete;
    bool wantWrite = rights & kWrite;
    if (disposition == TRUNCATE_EXISTING && !wantWrite) return failOpen(ERROR_INVALID_PARAMETER);
    // Append access without general write access opens with O_APPEND, so the kernel puts each
    // write at the end of the file.
    bool appendOnly = (access & FILE_APPEND_DATA) && !(access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA));

    // Write-only handles get a readable descriptor where possible (see file.h).
    // O_NONBLOCK keeps a FIFO or a device put in a file's place from stalling
    // the open; it is cleared again once the descriptor is known to be a file.
    int base = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (appendOnly ? O_APPEND : 0);
    int modeRW = wantWrite ? O_RDWR : O_RDONLY;
    // The mode of a new file governs later opens, so a file created read-only can still be written
    // through this first handle. The process umask applies as well.
    mode_t createMode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    bool mayCreate = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    bool mustCreate = disposition == CREATE_NEW;

    int fd = -1;
    bool existed = false;
    // Creation with O_EXCL and opening an existing file are separate calls, so another process can
    // add or remove the name between them. The loop tries again, at most 8 times.
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        if (mayCreate) {
            fd = open(name.c_str(), base | modeRW | O_CREAT | O_EXCL, createMode);
            if (fd >= 0) break;
            if (errno != EEXIST) return failOpen(pathError(name, errno));
            if (mustCreate) return failOpen(ERROR_FILE_EXISTS);
        }
        existed = true;
        // Cleared so that a failed stat leaves a mode that is not a folder; the open below then
        // produces the error to report.
        struct stat st {};
        if (stat(name.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) return failOpen(ERROR_ACCESS_DENIED);
            if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return failOpen(ERROR_ACCESS_DENIED);
            if (wantWrite && isReadOnly(st)) return failOpen(ERROR_ACCESS_DENIED);
        }
        int mode = S_ISDIR(st.st_mode) ? O_RDONLY | O_DIRECTORY : modeRW;
        fd = open(name.c_str(), base | mode);
        if (fd < 0 && errno == EACCES && wantWrite && !(rights & kRead))
            fd = open(name.c_str(), base | O_WRONLY);  // write-only file: no share records
        if (fd < 0) {
            if (errno == ENOENT && mayCreate) continue;  // removed meanwhile: create it
            // EISDIR: a folder; ENXIO: a socket, or a FIFO without a reader.
            if (errno == EISDIR || errno == ENXIO) return failOpen(ERROR_ACCESS_DENIED);
            return failOpen(pathError(name, errno));
        }
    }
    if (fd < 0) return failOpen(ERROR_ACCESS_DENIED);

    // Only files and folders: a FIFO, socket or device swapped in after the
    // check above is refused here, before anything reads or writes it.
    struct stat st;
    if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) ||
        (S_ISDIR(st.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS))) {
        close(fd);
        return failOpen(ERROR_ACCESS_DENIED);
    }
    // Reads the flags and clears one bit, so O_APPEND survives.
    int fdFlags = fcntl(fd, F_GETFL);
    if (fdFlags < 0 || fcntl(fd, F_SETFL, fdFlags & ~O_NONBLOCK) != 0) {
        int err = errno;
        close(fd);
        return failOpen(ErrorFromErrno(err));
    }
    // No code is set here: the last error is whatever takeShareRecords left.
    if (!takeShareRecords(fd, rights, share)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    // Truncate only once the sharing allows it.
    if (existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && S_ISREG(st.st_mode) &&
        ftruncate(fd, 0) != 0) {
        int err = errno;
        close(fd);
        return failOpen(ErrorFromErrno(err));
    }
    // From here the FileObject owns the descriptor, so no path below closes it.
    HANDLE h = handles::insert(std::make_shared<FileObject>(fd, name, access, flags));
    // The call succeeds in this case too; ERROR_ALREADY_EXISTS only tells the caller that the file
    // was there before.
    bool reportExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
    // A null name is an invalid parameter, while an empty one reaches createFile and gives
    // ERROR_PATH_NOT_FOUND. The security attributes and template handle are ignored.
    if (!name) return failOpen(ERROR_INVALID_PARAMETER);
    return createFile(pathFromW(name), access, share, disposition, flagsAndAttributes);
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
    if (!name) return failOpen(ERROR_INVALID_PARAMETER);
    return createFile(pathFromA(name), access, share, disposition, flagsAndAttributes);
}

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
    // Looks for the stream interface rather than FileObject, so other stream objects can be read
    // through the same call.
    auto stream = handles::get<StreamObject>(h);
    if (!stream) {
        if (read) *read = 0;
        return fail(ERROR_INVALID_HANDLE);
    }
    return stream->read(buffer, toRead, read, overlapped);
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
    auto stream = handles::get<StreamObject>(h);
    if (!stream) {
        if (written) *written = 0;
        return fail(ERROR_INVALID_HANDLE);
    }
    return stream->write(buffer, toWrite, written, overlapped);
}

// The wait argument is unused: for a FileObject the transfer is over before ReadFile or WriteFile
// returns.
BOOL GetOverlappedResult(HANDLE h, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL) {
    if (!handles::lookup(h)) return fail(ERROR_INVALID_HANDLE);
    if (!overlapped) return fail(ERROR_INVALID_PARAMETER);
    if (transferred) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
    // complete stores a Windows error code here, so it can be passed on unchanged. The count is
    // set first, so a failed transfer still shows how much was moved.
    if (overlapped->Internal != 0) return fail(static_cast<DWORD>(overlapped->Internal));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace w32
