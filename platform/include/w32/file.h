// Files and folders: CreateFile with dispositions and share modes, reading,
// writing and positioning, attributes, copying and moving, directory
// searches with Windows wildcards, temporary names and paths.
//
// Paths are taken literally with '/' as the separator (no drive letters, no
// '\' translation). A forms take ANSI text, W forms UTF-16; both reach the
// kernel as UTF-8. Every call sets the thread's last error on failure and
// clears it (ERROR_SUCCESS) on success unless Windows documents another
// value (CREATE_ALWAYS / OPEN_ALWAYS on an existing file: ERROR_ALREADY_EXISTS).
//
// Share modes. Windows refuses an open that conflicts with the access or the
// sharing of the opens that already exist. Here every open of a regular file
// with read, write or delete access records itself with open-file-description
// locks (F_OFD_SETLK) on single bytes of the file's own descriptor far above
// any data (offsets 2^62 + n), so nothing is written next to the user's file,
// the records belong to the handle (two handles in one process conflict as
// two processes do) and they vanish when the handle closes or its process
// dies:
//   2^62 + 0 / 1 / 2   shared lock held by opens WITH read / write / delete access
//   2^62 + 3 / 4 / 5   shared lock held by opens that do NOT share read / write / delete
//   2^62 + 6           shared lock held by an open during its turn (below)
// A new open tests (F_OFD_GETLK) the bytes of the other side, then takes its
// own: an access it wants whose "denies" byte another handle holds, or a
// sharing it refuses whose "opened for" byte another handle holds, makes it
// fail with ERROR_SHARING_VIOLATION. Only locks lying within these seven
// bytes are records (a handle's adjacent records merge into one lock): the
// byte locks of other programs, such as a whole-file read lock (lockf,
// a shared Java FileChannel lock), never refuse an open; where such a lock
// covers a byte, the kernel's lock table (/proc/locks) tells whether a record
// lies under it. The opens of one file take turns at this
// test-and-take through an flock on their descriptors, held for those few
// calls, so a refused open never holds a record that another open could meet
// (as on Windows, a failed open changes nothing for the others). An flock
// that is not such a turn (another program's, without the turn's record) is
// waited for at most 50 ms, a turn for at most 2 s (its holder stopped).
// Where the turn cannot be had (network file systems, those waits over) the
// open takes its bytes and tests again, dropping them on a conflict: two
// conflicting opens still never both succeed, though two that race at the
// same instant may then both fail. Opens
// without data access (access 0) take part in no sharing, as on Windows.
// DeleteFile, MoveFileEx, CopyFile's target and ReplaceFile test the
// "denies delete" (and for targets that are replaced "denies write") bytes
// the same way. These records are advisory to programs that do not go
// through this layer. Write-only handles are opened O_RDWR where the file is
// readable (a shared lock needs a readable descriptor); reads through them
// still fail with ERROR_ACCESS_DENIED.
//
// FILE_ATTRIBUTE_READONLY is "no write bit for anyone"; such a file refuses
// write access, deletion and replacement with ERROR_ACCESS_DENIED as on
// Windows, also for root.
#pragma once

#include <memory>
#include <string>

#include "w32/handle.h"
#include "w32/types.h"

