// File mappings backed by memory ("the paging file"): small blocks shared
// between processes by name (the logging library's service flags and
// rotation flag) or within a process without a name.
//
// A named mapping is the file "mapping.<name>" under the runtime folders,
// with the naming, existence and mode rules of w32/sync.h. The first creator
// of a name that no process holds makes it zero-filled with the requested
// size; a later CreateFileMapping opens it with its size kept and sets
// ERROR_ALREADY_EXISTS. When the file may only be read by this user (made by
// root in the machine folder), the mapping is opened for reading and views
// that write fail with ERROR_ACCESS_DENIED. Unnamed mappings are anonymous
// memory files (memfd).
//
// A view keeps its mapping (and the name) alive after the mapping's handle
// is closed, until UnmapViewOfFile.
#pragma once

#include "w32/handle.h"
#include "w32/types.h"

namespace w32 {

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD SEC_COMMIT = 0x08000000;

inline constexpr DWORD FILE_MAP_COPY = 0x0001;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// View offsets are multiples of this, as on Windows.
inline constexpr DWORD MAPPING_ALLOCATION_GRANULARITY = 0x10000;

// file: INVALID_HANDLE_VALUE only (mappings of files are not offered:
// ERROR_NOT_SUPPORTED). protect: PAGE_READONLY or PAGE_READWRITE, optionally
// with SEC_COMMIT. The size must not be 0 (ERROR_INVALID_PARAMETER). A null
// or empty name makes an unnamed mapping. Null with the last error set on
// failure; otherwise the last error is 0 or ERROR_ALREADY_EXISTS.
ULV_API HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                                  DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCWSTR name);
ULV_API HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                                  DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name);
// ERROR_FILE_NOT_FOUND when no process holds the name. FILE_MAP_WRITE or
// FILE_MAP_ALL_ACCESS open it for writing.
ULV_API HANDLE OpenFileMappingW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
ULV_API HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);

// desiredAccess: FILE_MAP_READ, FILE_MAP_WRITE (read and write),
// FILE_MAP_ALL_ACCESS, or FILE_MAP_COPY (a private copy). bytes 0 maps to the
// end. Null with ERROR_ACCESS_DENIED when writing is asked of a read-only
// mapping, ERROR_MAPPED_ALIGNMENT for an offset that is not a multiple of
// the granularity, ERROR_INVALID_PARAMETER for a view past the end.
ULV_API LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                             SIZE_T bytes);
// baseAddress: what MapViewOfFile returned; otherwise FALSE with
// ERROR_INVALID_ADDRESS.
ULV_API BOOL UnmapViewOfFile(LPCVOID baseAddress);

}  // namespace w32
