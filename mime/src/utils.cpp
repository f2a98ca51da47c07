/*
 * Creates and frees the library context and holds text helpers for code page conversion, GUID
 * strings and MIME boundaries. MimeLibCreate builds a CUtils, whose InitMimeLib stores the
 * temporary folder and then reads the settings; MimeLibRelease deletes it together with those
 * settings. The helpers outside the class need no context.
 */
#include "mime/utils.h"

#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "w32/text.h"

namespace mime {

int CSettings::ReadEnvironment() {
    const char* v = std::getenv("ULV_MIME_UF");
    // Takes exactly one digit from 0 to 2; a value such as 3 or 12 leaves unfoldMode_ as it was.
    if (v && v[0] >= '0' && v[0] <= '2' && v[1] == '\0') unfoldMode_ = v[0] - '0';
    return 1;
}

CUtils::~CUtils() { delete settings_; }

w32::HRESULT CUtils::InitMimeLib(const char16_t* tempFolder) {
    try {
        // The assignment can throw, but callers expect an HRESULT, so the exception is turned into
        // one here.
        tempFolder_ = w32::text::view(tempFolder);
    } catch (const std::bad_alloc&) {
        return w32::E_OUTOFMEMORY;
    }
    settings_ = new (std::nothrow) CSettings();
    if (!settings_) return w32::E_OUTOFMEMORY;
    settings_->ReadEnvironment();
    return w32::S_OK;
}

w32::HRESULT MimeLibCreate(const char16_t* tempFolder, CUtils** out) {
    if (!out) return w32::E_POINTER;
    *out = nullptr;
    CUtils* u = new (std::nothrow) CUtils();
    if (!u) return w32::E_OUTOFMEMORY;
    w32::HRESULT hr = u->InitMimeLib(tempFolder);
    if (w32::FAILED(hr)) {
        // A context that failed to initialise is deleted here and out stays null, so the caller
        // has nothing to release.
        delete u;
        return hr;
    }
    *out = u;
    return w32::S_OK;
}

w32::HRESULT MimeLibCreateA(const char* tempFolder, CUtils** out) {
    std::u16string folder = A2U(tempFolder);
    return MimeLibCreate(folder.c_str(), out);
}

w32::HRESULT MimeLibRelease(CUtils* context) {
    delete context;
    return w32::S_OK;
}

std::u16string NewGuidString() {
    unsigned char b[16];
    std::size_t got = 0;
    while (got < sizeof b) {
        // getrandom may return fewer bytes than asked, or -1 after a signal, so the loop runs
        // until all 16 are there.
        ssize_t n = getrandom(b + got, sizeof b - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    // Only the marked bits are fixed, the rest stays random: 0xAB becomes 0x4B here, and 0xFF
    // becomes 0xBF in the next line.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 1
    char s[40];
    std::snprintf(s, sizeof s, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    // 32 digits, 4 hyphens and 2 braces make 38 characters, all ASCII, so each char can be widened
    // as it is.
    return std::u16string(s, s + 38);
}

std::string NewBoundary() {
    std::u16string g = NewGuidString();
    for (char16_t& c : g)
        if (c == u'{' || c == u'-' || c == u'}') c = u'_';
    // 5 characters of prefix and 38 of the GUID make 43, within the 70 that MIME allows a
    // boundary.
    return "part_" + U2A(g.c_str(), static_cast<int>(g.size()));
}

std::u16string A2U(const char* text, int length) {
    if (!text) return {};
    // A negative length means zero-terminated text; a given length also serves text without a
    // terminator.
    std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    return w32::text::toWide(std::string_view(text, n), w32::CP_ACP);
}

std::string U2A(const char16_t* text, int length) {
    if (!text) return {};
    std::size_t n = length < 0 ? w32::text::length(text) : static_cast<std::size_t>(length);
    return w32::text::fromWide(std::u16string_view(text, n), w32::CP_ACP);
}

namespace {
w32::UINT charsetCodePage(const char* charset) {
    w32::UINT cp = charset ? w32::text::codePageFromCharset(charset) : 0;
    // A null charset, or a 0 from the lookup, falls back to the code page that A2U and U2A use.
    return cp ? cp : w32::CP_ACP;
}
}  // namespace

std::u16string CUtils::A2UWithCharset(const char* text, int length, const char* charset) {
    if (!text) return {};
    std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    return w32::text::toWide(std::string_view(text, n), charsetCodePage(charset));
}

std::string CUtils::U2AWithCharset(const char16_t* text, int length, const char* charset) {
    if (!text) return {};
    std::size_t n = length < 0 ? w32::text::length(text) : static_cast<std::size_t>(length);
    return w32::text::fromWide(std::u16string_view(text, n), charsetCodePage(charset));
}

}  // namespace mime
