// The operations shared by the narrow- and wide-path file classes, on the
// handle the object owns. Every call takes the file-call object afresh, so
// a replacement registered meanwhile is used from the next call on.
#pragma once

#include "w32/file.h"
#include "w32/types.h"

namespace ulvhlps::fileops {

// Access and sharing of an open-mode value: low byte 1 write, 2 read and
// write, else read; bits 8 to 10 the share mode as it stands.
w32::DWORD accessof(w32::DWORD mode);
w32::DWORD shareof(w32::DWORD mode);

// Closes h first; then opens, and with append moves to the end (a failed
// move leaves the file open and gives 0).
int createfile(w32::HANDLE& h, const w32::WCHAR* path, int append, w32::DWORD access, w32::DWORD share,
               w32::LPSECURITY_ATTRIBUTES sa, w32::DWORD disposition, w32::DWORD flags);
// The result of closing, -1 when nothing was open.
int close(w32::HANDLE& h);
int read(w32::HANDLE h, void* buffer, w32::DWORD n, w32::DWORD* done);
int write(w32::HANDLE h, const void* data, w32::DWORD n, w32::DWORD* done);
int seek(w32::HANDLE h, w32::LONG offset, w32::DWORD method);
w32::DWORD position(w32::HANDLE h);

}  // namespace ulvhlps::fileops
