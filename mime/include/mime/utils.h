// The library context: every MIME tree works inside one CUtils, which knows
// the folder for temporary body files, converts charsets (through the
// platform codec) and holds the settings. Also the boundary maker and the
// ANSI conversions shared by the library.
#pragma once

#include <string>

#include "w32/error.h"

namespace mime {

// Library settings. The unfold mode says what happens to the white space
// that begins a header continuation line: 0 drops a tab (a space stays),
// 1 keeps it, 2 turns it into a space.
class CSettings {
public:
    virtual ~CSettings() = default;
    // Reads ULV_MIME_UF: a single "0", "1" or "2" sets the unfold mode; any
    // other value leaves it. Returns 1.
    int ReadEnvironment();
    int UnfoldMode() const { return unfoldMode_; }
    void SetUnfoldMode(int mode) { unfoldMode_ = mode; }

private:
    int unfoldMode_ = 0;
};

class CUtils {
public:
    CUtils() = default;
    virtual ~CUtils();
    CUtils(const CUtils&) = delete;
    CUtils& operator=(const CUtils&) = delete;

    // Keeps the folder and reads the settings; S_OK or E_OUTOFMEMORY.
    w32::HRESULT InitMimeLib(const char16_t* tempFolder);

    const std::u16string& TempFolder() const { return tempFolder_; }
    CSettings& Settings() { return *settings_; }

    // Wide text as header text: plain when empty or every character lies
    // from 32 to 127, else "=?utf-8?B?...?=" words. With `split` the text
    // goes into words of at most 75 characters (45 bytes of UTF-8), cut at
    // character boundaries, every word but the last a multiple of 3 bytes
    // where the text allows, joined by one space; a plain text with a run of
    // more than 900 characters without a blank is encoded too, since no
    // folding could keep it within a line.
    std::string EncodeHeaderValue(const char16_t* text, int split);
    // Header text with RFC 2047 words (B and Q, any known charset) as wide
    // text; white space between two words disappears, malformed words stay.
    std::u16string DecodeHeaderValue(const char* value);
    // The decoded value of a parameter of a header value ("filename",
    // "name", ...), or empty; the last matching parameter wins.
    std::u16string GetHeaderParameter(const char* value, const char* parameterName);
    // Bytes in a charset to wide text and back; an unknown charset converts
    // with the ANSI code page. length -1: up to the terminating zero.
    std::u16string A2UWithCharset(const char* text, int length, const char* charset);
    std::string U2AWithCharset(const char16_t* text, int length, const char* charset);

private:
    std::u16string tempFolder_;
    CSettings* settings_ = nullptr;
};

// A context for temporary body files in tempFolder: S_OK with *out set, or
// an error with nothing handed out (E_POINTER without out).
w32::HRESULT MimeLibCreate(const char16_t* tempFolder, CUtils** out);
// The same with the folder in the ANSI code page.
w32::HRESULT MimeLibCreateA(const char* tempFolder, CUtils** out);
// Deletes the context (null is fine); every message made in it goes first.
w32::HRESULT MimeLibRelease(CUtils* context);

// "part_" and a new GUID in registry form with '{', '-' and '}' made '_':
// 43 characters, for example part__0F1E2D3C_4B5A_6978_8796_A5B4C3D2E1F0_.
std::string NewBoundary();
// A new GUID in registry form, braces included (38 characters).
std::u16string NewGuidString();

// ANSI code page <-> wide. length -1: up to the terminating zero; null: empty.
std::u16string A2U(const char* text, int length = -1);
std::string U2A(const char16_t* text, int length = -1);

}  // namespace mime
