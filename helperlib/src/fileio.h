// The file-call object behind the file helpers, file classes and lists.
//
// fileio::get() is what an operation uses for its file-system calls: the
// process's registered replacement when there is one, the default object
// otherwise. fileio::direct() is the default object alone, for helpers that
// always call the system. Each operation takes the object at its start and
// uses it for its whole work; the call syntax is that of the interface.
#pragma once

#include "w32/file.h"
#include "w32/handle.h"
#include "w32/types.h"

namespace ulvhlps::fileio {

// Forwards each call to the platform function of the same name.
struct directio {
    w32::HANDLE CreateFileW(w32::LPCWSTR name, w32::DWORD access, w32::DWORD share, w32::LPSECURITY_ATTRIBUTES sa,
                            w32::DWORD disposition, w32::DWORD flags, w32::HANDLE templ) {
        return w32::CreateFileW(name, access, share, sa, disposition, flags, templ);
    }
    w32::BOOL ReadFile(w32::HANDLE h, w32::LPVOID buffer, w32::DWORD n, w32::LPDWORD done, w32::LPOVERLAPPED ov) {
        return w32::ReadFile(h, buffer, n, done, ov);
    }
    w32::BOOL WriteFile(w32::HANDLE h, w32::LPCVOID data, w32::DWORD n, w32::LPDWORD done, w32::LPOVERLAPPED ov) {
        return w32::WriteFile(h, data, n, done, ov);
    }
    w32::BOOL CloseHandle(w32::HANDLE h) { return w32::CloseHandle(h); }
    w32::BOOL GetFileSizeEx(w32::HANDLE h, w32::PLARGE_INTEGER size) { return w32::GetFileSizeEx(h, size); }
    w32::DWORD SetFilePointer(w32::HANDLE h, w32::LONG distance, w32::PLONG high, w32::DWORD method) {
        return w32::SetFilePointer(h, distance, high, method);
    }
    w32::BOOL SetEndOfFile(w32::HANDLE h) { return w32::SetEndOfFile(h); }
    w32::DWORD GetFileAttributesW(w32::LPCWSTR name) { return w32::GetFileAttributesW(name); }
    w32::BOOL SetFileAttributesW(w32::LPCWSTR name, w32::DWORD attributes) {
        return w32::SetFileAttributesW(name, attributes);
    }
    w32::HANDLE FindFirstFileW(w32::LPCWSTR pattern, w32::LPWIN32_FIND_DATAW data) {
        return w32::FindFirstFileW(pattern, data);
    }
    w32::BOOL FindNextFileW(w32::HANDLE h, w32::LPWIN32_FIND_DATAW data) { return w32::FindNextFileW(h, data); }
    w32::BOOL FindClose(w32::HANDLE h) { return w32::FindClose(h); }
    w32::BOOL DeleteFileW(w32::LPCWSTR name) { return w32::DeleteFileW(name); }
    w32::BOOL CreateDirectoryW(w32::LPCWSTR name, w32::LPSECURITY_ATTRIBUTES sa) {
        return w32::CreateDirectoryW(name, sa);
    }
    w32::BOOL RemoveDirectoryW(w32::LPCWSTR name) { return w32::RemoveDirectoryW(name); }
    w32::DWORD GetTempPathW(w32::DWORD size, w32::LPWSTR buffer) { return w32::GetTempPathW(size, buffer); }
    w32::DWORD GetCurrentDirectoryW(w32::DWORD size, w32::LPWSTR buffer) {
        return w32::GetCurrentDirectoryW(size, buffer);
    }
};

using io_t = directio;

inline io_t* direct() {
    static io_t io;
    return &io;
}

inline io_t* get() { return direct(); }

}  // namespace ulvhlps::fileio
