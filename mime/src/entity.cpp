/*
 * Keeps the nodes of a mail tree: header fields, a body stream or child entities, and values
 * cached from Content-Type. An entity owns its fields and children, so pointers to them are
 * borrowed, while a body stream is handed out with a reference of its own. The getters for type,
 * charset and multipart state run ParseContentType when the cached text they check is empty.
 * SetHeader leaves those cached values alone, so code that replaces a Content-Type has to renew
 * them too. AddAttachment turns a plain entity into a multipart/mixed one in place, with
 * CopyValues moving the old content into a first child.
 */
#include "mime/entity.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "bodyfile.h"
#include "mime/utils.h"

namespace mime {

namespace {

bool nameIs(const CHeaderField& f, const char* name) { return strcasecmp(f.Name().c_str(), name) == 0; }

bool startsWithNoCase(std::string_view s, const char* prefix) {
    std::size_t n = std::strlen(prefix);
    return s.size() >= n && strncasecmp(s.data(), prefix, n) == 0;
}

std::string skipBlanks(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return std::string(s.substr(i));
}

// The value of a "name=value" piece, white space skipped and unquoted.
std::string pieceValue(const std::string& piece, bool* found) {
    std::size_t eq = piece.find('=');
    *found = eq != std::string::npos;
    if (!*found) return {};
    std::size_t i = eq + 1;
    while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) ++i;
    return UnquoteValue(std::string_view(piece).substr(i));
}

}  // namespace

CMimeEntity::~CMimeEntity() {
    headers_.clear();
    for (CMimeEntity* c : children_) delete c;
    children_.clear();
    body_.reset();
}

void CMimeEntity::GetHeaders(CHeaderFieldCollection& out, const char* name) const {
    out.items_.clear();
    for (const auto& f : headers_)
        if (nameIs(*f, name)) out.items_.push_back(f.get());
}

void CMimeEntity::GetAllHeaders(CHeaderFieldCollection& out) const {
    out.items_.clear();
    for (const auto& f : headers_) out.items_.push_back(f.get());
}

CHeaderField* CMimeEntity::FindHeader(const char* name) const {
    for (const auto& f : headers_)
        if (nameIs(*f, name)) return f.get();
    return nullptr;
}

// Searches backwards, so the last of several fields wins; ParseContentType relies on this for
// repeated Content-Type lines.
CHeaderField* CMimeEntity::FindLastHeader(const char* name) const {
    for (auto it = headers_.rbegin(); it != headers_.rend(); ++it)
        if (nameIs(**it, name)) return it->get();
    return nullptr;
}

bool CMimeEntity::AddHeader(const char* name, const char* value) {
    if (!name) return false;
    if (!value) value = "";
    // Write copies the value's characters unchanged, so a CR or LF in it would begin a new line of
    // the header block.
    if (!IsSafeHeaderValue(value)) return false;
    CHeaderField* f = CreateHeaderField(name, value, context_);
    if (!f) return false;
    headers_.emplace_back(f);
    return true;
}

bool CMimeEntity::AddHeaderW(const char* name, const char16_t* value) {
    if (!name) return false;
    CHeaderField* f = CreateHeaderField(name, "", context_);
    if (!f) return false;
    // Owned from here on, so the field is freed should SetValueW or push_back throw.
    std::unique_ptr<CHeaderField> owned(f);
    f->SetValueW(value);
    headers_.push_back(std::move(owned));
    return true;
}

bool CMimeEntity::SetHeader(const char* name, const char* value) {
    if (!name) return false;
    // With duplicates the first one is rewritten. A refused value leaves the old one in place and
    // returns false.
    if (CHeaderField* f = FindHeader(name)) return f->SetValue(value ? value : "");
    return AddHeader(name, value);
}

bool CMimeEntity::SetHeaderW(const char* name, const char16_t* value) {
    if (!name) return false;
    if (CHeaderField* f = FindHeader(name)) {
        f->SetValueW(value);
        return true;
    }
    return AddHeaderW(name, value);
}

// Takes out the first match and reports 1, or 0 when there is none; SetMimeVersion loops on that
// result to clear duplicates.
int CMimeEntity::RemoveHeader(const char* name) {
    for (auto it = headers_.begin(); it != headers_.end(); ++it)
        if (nameIs(**it, name)) {
            headers_.erase(it);
            return 1;
        }
    return 0;
}

