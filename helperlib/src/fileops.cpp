/*
 * Opens, closes, reads, writes and seeks on a handle the caller owns, each through the object from
 * fileio::get(). INVALID_HANDLE_VALUE marks a handle as closed. createfile closes the old handle
 * before it looks at the path, so even a null path leaves h closed, and close sets the mark
 * whatever the system call returned.
 */
#include "fileops.h"

#include "fileio.h"

namespace ulvhlps::fileops {

using namespace w32;

DWORD accessof(DWORD mode) {
    switch (mode & 0xFF) {
    case 1: return GENERIC_WRITE;
    case 2: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
    }
}

DWORD shareof(DWORD mode) { return (mode >> 8) & 7; }

int createfile(HANDLE& h, const WCHAR* path, int append, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
               DWORD disposition, DWORD flags) {
    close(h);
    if (!path) return 0;
    h = fileio::get()->CreateFileW(path, access, share, sa, disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    return append ? seek(h, 0, FILE_END) : 1;
}

int close(HANDLE& h) {
    if (h == INVALID_HANDLE_VALUE) return -1;
    int r = fileio::get()->CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
    return r;
}

int read(HANDLE h, void* buffer, DWORD n, DWORD* done) {
    DWORD got = 0;
    if (!fileio::get()->ReadFile(h, buffer, n, &got, nullptr)) return 0;
    if (done) *done = got;
    // Without done the caller could not see a short count, so it is a failure: 100 asked and 60
    // read gives 0, but with done it gives 1 and 60.
    return done || got == n;
}

int write(HANDLE h, const void* data, DWORD n, DWORD* done) {
    DWORD put = 0;
    if (!fileio::get()->WriteFile(h, data, n, &put, nullptr)) return 0;
    if (done) *done = put;
    return done || put == n;
}

int seek(HANDLE h, LONG offset, DWORD method) {
    return fileio::get()->SetFilePointer(h, offset, nullptr, method) != INVALID_SET_FILE_POINTER;
}

DWORD position(HANDLE h) { return fileio::get()->SetFilePointer(h, 0, nullptr, FILE_CURRENT); }

}  // namespace ulvhlps::fileops
