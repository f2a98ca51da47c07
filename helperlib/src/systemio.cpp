// The default file calls: each slot forwards to the platform call.
#include "ulvhlps/systemio.h"

#include "notimplemented.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/mailslot.h"
#include "w32/system.h"

// Failure comes back as INVALID_HANDLE_VALUE, not null, so a plain null test misses it. As in the
// other forwarding slots, nothing runs after the platform call, so its result and last error reach
// the caller unchanged.
w32::HANDLE CSystemIO::CreateFileW(w32::LPCWSTR name, w32::DWORD access, w32::DWORD share,
                                   w32::LPSECURITY_ATTRIBUTES security, w32::DWORD disposition,
                                   w32::DWORD flagsAndAttributes, w32::HANDLE templateFile) {
    return w32::CreateFileW(name, access, share, security, disposition, flagsAndAttributes, templateFile);
}

// For a synchronous read, end of file shows as success with a count of 0, so a TRUE result alone
// does not mean that data arrived.
w32::BOOL CSystemIO::ReadFile(w32::HANDLE file, w32::LPVOID buffer, w32::DWORD toRead, w32::LPDWORD read,
                              w32::LPOVERLAPPED overlapped) {
    return w32::ReadFile(file, buffer, toRead, read, overlapped);
}

w32::BOOL CSystemIO::WriteFile(w32::HANDLE file, w32::LPCVOID buffer, w32::DWORD toWrite, w32::LPDWORD written,
                               w32::LPOVERLAPPED overlapped) {
    return w32::WriteFile(file, buffer, toWrite, written, overlapped);
}

// Search handles from FindFirstFileW do not belong here; they are closed through FindClose.
w32::BOOL CSystemIO::CloseHandle(w32::HANDLE object) {
    return w32::CloseHandle(object);
}

// The return value holds only the low 32 bits. A size of 0x100000005 comes back as 5 with 1 in
// sizeHigh. Since 0xFFFFFFFF can be a real low half, a caller must consult the last error to tell
// it from failure.
w32::DWORD CSystemIO::GetFileSize(w32::HANDLE file, w32::LPDWORD sizeHigh) {
    return w32::GetFileSize(file, sizeHigh);
}

w32::BOOL CSystemIO::GetFileSizeEx(w32::HANDLE file, w32::PLARGE_INTEGER size) {
    return w32::GetFileSizeEx(file, size);
}

// The signed distance is split in two: with distanceHigh null, distance alone is a signed 32-bit
// move. When it is given, it supplies the upper half and receives the upper half of the new
// position.
w32::DWORD CSystemIO::SetFilePointer(w32::HANDLE file, w32::LONG distance, w32::PLONG distanceHigh, w32::DWORD method) {
    return w32::SetFilePointer(file, distance, distanceHigh, method);
}

w32::BOOL CSystemIO::SetFilePointerEx(w32::HANDLE file, w32::LARGE_INTEGER distance, w32::PLARGE_INTEGER newPosition,
                                      w32::DWORD method) {
    return w32::SetFilePointerEx(file, distance, newPosition, method);
}

// The parameters are unnamed because none is used. FALSE, the failure value of this call, is what
// goes to notimplemented.
w32::BOOL CSystemIO::GetQueuedCompletionStatus(w32::HANDLE, w32::LPDWORD, w32::PULONG_PTR, w32::LPOVERLAPPED*,
                                               w32::DWORD) {
    return ulvhlps::detail::notimplemented(w32::FALSE);
}

w32::BOOL CSystemIO::PostQueuedCompletionStatus(w32::HANDLE, w32::DWORD, w32::ULONG_PTR, w32::LPOVERLAPPED) {
    return ulvhlps::detail::notimplemented(w32::FALSE);
}

// This call reports failure as null rather than INVALID_HANDLE_VALUE. The cast makes the argument
// a HANDLE; a bare nullptr would have the type nullptr_t.
w32::HANDLE CSystemIO::CreateIoCompletionPort(w32::HANDLE, w32::HANDLE, w32::ULONG_PTR, w32::DWORD) {
    return ulvhlps::detail::notimplemented(static_cast<w32::HANDLE>(nullptr));
}

w32::BOOL CSystemIO::FlushFileBuffers(w32::HANDLE file) {
    return w32::FlushFileBuffers(file);
}

// Failure is a value with all bits set, so it must be ruled out before testing a single attribute
// bit, or a missing file would seem to have that attribute.
w32::DWORD CSystemIO::GetFileAttributesW(w32::LPCWSTR name) {
    return w32::GetFileAttributesW(name);
}

