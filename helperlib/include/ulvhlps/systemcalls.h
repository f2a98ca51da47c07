// SystemCalls: one object whose virtual slots each make one Windows call
// with exactly that call's arguments and result, reached through
// ulvhlps::getsystemcalls. The printer installation code and the fax TIFF
// library make their spooler, registry, file and process calls through it.
// The slots add no checks and no logging: each reports what the platform
// call reports.
//
// Slots whose facility the platform layer does not offer (serial ports,
// timer queues, completion ports, directory change notifications, thread
// creation, security descriptors and tokens, the print spooler, shell
// execution records, tool-help snapshots, process opening, resources, DOS
// device names) fail the way the Windows call reports failure and set the
// last error to ERROR_CALL_NOT_IMPLEMENTED (120): FALSE, a null or
// INVALID_HANDLE_VALUE handle (as the Windows call gives), 0 for lengths,
// WAIT_FAILED, -1 from DocumentProperties, ERROR_CALL_NOT_IMPLEMENTED as
// the result of SetNamedSecurityInfo, and SE_ERR_NOASSOC (31) from
// FindExecutable. These are:
//   6 QueryDosDeviceW, 7 QueryDosDeviceA, 9 DeleteTimerQueueTimer, 10 CreateTimerQueueTimer,
//   29 PurgeComm, 30 SetCommMask, 31 WaitCommEvent, 32 SetCommTimeouts, 33 SetupComm,
//   34 GetCommState, 35 SetCommState, 36 CreateThread, 62 GetQueuedCompletionStatus,
//   68 PostQueuedCompletionStatus, 69 CreateIoCompletionPort, 72 ReadDirectoryChangesW,
//   80 InitializeSecurityDescriptor, 81 SetSecurityDescriptorDacl, 84 RegisterWaitForSingleObject,
//   85 UnregisterWait, 86 DeletePortA, 87 EnumPrintersA, 88 AddPrinterA, 89 DeletePrinter,
//   90 OpenPrinterA, 91 OpenPrinterW, 92 ClosePrinter, 93 AddPrinterDriverA,
//   94 EnumPrinterDriversA, 95 DeletePrinterDriverA, 96 AddMonitorA, 97 DeleteMonitorA,
//   98 EnumMonitorsA, 99 XcvDataW, 101 GetPrinterDriverDirectoryA, 102 DocumentPropertiesA,
//   103 DocumentPropertiesW, 111 ShellExecuteExA, 112 ShellExecuteExW, 113 FindExecutableA,
//   114 FindExecutableW, 117 OpenProcess, 119 WaitForInputIdle, 120 CreateToolhelp32Snapshot,
//   121 Process32First, 122 Process32Next, 124 SetNamedSecurityInfoA, 125 SetNamedSecurityInfoW,
//   126 OpenProcessToken, 127 GetTokenInformation, 128 FindResourceExA, 129 FindResourceExW,
//   130 LoadResource, 131 LockResource, 132 FreeResource, 133 LoadStringA, 134 LoadStringW.
#pragma once

#include "ulvhlps/systemtypes.h"
#include "w32/file.h"
#include "w32/types.h"

