// Writing a tree: the MIME form (boundaries and transfer encodings) and the
// plain form (text bodies as they are, other bodies uuencoded), with CR LF
// line ends and one buffered writer per save.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <new>

#include "mime/codecs.h"
#include "mime/entity.h"
#include "mime/exceptions.h"
#include "mime/lazywriter.h"
#include "mime/streamonfile.h"
#include "mime/textreader.h"
#include "mime/utils.h"
#include "w32/file.h"
#include "w32/text.h"
#include "w32/userfile.h"

namespace mime {

namespace {

void put(CLazyStreamWriter& w, std::string_view s) { w.Write(s.data(), static_cast<unsigned>(s.size())); }

// Copies a body, doubling a '.' that begins it or follows one of the bytes
// in `after` (CR or LF for MIME bodies; for the plain form, an LF).
void copyBody(CStreamTextReader& in, CLazyStreamWriter& out, int dotStuffing, bool afterCrOrLf) {
    char block[8192];
    if (!dotStuffing) {
        for (unsigned n; (n = in.ReadBlock(block, sizeof block)) > 0;) out.Write(block, n);
        return;
    }
    int prev = -1;  // -1: start of the body
    int prev2 = -1;
    for (int b; (b = in.ReadByte()) >= 0;) {
        // SMTP ends a message at a line holding a single dot, hence the doubling. In the plain
        // form the LF must itself follow a CR: after a lone LF the dot stays single, while the
        // MIME form doubles it.
        bool lineStart = prev < 0 || (afterCrOrLf ? (prev == '\r' || prev == '\n') : (prev == '\n' && prev2 == '\r'));
        if (b == '.' && lineStart) out.Put('.');
        out.Put(static_cast<char>(b));
        prev2 = prev;
        prev = b;
    }
}

bool plainAscii(std::u16string_view s) {
    for (char16_t c : s)
        if (c < 32 || c > 127) return false;
    return true;
}

}  // namespace

std::string FormatMailDate(const w32::SYSTEMTIME& t, int bias) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[512];
    // The bias is in minutes west of UTC, so its sign is turned for the zone: -330 gives +0530 and
    // 300 gives -0500. The modulo keeps day and month inside their tables; month 1 gives (1 + 11)
    // % 12 = 0, Jan.
    int a = bias < 0 ? -bias : bias;
    std::snprintf(buf, sizeof buf, "%s, %02u %s %04u %02u:%02u:%02u %c%02d%02d", days[t.wDayOfWeek % 7], t.wDay,
                  months[(t.wMonth + 11) % 12], t.wYear, t.wHour, t.wMinute, t.wSecond, bias <= 0 ? '+' : '-', a / 60,
                  a % 60);
    return buf;
}

void CMimeMessage::AddDateHeader() {
    // A message that has a date keeps it, and a second save repeats the date the first one added.
    if (FindHeader("Date")) return;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    int bias = 0;
    tzset();  // the zone in force now, also when TZ changed
    // tm_gmtoff counts seconds east, the bias minutes west: 3600 becomes -60, printed as +0100.
    if (localtime_r(&now, &tm)) bias = static_cast<int>(-tm.tm_gmtoff / 60);
    w32::SYSTEMTIME st{};
    st.wYear = static_cast<w32::WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<w32::WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<w32::WORD>(tm.tm_wday);
    st.wDay = static_cast<w32::WORD>(tm.tm_mday);
    st.wHour = static_cast<w32::WORD>(tm.tm_hour);
    st.wMinute = static_cast<w32::WORD>(tm.tm_min);
    st.wSecond = static_cast<w32::WORD>(tm.tm_sec);
    SetHeader("Date", FormatMailDate(st, bias).c_str());
}

