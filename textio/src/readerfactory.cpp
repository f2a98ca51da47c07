// Choosing and making text readers by byte-order mark.
#include <new>

#include "textio/textreaderfactory.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/text.h"

using namespace w32;

namespace {

// Looks at the first bytes of a file to choose a reader, then leaves the file position just after
// a skipped byte-order mark. The path-based functions open the file in openAndMake and pass the
// handle to a handle-based one, which runs readMark, allocates the reader and ends in finish.
// Ownership moves last: the reader is told to close the handle only once everything else has
// succeeded, so until then closing it is up to whoever opened it.
struct MarkAt {
    LONGLONG start = 0;
    textio::ByteOrderMark mark;
};

// The mark (if any) in the up to 3 bytes at the current position.
HRESULT readMark(HANDLE file, MarkAt& at) {
    // A move by zero from the current position changes nothing and only reports where the file
    // stands, so a text may begin in the middle of a file.
    LARGE_INTEGER zero{}, pos{};
    if (!SetFilePointerEx(file, zero, &pos, FILE_CURRENT)) return HResultFromLastError();
    at.start = pos.QuadPart;
    char b[3] = {0, 0, 0};
    DWORD got = 0;
    if (!ReadFile(file, b, sizeof b, &got, nullptr)) return HResultFromLastError();
    // The view is cut to the bytes actually read, so a 2-byte file FF FE is still recognised and
    // the zero padding is never compared.
    at.mark = textio::byteOrderMarkOf(std::string_view(b, got));
    return S_OK;
}

// Init, then the position after the mark; hands out the reader on success.
HRESULT finish(CTextReader* made, HANDLE file, const MarkAt& at, CTextReader** reader) {
    if (!made) return E_OUTOFMEMORY;
    HRESULT hr = made->Init();
    if (FAILED(hr)) {
        delete made;
        return hr;
    }
    LARGE_INTEGER to{};
    // Needed even without a mark, as readMark has moved up to 3 bytes: from start 10, EF BB BF
    // gives 13, while unmarked text goes back to 10.
    to.QuadPart = at.start + at.mark.length;
    if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) {
        hr = HResultFromLastError();
        delete made;
        return hr;
    }
    *reader = made;
    return hr;
}

template <typename Char, typename Make>
HRESULT openAndMake(const Char* path, CTextReader** reader, Make make) {
    if (!reader) return E_POINTER;
    *reader = nullptr;
    HANDLE file;
    if constexpr (sizeof(Char) == 1)
        file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    else
        file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HResultFromLastError();
    HRESULT hr = make(file, reader);
    if (FAILED(hr)) {
        // hr already holds the factory's error, so closing the file cannot disturb the result.
        CloseHandle(file);
        return hr;
    }
    (*reader)->SetOwnsHandle(1);
    return hr;
}

}  // namespace

textio::ByteOrderMark textio::byteOrderMarkOf(std::string_view head) {
    if (head.starts_with("\xFF\xFE")) return {1200, 2};
    if (head.starts_with("\xFE\xFF")) return {1201, 2};
    if (head.starts_with("\xEF\xBB\xBF")) return {CP_UTF8, 3};
    return {};
}

HRESULT CreateTextReader(HANDLE file, CTextReader** reader) {
    if (!reader) return E_POINTER;
    *reader = nullptr;
    MarkAt at;
    if (HRESULT hr = readMark(file, at); FAILED(hr)) return hr;
    CTextReader* made = nullptr;
    switch (at.mark.codePage) {
        case 1200: made = new (std::nothrow) CDBCSTextReader(file); break;
        case 1201: made = new (std::nothrow) CDBCSTextReader(file, true); break;
        case CP_UTF8: made = new (std::nothrow) CMBCSTextReader(file, CP_UTF8); break;
        default: made = new (std::nothrow) CMBCSTextReader(file, GetACP()); break;
    }
    return finish(made, file, at, reader);
}

// The code page asked for picks the reader; the mark only decides how many bytes are skipped. With
// 1252 and EF BB BF, 3 bytes are skipped and the rest is still converted from 1252.
HRESULT CreateTextReaderForCodePage(HANDLE file, UINT codePage, CTextReader** reader) {
    if (!reader) return E_POINTER;
    *reader = nullptr;
    MarkAt at;
    if (HRESULT hr = readMark(file, at); FAILED(hr)) return hr;
    // FE FF is a mark only for a big-endian reader; for the others it is text.
    if (at.mark.codePage == 1201 && codePage != 1201) at.mark = {};
    CTextReader* made = nullptr;
    if (codePage == 1200 || codePage == 1201)
        made = new (std::nothrow) CDBCSTextReader(file, codePage == 1201);
    else
        made = new (std::nothrow) CMBCSTextReader(file, codePage);
    return finish(made, file, at, reader);
}

HRESULT OpenTextReader(const WCHAR* path, CTextReader** reader) {
    return openAndMake(path, reader, [](HANDLE f, CTextReader** r) { return CreateTextReader(f, r); });
}

HRESULT OpenTextReader(const char* path, CTextReader** reader) {
    return openAndMake(path, reader, [](HANDLE f, CTextReader** r) { return CreateTextReader(f, r); });
}

HRESULT OpenTextReaderForCodePage(const WCHAR* path, UINT codePage, CTextReader** reader) {
    return openAndMake(path, reader,
                       [codePage](HANDLE f, CTextReader** r) { return CreateTextReaderForCodePage(f, codePage, r); });
}

HRESULT OpenTextReaderForCodePage(const char* path, UINT codePage, CTextReader** reader) {
    return openAndMake(path, reader,
                       [codePage](HANDLE f, CTextReader** r) { return CreateTextReaderForCodePage(f, codePage, r); });
}