// Routes Windows calls through one virtual table, so code that gets the object from getsystemcalls
// reaches the platform without naming it directly. Declaration order fixes the slot numbers, from
// 0 for CloseHandle to 135 for WideCharToMultiByte, and the list above uses that numbering. A
// method inserted in the middle shifts all later slots and breaks callers built against the former
// order. The class declares no data: what links one call to the next is the handles callers hold
// and the thread's last error, which must be read before another call replaces it.
class SystemCalls {
public:
    // handles, system, modules, time
    virtual w32::BOOL CloseHandle(w32::HANDLE object);
    // The result means two things: the length without terminator when the path fitted, or the size
    // needed with terminator when it did not. For a path of 19 characters, size 20 gives 19 and
    // size 19 gives 20, so success is a nonzero result below size.
    virtual w32::UINT GetSystemDirectoryA(w32::LPSTR buffer, w32::UINT size);
    // size is read and written: the capacity going in, the length without terminator coming out.
    // Set it again before each call; after a 9-character name it holds 9, too small for the same
    // name plus its terminator.
    virtual w32::BOOL GetComputerNameA(w32::LPSTR buffer, w32::LPDWORD size);
    // The return value only tells whether the call completed; the window's own answer arrives in
    // *result. Zero covers a timeout as well as a failure, so *result has no meaning then.
    virtual w32::LRESULT SendMessageTimeoutA(w32::HWND window, w32::UINT message, w32::WPARAM wParam,
                                             w32::LPARAM lParam, w32::UINT flags, w32::UINT timeout,
                                             w32::DWORD_PTR* result);
    // A path that does not fit is cut and the result equals size, so a nonzero result alone does
    // not prove the path whole. A null module asks for the executable of the process.
    virtual w32::DWORD GetModuleFileNameA(w32::HMODULE module, w32::LPSTR fileName, w32::DWORD size);
    virtual w32::DWORD GetModuleFileNameW(w32::HMODULE module, w32::LPWSTR fileName, w32::DWORD size);
    // The wide form stands before the narrow one here, the reverse of the other pairs in this
    // class. Sorting the two would swap slots 6 and 7, whose parameter lists differ only in
    // character width.
    virtual w32::DWORD QueryDosDeviceW(w32::LPCWSTR deviceName, w32::LPWSTR targetPath, w32::DWORD max);
    virtual w32::DWORD QueryDosDeviceA(w32::LPCSTR deviceName, w32::LPSTR targetPath, w32::DWORD max);
    virtual void GetLocalTime(w32::LPSYSTEMTIME time);

    // timer queues, mailslots
    virtual w32::BOOL DeleteTimerQueueTimer(w32::HANDLE timerQueue, w32::HANDLE timer, w32::HANDLE completionEvent);
    // Because this reports FALSE, *newTimer must not be taken for a timer or handed to
    // DeleteTimerQueueTimer, and no callback will come.
    virtual w32::BOOL CreateTimerQueueTimer(w32::PHANDLE newTimer, w32::HANDLE timerQueue,
                                            w32::WAITORTIMERCALLBACK callback, w32::PVOID parameter,
                                            w32::DWORD dueTime, w32::DWORD period, w32::ULONG flags);
    // Failure is INVALID_HANDLE_VALUE, not null, so a null test would let a failed handle through.
    // CloseHandle ends the mailslot.
    virtual w32::HANDLE CreateMailslotA(w32::LPCSTR name, w32::DWORD maxMessageSize, w32::DWORD readTimeout,
                                        w32::LPSECURITY_ATTRIBUTES security);
    virtual w32::HANDLE CreateMailslotW(w32::LPCWSTR name, w32::DWORD maxMessageSize, w32::DWORD readTimeout,
                                        w32::LPSECURITY_ATTRIBUTES security);