HRESULT CMimeMessage::Save(IStream* out, int dotStuffing) {
    if (!out) return w32::E_POINTER;
    try {
        AddDateHeader();
        if (mimeVersion_)
            SaveMimeForm(out, dotStuffing);
        else
            SavePlainForm(out, dotStuffing);
    } catch (const CBaseException& e) {
        return e.GetCode();
    } catch (const std::bad_alloc&) {
        return w32::E_OUTOFMEMORY;
    }
    return w32::S_OK;
}

HRESULT CMimeMessage::SaveToFile(const char16_t* path, int dotStuffing) {
    if (!path || !*path) return w32::E_INVALIDARG;
    // Written whole through the writer of users' files: a link's file gets
    // the message and the link stays, a file with other names keeps them, a
    // device or FIFO is written into.
    w32::userfile::Target target(w32::text::utf16ToUtf8(path));
    if (!target.ok()) return w32::HRESULT_FROM_WIN32(target.lastError());
    const std::u16string temp = w32::text::utf8ToUtf16(target.workPath());
    HRESULT hr;
    {
        CStreamOnFile s;
        // OPEN_EXISTING does not create a file, so workPath has to exist by now.
        hr = s.Open(temp.c_str(), w32::GENERIC_WRITE, w32::FILE_SHARE_READ, w32::OPEN_EXISTING,
                    w32::FILE_ATTRIBUTE_NORMAL);
        if (SUCCEEDED(hr)) hr = Save(&s, dotStuffing);
        // Flushed here, with the stream destroyed at the end of this block, so that a write error
        // shows up while commit can still be skipped.
        if (SUCCEEDED(hr) && !w32::FlushFileBuffers(s.Handle())) hr = w32::HResultFromLastError();
    }
    if (SUCCEEDED(hr) && !target.commit()) hr = w32::HRESULT_FROM_WIN32(target.lastError());
    return hr;
}

void CMimeMessage::SaveMimeForm(IStream* out, int dotStuffing) {
    CLazyStreamWriter w(out, context_);
    WriteMime(w, dotStuffing, std::string());
    // An error in the last block surfaces here and reaches Save; the writer's destructor would
    // drop it.
    w.Flush();
}

void CMimeEntity::WriteHeaders(CLazyStreamWriter& w) {
    for (const auto& f : headers_) {
        f->Write(w);
        put(w, "\r\n");
    }
    put(w, "\r\n");
}

void CMimeEntity::WriteMime(CLazyStreamWriter& w, int dotStuffing, const std::string& parentBoundary) {
    const bool multipart = IsMultipart();
    // Left out whole, before its delimiter is written, so the parent's output holds no trace of
    // it.
    if (multipart && children_.empty()) return;
    // A multipart without a boundary gets one now, before WriteHeaders, because the field and the
    // delimiters must agree. It goes into the last Content-Type, the one ParseContentType reads.
    if (multipart && boundary_.empty()) {
        boundary_ = NewBoundary();
        std::string param = "; boundary=\"" + boundary_ + "\"";
        if (CHeaderField* ct = FindLastHeader("Content-Type"))
            ct->SetValue(ct->Value() + param);
        else
            SetHeader("Content-Type", ("multipart/mixed" + param).c_str());
    }
    // The CR LF in front belongs to the delimiter; on reading, ParseLeafBody leaves it out of the
    // body. The root gets an empty parentBoundary and writes no delimiter here.
    if (!parentBoundary.empty()) {
        put(w, "\r\n--");
        put(w, parentBoundary);
        put(w, "\r\n");
    }
    WriteHeaders(w);
    if (multipart) {
        // A preamble, written by the root alone; Parse skips what comes before the first
        // delimiter.
        if (!parent_) put(w, "This is a multi-part message in MIME format.\r\n");
        for (CMimeEntity* c : children_) c->WriteMime(w, dotStuffing, boundary_);
        put(w, "\r\n--");
        put(w, boundary_);
        put(w, "--\r\n");
        return;
    }
    if (!body_) return;
    CHeaderField* cte = FindHeader("content-transfer-encoding");
    TransferEncoding enc = EncodingForSave(cte ? cte->Value().c_str() : nullptr);
    HRESULT hr = body_->Seek(0, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) throw CCOMException(hr, u"Save: failed to seek");
    CStreamTextReader reader(context_);
    reader.Attach(body_.get());
    switch (enc) {
    case TransferEncoding::Identity: copyBody(reader, w, dotStuffing, true); break;
    case TransferEncoding::Binary: {
        // CopyTo goes straight to the stream, past the buffer, so what is buffered, such as the
        // headers just written, has to go out first. The count ~0ull means up to the end of the
        // body.
        w.Flush();
        hr = body_->CopyTo(w.Stream(), ~0ull, nullptr, nullptr);
        if (FAILED(hr)) throw CIOException(hr);
        break;
    }
    case TransferEncoding::QuotedPrintable:
        QuotedPrintableEncodeStream(reader, w, dotStuffing, strncasecmp(GetContentType(), "text", 4) != 0);
        break;
    // Takes no dot stuffing: base64 text has no dots.
    case TransferEncoding::Base64: Base64EncodeStream(reader, w); break;
    case TransferEncoding::UUEncode:
        UUEncodeStream(reader, w, dotStuffing);
        // A backtick is uuencode's line length of zero and marks the end of the data.
        w.Put('`');
        break;
    }
}

