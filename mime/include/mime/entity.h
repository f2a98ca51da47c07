// The MIME tree: a CMimeMessage at the top, CMimeEntity parts below. Each
// entity holds its header fields in output order, either a body (a stream,
// kept in a delete-on-close temporary file) or child entities, and a cache
// of its "Content-Type" (media type, multipart flag, boundary, charset).
//
// Building a mail (what the SMTP gateway does):
//
//   CUtils* lib = nullptr;            MimeLibCreateA(tempFolder, &lib);
//   CMimeMessage* msg = nullptr;      CreateMimeMessage(&msg, lib);
//   msg->SetHeader("Content-Type", "multipart/alternative");
//   CMimeEntity* text = msg->AddChild("text/plain; charset=\"utf-8\"");
//   text->SetHeader("Content-Transfer-Encoding", "base64");
//   IStream* s; text->GetBodyStream(&s); <copy the body in>; s->Release();
//   msg->AddHeader("x-receiver", "0123@fax.example");   // once per recipient
//   msg->SetHeader("To", "0123@fax.example;");
//   msg->SetHeaderW("From", u"sender@example.com");
//   msg->SetHeaderW("Subject", u"Grüße");
//   CMimeEntity* a = msg->AddAttachment("application/octet-stream", u"job.bxd", 0);
//   a->SetHeader("Content-Transfer-Encoding", "quoted-printable");  // or "base64"
//   a->GetBodyStream(&s); ...
//   msg->SetMimeVersion(1);
//   msg->Save(outStream, 0);          // CR LF mail; S_OK or the error
//   ReleaseMimeMessage(msg);          MimeLibRelease(lib);
//
// SaveToFile writes the mail to a path through a temporary file beside it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mime/headerfield.h"
#include "mime/stream.h"
#include "w32/types.h"

namespace mime {

class CUtils;
class CMimeEntity;
class CLazyStreamWriter;
class CStreamTextReader;

// Snapshots of an entity's lists, valid while the lists are not changed.
class CHeaderFieldCollection {
public:
    virtual ~CHeaderFieldCollection() = default;
    unsigned GetCount() const { return static_cast<unsigned>(items_.size()); }
    CHeaderField* GetItem(unsigned index) const { return index < items_.size() ? items_[index] : nullptr; }

private:
    friend class CMimeEntity;
    std::vector<CHeaderField*> items_;
};

class CMimeEntityCollection {
public:
    virtual ~CMimeEntityCollection() = default;
    unsigned GetCount() const { return static_cast<unsigned>(items_.size()); }
    CMimeEntity* GetItem(unsigned index) const { return index < items_.size() ? items_[index] : nullptr; }

private:
    friend class CMimeEntity;
    std::vector<CMimeEntity*> items_;
};

// Nesting deeper than this is read as a text body.
inline constexpr int kMaxMultipartDepth = 64;
// The parser's bounds: one unfolded header field, and one entity's header
// block. Beyond them Load fails with HRESULT_FROM_WIN32(ERROR_INVALID_DATA)
// (CParseException), keeping what was read so far.
inline constexpr std::size_t kMaxHeaderField = 1u << 20;
inline constexpr std::size_t kMaxHeaderBlock = 8u << 20;

class CMimeEntity {
public:
    CMimeEntity(CMimeEntity* parent, CUtils* context) : parent_(parent), context_(context) {}
    // Deletes the fields, then the children, then gives back the body.
    virtual ~CMimeEntity();
    CMimeEntity(const CMimeEntity&) = delete;
    CMimeEntity& operator=(const CMimeEntity&) = delete;

    // Header fields; names compare without letter case. The narrow setters
    // refuse (false) a value holding CR, LF or NUL, and a field that cannot
    // be allocated is not added (false).
    void GetHeaders(CHeaderFieldCollection& out, const char* name) const;
    void GetAllHeaders(CHeaderFieldCollection& out) const;
    bool AddHeader(const char* name, const char* value);
    // Wide values become encoded words where they are not plain ASCII.
    bool AddHeaderW(const char* name, const char16_t* value);
    bool SetHeader(const char* name, const char* value);
    bool SetHeaderW(const char* name, const char16_t* value);
    int RemoveHeader(const char* name);
    // The first / last field of that name, or null.
    CHeaderField* FindHeader(const char* name) const;
    CHeaderField* FindLastHeader(const char* name) const;

    // The content-type cache, filled from the last "Content-Type" field when
    // it is empty; not refreshed when the field changes later.
    int IsMultipart();
    const char* GetContentType();  // "text/plain" when none
    const char* GetCharset();      // null when none
    void ParseContentType();
    const std::string& GetBoundary() const { return boundary_; }