    // registry
    virtual w32::LONG RegCreateKeyExA(w32::HKEY key, w32::LPCSTR subKey, w32::DWORD reserved, w32::LPSTR keyClass,
                                      w32::DWORD options, w32::REGSAM desired, w32::LPSECURITY_ATTRIBUTES security,
                                      w32::PHKEY result, w32::LPDWORD disposition);
    // Registry slots return the error code itself, 0 for success, so a test written for BOOL
    // results reads them backwards. *disposition tells a newly created key (1) from one that
    // already existed (2).
    virtual w32::LONG RegCreateKeyExW(w32::HKEY key, w32::LPCWSTR subKey, w32::DWORD reserved, w32::LPWSTR keyClass,
                                      w32::DWORD options, w32::REGSAM desired, w32::LPSECURITY_ATTRIBUTES security,
                                      w32::PHKEY result, w32::LPDWORD disposition);
    // Opens existing keys only; a missing one gives ERROR_FILE_NOT_FOUND (2) and creates nothing,
    // unlike RegCreateKeyExA.
    virtual w32::LONG RegOpenKeyExA(w32::HKEY key, w32::LPCSTR subKey, w32::DWORD options, w32::REGSAM desired,
                                    w32::PHKEY result);
    virtual w32::LONG RegOpenKeyExW(w32::HKEY key, w32::LPCWSTR subKey, w32::DWORD options, w32::REGSAM desired,
                                    w32::PHKEY result);
    // Counterpart of the create and open slots above. Registry keys go here, not to CloseHandle.
    virtual w32::LONG RegCloseKey(w32::HKEY key);
    // dataSize holds the buffer size going in and the value's size coming out, so reset it before
    // reusing it. Too small a buffer gives ERROR_MORE_DATA (234). Stored text may lack a
    // terminator, which the reader must then add.
    virtual w32::LONG RegQueryValueExA(w32::HKEY key, w32::LPCSTR valueName, w32::LPDWORD reserved, w32::LPDWORD type,
                                       w32::LPBYTE data, w32::LPDWORD dataSize);
    // dataSize counts bytes here too, not characters: a buffer of 260 wide characters is passed as
    // 520.
    virtual w32::LONG RegQueryValueExW(w32::HKEY key, w32::LPCWSTR valueName, w32::LPDWORD reserved,
                                       w32::LPDWORD type, w32::LPBYTE data, w32::LPDWORD dataSize);
    // For text, dataSize includes the terminator: "abc" is stored with 4.
    virtual w32::LONG RegSetValueExA(w32::HKEY key, w32::LPCSTR valueName, w32::DWORD reserved, w32::DWORD type,
                                     const w32::BYTE* data, w32::DWORD dataSize);
    // The same text "abc" needs 8 here, four 2-byte units with the terminator; passing the
    // character count would store half of it.
    virtual w32::LONG RegSetValueExW(w32::HKEY key, w32::LPCWSTR valueName, w32::DWORD reserved, w32::DWORD type,
                                     const w32::BYTE* data, w32::DWORD dataSize);
    // With asynchronous set, the call returns at once and event is signalled later; without it,
    // the calling thread blocks until a change. One call reports one change, so a watcher must
    // register again after each signal.
    virtual w32::LONG RegNotifyChangeKeyValue(w32::HKEY key, w32::BOOL watchSubtree, w32::DWORD notifyFilter,
                                              w32::HANDLE event, w32::BOOL asynchronous);

    // profile files
    virtual w32::DWORD GetProfileStringA(w32::LPCSTR section, w32::LPCSTR keyName, w32::LPCSTR defaultValue,
                                         w32::LPSTR buffer, w32::DWORD size);
    // Returns the characters copied without the terminator. Text that is cut gives size - 1, so
    // that result calls for a larger buffer and another try.
    virtual w32::DWORD GetProfileStringW(w32::LPCWSTR section, w32::LPCWSTR keyName, w32::LPCWSTR defaultValue,
                                         w32::LPWSTR buffer, w32::DWORD size);
    // Null deletes instead of writing: a null value removes the key, a null keyName the whole
    // section. An empty value must therefore be passed as "", not null.
    virtual w32::BOOL WriteProfileStringA(w32::LPCSTR section, w32::LPCSTR keyName, w32::LPCSTR value);
    virtual w32::BOOL WriteProfileStringW(w32::LPCWSTR section, w32::LPCWSTR keyName, w32::LPCWSTR value);
    // A fileName without a path is looked up in the Windows directory, not the current one, so
    // pass a full path for a file kept elsewhere.
    virtual w32::DWORD GetPrivateProfileStringA(w32::LPCSTR section, w32::LPCSTR keyName, w32::LPCSTR defaultValue,
                                                w32::LPSTR buffer, w32::DWORD size, w32::LPCSTR fileName);
    virtual w32::DWORD GetPrivateProfileStringW(w32::LPCWSTR section, w32::LPCWSTR keyName, w32::LPCWSTR defaultValue,
                                                w32::LPWSTR buffer, w32::DWORD size, w32::LPCWSTR fileName);

    // serial ports
    virtual w32::BOOL PurgeComm(w32::HANDLE file, w32::DWORD flags);
    virtual w32::BOOL SetCommMask(w32::HANDLE file, w32::DWORD eventMask);
    // Overlapped callers usually go on to wait when the last error is ERROR_IO_PENDING (997). Here
    // it is 120, so nothing is pending and the event in overlapped must not be waited for.
    virtual w32::BOOL WaitCommEvent(w32::HANDLE file, w32::LPDWORD eventMask, w32::LPOVERLAPPED overlapped);
    virtual w32::BOOL SetCommTimeouts(w32::HANDLE file, w32::LPCOMMTIMEOUTS timeouts);
    virtual w32::BOOL SetupComm(w32::HANDLE file, w32::DWORD inQueue, w32::DWORD outQueue);
    // Callers normally fill dcb here, change some fields and pass it to SetCommState. After FALSE,
    // dcb holds no port settings to build on.
    virtual w32::BOOL GetCommState(w32::HANDLE file, w32::LPDCB dcb);
    virtual w32::BOOL SetCommState(w32::HANDLE file, w32::LPDCB dcb);

