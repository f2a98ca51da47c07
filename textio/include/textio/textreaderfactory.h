// Making text readers. Results are HRESULTs: Win32 failures as 0x8007xxxx
// (the Windows error in the low 16 bits), E_OUTOFMEMORY when no reader can be
// allocated, E_POINTER for a null out pointer, or the reader's Init failure.
// On any failure *reader is null and no reader exists.
#pragma once

#include <string_view>

#include "textio/textreader.h"
#include "w32/types.h"

namespace textio {

// The byte-order mark a text begins with, as the factories below choose by
// it: FF FE names UTF-16 little-endian (code page 1200), FE FF big-endian
// (1201), EF BB BF UTF-8 (CP_UTF8); length is the mark's bytes. Code page 0
// and length 0 when the first bytes hold no mark.
struct ByteOrderMark {
    w32::UINT codePage = 0;
    unsigned length = 0;
};
ByteOrderMark byteOrderMarkOf(std::string_view head);

}  // namespace textio

// Reads up to 3 bytes at the file's current position and makes the reader
// they call for: FF FE the UTF-16 reader (position after the 2-byte mark),
// FE FF the big-endian UTF-16 reader (after its 2-byte mark), EF BB BF the
// multibyte reader for UTF-8 (after the 3-byte mark), anything else the
// multibyte reader for the ANSI code page (position unchanged). The handle stays the caller's: Release the reader, then close it.
w32::HRESULT CreateTextReader(w32::HANDLE file, CTextReader** reader);

// Opens an existing file for reading (sharing reading) and makes its reader
// as CreateTextReader does; the reader owns the handle and Release closes
// it. When no reader can be made the file is closed again.
w32::HRESULT OpenTextReader(const w32::WCHAR* path, CTextReader** reader);
w32::HRESULT OpenTextReader(const char* path, CTextReader** reader);

// A reader for a given code page: 1200 the UTF-16 reader, 1201 the
// big-endian one, any other the multibyte reader for that code page. A mark
// at the current position is skipped whatever the code page (FF FE: 2 bytes,
// EF BB BF: 3 bytes; FE FF only for 1201).
w32::HRESULT CreateTextReaderForCodePage(w32::HANDLE file, w32::UINT codePage, CTextReader** reader);
w32::HRESULT OpenTextReaderForCodePage(const w32::WCHAR* path, w32::UINT codePage, CTextReader** reader);
w32::HRESULT OpenTextReaderForCodePage(const char* path, w32::UINT codePage, CTextReader** reader);