void CMimeMessage::SavePlainForm(IStream* out, int dotStuffing) {
    CLazyStreamWriter w(out, context_);
    if (HasAttachments()) {
        for (const auto& f : headers_) {
            // The parts are merged into one text, so fields describing the old type and encoding
            // no longer fit.
            if (f->Name().size() >= 8 && strncasecmp(f->Name().c_str(), "Content-", 8) == 0) continue;
            f->Write(w);
            put(w, "\r\n");
        }
        put(w, "\r\n");
    } else {
        WriteHeaders(w);
    }
    WritePlain(w, dotStuffing, 0);
    w.Flush();
}

void CMimeEntity::WritePlain(CLazyStreamWriter& w, int dotStuffing, int number) {
    if (IsMultipart()) {
        // Siblings are numbered from the value handed in, text parts included: an unnamed third
        // child of the root becomes ATT000002.dat.
        for (CMimeEntity* c : children_) c->WritePlain(w, dotStuffing, number++);
        return;
    }
    CHeaderField* ct = FindHeader("Content-Type");
    // Without a Content-Type a part counts as text; a field that is blank or does not begin with
    // text/ makes it a uuencoded file.
    bool text = true;
    if (ct) {
        std::size_t i = ct->Value().find_first_not_of(" \t");
        text = i != std::string::npos && strncasecmp(ct->Value().c_str() + i, "text/", 5) == 0;
    }
    if (!body_) throw CCOMException(w32::E_POINTER, u"Save: part without a body");
    if (FAILED(body_->Seek(0, STREAM_SEEK_SET, nullptr))) return;  // the part is left out
    CStreamTextReader reader(context_);
    reader.Attach(body_.get());
    if (text) {
        copyBody(reader, w, dotStuffing, false);
        return;
    }
    std::string name;
    if (const char16_t* fn = GetFileName()) {
        std::u16string_view v = w32::text::view(fn);
        // ParseRestAsText reads the name of a begin line through DecodeHeaderValue, so a name
        // beyond ASCII can travel as an encoded word.
        name = plainAscii(v) ? U2A(fn)
                             : "=?utf-8?B?" + Base64EncodeString(w32::text::utf16ToUtf8(v)) + "?=";
    } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "ATT%06d.dat", number);
        name = buf;
    }
    put(w, "begin 666 ");
    put(w, name);
    put(w, "\r\n");
    UUEncodeStream(reader, w, dotStuffing);
    put(w, "`\r\nend\r\n\r\n");
}

}  // namespace mime