    // threads, events
    virtual w32::HANDLE CreateThread(w32::LPSECURITY_ATTRIBUTES security, w32::SIZE_T stackSize,
                                     w32::LPTHREAD_START_ROUTINE start, w32::LPVOID parameter,
                                     w32::DWORD creationFlags, w32::LPDWORD threadId);
    // Failure is null. A name already in use still gives a valid handle, to the existing event,
    // with last error ERROR_ALREADY_EXISTS (183); manualReset and initialState are then ignored.
    virtual w32::HANDLE CreateEventA(w32::LPSECURITY_ATTRIBUTES security, w32::BOOL manualReset,
                                     w32::BOOL initialState, w32::LPCSTR name);
    virtual w32::HANDLE CreateEventW(w32::LPSECURITY_ATTRIBUTES security, w32::BOOL manualReset,
                                     w32::BOOL initialState, w32::LPCWSTR name);

    // files and folders
    virtual w32::HANDLE CreateFileA(w32::LPCSTR name, w32::DWORD access, w32::DWORD share,
                                    w32::LPSECURITY_ATTRIBUTES security, w32::DWORD disposition,
                                    w32::DWORD flagsAndAttributes, w32::HANDLE templateFile);
    // Failure is INVALID_HANDLE_VALUE, whereas the event, mutex and mapping slots return null.
    // Each result needs the test that fits its call.
    virtual w32::HANDLE CreateFileW(w32::LPCWSTR name, w32::DWORD access, w32::DWORD share,
                                    w32::LPSECURITY_ATTRIBUTES security, w32::DWORD disposition,
                                    w32::DWORD flagsAndAttributes, w32::HANDLE templateFile);
    // TRUE with *read at 0 marks the end of a synchronous file, so a read loop must check the
    // count as well as the result.
    virtual w32::BOOL ReadFile(w32::HANDLE file, w32::LPVOID buffer, w32::DWORD toRead, w32::LPDWORD read,
                               w32::LPOVERLAPPED overlapped);
    virtual w32::BOOL WriteFile(w32::HANDLE file, w32::LPCVOID buffer, w32::DWORD toWrite, w32::LPDWORD written,
                                w32::LPOVERLAPPED overlapped);
    // 0xFFFFFFFF is both the failure value and a possible low half of a position: 0x1FFFFFFFF
    // returns it with *distanceHigh at 1. When distanceHigh is given, only the last error tells
    // the two apart.
    virtual w32::DWORD SetFilePointer(w32::HANDLE file, w32::LONG distance, w32::PLONG distanceHigh,
                                      w32::DWORD method);
    // Reports success separately from the 64-bit position, so it has none of SetFilePointer's
    // ambiguity.
    virtual w32::BOOL SetFilePointerEx(w32::HANDLE file, w32::LARGE_INTEGER distance, w32::PLARGE_INTEGER newPosition,
                                       w32::DWORD method);
    virtual w32::BOOL GetFileSizeEx(w32::HANDLE file, w32::PLARGE_INTEGER size);
    virtual w32::BOOL GetFileTime(w32::HANDLE file, w32::LPFILETIME creation, w32::LPFILETIME lastAccess,
                                  w32::LPFILETIME lastWrite);
    virtual w32::BOOL DeleteFileA(w32::LPCSTR name);
    virtual w32::BOOL DeleteFileW(w32::LPCWSTR name);
    virtual w32::BOOL CopyFileA(w32::LPCSTR existing, w32::LPCSTR target, w32::BOOL failIfExists);
    virtual w32::BOOL CopyFileW(w32::LPCWSTR existing, w32::LPCWSTR target, w32::BOOL failIfExists);
    // Compare with 0xFFFFFFFF before testing bits: the failure value has every bit set, so a
    // missing file would pass a test for the directory bit (0x10).
    virtual w32::DWORD GetFileAttributesA(w32::LPCSTR name);
    virtual w32::DWORD GetFileAttributesW(w32::LPCWSTR name);
    virtual w32::BOOL GetFileAttributesExA(w32::LPCSTR name, w32::GET_FILEEX_INFO_LEVELS level, w32::LPVOID info);
    virtual w32::BOOL GetFileAttributesExW(w32::LPCWSTR name, w32::GET_FILEEX_INFO_LEVELS level, w32::LPVOID info);
    // Creates the last folder of the path only; its parents must exist. A folder already there
    // gives FALSE with ERROR_ALREADY_EXISTS (183), which callers may want to accept.
    virtual w32::BOOL CreateDirectoryA(w32::LPCSTR name, w32::LPSECURITY_ATTRIBUTES security);
    virtual w32::BOOL CreateDirectoryW(w32::LPCWSTR name, w32::LPSECURITY_ATTRIBUTES security);
    // Cuts or extends the file at its current position, so the pointer must be moved first.
    virtual w32::BOOL SetEndOfFile(w32::HANDLE file);
    virtual w32::BOOL MoveFileA(w32::LPCSTR existing, w32::LPCSTR target);
    virtual w32::BOOL MoveFileW(w32::LPCWSTR existing, w32::LPCWSTR target);
    // flags decide whether an existing target is replaced; MoveFileA has no such choice and fails
    // on one.
    virtual w32::BOOL MoveFileExA(w32::LPCSTR existing, w32::LPCSTR target, w32::DWORD flags);
    virtual w32::BOOL MoveFileExW(w32::LPCWSTR existing, w32::LPCWSTR target, w32::DWORD flags);
    virtual w32::BOOL GetQueuedCompletionStatus(w32::HANDLE port, w32::LPDWORD bytes, w32::PULONG_PTR key,
                                                w32::LPOVERLAPPED* overlapped, w32::DWORD milliseconds);
    virtual w32::HANDLE FindFirstFileA(w32::LPCSTR pattern, w32::LPWIN32_FIND_DATAA data);
    virtual w32::HANDLE FindFirstFileW(w32::LPCWSTR pattern, w32::LPWIN32_FIND_DATAW data);
    // FALSE also marks the normal end of a listing; ERROR_NO_MORE_FILES (18) tells it from a real
    // failure.
    virtual w32::BOOL FindNextFileA(w32::HANDLE find, w32::LPWIN32_FIND_DATAA data);
    virtual w32::BOOL FindNextFileW(w32::HANDLE find, w32::LPWIN32_FIND_DATAW data);
    // Search handles are closed here and not by CloseHandle.
    virtual w32::BOOL FindClose(w32::HANDLE find);
    virtual w32::BOOL PostQueuedCompletionStatus(w32::HANDLE port, w32::DWORD bytes, w32::ULONG_PTR key,
                                                 w32::LPOVERLAPPED overlapped);
    virtual w32::HANDLE CreateIoCompletionPort(w32::HANDLE file, w32::HANDLE existingPort, w32::ULONG_PTR key,
                                               w32::DWORD concurrentThreads);
    virtual w32::BOOL ReplaceFileA(w32::LPCSTR replaced, w32::LPCSTR replacement, w32::LPCSTR backup,
                                   w32::DWORD flags, w32::LPVOID exclude, w32::LPVOID reserved);
    virtual w32::BOOL ReplaceFileW(w32::LPCWSTR replaced, w32::LPCWSTR replacement, w32::LPCWSTR backup,
                                   w32::DWORD flags, w32::LPVOID exclude, w32::LPVOID reserved);
    virtual w32::BOOL ReadDirectoryChangesW(w32::HANDLE directory, w32::LPVOID buffer, w32::DWORD size,
                                            w32::BOOL watchSubtree, w32::DWORD filter, w32::LPDWORD returned,
                                            w32::LPOVERLAPPED overlapped,
                                            w32::LPOVERLAPPED_COMPLETION_ROUTINE completion);

