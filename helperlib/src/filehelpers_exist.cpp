// Existence, sizes, lengths, free space and waiting for a file.
#include <algorithm>
#include <chrono>
#include <string>

#include "filenames.h"
#include "fileio.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/windowhelpers.h"
#include "w32/error.h"
#include "w32/file.h"

namespace ulvhlps {

using namespace w32;
using filenames::widen;

namespace {

// Searches for the path instead of opening it, so no access to the contents is needed. Folders
// count too, and a path with wildcards asks whether anything matches.
int exists(const std::u16string& path) {
    auto* io = fileio::get();
    WIN32_FIND_DATAW data;
    HANDLE h = io->FindFirstFileW(path.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return 0;
    io->FindClose(h);
    return 1;
}

int direxists(const std::u16string& folder) { return exists(filenames::join(folder, u"*.*")); }

// Opens with no read or write access, which is enough to ask for the size. The result is the low
// 32 bits: a file of 4294967301 bytes gives 5.
DWORD filesize(const std::u16string& path) {
    auto* io = fileio::get();
    HANDLE h = io->CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return INVALID_FILE_SIZE;
    LARGE_INTEGER size;
    BOOL ok = io->GetFileSizeEx(h, &size);
    // Closing the handle may change the last error, so the one from the size query is kept and put
    // back for the caller.
    DWORD err = GetLastError();
    io->CloseHandle(h);
    SetLastError(err);
    return ok ? static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF) : INVALID_FILE_SIZE;
}

// Share mode 0 asks for the file alone, so opening can fail while others have it open. The file
// must exist already, as OPEN_EXISTING creates nothing.
int setlength(const std::u16string& path, LONG n, int mode) {
    auto* io = fileio::get();
    HANDLE h = io->CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER size;
    int ok = 0;
    if (io->GetFileSizeEx(h, &size)) {
        LONG s = static_cast<LONG>(size.QuadPart);
        // Mode 0 sets the length to n, 1 takes n off, 2 adds n, and other modes keep the size. For
        // 100 bytes and n = 30 that is 30, 70, 130 and 100.
        LONG len = mode == 0 ? n : mode == 1 ? s - n : mode == 2 ? s + n : s;
        // SetEndOfFile() cuts or extends at the file pointer, so the pointer has to be moved
        // first.
        ok = io->SetFilePointer(h, len, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER && io->SetEndOfFile(h);
    }
    DWORD err = GetLastError();
    io->CloseHandle(h);
    SetLastError(err);
    return ok;
}

// Reports all free bytes of the disk, not the share open to the caller. Failure is -1, which keeps
// 0 for a full disk.
LONGLONG freespace(const std::u16string& path) {
    ULARGE_INTEGER toCaller, total, free;
    if (!GetDiskFreeSpaceExW(path.c_str(), &toCaller, &total, &free)) return -1;
    return static_cast<LONGLONG>(free.QuadPart);
}

int waitfor(const std::u16string& path, DWORD ms) {
    using clock = std::chrono::steady_clock;
    // The steady clock keeps the wait unaffected by changes to the system time.
    const auto end = clock::now() + std::chrono::milliseconds(ms);
    while (clock::now() < end) {
        if (exists(path)) return 1;
        // The thread's windows stay responsive while it waits; never past the end.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
        // Each wait is at most 500 ms, after which the file is looked for again: 1200 ms allows
        // waits of up to 500, 500 and 200. The lower bound of 0 covers an end that passed during
        // the check.
        hlp_window::pumpmessages(static_cast<DWORD>(std::clamp<long long>(left, 0, 500)));
    }
    // A last look catches a file that came during the final wait, and gives a wait of 0 ms its one
    // check.
    return exists(path);
}

}  // namespace

int hlp_files::doesfileexist(const char* path) { return path ? exists(widen(path)) : 0; }
int hlp_files::doesfileexistw(const WCHAR* path) { return path ? exists(widen(path)) : 0; }
int hlp_files::doesdirectoryexist(const char* folder) { return folder ? direxists(widen(folder)) : 0; }
int hlp_files::doesdirectoryexistw(const WCHAR* folder) { return folder ? direxists(widen(folder)) : 0; }

DWORD hlp_files::getfilesize(const char* path) { return path ? filesize(widen(path)) : INVALID_FILE_SIZE; }
DWORD hlp_files::getfilesizew(const WCHAR* path) { return path ? filesize(widen(path)) : INVALID_FILE_SIZE; }
int hlp_files::setfilelength(const char* path, LONG n, int mode) { return path ? setlength(widen(path), n, mode) : 0; }
int hlp_files::setfilelengthw(const WCHAR* path, LONG n, int mode) {
    return path ? setlength(widen(path), n, mode) : 0;
}
LONGLONG hlp_files::getdiskfreespace(const char* path) { return path ? freespace(widen(path)) : -1; }
LONGLONG hlp_files::getdiskfreespacew(const WCHAR* path) { return path ? freespace(widen(path)) : -1; }

int hlp_files::waitforfile(const char* path, DWORD ms) { return path ? waitfor(widen(path), ms) : 0; }
int hlp_files::waitforfilew(const WCHAR* path, DWORD ms) { return path ? waitfor(widen(path), ms) : 0; }

}  // namespace ulvhlps
