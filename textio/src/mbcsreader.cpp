// The multibyte reader: each line's bytes converted on their own from the
// reader's code page through the codec.
#include <new>

#include "textio/textreader.h"
#include "w32/error.h"
#include "w32/text.h"

using namespace w32;

CMBCSTextReader::CMBCSTextReader(HANDLE file, UINT codePage)
    : codePage_(text::resolveCodePage(codePage)), source_(file, endOfFile_) {
    wide_[0] = 0;
}

// The codec needs no set-up; a code page it cannot convert shows in the
// lines (empty texts), as a converter that refuses it would.
HRESULT CMBCSTextReader::Init() { return S_OK; }

BOOL CMBCSTextReader::ReadLine(const WCHAR** text, int* length) {
    if (!text || !length) return 0;
    if (!textio::detail::collectLineNoThrow(source_, line_, lineBreakMode_, endOfFile_)) return 0;
    const char* bytes = line_.finish();
    int count = static_cast<int>(line_.size());

    *text = wide_;
    *length = 0;
    wide_[0] = 0;
    if (count == 0) return 1;
    // Without MB_ERR_INVALID_CHARS invalid bytes become U+FFFD; the call
    // fails only for a code page the codec does not support.
    if (count <= 1024) {
        int n = MultiByteToWideChar(codePage_, 0, bytes, count, wide_, 1024);
        if (n > 0) {
            wide_[n] = 0;
            *length = n;
            return 1;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 1;
    }
    int n = MultiByteToWideChar(codePage_, 0, bytes, count, nullptr, 0);
    if (n <= 0) return 1;
    try {
        wideLong_.assign(static_cast<std::size_t>(n), u'\0');
    } catch (const std::bad_alloc&) {
        return 1;
    }
    if (MultiByteToWideChar(codePage_, 0, bytes, count, wideLong_.data(), n) != n) return 1;
    *text = wideLong_.c_str();
    *length = n;
    return 1;
}

void CMBCSTextReader::Release() {
    closeOwnedHandle(source_.fileRef());
    delete this;
}