    // mappings, time
    virtual w32::HANDLE CreateFileMappingA(w32::HANDLE file, w32::LPSECURITY_ATTRIBUTES security, w32::DWORD protect,
                                           w32::DWORD maximumSizeHigh, w32::DWORD maximumSizeLow, w32::LPCSTR name);
    // Failure is null. The offset, split into two halves, must be a multiple of the allocation
    // granularity, and bytes at 0 maps through to the end of the mapping.
    virtual w32::LPVOID MapViewOfFile(w32::HANDLE mapping, w32::DWORD access, w32::DWORD offsetHigh,
                                      w32::DWORD offsetLow, w32::SIZE_T bytes);
    virtual w32::BOOL SystemTimeToFileTime(const w32::SYSTEMTIME* systemTime, w32::LPFILETIME fileTime);
    virtual w32::BOOL FileTimeToSystemTime(const w32::FILETIME* fileTime, w32::LPSYSTEMTIME systemTime);
    virtual w32::LONG CompareFileTime(const w32::FILETIME* first, const w32::FILETIME* second);
    // The count wraps after about 49.7 days. Subtract as unsigned values: from 0xFFFFFFF0 to 0x10
    // gives 0x20, or 32 ms, while comparing the two directly gives the wrong order.
    virtual w32::DWORD GetTickCount();

