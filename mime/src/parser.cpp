// Reading a mail into a tree: header blocks with continuation lines, bodies
// decoded by their transfer encoding into body files, multipart bodies split
// at their boundaries, and uuencoded files inside a one-part text body.
#include <strings.h>

#include <cstring>
#include <new>

#include "bodyfile.h"
#include "mime/codecs.h"
#include "mime/entity.h"
#include "mime/exceptions.h"
#include "mime/textreader.h"
#include "mime/utils.h"

namespace mime {

namespace {

// "--" + boundary, exactly (letter case ignored).
bool isDelimiter(const char* line, int length, const std::string& b) {
    // Comparing lengths first keeps the reads inside the line. With boundary abc, "--abc" matches
    // while "--abc--" does not, so a closing delimiter cannot open the first part.
    return length == static_cast<int>(b.size()) + 2 && line[0] == '-' && line[1] == '-' &&
           strncasecmp(line + 2, b.data(), b.size()) == 0;
}

// "--" + boundary at the start of the line; *closing when "--" follows
// and nothing else.
bool startsDelimiter(const char* line, int length, const char* b, int blen, bool* closing) {
    // With boundary abc, "--abc--" is closing and "--abc" is not. "--abcd", or "--abc--" with a
    // trailing blank, also counts as a delimiter, but not a closing one. On a mismatch *closing
    // keeps the value the caller gave it.
    if (length < blen + 2 || line[0] != '-' || line[1] != '-' || strncasecmp(line + 2, b, blen) != 0) return false;
    *closing = length == blen + 4 && line[blen + 2] == '-' && line[blen + 3] == '-';
    return true;
}

// Puts lines into a decoder: the first as it is, each later one after CR LF.
class LineFeeder {
public:
    explicit LineFeeder(CBaseDecoder& d) : d_(&d) {}
    void line(const char* p, int n) {
        // The line end before a delimiter belongs to the delimiter, so CR LF is held back until
        // another line is known to follow: lines a and b give a, CR LF, b, with nothing after b.
        if (!first_) {
            d_->Put('\r');
            d_->Put('\n');
        }
        first_ = false;
        d_->Write(p, static_cast<unsigned>(n));
    }

private:
    CBaseDecoder* d_;
    bool first_ = true;
};

}  // namespace

HRESULT CMimeMessage::Load(IStream* in) {
    if (!in) return w32::E_POINTER;
    try {
        ParseStream(in);
    } catch (const CBaseException& e) {
        return e.GetCode();
    } catch (...) {
        return w32::E_UNEXPECTED;
    }
    // Presence alone counts, not the version text; Save picks the MIME form by it.
    mimeVersion_ = FindHeader("MIME-Version") ? 1 : 0;
    return w32::S_OK;
}

void CMimeEntity::ParseStream(IStream* in) {
    CStreamTextReader reader(context_);
    reader.Attach(in);
    Parse(reader, nullptr, 0);
}

namespace {

// Lifts the reader's line limit when the header block is over (or left by
// an exception).
struct HeaderLineLimit {
    CStreamTextReader& reader;
    HeaderLineLimit(CStreamTextReader& r, std::size_t limit) : reader(r) { reader.SetLineLimit(limit); }
    ~HeaderLineLimit() { reader.SetLineLimit(0); }
};

}  // namespace

int CMimeEntity::ParseHeaders(CStreamTextReader& reader) {
    // Mode 0 drops a continuation's leading tab but keeps a leading space, mode 2 turns the
    // leading blank into one space, and other modes keep the line unchanged. For "a" continued by
    // a tab and "b", mode 0 gives "ab" and mode 2 gives "a b".
    const int mode = context_->Settings().UnfoldMode();
    // A header line never reaches the field bound unless the field does.
    HeaderLineLimit limit(reader, kMaxHeaderField);
    std::size_t block = 0;
    for (;;) {
        int n = 0;
        const char* line = reader.ReadLine(&n);
        // An empty line ends the block. A line cut off by the end of input ends it too and is not
        // taken as a field.
        if (reader.AtEnd() || n == 0) return 1;
        std::string text(line, static_cast<std::size_t>(n));
        bool stop = false;
        for (int next = reader.PeekByte(); next == ' ' || next == '\t'; next = reader.PeekByte()) {
            int m = 0;
            const char* cont = reader.ReadLine(&m);
            if (reader.AtEnd()) {  // ended by the input, not by a line end
                stop = true;
                break;
            }
            std::string_view c(cont, static_cast<std::size_t>(m));
            if (mode == 0 && !c.empty() && c[0] == '\t') c.remove_prefix(1);
            // Checked before appending, so the text is not first grown past the limit.
            if (text.size() + c.size() > kMaxHeaderField)
                throw CParseException(u"MimeEntity::ParseHeaders: a header field beyond the limit");
            if (mode == 2 && !c.empty()) {
                text.push_back(' ');
                c.remove_prefix(1);
                text.append(c);
                continue;
            }
            text.append(c);
        }
        block += text.size();
        if (block > kMaxHeaderBlock)
            throw CParseException(u"MimeEntity::ParseHeaders: a header block beyond the limit");
        // A line without a colon, or with a blank or control character in its name, yields no
        // field and is dropped; parsing goes on.
        if (CHeaderField* f = ParseOwnedHeaderLine(std::move(text), context_)) AppendField(std::unique_ptr<CHeaderField>(f));
        if (stop) return 1;
    }
}

void CMimeEntity::MakeBodyFile() {
    StreamRef s;
    HRESULT hr = CreateBodyFile(context_, &s);
    if (FAILED(hr)) throw CCOMException(hr, u"MimeEntity::Parse: failed to init StreamOnFile");
    body_ = std::move(s);
}

// Returns 1 when the parent's delimiter was met and another part follows, 0 when that delimiter
// was closing or the input ended; the loop over children below goes on by this value. A null
// parentBoundary means the root, which reads to the end of input or to its own closing delimiter.
int CMimeEntity::Parse(CStreamTextReader& reader, const char* parentBoundary, int parentBoundaryLength) {
    reader.SetLineMode(1);
    ParseHeaders(reader);
    // Noted before the preamble is read, since a missing delimiter sends the reader back here.
    const std::uint64_t bodyStart = reader.Tell();
    const bool tooDeep = Depth() >= kMaxMultipartDepth;

    if (IsMultipart() && !boundary_.empty() && !tooDeep) {
        // The preamble, up to the first delimiter (which must match exactly).
        bool found = false;
        for (;;) {
            int n = 0;
            const char* line = reader.ReadLine(&n);
            // Tested before AtEnd, so a delimiter on the last, unterminated line still counts.
            if (isDelimiter(line, n, boundary_)) {
                found = true;
                break;
            }
            if (reader.AtEnd()) break;
        }
        if (!found) {
            // No parts after all: the whole body is text, read again from
            // its start with lines ending only at CR LF.
            reader.Rewind(bodyStart);
            SetHeader("Content-Type", "text/plain");
            multipart_ = 0;
            ParseContentType();
            reader.SetLineMode(0);
            ParseRestAsText(reader, false);
            return 0;
        }
        for (;;) {
            CMimeEntity* child = CreateMimeEntity(this, context_);
            if (!child) throw CAllocException(u"MimeEntity::Parse: allocating child entity");
            // Linked before it is parsed: should Parse throw, the tree already owns the child and
            // frees it.
            children_.push_back(child);
            if (!child->Parse(reader, boundary_.c_str(), static_cast<int>(boundary_.size()))) break;
        }
        if (parentBoundary) {
            // The epilogue, up to the parent's next delimiter.
            for (;;) {
                int n = 0;
                const char* line = reader.ReadLine(&n);
                bool closing = false;
                if (startsDelimiter(line, n, parentBoundary, parentBoundaryLength, &closing)) return closing ? 0 : 1;
                if (reader.AtEnd()) return 0;
            }
        }
        return 0;
    }

    if (IsMultipart()) {
        // A multipart part without a boundary (or nested too deep): a text
        // body, which still ends at the parent's delimiter.
        SetHeader("Content-Type", "text/plain");
        multipart_ = 0;
        ParseContentType();
        if (parentBoundary) return ParseLeafBody(reader, parentBoundary, parentBoundaryLength);
        ParseRestAsText(reader, false);
        return 0;
    }
    if (parentBoundary) return ParseLeafBody(reader, parentBoundary, parentBoundaryLength);
    ParseRestAsText(reader, true);
    return 0;
}

int CMimeEntity::ParseLeafBody(CStreamTextReader& reader, const char* parentBoundary, int parentBoundaryLength) {
    CHeaderField* cte = FindHeader("content-transfer-encoding");
    TransferEncoding enc = EncodingForParse(cte ? cte->Value().c_str() : nullptr);
    MakeBodyFile();
    CAutoDeleteDecoder decoder(CreateDecoder(enc, body_.get(), context_));
    // Lines now end only at CR LF, the pair LineFeeder puts back, so a lone CR or LF in binary
    // data is kept.
    if (enc == TransferEncoding::Binary) reader.SetLineMode(0);
    LineFeeder feed(*decoder);
    int result = 0;
    for (;;) {
        int n = 0;
        const char* line = reader.ReadLine(&n);
        if (reader.AtEnd() && n == 0) break;
        bool closing = false;
        if (startsDelimiter(line, n, parentBoundary, parentBoundaryLength, &closing)) {
            result = closing ? 0 : 1;
            break;
        }
        feed.line(line, n);
        if (reader.AtEnd()) break;
    }
    // The parent goes on looking for delimiters with this reader, so its line mode is put back.
    reader.SetLineMode(1);
    decoder->Finish();
    return result;
}

void CMimeEntity::ParseRestAsText(CStreamTextReader& reader, bool onePart) {
    CHeaderField* cte = FindHeader("content-transfer-encoding");
    TransferEncoding enc = EncodingForParse(cte ? cte->Value().c_str() : nullptr);
    bool uuencodeScan = onePart;
    if (enc == TransferEncoding::Binary) {
        reader.SetLineMode(0);
        uuencodeScan = false;
    }
    MakeBodyFile();
    CAutoDeleteDecoder decoder(CreateDecoder(enc, body_.get(), context_));
    LineFeeder feed(*decoder);
    for (;;) {
        int n = 0;
        const char* line = reader.ReadLine(&n);
        if (uuencodeScan && IsUuBeginLine(line, n)) {
            // The name starts after ten characters, the length of "begin 644 " with its blank.
            std::u16string name = context_->DecodeHeaderValue(std::string(line + 10, n - 10).c_str());
            // The first file turns this entity into multipart/mixed, and its text body moves to
            // the first child. The decoder keeps writing to that same stream, which the child now
            // holds, so text after the file joins the text before it. Later files become further
            // children.
            CMimeEntity* part = AddAttachment("application/octet-stream", name.c_str(), 0);
            if (!part) throw CAllocException(u"Failed to add new attachment while parsing uuencode");
            part->SetHeader("Content-Transfer-Encoding", "uuencode");
            IStream* s = nullptr;
            HRESULT hr = part->GetBodyStream(&s);
            if (FAILED(hr)) throw CIOException(hr);
            StreamRef body = StreamRef::adopt(s);
            CUUDecoder uu(body.get(), context_);
            LineFeeder uuFeed(uu);
            bool end = reader.AtEnd();
            // The data runs to a line "end" or to the end of input, whichever comes first; a file
            // cut short is kept as far as it goes.
            while (!end) {
                int m = 0;
                const char* l = reader.ReadLine(&m);
                if (m == 3 && strncasecmp(l, "end", 3) == 0) {
                    end = reader.AtEnd();
                    break;
                }
                end = reader.AtEnd();
                if (end && m == 0) break;
                uuFeed.line(l, m);
            }
            uu.Finish();
            if (end) break;
            continue;
        }
        // In a one-part body an empty last line is fed too, which keeps the final CR LF: "a" with
        // its line end stays as it is. Otherwise the empty line is dropped and "a" alone remains.
        if (reader.AtEnd() && n == 0 && !onePart) break;
        feed.line(line, n);
        if (reader.AtEnd()) break;
    }
    reader.SetLineMode(1);
    decoder->Finish();
}

}  // namespace mime