// The level decides which structure info must point to; the void pointer gives the compiler no way
// to check the match.
w32::BOOL CSystemIO::GetFileAttributesExW(w32::LPCWSTR name, w32::GET_FILEEX_INFO_LEVELS level, w32::LPVOID info) {
    return w32::GetFileAttributesExW(name, level, info);
}

// The new end is the current file pointer, so the position must be set first; this cuts or extends
// the file.
w32::BOOL CSystemIO::SetEndOfFile(w32::HANDLE file) {
    return w32::SetEndOfFile(file);
}

w32::BOOL CSystemIO::LockFile(w32::HANDLE file, w32::DWORD offsetLow, w32::DWORD offsetHigh, w32::DWORD lengthLow,
                              w32::DWORD lengthHigh) {
    return w32::LockFile(file, offsetLow, offsetHigh, lengthLow, lengthHigh);
}

// Unlike LockFile, this takes no offset parameters: the start of the range is read from the
// overlapped structure, which must therefore be filled in even for a synchronous lock.
w32::BOOL CSystemIO::LockFileEx(w32::HANDLE file, w32::DWORD flags, w32::DWORD reserved, w32::DWORD lengthLow,
                                w32::DWORD lengthHigh, w32::LPOVERLAPPED overlapped) {
    return w32::LockFileEx(file, flags, reserved, lengthLow, lengthHigh, overlapped);
}

w32::BOOL CSystemIO::UnlockFile(w32::HANDLE file, w32::DWORD offsetLow, w32::DWORD offsetHigh, w32::DWORD lengthLow,
                                w32::DWORD lengthHigh) {
    return w32::UnlockFile(file, offsetLow, offsetHigh, lengthLow, lengthHigh);
}

// The range must match the one that was locked, with its start again taken from the overlapped
// structure.
w32::BOOL CSystemIO::UnlockFileEx(w32::HANDLE file, w32::DWORD reserved, w32::DWORD lengthLow, w32::DWORD lengthHigh,
                                  w32::LPOVERLAPPED overlapped) {
    return w32::UnlockFileEx(file, reserved, lengthLow, lengthHigh, overlapped);
}

// A successful search already delivers the first match in data, so callers use that entry before
// they call FindNextFileW. No match gives INVALID_HANDLE_VALUE, which must not be passed on to
// FindClose.
w32::HANDLE CSystemIO::FindFirstFileW(w32::LPCWSTR pattern, w32::LPWIN32_FIND_DATAW data) {
    return w32::FindFirstFileW(pattern, data);
}

// FALSE means either that the entries have run out or that the search failed; only the last error
// separates the two.
w32::BOOL CSystemIO::FindNextFileW(w32::HANDLE find, w32::LPWIN32_FIND_DATAW data) {
    return w32::FindNextFileW(find, data);
}

w32::BOOL CSystemIO::FindClose(w32::HANDLE find) {
    return w32::FindClose(find);
}

w32::BOOL CSystemIO::CopyFileW(w32::LPCWSTR existing, w32::LPCWSTR target, w32::BOOL failIfExists) {
    return w32::CopyFileW(existing, target, failIfExists);
}

w32::BOOL CSystemIO::DeleteFileW(w32::LPCWSTR name) {
    return w32::DeleteFileW(name);
}

// With unique 0 the platform picks a number and creates the file; with another value it only
// builds the name. No buffer size is passed, so tempFileName must have room for MAX_PATH
// characters.
w32::UINT CSystemIO::GetTempFileNameW(w32::LPCWSTR path, w32::LPCWSTR prefix, w32::UINT unique,
                                      w32::LPWSTR tempFileName) {
    return w32::GetTempFileNameW(path, prefix, unique, tempFileName);
}

// Size comes before the buffer here, and GetWindowsDirectoryW takes them the other way round. A
// result larger than size is the room needed, not a length written.
w32::DWORD CSystemIO::GetTempPathW(w32::DWORD size, w32::LPWSTR buffer) {
    return w32::GetTempPathW(size, buffer);
}

w32::BOOL CSystemIO::MoveFileW(w32::LPCWSTR existing, w32::LPCWSTR target) {
    return w32::MoveFileW(existing, target);
}

// The flags allow what MoveFileW refuses, such as replacing an existing target file.
w32::BOOL CSystemIO::MoveFileExW(w32::LPCWSTR existing, w32::LPCWSTR target, w32::DWORD flags) {
    return w32::MoveFileExW(existing, target, flags);
}

