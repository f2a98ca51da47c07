// The UTF-16 reader: the line's units are the text.
#include "textio/textreader.h"
#include "w32/error.h"

using namespace w32;

// Delivers the collected units themselves as the text, with no conversion or copy, so the pointer
// handed out refers to line_. source_ raises endOfFile_, a base-class member, through the
// reference bound here.
CDBCSTextReader::CDBCSTextReader(HANDLE file, bool bigEndian) : source_(file, endOfFile_, bigEndian) {}

HRESULT CDBCSTextReader::Init() { return S_OK; }

BOOL CDBCSTextReader::ReadLine(const WCHAR** text, int* length) {
    if (!text || !length) return 0;
    if (!textio::detail::collectLineNoThrow(source_, line_, lineBreakMode_, endOfFile_)) return 0;
    *text = line_.finish();
    *length = static_cast<int>(line_.size());
    return 1;
}

void CDBCSTextReader::Release() {
    closeOwnedHandle(source_.fileRef());
    delete this;
}