    // mutexes, security, waits
    virtual w32::HANDLE CreateMutexA(w32::LPSECURITY_ATTRIBUTES security, w32::BOOL initialOwner, w32::LPCSTR name);
    virtual w32::BOOL InitializeSecurityDescriptor(w32::PSECURITY_DESCRIPTOR descriptor, w32::DWORD revision);
    virtual w32::BOOL SetSecurityDescriptorDacl(w32::PSECURITY_DESCRIPTOR descriptor, w32::BOOL daclPresent,
                                                w32::PACL dacl, w32::BOOL daclDefaulted);
    // Not a BOOL: 0 means signalled, 258 a timeout and 0xFFFFFFFF failure. An abandoned mutex
    // gives 0x80, and the caller then owns it.
    virtual w32::DWORD WaitForSingleObject(w32::HANDLE object, w32::DWORD milliseconds);
    // Must come from the thread that owns the mutex, once for each successful wait.
    virtual w32::BOOL ReleaseMutex(w32::HANDLE mutex);
    virtual w32::BOOL RegisterWaitForSingleObject(w32::PHANDLE newWait, w32::HANDLE object,
                                                  w32::WAITORTIMERCALLBACK callback, w32::PVOID context,
                                                  w32::ULONG milliseconds, w32::ULONG flags);
    virtual w32::BOOL UnregisterWait(w32::HANDLE wait);

