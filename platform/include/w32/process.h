// Processes: starting programs (never through a shell), waiting for them,
// their exit codes, the Windows command line and its quoting rules, and
// ShellExecute for starting a program or opening a document.
//
// A process handle is a kernel object of the handle table: WaitForSingleObject
// waits for the process to end (pidfd + poll, or waitpid polling where the
// kernel has no pidfd), CloseHandle releases it. Every child is reaped: one
// whose handles are closed while it runs is reaped by a background thread
// when it ends, so no zombies are left.
//
// Exit codes: a normal exit gives its status (0-255: Linux keeps 8 bits); a
// death by signal gives 128 + the signal number, except that a process ended
// by TerminateProcess gives the code passed there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "w32/types.h"

namespace w32 {

inline constexpr DWORD STILL_ACTIVE = 259;

// Creation flags. CREATE_SUSPENDED is refused (ERROR_NOT_SUPPORTED); the
// others are accepted and have no effect here (there are no consoles, and
// every program is its own window owner).
inline constexpr DWORD DEBUG_PROCESS = 0x00000001;
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr DWORD DETACHED_PROCESS = 0x00000008;
inline constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
inline constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x00000200;
inline constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;
inline constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

inline constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
inline constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;

// Show commands, taken and ignored by the calls here.
inline constexpr INT SW_HIDE = 0;
inline constexpr INT SW_SHOWNORMAL = 1;
inline constexpr INT SW_NORMAL = 1;
inline constexpr INT SW_SHOWMINIMIZED = 2;
inline constexpr INT SW_SHOWMAXIMIZED = 3;
inline constexpr INT SW_MAXIMIZE = 3;
inline constexpr INT SW_SHOWNOACTIVATE = 4;
inline constexpr INT SW_SHOW = 5;
inline constexpr INT SW_MINIMIZE = 6;
inline constexpr INT SW_SHOWMINNOACTIVE = 7;
inline constexpr INT SW_SHOWNA = 8;
inline constexpr INT SW_RESTORE = 9;
inline constexpr INT SW_SHOWDEFAULT = 10;

// Start-up information: accepted for its size and ignored. Standard handles
// are not redirected (the child shares the parent's stdin, stdout, stderr).
struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;
using LPSTARTUPINFOW = STARTUPINFOW*;

// hThread is a handle whose wait ends with the process (the child's main
// thread); dwThreadId equals dwProcessId, as Linux numbers a main thread.
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program with posix_spawn, never through a shell.
// - The program: `applicationName` when given (a relative one is taken from
//   the current folder, no search); else the first token of `commandLine`:
//   with a '/' it is a path (relative to the current folder), a bare name is
//   looked for in the program folder, then in the absolute entries of PATH.
//   The first token is not tried with blanks in it; quote such paths.
// - The arguments: `commandLine` split by CommandLineToArgvW's rules; its
//   first token becomes argv[0] (the program's path when that token is empty,
//   as in " file" or when there is no command line).
// - `currentDirectory`: the child's folder (ERROR_DIRECTORY when it is not
//   one); null keeps the parent's.
// - `environment`: null inherits; else a block of NAME=VALUE strings ending
//   with an empty one, UTF-16 with CREATE_UNICODE_ENVIRONMENT, else ANSI.
// - Without `inheritHandles` the child gets only descriptors 0-2.
// Errors: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED (a
// folder or a file without execute permission), ERROR_BAD_EXE_FORMAT,
// ERROR_INVALID_PARAMETER (no program, no PROCESS_INFORMATION).
ULV_API BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                            LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                            LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                            LPPROCESS_INFORMATION processInformation);
ULV_API BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                            LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                            LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                            LPPROCESS_INFORMATION processInformation);

// STILL_ACTIVE while the process runs (also for GetCurrentProcess()).
ULV_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Kills the process (SIGKILL); its exit code becomes `exitCode`. FALSE with
// ERROR_ACCESS_DENIED when it has already ended. GetCurrentProcess() ends
// the calling process at once (_exit).
ULV_API BOOL TerminateProcess(HANDLE process, UINT exitCode);

ULV_API DWORD GetCurrentProcessId();
ULV_API DWORD GetCurrentThreadId();  // gettid()
// Pseudo-handles, as on Windows: (HANDLE)-1 and (HANDLE)-2; not in the
// handle table, closing them is not needed.
ULV_API HANDLE GetCurrentProcess();
ULV_API HANDLE GetCurrentThread();
// Ends the process with exit(): atexit handlers and static destructors run.
[[noreturn]] ULV_API void ExitProcess(UINT exitCode);

// The running process's command line as one Windows-style text, built from
// /proc/self/cmdline with argvToCommandLine. The text lives as long as the
// process.
ULV_API LPWSTR GetCommandLineW();
ULV_API LPSTR GetCommandLineA();

// Splits a command line by the Windows rules: blanks and tabs separate
// arguments; the first (the program) runs to the first blank outside
// quotes, quotes toggle and backslashes are plain; in the others 2n
// backslashes before a quote give n backslashes and the quote toggles
// quoting, 2n+1 give n backslashes and a literal quote, backslashes before
// anything else are literal, and "" inside quotes is a literal quote. An
// empty or null command line gives the program's path alone.
// The C++ form: the result is a vector, nothing to LocalFree.
ULV_API std::vector<std::u16string> CommandLineToArgvW(LPCWSTR commandLine);
// The inverse: each argument quoted where it is empty or holds a blank, tab,
// line break or quote, with backslashes doubled before quotes. The first
// argument is quoted, never escaped (a program path cannot hold a quote).
ULV_API std::u16string argvToCommandLine(const std::vector<std::u16string>& argv);

// ShellExecute's results: above 32 is success.
inline constexpr INT SE_ERR_FNF = 2;
inline constexpr INT SE_ERR_PNF = 3;
inline constexpr INT SE_ERR_ACCESSDENIED = 5;
inline constexpr INT SE_ERR_OOM = 8;
inline constexpr INT SE_ERR_NOASSOC = 31;
inline constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

// The verb null, "" or "open" (any case); other verbs give SE_ERR_NOASSOC.
// `file` relative to `directory` (or the current folder). An executable file
// is started with `parameters` split as arguments and `directory` as its
// folder; any other file or folder is handed to xdg-open (found in PATH),
// started the same way. Nothing waits for the child, which is reaped when it
// ends. Errors: SE_ERR_FNF / SE_ERR_PNF (missing file / folder),
// SE_ERR_ACCESSDENIED, ERROR_BAD_FORMAT (11) for an executable that cannot
// run, SE_ERR_NOASSOC (no xdg-open); the last error is set too.
ULV_API HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                                INT showCommand);

}  // namespace w32
