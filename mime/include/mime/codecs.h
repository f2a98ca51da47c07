// Content transfer encodings: the choice by "Content-Transfer-Encoding"
// value, the body encoders (base64, quoted-printable, uuencode) that read a
// body through a CStreamTextReader and write through a CLazyStreamWriter,
// the decoders the parser feeds line by line, and the string Base64 of
// encoded words.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "mime/lazywriter.h"
#include "mime/stream.h"

namespace mime {

class CUtils;
class CStreamTextReader;

enum class TransferEncoding { Identity, Binary, QuotedPrintable, Base64, UUEncode };

// The encoding a field value names: leading white space skipped, trailing
// spaces removed, then the first name of the list that the value begins
// (letter case ignored, compared over the value's own length); empty or no
// fitting name: identity. The writer and the parser try the names in
// different orders, so a bare "b" is binary on output and base64 on input.
TransferEncoding EncodingForSave(const char* value);
TransferEncoding EncodingForParse(const char* value);

// 76-character lines, each full line followed by CR LF, a last shorter line
// without one; an empty body gives nothing.
void Base64EncodeStream(CStreamTextReader& in, CLazyStreamWriter& out);
// Soft breaks before a byte once 76 characters stand on the line; "=XX" for
// '=', control bytes, bytes above 126, lone CR and LF, and for a space or
// tab that would end a line; CR LF passes as a line break. With dot-stuffing
// a '.' that begins an output line is doubled. `binary` (bodies that are not
// text) writes CR and LF as "=0D" and "=0A" too, since decoders hand line
// breaks back in their local form and the bytes must come back exact.
void QuotedPrintableEncodeStream(CStreamTextReader& in, CLazyStreamWriter& out, int dotStuffing,
                                 bool binary = false);
// Lines of up to 45 bytes, each followed by CR LF; the caller adds the end.
void UUEncodeStream(CStreamTextReader& in, CLazyStreamWriter& out, int dotStuffing);

std::string Base64EncodeString(std::string_view bytes);
// Groups of four; characters outside the alphabet are skipped and a last
// group of two or three characters gives the bytes it holds, so input of
// any length is read within its bounds.
std::string Base64DecodeString(std::string_view text);

// The identity decoder and the base of the others: writes the decoded body
// through a CLazyStreamWriter into the stream it was made for.
class CBaseDecoder {
public:
    CBaseDecoder(IStream* out, CUtils* context);
    // Flushes; a failure is lost here, so bodies end with Finish.
    virtual ~CBaseDecoder() = default;
    CBaseDecoder(const CBaseDecoder&) = delete;
    CBaseDecoder& operator=(const CBaseDecoder&) = delete;

    virtual void Write(const char* bytes, unsigned length) { writer_.Write(bytes, length); }
    virtual void Put(int byte) { writer_.Put(static_cast<char>(byte)); }
    // Flushes the writer; throws CIOException.
    void Finish() { writer_.Flush(); }

protected:
    CLazyStreamWriter writer_;
};

class CBase64Decoder : public CBaseDecoder {
public:
    using CBaseDecoder::CBaseDecoder;
    void Write(const char* bytes, unsigned length) override;
    void Put(int byte) override;

private:
    char group_[4] = {};
    int count_ = 0;
};

class CQDecoder : public CBaseDecoder {
public:
    using CBaseDecoder::CBaseDecoder;
    void Write(const char* bytes, unsigned length) override;
    void Put(int byte) override;

private:
    bool escape_ = false;
    char pending_[2] = {};
    int pendingCount_ = 0;
};

// True for a line that begins a uuencoded file: more than 9 characters,
// "begin " (letter case ignored) and three digits.
bool IsUuBeginLine(const char* line, int length);

// Takes one uuencoded line per Write, decoded as uudecode does: the first
// character gives the line's byte count, each later one six bits (a space
// and a grave accent both stand for 0, and a character the line lacks, such
// as a space a mailer took from its end, counts as 0); characters beyond
// the count are left. A line whose counted characters fall outside ' '..'`'
// (text around a file) is no data. A "begin" line starts a file, an "end"
// line ends it: what follows is no data until the next "begin". Put accepts
// only CR and LF and throws CNotImplException for any other byte.
class CUUDecoder : public CBaseDecoder {
public:
    using CBaseDecoder::CBaseDecoder;
    void Write(const char* bytes, unsigned length) override;
    void Put(int byte) override;

private:
    bool ended_ = false;  // after an "end" line
};

// Owns one decoder for the length of a body.
class CAutoDeleteDecoder {
public:
    explicit CAutoDeleteDecoder(std::unique_ptr<CBaseDecoder> d) : d_(std::move(d)) {}
    virtual ~CAutoDeleteDecoder() = default;
    CBaseDecoder* operator->() const { return d_.get(); }
    CBaseDecoder& operator*() const { return *d_; }

private:
    std::unique_ptr<CBaseDecoder> d_;
};

// A decoder for the encoding on `out`; CAllocException when none can be had.
std::unique_ptr<CBaseDecoder> CreateDecoder(TransferEncoding encoding, IStream* out, CUtils* context);

}  // namespace mime