    // print spooler
    virtual w32::BOOL DeletePortA(w32::LPSTR serverName, w32::HWND window, w32::LPSTR portName);
    // Callers often ask for the size first and expect ERROR_INSUFFICIENT_BUFFER (122). Here the
    // last error is 120, so a loop that grows the buffer must stop on other codes, and *needed
    // gives no size.
    virtual w32::BOOL EnumPrintersA(w32::DWORD flags, w32::LPSTR name, w32::DWORD level, w32::LPBYTE printerEnum,
                                    w32::DWORD size, w32::LPDWORD needed, w32::LPDWORD returned);
    virtual w32::HANDLE AddPrinterA(w32::LPSTR serverName, w32::DWORD level, w32::LPBYTE printer);
    virtual w32::BOOL DeletePrinter(w32::HANDLE printer);
    virtual w32::BOOL OpenPrinterA(w32::LPSTR printerName, w32::LPHANDLE printer, w32::LPPRINTER_DEFAULTSA defaults);
    virtual w32::BOOL OpenPrinterW(w32::LPWSTR printerName, w32::LPHANDLE printer, w32::LPPRINTER_DEFAULTSW defaults);
    virtual w32::BOOL ClosePrinter(w32::HANDLE printer);
    virtual w32::BOOL AddPrinterDriverA(w32::LPSTR serverName, w32::DWORD level, w32::LPBYTE driverInfo);
    virtual w32::BOOL EnumPrinterDriversA(w32::LPSTR serverName, w32::LPSTR environment, w32::DWORD level,
                                          w32::LPBYTE driverInfo, w32::DWORD size, w32::LPDWORD needed,
                                          w32::LPDWORD returned);
    virtual w32::BOOL DeletePrinterDriverA(w32::LPSTR serverName, w32::LPSTR environment, w32::LPSTR driverName);
    virtual w32::BOOL AddMonitorA(w32::LPSTR serverName, w32::DWORD level, w32::LPBYTE monitors);
    virtual w32::BOOL DeleteMonitorA(w32::LPSTR serverName, w32::LPSTR environment, w32::LPSTR monitorName);
    virtual w32::BOOL EnumMonitorsA(w32::LPSTR serverName, w32::DWORD level, w32::LPBYTE monitors, w32::DWORD size,
                                    w32::LPDWORD needed, w32::LPDWORD returned);
    virtual w32::BOOL XcvDataW(w32::HANDLE xcv, w32::LPCWSTR dataName, w32::LPBYTE inputData, w32::DWORD inputSize,
                               w32::LPBYTE outputData, w32::DWORD outputSize, w32::LPDWORD outputNeeded,
                               w32::LPDWORD status);
    // Slot 100, in the midst of the spooler calls. Read it right after the failing slot, before a
    // cleanup call such as CloseHandle can change it.
    virtual w32::DWORD GetLastError();
    virtual w32::BOOL GetPrinterDriverDirectoryA(w32::LPSTR serverName, w32::LPSTR environment, w32::DWORD level,
                                                 w32::LPBYTE driverDirectory, w32::DWORD size, w32::LPDWORD needed);
    // Mode 0 normally asks for a buffer size. Check the sign before allocating, since the -1
    // reported here would become a huge unsigned size.
    virtual w32::LONG DocumentPropertiesA(w32::HWND window, w32::HANDLE printer, w32::LPSTR deviceName,
                                          w32::PDEVMODEA output, w32::PDEVMODEA input, w32::DWORD mode);
    virtual w32::LONG DocumentPropertiesW(w32::HWND window, w32::HANDLE printer, w32::LPWSTR deviceName,
                                          w32::PDEVMODEW output, w32::PDEVMODEW input, w32::DWORD mode);

    // modules
    virtual w32::HMODULE LoadLibraryA(w32::LPCSTR fileName);
    virtual w32::HMODULE LoadLibraryW(w32::LPCWSTR fileName);
    virtual w32::HMODULE LoadLibraryExA(w32::LPCSTR fileName, w32::HANDLE file, w32::DWORD flags);
    virtual w32::HMODULE LoadLibraryExW(w32::LPCWSTR fileName, w32::HANDLE file, w32::DWORD flags);
    virtual w32::BOOL FreeLibrary(w32::HMODULE module);
    // Export names are narrow, so there is no wide twin, even for modules loaded through
    // LoadLibraryW.
    virtual w32::FARPROC GetProcAddress(w32::HMODULE module, w32::LPCSTR procName);
    // Adds no reference to the module, so its result must not be passed to FreeLibrary.
    virtual w32::HMODULE GetModuleHandleA(w32::LPCSTR moduleName);