    // A child of a multipart entity (null otherwise) with that content type
    // ("text/plain" for null).
    CMimeEntity* AddChild(const char* contentType);
    // An attachment part; a part that is not "multipart/mixed" becomes one
    // first, its former content moving into a new first child. fileName
    // (null: none) goes into "Content-Disposition" and a name parameter.
    CMimeEntity* AddAttachment(const char* contentType, const char16_t* fileName, int inlineFlag);
    int RemoveChild(unsigned index);
    void GetChildren(CMimeEntityCollection& out) const;
    // The body stream at its start, made on first use as a temporary file in
    // the context's folder: S_OK with one new reference for the caller,
    // S_FALSE for a multipart entity, E_POINTER, or the file's error.
    HRESULT GetBodyStream(IStream** out);
    const char16_t* GetFileName();
    int HasAttachments();
    void SetContentDisposition(const char16_t* fileName, int inlineFlag);
    // Takes over the multipart flag, boundary, content type, body stream,
    // children (moved: `from` is left without them) and context.
    void CopyValues(CMimeEntity& from);

    CMimeEntity* GetParent() const { return parent_; }
    CUtils* GetContext() const { return context_; }

    // Writing (serialiser).
    void WriteMime(CLazyStreamWriter& writer, int dotStuffing, const std::string& parentBoundary);
    void WritePlain(CLazyStreamWriter& writer, int dotStuffing, int number);
    void WriteHeaders(CLazyStreamWriter& writer);

    // Reading (parser); these throw the library's exceptions.
    void ParseStream(IStream* in);
    int Parse(CStreamTextReader& reader, const char* parentBoundary, int parentBoundaryLength);
    int ParseHeaders(CStreamTextReader& reader);

protected:
    void AppendField(std::unique_ptr<CHeaderField> f) { headers_.push_back(std::move(f)); }
    // A leaf's body read into a new body file, and the embedded uuencode of
    // a one-part text body.
    void MakeBodyFile();
    int ParseLeafBody(CStreamTextReader& reader, const char* parentBoundary, int parentBoundaryLength);
    void ParseRestAsText(CStreamTextReader& reader, bool onePart);
    int Depth() const;

    std::vector<std::unique_ptr<CHeaderField>> headers_;
    std::vector<CMimeEntity*> children_;
    CMimeEntity* parent_;
    int multipart_ = 0;
    std::string boundary_;
    std::string contentType_;
    std::string charset_;
    std::u16string fileName_;
    StreamRef body_;
    int fileNameResolved_ = 0;
    CUtils* context_;
};

class CMimeMessage : public CMimeEntity {
public:
    explicit CMimeMessage(CUtils* context) : CMimeEntity(nullptr, context) {}
    ~CMimeMessage() override = default;

    // Not 0: "MIME-Version: 1.0"; 0: every "MIME-Version" field goes. The
    // flag chooses the form Save writes.
    void SetMimeVersion(int on);
    int GetMimeVersion() const { return mimeVersion_; }

    // Adds a "Date" field when there is none, then writes the MIME form (or
    // with the flag 0 the plain form) with CR LF line ends. S_OK, or the code
    // of the failure (the stream then holds what was written until it).
    HRESULT Save(IStream* out, int dotStuffing);
    // Save into a file: written to a new temporary file beside `path`, which
    // replaces it only when the whole mail was written.
    HRESULT SaveToFile(const char16_t* path, int dotStuffing);
    // Reads a mail from the stream's current position. S_OK or the code of
    // the failure (the tree keeps what was read).
    HRESULT Load(IStream* in);

    void AddDateHeader();
    void SaveMimeForm(IStream* out, int dotStuffing);
    void SavePlainForm(IStream* out, int dotStuffing);

private:
    int mimeVersion_ = 1;
};

// E_INVALIDARG without a context, E_POINTER without out, E_OUTOFMEMORY; else
// S_OK with a new message (MIME-Version flag 1, no fields).
HRESULT CreateMimeMessage(CMimeMessage** out, CUtils* context);
// Deletes the message and its tree (null is fine); S_OK.
HRESULT ReleaseMimeMessage(CMimeMessage* message);
// A new empty entity, or null.
CMimeEntity* CreateMimeEntity(CMimeEntity* parent, CUtils* context);

// The "Date" text for a local time and a bias in minutes (UTC minus local):
// "Fri, 05 Mar 2027 08:04:09 +0530".
std::string FormatMailDate(const w32::SYSTEMTIME& local, int biasMinutes);

}  // namespace mime