namespace w32 {

// Access rights.
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
inline constexpr DWORD GENERIC_ALL = 0x10000000u;
inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;
inline constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
inline constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;
inline constexpr DWORD DELETE = 0x00010000u;

// Share modes.
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

// Creation dispositions.
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

// Attributes and flags.
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;
inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;

// Positions, sizes, types.
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
inline constexpr DWORD FILE_TYPE_UNKNOWN = 0;
inline constexpr DWORD FILE_TYPE_DISK = 1;
inline constexpr DWORD FILE_TYPE_CHAR = 2;
inline constexpr DWORD FILE_TYPE_PIPE = 3;

// Byte-range locks.
inline constexpr DWORD LOCKFILE_FAIL_IMMEDIATELY = 0x1;
inline constexpr DWORD LOCKFILE_EXCLUSIVE_LOCK = 0x2;

// MoveFileEx and ReplaceFile.
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
inline constexpr DWORD REPLACEFILE_WRITE_THROUGH = 0x1;
inline constexpr DWORD REPLACEFILE_IGNORE_MERGE_ERRORS = 0x2;
inline constexpr DWORD ERROR_UNABLE_TO_REMOVE_REPLACED = 1175;
inline constexpr DWORD ERROR_UNABLE_TO_MOVE_REPLACEMENT = 1176;

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// The object behind a CreateFile handle, for facilities that work on the
// descriptor (file mappings).
class ULV_API FileObject : public StreamObject {
public:
    FileObject(int fd, std::string path, DWORD access, DWORD flags);
    ~FileObject() override;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    BOOL read(void* buffer, DWORD toRead, DWORD* read, OVERLAPPED* overlapped) override;
    BOOL write(const void* buffer, DWORD toWrite, DWORD* written, OVERLAPPED* overlapped) override;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    bool canRead() const;
    bool canWrite() const;
    DWORD access() const { return access_; }
    DWORD flags() const { return flags_; }

private:
    int fd_;
    std::string path_;
    DWORD access_;
    DWORD flags_;
};

namespace files {
// The FileObject behind a handle, or null.
ULV_API std::shared_ptr<FileObject> object(HANDLE h);
// Called with OVERLAPPED::hEvent after an overlapped ReadFile / WriteFile
// completes (all I/O is done at once): SetEvent unless replaced; null
// restores SetEvent.
using EventSignaller = void (*)(HANDLE event);
ULV_API void setEventSignaller(EventSignaller signaller);
// DeleteFile, RemoveDirectory and SetFileAttributes (same rules and errors)
// for a name in the folder open as the descriptor `folder`, never following
// a link at the name. For helpers that walk a tree: holding each folder
// open, no link swapped in meanwhile can lead them elsewhere.
ULV_API BOOL deleteFileAt(int folder, const std::string& name);
ULV_API BOOL removeDirectoryAt(int folder, const std::string& name);
ULV_API BOOL setAttributesAt(int folder, const std::string& name, DWORD attributes);
// Opens a file that others may have placed (an ini file, a phone book, a
// fax) for reading, never waiting: a FIFO, socket, device or folder in its
// place, also at the end of a link, is refused at once, before anything
// reads it. A read-only, blocking, close-on-exec descriptor of a regular
// file (UTF-8 path, links followed), or -1 with the last error set:
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND as CreateFile gives them, and
// ERROR_ACCESS_DENIED (errno EINVAL) for what is not a regular file; errno
// otherwise as the open left it.
ULV_API int openForReading(const std::string& path);
}  // namespace files

// Handles and I/O. CreateFile first offers the name to the registered
// device prefixes (devices::open). New files get mode 0666 less the umask
// (0444 with FILE_ATTRIBUTE_READONLY); callers that need a private mode set
// it themselves. Descriptors are close-on-exec. Folders open only with
// FILE_FLAG_BACKUP_SEMANTICS (else ERROR_ACCESS_DENIED). Only regular files
// and folders open: a FIFO, socket or device in a file's place is refused at
// once with ERROR_ACCESS_DENIED (the open never waits for a peer); special
// objects are reached through the device prefixes (mailslots). CREATE_ALWAYS and
// TRUNCATE_EXISTING truncate only after the sharing check passed.
// FILE_FLAG_DELETE_ON_CLOSE removes the name when the last handle of this
// process to the file closes, if the name still names that file (handles
// of other processes do not delay it). With FILE_FLAG_OVERLAPPED the open is accepted and I/O is
// still synchronous; an OVERLAPPED given to ReadFile / WriteFile names the
// offset (pread / pwrite), receives the count in InternalHigh and has its
// event signalled. An overlapped read at or past the end fails with
// ERROR_HANDLE_EOF, a plain one succeeds with 0 bytes.
ULV_API HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                           DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
ULV_API HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                           DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
ULV_API BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
ULV_API BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
ULV_API BOOL GetOverlappedResult(HANDLE h, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);
ULV_API DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method);
ULV_API BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method);
ULV_API DWORD GetFileSize(HANDLE h, LPDWORD sizeHigh);
ULV_API BOOL GetFileSizeEx(HANDLE h, PLARGE_INTEGER size);
ULV_API BOOL GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
// Null or zero times are left as they are; the creation time cannot be set.
ULV_API BOOL SetFileTime(HANDLE h, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);
ULV_API BOOL SetEndOfFile(HANDLE h);
ULV_API BOOL FlushFileBuffers(HANDLE h);
ULV_API DWORD GetFileType(HANDLE h);
// Advisory byte-range locks (OFD locks, per handle) below 2^62; regions are
// cut there. They keep out other lockers, not other readers and writers.
ULV_API BOOL LockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh);
ULV_API BOOL UnlockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh);
ULV_API BOOL LockFileEx(HANDLE h, DWORD flags, DWORD reserved, DWORD lengthLow, DWORD lengthHigh,
                        LPOVERLAPPED overlapped);
ULV_API BOOL UnlockFileEx(HANDLE h, DWORD reserved, DWORD lengthLow, DWORD lengthHigh, LPOVERLAPPED overlapped);