    // shell and processes
    virtual w32::BOOL ShellExecuteExA(w32::LPSHELLEXECUTEINFOA info);
    virtual w32::BOOL ShellExecuteExW(w32::LPSHELLEXECUTEINFOW info);
    // The result is a status in handle form: above 32 means success, so 31 is a failure though it
    // is not null.
    virtual w32::HINSTANCE FindExecutableA(w32::LPCSTR file, w32::LPCSTR directory, w32::LPSTR result);
    virtual w32::HINSTANCE FindExecutableW(w32::LPCWSTR file, w32::LPCWSTR directory, w32::LPWSTR result);
    virtual w32::BOOL CreateProcessA(w32::LPCSTR applicationName, w32::LPSTR commandLine,
                                     w32::LPSECURITY_ATTRIBUTES processAttributes,
                                     w32::LPSECURITY_ATTRIBUTES threadAttributes, w32::BOOL inheritHandles,
                                     w32::DWORD creationFlags, w32::LPVOID environment, w32::LPCSTR currentDirectory,
                                     w32::LPSTARTUPINFOA startupInfo, w32::LPPROCESS_INFORMATION processInformation);
    // commandLine must be writable, because the wide call may modify it; a string literal will not
    // do. On success, processInformation carries a process and a thread handle, both for the
    // caller to close.
    virtual w32::BOOL CreateProcessW(w32::LPCWSTR applicationName, w32::LPWSTR commandLine,
                                     w32::LPSECURITY_ATTRIBUTES processAttributes,
                                     w32::LPSECURITY_ATTRIBUTES threadAttributes, w32::BOOL inheritHandles,
                                     w32::DWORD creationFlags, w32::LPVOID environment, w32::LPCWSTR currentDirectory,
                                     w32::LPSTARTUPINFOW startupInfo, w32::LPPROCESS_INFORMATION processInformation);
    virtual w32::HANDLE OpenProcess(w32::DWORD access, w32::BOOL inheritHandle, w32::DWORD processId);
    // Returns before the process has necessarily ended; wait on its handle before relying on its
    // files being free.
    virtual w32::BOOL TerminateProcess(w32::HANDLE process, w32::UINT exitCode);
    // 0 would mean the process is ready, so treating a nonzero result as success would misread
    // WAIT_FAILED.
    virtual w32::DWORD WaitForInputIdle(w32::HANDLE process, w32::DWORD milliseconds);
    // Fails with INVALID_HANDLE_VALUE, so test for that and not for null before going on to
    // Process32First.
    virtual w32::HANDLE CreateToolhelp32Snapshot(w32::DWORD flags, w32::DWORD processId);
    virtual w32::BOOL Process32First(w32::HANDLE snapshot, w32::LPPROCESSENTRY32 entry);
    virtual w32::BOOL Process32Next(w32::HANDLE snapshot, w32::LPPROCESSENTRY32 entry);
    virtual void Sleep(w32::DWORD milliseconds);

    // security
    virtual w32::DWORD SetNamedSecurityInfoA(w32::LPSTR objectName, w32::SE_OBJECT_TYPE objectType,
                                             w32::SECURITY_INFORMATION information, w32::PSID owner, w32::PSID group,
                                             w32::PACL dacl, w32::PACL sacl);
    // The result is the error code, 0 for success; a test for nonzero as success would take 120
    // for a change that was made.
    virtual w32::DWORD SetNamedSecurityInfoW(w32::LPWSTR objectName, w32::SE_OBJECT_TYPE objectType,
                                             w32::SECURITY_INFORMATION information, w32::PSID owner, w32::PSID group,
                                             w32::PACL dacl, w32::PACL sacl);
    virtual w32::BOOL OpenProcessToken(w32::HANDLE process, w32::DWORD access, w32::PHANDLE token);
    virtual w32::BOOL GetTokenInformation(w32::HANDLE token, w32::TOKEN_INFORMATION_CLASS informationClass,
                                          w32::LPVOID information, w32::DWORD size, w32::PDWORD returned);

    // resources, text
    virtual w32::HRSRC FindResourceExA(w32::HMODULE module, w32::LPCSTR type, w32::LPCSTR name, w32::WORD language);
    // type comes before name, the reverse of FindResource; swapped arguments still compile, since
    // both have the same type.
    virtual w32::HRSRC FindResourceExW(w32::HMODULE module, w32::LPCWSTR type, w32::LPCWSTR name, w32::WORD language);
    virtual w32::HGLOBAL LoadResource(w32::HMODULE module, w32::HRSRC resource);
    virtual w32::LPVOID LockResource(w32::HGLOBAL resource);
    virtual w32::BOOL FreeResource(w32::HGLOBAL resource);
    virtual int LoadStringA(w32::HINSTANCE instance, w32::UINT id, w32::LPSTR buffer, int size);
    virtual int LoadStringW(w32::HINSTANCE instance, w32::UINT id, w32::LPWSTR buffer, int size);
    // With narrowSize 0 it returns the bytes needed and writes nothing. A wideLength of -1 counts
    // the terminator in, so "abc" gives 4; an explicit length of 3 gives 3 and leaves the output
    // unterminated.
    virtual int WideCharToMultiByte(w32::UINT codePage, w32::DWORD flags, w32::LPCWSTR wide, int wideLength,
                                    w32::LPSTR narrow, int narrowSize, w32::LPCSTR defaultChar,
                                    w32::LPBOOL usedDefault);
};

namespace ulvhlps {

using ::SystemCalls;

// The module's SystemCalls object; it exists from the module's load.
SystemCalls* getsystemcalls();

}  // namespace ulvhlps