void CMimeEntity::ParseContentType() {
    contentType_.clear();
    charset_.clear();
    boundary_.clear();
    multipart_ = 0;
    CHeaderField* f = FindLastHeader("Content-Type");
    if (!f || f->Value().empty()) return;
    // Semicolons inside quotes do not split: multipart/mixed; boundary="a;b" gives two pieces, and
    // boundary_ becomes a;b.
    std::vector<std::string> pieces = SplitParameters(f->Value(), ';');
    contentType_ = pieces.empty() ? std::string("text/plain") : skipBlanks(pieces[0]);
    const char* wanted = nullptr;
    std::string* target = nullptr;
    if (startsWithNoCase(contentType_, "multipart")) {
        multipart_ = 1;
        wanted = "boundary";
        target = &boundary_;
    } else if (startsWithNoCase(contentType_, "text")) {
        wanted = "charset";
        target = &charset_;
    }
    if (!wanted) return;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        std::string p = skipBlanks(pieces[i]);
        // The name is matched as a prefix, and the first match ends the search even when it lacks
        // an '=', which leaves the target empty.
        if (!startsWithNoCase(p, wanted)) continue;
        bool found = false;
        std::string v = pieceValue(p, &found);
        if (found) *target = v;
        return;
    }
}

int CMimeEntity::IsMultipart() {
    // An empty contentType_ stands for not parsed yet; without a Content-Type field it stays empty
    // and the next call looks again.
    if (contentType_.empty()) ParseContentType();
    return multipart_;
}

const char* CMimeEntity::GetContentType() {
    if (contentType_.empty()) ParseContentType();
    return contentType_.empty() ? "text/plain" : contentType_.c_str();
}

const char* CMimeEntity::GetCharset() {
    if (charset_.empty()) ParseContentType();
    return charset_.empty() ? nullptr : charset_.c_str();
}

CMimeEntity* CMimeEntity::AddChild(const char* contentType) {
    if (!IsMultipart()) return nullptr;
    CMimeEntity* c = CreateMimeEntity(this, context_);
    if (!c) return nullptr;
    // A content type with a line break is refused by SetHeader; the child is not yet in children_,
    // so it has to be deleted here.
    if (!c->SetHeader("Content-Type", contentType ? contentType : "text/plain")) {
        delete c;
        return nullptr;
    }
    children_.push_back(c);
    return c;
}

void CMimeEntity::CopyValues(CMimeEntity& from) {
    multipart_ = from.multipart_;
    boundary_ = from.boundary_;
    contentType_ = from.contentType_;
    body_ = from.body_;
    for (CMimeEntity* c : children_) delete c;
    // The children change owner: from must be left holding none of them, or both destructors would
    // delete them. Their parent_ has to follow, since Depth climbs by it.
    children_ = std::move(from.children_);
    from.children_.clear();
    for (CMimeEntity* c : children_) c->parent_ = this;
    context_ = from.context_;
}

CMimeEntity* CMimeEntity::AddAttachment(const char* contentType, const char16_t* fileName, int inlineFlag) {
    if (!IsMultipart() || strcasecmp(GetContentType(), "multipart/mixed") != 0) {
        CMimeEntity* first = CreateMimeEntity(this, context_);
        if (!first) return nullptr;
        // The new child takes over body, children and cached values before this entity is reset
        // below. Callers keep their pointer to this entity, which now is the container.
        first->CopyValues(*this);
        for (auto it = headers_.begin(); it != headers_.end();) {
            // Content- fields describe the old content and go with it; Subject, From and the like
            // stay on the container. The copy comes before erase, which destroys the name and
            // value being read.
            if (startsWithNoCase((*it)->Name(), "Content-")) {
                first->SetHeader((*it)->Name().c_str(), (*it)->Value().c_str());
                it = headers_.erase(it);
            } else {
                ++it;
            }
        }
        multipart_ = 1;
        fileName_.clear();
        fileNameResolved_ = 0;
        body_.reset();
        children_.push_back(first);
        boundary_ = NewBoundary();
        SetHeader("Content-Type", ("multipart/mixed; boundary=\"" + boundary_ + "\"").c_str());
        contentType_ = "multipart/mixed";
    }
    CMimeEntity* part = CreateMimeEntity(this, context_);
    if (!part) return nullptr;
    std::string quotedName;
    if (fileName) {
        // The quoted form serves both filename= and name=. QuoteValue puts a backslash before
        // quotes and backslashes, so a"b becomes "a\"b".
        quotedName = QuoteValue(context_->EncodeHeaderValue(fileName, 1));
        part->SetHeader("Content-Disposition",
                        ((inlineFlag ? "inline; filename=" : "attachment; filename=") + quotedName).c_str());
        part->fileName_ = fileName;
        part->fileNameResolved_ = 1;
    }
    if (contentType && *contentType) {
        std::string ct = contentType;
        if (fileName) ct += "; name=" + quotedName;
        part->SetHeader("Content-Type", ct.c_str());
    }
    children_.push_back(part);
    return part;
}

