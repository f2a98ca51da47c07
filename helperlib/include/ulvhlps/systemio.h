// ISystemIO: the file, folder and mailslot calls that a host may replace
// for every module of its process (see ulvhlps/providers.h). CSystemIO, the
// default, forwards each slot to the platform call of the same name with
// the same arguments and result.
//
// Slots the platform does not offer report failure as the Windows call does
// (FALSE, a null or INVALID_HANDLE_VALUE handle) with the last error
// ERROR_CALL_NOT_IMPLEMENTED:
//   8 GetQueuedCompletionStatus, 9 PostQueuedCompletionStatus, 10 CreateIoCompletionPort, 34
//   ReadDirectoryChangesW, 35 FindFirstChangeNotificationW, 36 FindNextChangeNotification, 37
//   FindCloseChangeNotification, 42 SetMailslotInfo.
// CopyFileExW copies through CopyFileW when no progress routine is given and
// the flags ask at most COPY_FILE_FAIL_IF_EXISTS; other requests are not
// offered.
#pragma once

#include "ulvhlps/systemtypes.h"
#include "w32/file.h"
#include "w32/types.h"

// Routes file, folder and mailslot calls through a table of virtual functions, so that one object
// can stand between the modules and the platform. Callers hold an ISystemIO pointer and use it as
// they would the Windows calls: open, work on the handle, then release it with the matching close
// slot. The interface has no data, so what links one call to the next is the handle and the last
// error. The order of declaration fixes the slot numbers, counted from 0; inserting, removing or
// moving a function shifts those behind it and breaks modules built against the old order.
class ISystemIO {
public:
    // Failure is INVALID_HANDLE_VALUE, not null, so a plain null test would take a failed open for
    // a good handle.
    virtual w32::HANDLE CreateFileW(w32::LPCWSTR name, w32::DWORD access, w32::DWORD share,
                                    w32::LPSECURITY_ATTRIBUTES security, w32::DWORD disposition,
                                    w32::DWORD flagsAndAttributes, w32::HANDLE templateFile) = 0;
    // At the end of a file a synchronous read succeeds with a count of 0, so a read loop has to
    // test the count as well as the result.
    virtual w32::BOOL ReadFile(w32::HANDLE file, w32::LPVOID buffer, w32::DWORD toRead, w32::LPDWORD read,
                               w32::LPOVERLAPPED overlapped) = 0;
    virtual w32::BOOL WriteFile(w32::HANDLE file, w32::LPCVOID buffer, w32::DWORD toWrite, w32::LPDWORD written,
                                w32::LPOVERLAPPED overlapped) = 0;
    // Ends handles from CreateFileW and CreateMailslotW. Search handles from FindFirstFileW belong
    // to FindClose instead.
    virtual w32::BOOL CloseHandle(w32::HANDLE object) = 0;
    // Returns the low 32 bits and stores the high 32 through sizeHigh: a file of 4,294,967,301
    // bytes gives 5 with a high part of 1. The result 0xFFFFFFFF can be a real low part or a
    // failure, and only the last error tells them apart. GetFileSizeEx avoids this by returning
    // the size and the success separately.
    virtual w32::DWORD GetFileSize(w32::HANDLE file, w32::LPDWORD sizeHigh) = 0;
    virtual w32::BOOL GetFileSizeEx(w32::HANDLE file, w32::PLARGE_INTEGER size) = 0;
    // With a null distanceHigh the distance is a signed 32-bit number; otherwise the two parts
    // form one signed 64-bit distance, and the high part of the new position is written back
    // through the same pointer. A result of 0xFFFFFFFF is as ambiguous as in GetFileSize.
    virtual w32::DWORD SetFilePointer(w32::HANDLE file, w32::LONG distance, w32::PLONG distanceHigh,
                                      w32::DWORD method) = 0;
    // Takes the 64-bit distance by value. The new position may be left out by passing null.
    virtual w32::BOOL SetFilePointerEx(w32::HANDLE file, w32::LARGE_INTEGER distance, w32::PLARGE_INTEGER newPosition,
                                       w32::DWORD method) = 0;
    // Slots 8 to 10 belong together: a port is created, packets are posted to it and then
    // collected here. A replacement that offers one of them needs to offer the others too.
    virtual w32::BOOL GetQueuedCompletionStatus(w32::HANDLE port, w32::LPDWORD bytes, w32::PULONG_PTR key,
                                                w32::LPOVERLAPPED* overlapped, w32::DWORD milliseconds) = 0;
    virtual w32::BOOL PostQueuedCompletionStatus(w32::HANDLE port, w32::DWORD bytes, w32::ULONG_PTR key,
                                                 w32::LPOVERLAPPED overlapped) = 0;
    // Reports failure as a null handle, unlike CreateFileW, so the two results need different
    // tests.
    virtual w32::HANDLE CreateIoCompletionPort(w32::HANDLE file, w32::HANDLE existingPort, w32::ULONG_PTR key,
                                               w32::DWORD concurrentThreads) = 0;
    virtual w32::BOOL FlushFileBuffers(w32::HANDLE file) = 0;
    // Failure is 0xFFFFFFFF (INVALID_FILE_ATTRIBUTES). It has the directory bit and the others
    // set, so compare with it before testing single bits.
    virtual w32::DWORD GetFileAttributesW(w32::LPCWSTR name) = 0;
    virtual w32::BOOL GetFileAttributesExW(w32::LPCWSTR name, w32::GET_FILEEX_INFO_LEVELS level,
                                           w32::LPVOID info) = 0;
    // Cuts or extends the file at the current position, so the position has to be set first with
    // one of the SetFilePointer slots.
    virtual w32::BOOL SetEndOfFile(w32::HANDLE file) = 0;
    // Offset and length are 64-bit numbers split in halves: offsetHigh 1 with offsetLow 0 starts
    // the range at byte 4,294,967,296. The range may lie beyond the end of the file.
    virtual w32::BOOL LockFile(w32::HANDLE file, w32::DWORD offsetLow, w32::DWORD offsetHigh, w32::DWORD lengthLow,
                               w32::DWORD lengthHigh) = 0;
    // Has no offset parameters: the start of the range is read from the overlapped structure,
    // which is therefore required even for a synchronous handle. The reserved argument must be 0.
    virtual w32::BOOL LockFileEx(w32::HANDLE file, w32::DWORD flags, w32::DWORD reserved, w32::DWORD lengthLow,
                                 w32::DWORD lengthHigh, w32::LPOVERLAPPED overlapped) = 0;
    // The range must be exactly one that was locked; part of a range, or two neighbouring ranges
    // in one call, cannot be unlocked.
    virtual w32::BOOL UnlockFile(w32::HANDLE file, w32::DWORD offsetLow, w32::DWORD offsetHigh, w32::DWORD lengthLow,
                                 w32::DWORD lengthHigh) = 0;
    virtual w32::BOOL UnlockFileEx(w32::HANDLE file, w32::DWORD reserved, w32::DWORD lengthLow, w32::DWORD lengthHigh,
                                   w32::LPOVERLAPPED overlapped) = 0;
    // Already fills data with the first match, so a loop handles that entry before it calls
    // FindNextFileW. Failure, including no match, is INVALID_HANDLE_VALUE.
    virtual w32::HANDLE FindFirstFileW(w32::LPCWSTR pattern, w32::LPWIN32_FIND_DATAW data) = 0;
    // FALSE ends the search in the normal way when the last error is ERROR_NO_MORE_FILES; another
    // error means that the listing is incomplete.
    virtual w32::BOOL FindNextFileW(w32::HANDLE find, w32::LPWIN32_FIND_DATAW data) = 0;
    virtual w32::BOOL FindClose(w32::HANDLE find) = 0;
    virtual w32::BOOL CopyFileW(w32::LPCWSTR existing, w32::LPCWSTR target, w32::BOOL failIfExists) = 0;
    virtual w32::BOOL CopyFileExW(w32::LPCWSTR existing, w32::LPCWSTR target, w32::LPPROGRESS_ROUTINE progress,
                                  w32::LPVOID data, w32::LPBOOL cancel, w32::DWORD flags) = 0;
    virtual w32::BOOL DeleteFileW(w32::LPCWSTR name) = 0;
    // With unique 0 the call picks a free name and creates an empty file, which the caller has to
    // delete; with another value it only forms the name and does not check that it is free. The
    // output needs room for MAX_PATH characters.
    virtual w32::UINT GetTempFileNameW(w32::LPCWSTR path, w32::LPCWSTR prefix, w32::UINT unique,
                                       w32::LPWSTR tempFileName) = 0;
    // Size comes before buffer here, but after it in GetWindowsDirectoryW. The size counts
    // characters. A result below size is the length without the terminator; a larger one is the
    // room needed, terminator included, and the buffer then holds no usable path.
    virtual w32::DWORD GetTempPathW(w32::DWORD size, w32::LPWSTR buffer) = 0;
    virtual w32::BOOL MoveFileW(w32::LPCWSTR existing, w32::LPCWSTR target) = 0;
    // The flags decide whether an existing target is replaced; MoveFileW has no such choice and
    // fails when the target exists.
    virtual w32::BOOL MoveFileExW(w32::LPCWSTR existing, w32::LPCWSTR target, w32::DWORD flags) = 0;
    virtual w32::BOOL CreateDirectoryW(w32::LPCWSTR name, w32::LPSECURITY_ATTRIBUTES security) = 0;
    virtual w32::BOOL CreateDirectoryExW(w32::LPCWSTR templateDirectory, w32::LPCWSTR name,
                                         w32::LPSECURITY_ATTRIBUTES security) = 0;
    virtual w32::DWORD GetCurrentDirectoryW(w32::DWORD size, w32::LPWSTR buffer) = 0;
    // Removes empty folders only, so the contents have to be deleted first.
    virtual w32::BOOL RemoveDirectoryW(w32::LPCWSTR name) = 0;
    // Changes the folder for the whole process, and so the meaning of relative names used by other
    // threads and modules.
    virtual w32::BOOL SetCurrentDirectoryW(w32::LPCWSTR name) = 0;
    virtual w32::BOOL ReadDirectoryChangesW(w32::HANDLE directory, w32::LPVOID buffer, w32::DWORD size,
                                            w32::BOOL watchSubtree, w32::DWORD filter, w32::LPDWORD returned,
                                            w32::LPOVERLAPPED overlapped,
                                            w32::LPOVERLAPPED_COMPLETION_ROUTINE completion) = 0;
    virtual w32::HANDLE FindFirstChangeNotificationW(w32::LPCWSTR path, w32::BOOL watchSubtree,
                                                     w32::DWORD filter) = 0;
    virtual w32::BOOL FindNextChangeNotification(w32::HANDLE notification) = 0;
    virtual w32::BOOL FindCloseChangeNotification(w32::HANDLE notification) = 0;
    // Replaces the whole attribute set; to change one bit, read the set with GetFileAttributesW,
    // alter it and write it back.
    virtual w32::BOOL SetFileAttributesW(w32::LPCWSTR name, w32::DWORD attributes) = 0;
    virtual w32::UINT GetWindowsDirectoryW(w32::LPWSTR buffer, w32::UINT size) = 0;
    // Makes the reading end of a mailslot; writers open the same name with CreateFileW. A
    // maxMessageSize of 0 sets no limit, and readTimeout is in milliseconds.
    virtual w32::HANDLE CreateMailslotW(w32::LPCWSTR name, w32::DWORD maxMessageSize, w32::DWORD readTimeout,
                                        w32::LPSECURITY_ATTRIBUTES security) = 0;
    // Output pointers may be null for values that are not wanted. With no message waiting,
    // nextSize receives MAILSLOT_NO_MESSAGE, which must not be used as a buffer size.
    virtual w32::BOOL GetMailslotInfo(w32::HANDLE mailslot, w32::LPDWORD maxMessageSize, w32::LPDWORD nextSize,
                                      w32::LPDWORD messageCount, w32::LPDWORD readTimeout) = 0;
    virtual w32::BOOL SetMailslotInfo(w32::HANDLE mailslot, w32::DWORD readTimeout) = 0;

protected:
    // Protected and not virtual: deleting through an ISystemIO pointer does not compile, so
    // whoever made the object has to end its life through its own type.
    ~ISystemIO() = default;
};