// Attributes and folders. Attributes: DIRECTORY for folders; ARCHIVE for
// regular files (as Windows shows any file written since its last backup);
// NORMAL for other objects that have no other attribute; READONLY when no
// write bit is set; HIDDEN when the name starts with '.'. SetFileAttributes
// acts on READONLY only (clears every write bit / adds the owner's); the
// other attributes are accepted and ignored.
ULV_API DWORD GetFileAttributesW(LPCWSTR name);
ULV_API DWORD GetFileAttributesA(LPCSTR name);
ULV_API BOOL GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info);
ULV_API BOOL GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info);
ULV_API BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes);
ULV_API BOOL SetFileAttributesA(LPCSTR name, DWORD attributes);
ULV_API BOOL DeleteFileW(LPCWSTR name);
ULV_API BOOL DeleteFileA(LPCSTR name);
ULV_API BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES security);
ULV_API BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security);
// The template folder is not consulted.
ULV_API BOOL CreateDirectoryExW(LPCWSTR templateDirectory, LPCWSTR name, LPSECURITY_ATTRIBUTES security);
ULV_API BOOL RemoveDirectoryW(LPCWSTR name);
ULV_API BOOL RemoveDirectoryA(LPCSTR name);
ULV_API DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
ULV_API DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
ULV_API BOOL SetCurrentDirectoryW(LPCWSTR path);
ULV_API BOOL SetCurrentDirectoryA(LPCSTR path);

// Copying and moving. A copy is written to a new temporary file beside the
// target (O_EXCL), gets the source's mode and times, is synced and then
// renamed onto the target, so the target is either the old or the whole new
// file, and a symbolic link at the target is replaced, never written through.
// The source is read sharing everything (only a handle that refuses reading
// stops it); an existing target must allow writing and deletion.
// failIfExists: ERROR_FILE_EXISTS when the target exists (checked atomically
// by the final rename). MoveFileEx: MOVEFILE_REPLACE_EXISTING is one atomic
// rename; without it an existing target gives ERROR_ALREADY_EXISTS;
// MOVEFILE_COPY_ALLOWED copies and deletes across file systems (files only);
// MOVEFILE_DELAY_UNTIL_REBOOT is not supported (ERROR_NOT_SUPPORTED).
// MoveFile is MoveFileEx with MOVEFILE_COPY_ALLOWED.
ULV_API BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists);
ULV_API BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL failIfExists);
ULV_API BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);
ULV_API BOOL MoveFileA(LPCSTR existing, LPCSTR target);
ULV_API BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);
ULV_API BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags);
// Puts `replacement` in the place of `replaced` with one rename, after giving
// it the replaced file's mode; the old file is kept under `backup` when one is
// named. Missing replaced file: ERROR_FILE_NOT_FOUND; failing rename:
// ERROR_UNABLE_TO_MOVE_REPLACEMENT (nothing changed); a backup that cannot be
// made: ERROR_UNABLE_TO_REMOVE_REPLACED (nothing changed).
ULV_API BOOL ReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                          LPVOID reserved);
ULV_API BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID exclude,
                          LPVOID reserved);

// Directory searches. The pattern is a folder path and a last part with the
// Windows wildcards: '*' and '?', compared without case; "*.*" matches every
// name (also names without a dot); '*' before a '.' stops at the name's last
// dot and a '.' before a wildcard or at the end also matches the end of the
// name, so "*." lists names without an extension and "a.*" matches "a"; '?'
// before a dot or at the end may match nothing. "." and ".." come first
// when they match; the other names follow sorted without case. A pattern
// without wildcards finds its entry (also a folder) without case.
// cAlternateFileName is always empty. Names that do not fit cFileName
// (MAX_PATH - 1 units in the record's text form) are skipped.
// Errors: ERROR_PATH_NOT_FOUND (no such folder), ERROR_FILE_NOT_FOUND
// (nothing matches), ERROR_NO_MORE_FILES (FindNextFile at the end).
ULV_API HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
ULV_API HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
ULV_API BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
ULV_API BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
ULV_API BOOL FindClose(HANDLE find);

// Temporary files and paths. GetTempPath: the user's private temp folder
// (folders::userTemp()) with a trailing '/'. GetTempFileName: folder + '/' +
// up to three characters of the prefix + the number in upper-case hex +
// ".tmp"; with unique 0 the file is created empty with O_EXCL (mode 0600),
// trying the next number while the name exists (ERROR_FILE_EXISTS when all
// are taken, ERROR_DIRECTORY when the folder is missing), and the number is
// returned; with another unique the name is only formed.
// Buffer rules of the length-returning calls: the length without the
// terminator when it fits, else the size needed with the terminator (and
// nothing written); 0 on failure.
ULV_API DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);
ULV_API DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
ULV_API UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR tempFileName);
ULV_API UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName);
// Absolute from the current folder; "." and ".." and repeated '/' are
// resolved as text, links are not followed. *filePart points at the last
// part in the buffer (null when the path ends with '/').
ULV_API DWORD GetFullPathNameW(LPCWSTR name, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart);
ULV_API DWORD GetFullPathNameA(LPCSTR name, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
// There are no short names: the path as it stands, when it exists
// (ERROR_FILE_NOT_FOUND otherwise). The buffer may be the input.
ULV_API DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength);
ULV_API DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD bufferLength);
ULV_API BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                                 PULARGE_INTEGER totalFree);
ULV_API BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                                 PULARGE_INTEGER totalFree);

}  // namespace w32
