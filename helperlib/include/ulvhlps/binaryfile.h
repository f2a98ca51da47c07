// Binary files: one open file handle per object, opened, created, read,
// written and positioned through the process's replaceable file calls.
//
// Contract:
// - Open-mode value (open, create): bits 0-7 the access, 1 write only, 2
//   read and write, any other value read only; bits 8-10 the share mode as
//   it stands (8 FILE_SHARE_READ, 9 FILE_SHARE_WRITE, 10 FILE_SHARE_DELETE);
//   bits 11-31 ignored.
// - Every open, create or createfile closes the previous file first; a failed
//   one leaves the object closed, except when only the final move to the end
//   of an append open failed (the file then stays open and the result is 0).
// - read / write: one system call. With an out count the count transferred
//   is stored and the result is 1 (a short read at the end succeeds);
//   without one the result is 1 only when every byte was transferred; 0 when
//   the call fails.
// - Positions are 32-bit: seeks take a signed 32-bit offset (1 unless the
//   system reports INVALID_SET_FILE_POINTER); getposition gives 0xFFFFFFFF on
//   failure. Files beyond 4 GiB are not supported by these classes.
// - close: the result of closing, -1 when no file was open. The destructor
//   closes. Objects own their handle and are not copied; one thread at a
//   time.
// binaryfile_c takes wide and narrow (ANSI, converted) paths;
// binaryfilew_c is the wide-path class with the same behaviour.
#pragma once

#include "w32/file.h"
#include "w32/types.h"

namespace ulvhlps {

class binaryfile_c {
public:
    binaryfile_c() = default;
    binaryfile_c(const binaryfile_c&) = delete;
    binaryfile_c& operator=(const binaryfile_c&) = delete;
    virtual ~binaryfile_c();

    // An existing file (OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL); with append
    // the position moves to its end. 0 for a null path.
    virtual int open(const w32::WCHAR* path, int append, w32::DWORD mode);
    virtual int open(const char* path, int append, w32::DWORD mode);
    // Creates the file, replacing an existing one (CREATE_ALWAYS).
    virtual int create(const w32::WCHAR* path, w32::DWORD mode);
    virtual int create(const char* path, w32::DWORD mode);
    // createfile, then with append a move to the end.
    virtual int openex(const w32::WCHAR* path, int append, w32::DWORD access, w32::DWORD share,
                       w32::LPSECURITY_ATTRIBUTES security, w32::DWORD disposition, w32::DWORD flags);
    virtual int openex(const char* path, int append, w32::DWORD access, w32::DWORD share,
                       w32::LPSECURITY_ATTRIBUTES security, w32::DWORD disposition, w32::DWORD flags);
    // CreateFileW with these parameters and no template file.
    virtual int createfile(const w32::WCHAR* path, w32::DWORD access, w32::DWORD share,
                           w32::LPSECURITY_ATTRIBUTES security, w32::DWORD disposition, w32::DWORD flags);
    virtual int createfile(const char* path, w32::DWORD access, w32::DWORD share, w32::LPSECURITY_ATTRIBUTES security,
                           w32::DWORD disposition, w32::DWORD flags);
    virtual int close();
    virtual w32::HANDLE gethandle();
    virtual int read(void* buffer, w32::DWORD count, w32::DWORD* done);
    virtual int write(const void* data, w32::DWORD count, w32::DWORD* done);
    virtual int seek(w32::LONG offset);          // from the start
    virtual int seektoend(w32::LONG offset);     // from the end
    virtual int seekrelative(w32::LONG offset);  // from the current position
    virtual w32::DWORD getposition();

protected:
    w32::HANDLE handle_ = w32::INVALID_HANDLE_VALUE;
};

class binaryfilew_c {
public:
    binaryfilew_c() = default;
    binaryfilew_c(const binaryfilew_c&) = delete;
    binaryfilew_c& operator=(const binaryfilew_c&) = delete;
    virtual ~binaryfilew_c();

    virtual int open(const w32::WCHAR* path, int append, w32::DWORD mode);
    virtual int create(const w32::WCHAR* path, w32::DWORD mode);
    virtual int openex(const w32::WCHAR* path, int append, w32::DWORD access, w32::DWORD share,
                       w32::LPSECURITY_ATTRIBUTES security, w32::DWORD disposition, w32::DWORD flags);
    virtual int createfile(const w32::WCHAR* path, w32::DWORD access, w32::DWORD share,
                           w32::LPSECURITY_ATTRIBUTES security, w32::DWORD disposition, w32::DWORD flags);
    virtual int close();

    w32::HANDLE gethandle() const { return handle_; }
    int read(void* buffer, w32::DWORD count, w32::DWORD* done);
    int write(const void* data, w32::DWORD count, w32::DWORD* done);
    int seek(w32::LONG offset);
    int seektoend(w32::LONG offset);
    int seekrelative(w32::LONG offset);
    w32::DWORD getposition();

protected:
    w32::HANDLE handle_ = w32::INVALID_HANDLE_VALUE;
};

}  // namespace ulvhlps