// Frees the whole subtree; later children move down one index, so removing 0 makes the old child 1
// the new child 0.
int CMimeEntity::RemoveChild(unsigned index) {
    if (index >= children_.size()) return 0;
    delete children_[index];
    children_.erase(children_.begin() + index);
    return 1;
}

void CMimeEntity::GetChildren(CMimeEntityCollection& out) const { out.items_ = children_; }

HRESULT CMimeEntity::GetBodyStream(IStream** out) {
    if (!out) return w32::E_POINTER;
    *out = nullptr;
    // S_FALSE passes a SUCCEEDED test though *out is null, so callers have to look at the pointer
    // as well.
    if (IsMultipart()) return w32::S_FALSE;
    if (body_) {
        HRESULT hr = body_->Seek(0, STREAM_SEEK_SET, nullptr);
        if (FAILED(hr)) return hr;
    } else {
        StreamRef s;
        HRESULT hr = CreateBodyFile(context_, &s);
        if (FAILED(hr)) return hr;
        body_ = std::move(s);
    }
    body_->AddRef();
    *out = body_.get();
    return w32::S_OK;
}

const char16_t* CMimeEntity::GetFileName() {
    if (IsMultipart()) return nullptr;
    if (!fileNameResolved_) {
        // Set before the lookup so that having no name is remembered too. The filename of
        // Content-Disposition goes before the name of Content-Type.
        fileNameResolved_ = 1;
        if (CHeaderField* cd = FindHeader("content-disposition"))
            fileName_ = context_->GetHeaderParameter(cd->Value().c_str(), "filename");
        if (fileName_.empty())
            if (CHeaderField* ct = FindLastHeader("content-type"))
                fileName_ = context_->GetHeaderParameter(ct->Value().c_str(), "name");
    }
    return fileName_.empty() ? nullptr : fileName_.c_str();
}

int CMimeEntity::HasAttachments() {
    if (IsMultipart()) {
        for (CMimeEntity* c : children_)
            if (c->HasAttachments()) return 1;
        return 0;
    }
    // A name makes a leaf an attachment, whatever its disposition: an inline image with a filename
    // counts.
    return GetFileName() ? 1 : 0;
}

void CMimeEntity::SetContentDisposition(const char16_t* fileName, int inlineFlag) {
    std::string name = QuoteValue(context_->EncodeHeaderValue(fileName, 1));
    SetHeader("Content-Disposition", ((inlineFlag ? "inline; filename=" : "attachment; filename=") + name).c_str());
}

int CMimeEntity::Depth() const {
    int d = 0;
    // Counts ancestors, 0 for the root. The climb ends at kMaxMultipartDepth + 1, enough for
    // Parse, which asks whether the limit is reached.
    for (const CMimeEntity* p = parent_; p && d <= kMaxMultipartDepth; p = p->parent_) ++d;
    return d;
}

void CMimeMessage::SetMimeVersion(int on) {
    if (on)
        SetHeader("MIME-Version", "1.0");
    else
        while (RemoveHeader("MIME-Version")) {
        }
    mimeVersion_ = on ? 1 : 0;
}

HRESULT CreateMimeMessage(CMimeMessage** out, CUtils* context) {
    if (!context) return w32::E_INVALIDARG;
    if (!out) return w32::E_POINTER;
    *out = new (std::nothrow) CMimeMessage(context);
    return *out ? w32::S_OK : w32::E_OUTOFMEMORY;
}

HRESULT ReleaseMimeMessage(CMimeMessage* message) {
    delete message;
    return w32::S_OK;
}

CMimeEntity* CreateMimeEntity(CMimeEntity* parent, CUtils* context) {
    return new (std::nothrow) CMimeEntity(parent, context);
}

}  // namespace mime