w32::BOOL CSystemIO::CreateDirectoryW(w32::LPCWSTR name, w32::LPSECURITY_ATTRIBUTES security) {
    return w32::CreateDirectoryW(name, security);
}

// The template directory comes first and the directory to create second.
w32::BOOL CSystemIO::CreateDirectoryExW(w32::LPCWSTR templateDirectory, w32::LPCWSTR name,
                                        w32::LPSECURITY_ATTRIBUTES security) {
    return w32::CreateDirectoryExW(templateDirectory, name, security);
}

w32::DWORD CSystemIO::GetCurrentDirectoryW(w32::DWORD size, w32::LPWSTR buffer) {
    return w32::GetCurrentDirectoryW(size, buffer);
}

w32::BOOL CSystemIO::RemoveDirectoryW(w32::LPCWSTR name) {
    return w32::RemoveDirectoryW(name);
}

w32::BOOL CSystemIO::SetCurrentDirectoryW(w32::LPCWSTR name) {
    return w32::SetCurrentDirectoryW(name);
}

w32::BOOL CSystemIO::ReadDirectoryChangesW(w32::HANDLE, w32::LPVOID, w32::DWORD, w32::BOOL, w32::DWORD, w32::LPDWORD,
                                           w32::LPOVERLAPPED, w32::LPOVERLAPPED_COMPLETION_ROUTINE) {
    return ulvhlps::detail::notimplemented(w32::FALSE);
}

// INVALID_HANDLE_VALUE is passed here instead of null because that is how this call signals
// failure to its callers.
w32::HANDLE CSystemIO::FindFirstChangeNotificationW(w32::LPCWSTR, w32::BOOL, w32::DWORD) {
    return ulvhlps::detail::notimplemented(w32::INVALID_HANDLE_VALUE);
}

w32::BOOL CSystemIO::FindNextChangeNotification(w32::HANDLE) {
    return ulvhlps::detail::notimplemented(w32::FALSE);
}

w32::BOOL CSystemIO::FindCloseChangeNotification(w32::HANDLE) {
    return ulvhlps::detail::notimplemented(w32::FALSE);
}

w32::BOOL CSystemIO::SetFileAttributesW(w32::LPCWSTR name, w32::DWORD attributes) {
    return w32::SetFileAttributesW(name, attributes);
}

w32::UINT CSystemIO::GetWindowsDirectoryW(w32::LPWSTR buffer, w32::UINT size) {
    return w32::GetWindowsDirectoryW(buffer, size);
}

w32::HANDLE CSystemIO::CreateMailslotW(w32::LPCWSTR name, w32::DWORD maxMessageSize, w32::DWORD readTimeout,
                                       w32::LPSECURITY_ATTRIBUTES security) {
    return w32::CreateMailslotW(name, maxMessageSize, readTimeout, security);
}

// Each output pointer may be null when the caller does not need that value.
w32::BOOL CSystemIO::GetMailslotInfo(w32::HANDLE mailslot, w32::LPDWORD maxMessageSize, w32::LPDWORD nextSize,
                                     w32::LPDWORD messageCount, w32::LPDWORD readTimeout) {
    return w32::GetMailslotInfo(mailslot, maxMessageSize, nextSize, messageCount, readTimeout);
}

w32::BOOL CSystemIO::SetMailslotInfo(w32::HANDLE, w32::DWORD) {
    return ulvhlps::detail::notimplemented(w32::FALSE);
}
w32::BOOL CSystemIO::CopyFileExW(w32::LPCWSTR existing, w32::LPCWSTR target, w32::LPPROGRESS_ROUTINE progress,
                                 w32::LPVOID, w32::LPBOOL, w32::DWORD flags) {
    // Only a plain copy can be mapped to CopyFileW, which has no progress callback and a single
    // option. Flags of 3 leave 2 after the mask and are turned away; flags of 0 or 1 pass.
    if (progress || (flags & ~w32::COPY_FILE_FAIL_IF_EXISTS) != 0) return ulvhlps::detail::notimplemented(w32::FALSE);
    // The one supported flag becomes the BOOL that CopyFileW expects: flags 0 overwrites an
    // existing target, flags 1 makes the copy fail.
    return w32::CopyFileW(existing, target, (flags & w32::COPY_FILE_FAIL_IF_EXISTS) ? w32::TRUE : w32::FALSE);
}