// Default implementation with no data members: its result depends only on the arguments and on the
// state kept by the platform, so one instance can serve many callers. A host can derive from it
// and override just the slots it wants to change, inheriting the rest.
class CSystemIO : public ISystemIO {
public:
    virtual w32::HANDLE CreateFileW(w32::LPCWSTR name, w32::DWORD access, w32::DWORD share,
                                    w32::LPSECURITY_ATTRIBUTES security, w32::DWORD disposition,
                                    w32::DWORD flagsAndAttributes, w32::HANDLE templateFile) override;
    virtual w32::BOOL ReadFile(w32::HANDLE file, w32::LPVOID buffer, w32::DWORD toRead, w32::LPDWORD read,
                               w32::LPOVERLAPPED overlapped) override;
    virtual w32::BOOL WriteFile(w32::HANDLE file, w32::LPCVOID buffer, w32::DWORD toWrite, w32::LPDWORD written,
                                w32::LPOVERLAPPED overlapped) override;
    virtual w32::BOOL CloseHandle(w32::HANDLE object) override;
    virtual w32::DWORD GetFileSize(w32::HANDLE file, w32::LPDWORD sizeHigh) override;
    virtual w32::BOOL GetFileSizeEx(w32::HANDLE file, w32::PLARGE_INTEGER size) override;
    virtual w32::DWORD SetFilePointer(w32::HANDLE file, w32::LONG distance, w32::PLONG distanceHigh,
                                      w32::DWORD method) override;
    virtual w32::BOOL SetFilePointerEx(w32::HANDLE file, w32::LARGE_INTEGER distance, w32::PLARGE_INTEGER newPosition,
                                       w32::DWORD method) override;
    virtual w32::BOOL GetQueuedCompletionStatus(w32::HANDLE port, w32::LPDWORD bytes, w32::PULONG_PTR key,
                                                w32::LPOVERLAPPED* overlapped, w32::DWORD milliseconds) override;
    virtual w32::BOOL PostQueuedCompletionStatus(w32::HANDLE port, w32::DWORD bytes, w32::ULONG_PTR key,
                                                 w32::LPOVERLAPPED overlapped) override;
    virtual w32::HANDLE CreateIoCompletionPort(w32::HANDLE file, w32::HANDLE existingPort, w32::ULONG_PTR key,
                                               w32::DWORD concurrentThreads) override;
    virtual w32::BOOL FlushFileBuffers(w32::HANDLE file) override;
    virtual w32::DWORD GetFileAttributesW(w32::LPCWSTR name) override;
    virtual w32::BOOL GetFileAttributesExW(w32::LPCWSTR name, w32::GET_FILEEX_INFO_LEVELS level,
                                           w32::LPVOID info) override;
    virtual w32::BOOL SetEndOfFile(w32::HANDLE file) override;
    virtual w32::BOOL LockFile(w32::HANDLE file, w32::DWORD offsetLow, w32::DWORD offsetHigh, w32::DWORD lengthLow,
                               w32::DWORD lengthHigh) override;
    virtual w32::BOOL LockFileEx(w32::HANDLE file, w32::DWORD flags, w32::DWORD reserved, w32::DWORD lengthLow,
                                 w32::DWORD lengthHigh, w32::LPOVERLAPPED overlapped) override;
    virtual w32::BOOL UnlockFile(w32::HANDLE file, w32::DWORD offsetLow, w32::DWORD offsetHigh, w32::DWORD lengthLow,
                                 w32::DWORD lengthHigh) override;
    virtual w32::BOOL UnlockFileEx(w32::HANDLE file, w32::DWORD reserved, w32::DWORD lengthLow, w32::DWORD lengthHigh,
                                   w32::LPOVERLAPPED overlapped) override;
    virtual w32::HANDLE FindFirstFileW(w32::LPCWSTR pattern, w32::LPWIN32_FIND_DATAW data) override;
    virtual w32::BOOL FindNextFileW(w32::HANDLE find, w32::LPWIN32_FIND_DATAW data) override;
    virtual w32::BOOL FindClose(w32::HANDLE find) override;
    virtual w32::BOOL CopyFileW(w32::LPCWSTR existing, w32::LPCWSTR target, w32::BOOL failIfExists) override;
    // With no progress routine, flags 0 overwrites an existing target and flags 0x1 fails on it,
    // like failIfExists in CopyFileW. A flag value of 0x2 goes beyond what is offered and is
    // refused.
    virtual w32::BOOL CopyFileExW(w32::LPCWSTR existing, w32::LPCWSTR target, w32::LPPROGRESS_ROUTINE progress,
                                  w32::LPVOID data, w32::LPBOOL cancel, w32::DWORD flags) override;
    virtual w32::BOOL DeleteFileW(w32::LPCWSTR name) override;
    virtual w32::UINT GetTempFileNameW(w32::LPCWSTR path, w32::LPCWSTR prefix, w32::UINT unique,
                                       w32::LPWSTR tempFileName) override;
    virtual w32::DWORD GetTempPathW(w32::DWORD size, w32::LPWSTR buffer) override;
    virtual w32::BOOL MoveFileW(w32::LPCWSTR existing, w32::LPCWSTR target) override;
    virtual w32::BOOL MoveFileExW(w32::LPCWSTR existing, w32::LPCWSTR target, w32::DWORD flags) override;
    virtual w32::BOOL CreateDirectoryW(w32::LPCWSTR name, w32::LPSECURITY_ATTRIBUTES security) override;
    virtual w32::BOOL CreateDirectoryExW(w32::LPCWSTR templateDirectory, w32::LPCWSTR name,
                                         w32::LPSECURITY_ATTRIBUTES security) override;
    virtual w32::DWORD GetCurrentDirectoryW(w32::DWORD size, w32::LPWSTR buffer) override;
    virtual w32::BOOL RemoveDirectoryW(w32::LPCWSTR name) override;
    virtual w32::BOOL SetCurrentDirectoryW(w32::LPCWSTR name) override;
    virtual w32::BOOL ReadDirectoryChangesW(w32::HANDLE directory, w32::LPVOID buffer, w32::DWORD size,
                                            w32::BOOL watchSubtree, w32::DWORD filter, w32::LPDWORD returned,
                                            w32::LPOVERLAPPED overlapped,
                                            w32::LPOVERLAPPED_COMPLETION_ROUTINE completion) override;
    virtual w32::HANDLE FindFirstChangeNotificationW(w32::LPCWSTR path, w32::BOOL watchSubtree,
                                                     w32::DWORD filter) override;
    virtual w32::BOOL FindNextChangeNotification(w32::HANDLE notification) override;
    virtual w32::BOOL FindCloseChangeNotification(w32::HANDLE notification) override;
    virtual w32::BOOL SetFileAttributesW(w32::LPCWSTR name, w32::DWORD attributes) override;
    virtual w32::UINT GetWindowsDirectoryW(w32::LPWSTR buffer, w32::UINT size) override;
    virtual w32::HANDLE CreateMailslotW(w32::LPCWSTR name, w32::DWORD maxMessageSize, w32::DWORD readTimeout,
                                        w32::LPSECURITY_ATTRIBUTES security) override;
    virtual w32::BOOL GetMailslotInfo(w32::HANDLE mailslot, w32::LPDWORD maxMessageSize, w32::LPDWORD nextSize,
                                      w32::LPDWORD messageCount, w32::LPDWORD readTimeout) override;
    // As this slot is not offered, the read timeout given to CreateMailslotW cannot be changed
    // through this class later.
    virtual w32::BOOL SetMailslotInfo(w32::HANDLE mailslot, w32::DWORD readTimeout) override;
    // Virtual so that a class derived from this one can be deleted through a CSystemIO pointer.
    // Being declared here, behind the inherited slots, it leaves their numbers 0 to 42 as they
    // are.
    virtual ~CSystemIO() = default;
};

namespace ulvhlps {
using ::CSystemIO;
using ::ISystemIO;
}  // namespace ulvhlps
