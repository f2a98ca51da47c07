// The entity tree: creation, header operations, the content-type cache,
// children and attachments (the conversion to multipart/mixed), body
// streams in temporary files, and file names.
#include <gtest/gtest.h>

#include <dirent.h>

#include <regex>

#include "mimetest.h"

using namespace mime;
using mimetest::Lib;
using mimetest::Message;

namespace {

// Collects the field names in the order the entity stores them, with their stored spelling. The
// tests compare the whole vector, so an extra field, a lost one or a changed order all show up.
std::vector<std::string> names(CMimeEntity* e) {
    CHeaderFieldCollection all;
    e->GetAllHeaders(all);
    std::vector<std::string> out;
    for (unsigned i = 0; i < all.GetCount(); ++i) out.push_back(all.GetItem(i)->Name());
    return out;
}

// Counts the entries whose names do not start with a dot, which also drops "." and "..". A
// directory that cannot be opened counts as 0.
int filesIn(const std::string& dir) {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

TEST(MimeEntity, CreateAndRelease) {
    Lib lib;
    CMimeMessage* m = nullptr;
    // The context is checked before the out pointer: with both null the result is E_INVALIDARG,
    // and E_POINTER appears only once the context is valid.
    EXPECT_EQ(CreateMimeMessage(nullptr, nullptr), w32::E_INVALIDARG);
    EXPECT_EQ(CreateMimeMessage(nullptr, lib.ctx()), w32::E_POINTER);
    ASSERT_EQ(CreateMimeMessage(&m, lib.ctx()), w32::S_OK);
    // The version is 1 although the new message has no fields at all, so it does not depend on a
    // MIME-Version field being there.
    EXPECT_EQ(m->GetMimeVersion(), 1);
    EXPECT_TRUE(names(m).empty());
    EXPECT_EQ(m->GetParent(), nullptr);
    EXPECT_EQ(ReleaseMimeMessage(m), w32::S_OK);
    EXPECT_EQ(ReleaseMimeMessage(nullptr), w32::S_OK);
}

TEST(MimeEntity, HeaderOperations) {
    Lib lib;
    Message m(lib);
    EXPECT_TRUE(m->AddHeader("x-receiver", "1@d"));
    // AddHeader appends even when the name is already present, in whatever case. The two receivers
    // stay separate fields, each with its own spelling.
    EXPECT_TRUE(m->AddHeader("X-Receiver", "2@d"));
    EXPECT_TRUE(m->SetHeader("To", "1@d;2@d;"));
    // SetHeader finds the name without regard to case and changes the first match only: "1@d"
    // becomes "first" while "2@d" stays.
    EXPECT_TRUE(m->SetHeader("x-RECEIVER", "first"));
    CHeaderFieldCollection rs;
    m->GetHeaders(rs, "X-RECEIVER");
    ASSERT_EQ(rs.GetCount(), 2u);
    EXPECT_EQ(rs.GetItem(0)->Value(), "first");
    EXPECT_EQ(rs.GetItem(1)->Value(), "2@d");
    EXPECT_EQ(rs.GetItem(2), nullptr);
    // One call removes one field, the first match, and returns 1. The second receiver is still
    // there afterwards.
    EXPECT_EQ(m->RemoveHeader("x-receiver"), 1);
    // The same collection is filled again, so GetHeaders has to empty it first; otherwise the
    // count would be 3 instead of 1.
    m->GetHeaders(rs, "x-receiver");
    ASSERT_EQ(rs.GetCount(), 1u);
    EXPECT_EQ(rs.GetItem(0)->Value(), "2@d");
    EXPECT_EQ(m->RemoveHeader("nothing"), 0);
    EXPECT_TRUE(m->SetHeaderW("Subject", u"Grüße"));
    EXPECT_EQ(m->FindHeader("subject")->Value(), "=?utf-8?B?R3LDvMOfZQ==?=");
    EXPECT_EQ(m->FindHeader("subject")->GetValueW(), u"Grüße");
    // A fax number or name that smuggles a line end is refused.
    EXPECT_FALSE(m->AddHeader("x-receiver", "0123@d\r\nBcc: someone@example.com"));
    // A bare line feed is enough for a refusal. The refused call leaves the old value of the field
    // in place.
    EXPECT_FALSE(m->SetHeader("To", "a@d\nBcc: b@d"));
    EXPECT_EQ(m->FindHeader("To")->Value(), "1@d;2@d;");
    // The X-Receiver left here is the second one added, so it shows that spelling. The refused
    // calls added nothing, and the order is the order of adding.
    EXPECT_EQ(names(m.m), (std::vector<std::string>{"X-Receiver", "To", "Subject"}));

    m->AddHeader("MIME-Version", "1.0");
    // With a MIME-Version field already present, setting version 1 must not lead to a second one.
    m->SetMimeVersion(1);
    m->GetHeaders(rs, "MIME-Version");
    EXPECT_EQ(rs.GetCount(), 1u);
    m->AddHeader("MIME-Version", "1.0");
    // Version 0 takes out every MIME-Version field, here two, unlike RemoveHeader, which stops
    // after the first match.
    m->SetMimeVersion(0);
    m->GetHeaders(rs, "MIME-Version");
    EXPECT_EQ(rs.GetCount(), 0u);
    EXPECT_EQ(m->GetMimeVersion(), 0);
}

TEST(MimeEntity, ContentTypeCacheTable) {
    Lib lib;
    // A missing and an empty field both read as text/plain. The type runs up to the ';', loses
    // leading blanks but keeps trailing ones, so "  image/png ; name=x" gives "image/png ". The
    // multipart test ignores case while the stored spelling is kept, and a boundary counts only
    // for multipart types.
    struct Case {
        const char* value;  // null: no field
        const char* type;
        int multipart;
        const char* boundary;
        const char* charset;  // null: none
    } cases[] = {
        {nullptr, "text/plain", 0, "", nullptr},
        {"", "text/plain", 0, "", nullptr},
        {"multipart/related; boundary=\"abc\"", "multipart/related", 1, "abc", nullptr},
        {"Multipart/Mixed;boundary= xyz ;x=1", "Multipart/Mixed", 1, "xyz ", nullptr},
        {"multipart/mixed; boundary", "multipart/mixed", 1, "", nullptr},
        {"text/html; charset=iso-8859-1", "text/html", 0, "", "iso-8859-1"},
        {"text/plain; boundary=\"abc\"; charset=\"utf-8\"", "text/plain", 0, "", "utf-8"},
        {"  image/png ; name=x", "image/png ", 0, "", nullptr},
    };
    for (const Case& c : cases) {
        // Each row needs its own entity: the cached type is not refreshed, so a shared one could
        // answer with the type of an earlier row.
        CMimeEntity e(nullptr, lib.ctx());
        if (c.value) e.AddHeader("Content-Type", c.value);
        EXPECT_STREQ(e.GetContentType(), c.type) << (c.value ? c.value : "(none)");
        EXPECT_EQ(e.IsMultipart(), c.multipart) << (c.value ? c.value : "(none)");
        EXPECT_EQ(e.GetBoundary(), c.boundary) << (c.value ? c.value : "(none)");
        if (c.charset)
            EXPECT_STREQ(e.GetCharset(), c.charset);
        else
            EXPECT_EQ(e.GetCharset(), nullptr);
    }
    // The cache is not refreshed when the field changes.
    CMimeEntity e(nullptr, lib.ctx());
    e.SetHeader("Content-Type", "text/plain");
    // From here on the cache holds text/plain, which is why the multipart type set next goes
    // unseen.
    EXPECT_EQ(e.IsMultipart(), 0);
    e.SetHeader("Content-Type", "multipart/mixed; boundary=b");
    EXPECT_EQ(e.IsMultipart(), 0);
    EXPECT_STREQ(e.GetContentType(), "text/plain");
}

TEST(MimeEntity, FirstAttachmentTurnsMessageIntoMultipartMixed) {
    Lib lib;
    Message m(lib);
    // The multipart type has to be set before AddChild, because an entity that is not multipart
    // refuses children and returns null.
    m->SetHeader("Content-Type", "multipart/alternative");
    CMimeEntity* text = m->AddChild("text/plain; charset=\"utf-8\"");
    ASSERT_NE(text, nullptr);
    text->SetHeader("Content-Transfer-Encoding", "base64");
    m->SetHeader("To", "x@d;");
    m->SetHeader("Content-Description", "moves too");
    EXPECT_EQ(text->AddChild("text/plain"), nullptr);  // a leaf takes no children

    CMimeEntity* a = m->AddAttachment("application/octet-stream", u"job.bxd", 0);
    ASSERT_NE(a, nullptr);
    // To stays with the message. Content-Type stood before it and now comes after it, because the
    // old field moved to the new first part and a new one was appended.
    EXPECT_EQ(names(m.m), (std::vector<std::string>{"To", "Content-Type"}));
    std::regex mixed("multipart/mixed; boundary=\"part__[0-9A-F_]{37}\"");
    EXPECT_TRUE(std::regex_match(m->FindHeader("Content-Type")->Value(), mixed)) << m->FindHeader("Content-Type")->Value();
    // The conversion has to keep the cached type in step with the new field, since a plain
    // SetHeader does not refresh it.
    EXPECT_STREQ(m->GetContentType(), "multipart/mixed");
    // The length follows from the pattern above: 6 characters of "part__" and 37 more.
    EXPECT_EQ(m->GetBoundary().size(), 43u);
    CMimeEntityCollection kids;
    m->GetChildren(kids);
    ASSERT_EQ(kids.GetCount(), 2u);
    CMimeEntity* first = kids.GetItem(0);
    // Both "Content-" fields moved to the first part in their old order.
    EXPECT_EQ(names(first), (std::vector<std::string>{"Content-Type", "Content-Description"}));
    EXPECT_EQ(first->FindHeader("Content-Type")->Value(), "multipart/alternative");
    EXPECT_EQ(first->IsMultipart(), 1);
    CMimeEntityCollection inner;
    first->GetChildren(inner);
    ASSERT_EQ(inner.GetCount(), 1u);
    // The old child is moved and not copied, so a pointer a caller got from AddChild before the
    // conversion still names the same entity.
    EXPECT_EQ(inner.GetItem(0), text);
    EXPECT_EQ(kids.GetItem(1), a);
    // The last argument of AddAttachment chooses the disposition: 0 writes "attachment", 1 writes
    // "inline". The name is written twice, as filename here and as name in Content-Type.
    EXPECT_EQ(a->FindHeader("Content-Disposition")->Value(), "attachment; filename=\"job.bxd\"");
    EXPECT_EQ(a->FindHeader("Content-Type")->Value(), "application/octet-stream; name=\"job.bxd\"");

    std::string boundary = m->GetBoundary();
    CMimeEntity* b = m->AddAttachment("application/pdf", u"Grüße \"x\".pdf", 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(m->GetBoundary(), boundary);  // no second conversion
    m->GetChildren(kids);
    EXPECT_EQ(kids.GetCount(), 3u);
    // A name outside ASCII becomes an encoded word. Its quotes disappear into the Base64 text and
    // need no backslash, and the 0 keeps the word free of blanks.
    std::string word = lib.ctx()->EncodeHeaderValue(u"Grüße \"x\".pdf", 0);
    EXPECT_EQ(b->FindHeader("Content-Disposition")->Value(), "inline; filename=\"" + word + "\"");
    // An inline part with a file name counts as an attachment too. The message reports 1 because
    // of its children, while the text part reports 0.
    EXPECT_EQ(b->HasAttachments(), 1);
    EXPECT_EQ(m->HasAttachments(), 1);
    EXPECT_EQ(text->HasAttachments(), 0);

    // Quotes and backslashes in a plain name are escaped and read back.
    CMimeEntity* c = m->AddAttachment("application/octet-stream", u"say \"hi\"\\.txt", 0);
    EXPECT_EQ(c->FindHeader("Content-Disposition")->Value(), "attachment; filename=\"say \\\"hi\\\"\\\\.txt\"");
    // The new entity has only the Content-Disposition field, so the name can come from nowhere but
    // the escaped filename parameter.
    CMimeEntity reread(nullptr, lib.ctx());
    reread.AddHeader("Content-Disposition", c->FindHeader("Content-Disposition")->Value().c_str());
    EXPECT_EQ(std::u16string(reread.GetFileName()), u"say \"hi\"\\.txt");
}

TEST(MimeEntity, AttachmentConversionCornerCases) {
    Lib lib;
    {
        // "multipart/mixed " (a blank before ';') is another type: converted.
        Message m(lib);
        m->SetHeader("Content-Type", "multipart/mixed ; boundary=\"old\"");
        m->AddChild("text/plain");
        m->AddAttachment("application/octet-stream", nullptr, 0);
        CMimeEntityCollection kids;
        m->GetChildren(kids);
        ASSERT_EQ(kids.GetCount(), 2u);
        EXPECT_EQ(kids.GetItem(0)->GetBoundary(), "old");
        // The outer boundary must differ from the nested one; if they were equal, a delimiter of
        // the inner multipart would also split the outer one.
        EXPECT_NE(m->GetBoundary(), "old");
        CMimeEntity* a = kids.GetItem(1);
        // A null name leaves out the whole Content-Disposition field as well as the name parameter
        // in Content-Type.
        EXPECT_EQ(a->FindHeader("Content-Disposition"), nullptr);
        EXPECT_EQ(a->FindHeader("Content-Type")->Value(), "application/octet-stream");
        EXPECT_EQ(a->GetFileName(), nullptr);
    }
    {
        // A one-part message with a body: the body moves into the first part.
        Message m(lib);
        m->SetHeader("Content-Type", "text/plain");
        mimetest::setBody(m.m, "the text");
        m->AddAttachment("application/octet-stream", u"a.bin", 0);
        CMimeEntityCollection kids;
        m->GetChildren(kids);
        ASSERT_EQ(kids.GetCount(), 2u);
        EXPECT_EQ(mimetest::body(kids.GetItem(0)), "the text");
        // The value 1 is never used as an address. It only proves that the call overwrites the
        // pointer with null.
        IStream* s = reinterpret_cast<IStream*>(1);
        // A multipart entity has no body of its own. S_FALSE is a success code, so a caller must
        // compare with S_OK or check the pointer before using the stream.
        EXPECT_EQ(m->GetBodyStream(&s), w32::S_FALSE);
        EXPECT_EQ(s, nullptr);
    }
}

TEST(MimeEntity, BodyStreamsLiveInNamelessTemporaryFiles) {
    Lib lib;
    std::string tmp = lib.path("tmp");
    {
        // The inner scope destroys the message before the directory is counted for the last time.
        Message m(lib);
        EXPECT_EQ(m->GetBodyStream(nullptr), w32::E_POINTER);
        IStream* a = nullptr;
        ASSERT_EQ(m->GetBodyStream(&a), w32::S_OK);
        a->Write("hello", 5, nullptr);
        IStream* b = nullptr;
        ASSERT_EQ(m->GetBodyStream(&b), w32::S_OK);
        // Both calls hand out the same stream object, each with a reference that the caller has to
        // release.
        EXPECT_EQ(a, b);
        // Starts at 9 so that the 0 expected below can only have been written by Seek.
        std::uint64_t pos = 9;
        // Moving by 0 from the current position just reports it. The five bytes written had left
        // it at 5, so the second GetBodyStream must have rewound the stream for both holders.
        b->Seek(0, STREAM_SEEK_CUR, &pos);
        EXPECT_EQ(pos, 0u);
        a->Release();
        b->Release();
        // The body file has no name once open: a process that is killed
        // leaves none behind.
        EXPECT_EQ(filesIn(tmp), 0);
        // The body outlives both releases because the message keeps the stream itself.
        EXPECT_EQ(mimetest::body(m.m), "hello");
    }
    EXPECT_EQ(filesIn(tmp), 0);
}

TEST(MimeEntity, FileNameFromHeaders) {
    Lib lib;
    // The filename of Content-Disposition wins over the name of Content-Type, which is used when
    // there is no filename. Encoded words are decoded, and text right after one, such as ".txt",
    // is kept.
    struct Case {
        const char* disposition;  // null: none
        const char* type;
        const char16_t* name;  // null: none
    } cases[] = {
        {"attachment; filename=\"a;b.txt\"", "application/pdf; name=\"other\"", u"a;b.txt"},
        {"attachment", "application/pdf; name=\"fromtype\"", u"fromtype"},
        {nullptr, "application/pdf; name==?utf-8?B?R3LDvMOfZQ==?=", u"Grüße"},
        {"inline", "text/plain", nullptr},
        {"attachment; filename=\"=?iso-8859-1?Q?caf=E9?=.txt\"", nullptr, u"café.txt"},
    };
    for (const Case& c : cases) {
        CMimeEntity e(nullptr, lib.ctx());
        if (c.disposition) e.AddHeader("Content-Disposition", c.disposition);
        if (c.type) e.AddHeader("Content-Type", c.type);
        const char16_t* got = e.GetFileName();
        if (c.name) {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(std::u16string(got), c.name);
        } else {
            EXPECT_EQ(got, nullptr);
        }
    }
    CMimeEntity multi(nullptr, lib.ctx());
    // On a multipart type the name parameter is ignored, so the entity has no file name and does
    // not count as an attachment.
    multi.AddHeader("Content-Type", "multipart/mixed; boundary=x; name=\"no\"");
    EXPECT_EQ(multi.GetFileName(), nullptr);
    EXPECT_EQ(multi.HasAttachments(), 0);
    multi.SetContentDisposition(u"plain.txt", 0);
    EXPECT_EQ(multi.FindHeader("Content-Disposition")->Value(), "attachment; filename=\"plain.txt\"");
}

TEST(MimeEntity, RemoveChildAndCollections) {
    Lib lib;
    Message m(lib);
    m->SetHeader("Content-Type", "multipart/mixed");
    // A null type creates a text/plain part with the field written out, as the check below shows.
    m->AddChild(nullptr);
    m->AddChild("text/html");
    CMimeEntityCollection kids;
    m->GetChildren(kids);
    ASSERT_EQ(kids.GetCount(), 2u);
    EXPECT_EQ(kids.GetItem(0)->FindHeader("Content-Type")->Value(), "text/plain");
    // The copy holds pointers to the same entities; the entities themselves are not duplicated.
    CMimeEntityCollection copy = kids;
    EXPECT_EQ(copy.GetItem(1), kids.GetItem(1));
    // With two children the valid indexes are 0 and 1. Any other index returns 0 and removes
    // nothing.
    EXPECT_EQ(m->RemoveChild(2), 0);
    EXPECT_EQ(m->RemoveChild(0), 1);
    // The remaining child moves down to index 0, so a loop that removes by index must not step
    // past it.
    m->GetChildren(kids);
    ASSERT_EQ(kids.GetCount(), 1u);
    EXPECT_EQ(kids.GetItem(0)->FindHeader("Content-Type")->Value(), "text/html");
    EXPECT_EQ(kids.GetItem(5), nullptr);
}

}  // namespace
