// Reading mails: header blocks and continuation lines, decoders by transfer
// encoding, boundaries (exact first delimiter, closing delimiters, nested
// parts), text bodies from broken multiparts, embedded uuencode, and round
// trips of saved mails.
#include <gtest/gtest.h>

#include "mimetest.h"

using namespace mime;
using mimetest::Lib;
using mimetest::MemoryStream;

namespace {

// Loads a mail while it is constructed and releases the message when it goes out of scope. The
// result of Load is kept in hr rather than checked, so that tests can expect failures too.
// Entities got from child() belong to the message and are not for use after this object is gone.
struct Loaded {
    Loaded(Lib& lib, const std::string& mail, int unfold = 0) {
        // The mode is a setting of the context, which all messages of the Lib share. It is set on
        // each construction, so a mode from an earlier case does not carry over into a later one.
        lib.ctx()->Settings().SetUnfoldMode(unfold);
        EXPECT_EQ(CreateMimeMessage(&m, lib.ctx()), w32::S_OK);
        StreamRef in = lib.file(mail);
        hr = m->Load(in.get());
    }
    ~Loaded() { ReleaseMimeMessage(m); }
    CMimeMessage* operator->() const { return m; }
    // The collection is gone when this returns, yet callers go on using the entity: the collection
    // only lists entities that the message keeps alive.
    CMimeEntity* child(unsigned i) const {
        CMimeEntityCollection c;
        m->GetChildren(c);
        return c.GetItem(i);
    }
    unsigned children() const {
        CMimeEntityCollection c;
        m->GetChildren(c);
        return c.GetCount();
    }
    CMimeMessage* m = nullptr;
    // Starts as a failure, so that it reads as success only after Load has returned one.
    HRESULT hr = w32::E_FAIL;
};

// The marker keeps a missing field apart from a field with an empty value.
std::string value(CMimeEntity* e, const char* name) {
    CHeaderField* f = e->FindHeader(name);
    return f ? f->Value() : "<none>";
}

TEST(MimeParser, UnfoldModes) {
    Lib lib;
    struct Case {
        // The mode decides what becomes of the blank that starts a continuation line. Mode 0 drops
        // a tab but keeps a space, mode 1 keeps either as it is, and mode 2 turns a tab into a
        // space. The last case also ends lines with a bare LF and a bare CR, and both count as
        // line ends.
        int mode;
        std::string mail;
        std::string subject;
    } cases[] = {
        {0, "Subject: a\r\n\tb\r\n\r\n", "ab"},
        {1, "Subject: a\r\n\tb\r\n\r\n", "a\tb"},
        {2, "Subject: a\r\n\tb\r\n\r\n", "a b"},
        {0, "Subject: a\r\n b\r\n\r\n", "a b"},
        {1, "Subject: a\r\n b\r\n\r\n", "a b"},
        {2, "Subject: a\r\n b\r\n\r\n", "a b"},
        {0, "Subject: a\n\t\n b\rX: y\r\n\r\n", "a b"},  // an empty continuation is not kept
    };
    for (const Case& c : cases) {
        Loaded m(lib, c.mail, c.mode);
        EXPECT_EQ(m.hr, w32::S_OK);
        EXPECT_EQ(value(m.m, "Subject"), c.subject) << "mode " << c.mode << " " << c.mail;
    }
}

TEST(MimeParser, HeaderBlocksAndEmptyInput) {
    Lib lib;
    {
        // The line without a colon is skipped and the fields after it are still read; B ends with
        // a bare LF.
        Loaded m(lib, "A: 1\r\nnot a header\r\nB: 2\nC: 3");
        EXPECT_EQ(value(m.m, "A"), "1");
        EXPECT_EQ(value(m.m, "B"), "2");
        EXPECT_EQ(value(m.m, "C"), "<none>");  // ended by the input, not a line end
        EXPECT_EQ(m->GetMimeVersion(), 0);
    }
    {
        // An empty input loads with success and gives a message without fields, with an empty body
        // and version 0.
        Loaded m(lib, "");
        EXPECT_EQ(m.hr, w32::S_OK);
        CHeaderFieldCollection all;
        m->GetAllHeaders(all);
        EXPECT_EQ(all.GetCount(), 0u);
        EXPECT_EQ(mimetest::body(m.m), "");
        EXPECT_EQ(m->GetMimeVersion(), 0);
    }
    {
        // Each line holds one group of four characters, "YWJj" for "abc" and "ZGVm" for "def". The
        // line ends between them are not data.
        Loaded m(lib, "MIME-Version: 1.0\r\nContent-Transfer-Encoding: base64\r\n\r\nYWJj\r\nZGVm\r\n");
        EXPECT_EQ(m->GetMimeVersion(), 1);
        EXPECT_EQ(mimetest::body(m.m), "abcdef");
    }
    {
        // "=E9" becomes the single byte E9, and "=" at a line end joins the two lines.
        Loaded m(lib, "Content-Transfer-Encoding: quoted-printable\r\n\r\ncaf=E9 soft=\r\nbreak\r\n");
        EXPECT_EQ(mimetest::body(m.m), "caf\xE9 softbreak\r\n");  // a one-part body keeps its last line end
    }
}

// One header field is held up to 1 MB and a header block up to 8 MB; beyond
// them Load fails with the parse error and keeps what came before. Body
// lines have no such bound.
TEST(MimeParser, HeaderBounds) {
    Lib lib;
    const HRESULT parseError = w32::HRESULT_FROM_WIN32(w32::ERROR_INVALID_DATA);
    // "X: " and this value make a field one byte below kMaxHeaderField. The "yy" added in the
    // second case makes it one byte too long, so the two cases stand on either side of the bound.
    const std::string big(kMaxHeaderField - 4, 'x');  // "X: " + big fits
    std::string block;
    // The names "X0" to "X8" are one letter longer, so one is taken off the value and each field
    // fits by itself. Nine of them pass 8 MB together, which leaves the bound of the block as the
    // only one broken.
    for (int i = 0; i < 9; ++i) block += "X" + std::to_string(i) + ": " + big.substr(0, big.size() - 1) + "\r\n";
    // In the folded case each line of about 600000 bytes is below the bound, but the unfolded
    // field has about 1.2 million. The case with the part shows that an error inside a part comes
    // back from Load of the whole mail.
    struct Case {
        const char* name;
        std::string mail;
        HRESULT hr;
    } cases[] = {
        {"a field at the bound", "A: 1\r\nX: " + big + "\r\n\r\nbody", w32::S_OK},
        {"a line beyond it", "A: 1\r\nX: " + big + "yy\r\n\r\nbody", parseError},
        {"a field folded beyond it", "A: 1\r\nX: " + big.substr(0, 600000) + "\r\n " + big.substr(0, 600000) + "\r\n\r\n",
         parseError},
        {"a block beyond 8 MB", "A: 1\r\n" + block + "\r\n", parseError},
        {"a part's block beyond it",
         "A: 1\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n" + block + "\r\nx\r\n--b--\r\n", parseError},
        {"a body line of 3 MB", "A: 1\r\n\r\n" + std::string(3 << 20, 'b'), w32::S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded m(lib, c.mail);
        EXPECT_EQ(m.hr, c.hr);
        // Field A stands before the oversized data in every case, so it must be there even where
        // Load fails.
        EXPECT_EQ(value(m.m, "A"), "1");
        if (std::string(c.name) == "a field at the bound") {
            EXPECT_EQ(value(m.m, "X"), big);
        }
    }
}

TEST(MimeParser, MultipartBoundaries) {
    Lib lib;
    // The first delimiter must match to the line end: "--b1 " with a blank is still preamble,
    // while "--B1" matches since case does not count. Later delimiters may carry more words. After
    // "--b1--" nothing is read, not even another "--b1".
    std::string mail =
        "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
        "preamble\r\n--b1 \r\nstill preamble\r\n"
        "--B1\r\nContent-Type: text/plain\r\n\r\none\r\n"
        "--b1 trailing words\r\n\r\ntwo\r\n\r\n"
        "--b1--\r\nepilogue\r\n--b1\r\nnever read\r\n";
    Loaded m(lib, mail);
    ASSERT_EQ(m.hr, w32::S_OK);
    ASSERT_EQ(m.children(), 2u);
    EXPECT_EQ(mimetest::body(m.child(0)), "one");
    // The line end before a delimiter belongs to the delimiter. "two" is followed by two of them,
    // so one stays in the body.
    EXPECT_EQ(mimetest::body(m.child(1)), "two\r\n");
    // This part has an empty header block, and text/plain is the type reported for it.
    EXPECT_STREQ(m.child(1)->GetContentType(), "text/plain");

    // After "--inner--" the text up to the next "--outer" is dropped. The second part is binary,
    // so its bare CR and bare LF must come out unchanged.
    std::string nested =
        "Content-Type: multipart/mixed; boundary=outer\r\n\r\n"
        "--outer\r\nContent-Type: multipart/alternative; boundary=inner\r\n\r\n"
        "--inner\r\n\r\nplain\r\n--inner--\r\ndropped epilogue\r\n"
        "--outer\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n\r\n"
        "bare\rcr\nlf\r\n--outer--\r\n";
    Loaded n(lib, nested);
    ASSERT_EQ(n.children(), 2u);
    CMimeEntityCollection inner;
    n.child(0)->GetChildren(inner);
    ASSERT_EQ(inner.GetCount(), 1u);
    EXPECT_EQ(mimetest::body(inner.GetItem(0)), "plain");
    EXPECT_EQ(mimetest::body(n.child(1)), "bare\rcr\nlf");
}

TEST(MimeParser, BrokenMultipartsBecomeText) {
    Lib lib;
    {
        // The boundary never appears: the whole body is text.
        Loaded m(lib, "Content-Type: multipart/mixed; boundary=zz\r\nX: 1\r\n\r\nline one\r\n--z\r\nline three\r\n");
        EXPECT_EQ(m.hr, w32::S_OK);
        // The entity does not merely look like text: the field Content-Type is rewritten too, and
        // the declared multipart type is gone.
        EXPECT_EQ(m->IsMultipart(), 0);
        EXPECT_EQ(value(m.m, "Content-Type"), "text/plain");
        EXPECT_EQ(m.children(), 0u);
        // "--z" is only the start of the boundary "zz" and remains text. The last line end is
        // missing here, unlike in the one-part body of HeaderBlocksAndEmptyInput, which keeps it.
        EXPECT_EQ(mimetest::body(m.m), "line one\r\n--z\r\nline three");
    }
    {
        // A nested multipart without a boundary stops at its parent's delimiter.
        Loaded m(lib,
                 "Content-Type: multipart/mixed; boundary=p\r\n\r\n"
                 "--p\r\nContent-Type: multipart/related\r\n\r\ninside\r\n"
                 "--p\r\n\r\nsecond\r\n--p--\r\n");
        // The inner multipart declares no boundary, so "--p" must end it; otherwise the second
        // part would be swallowed by the first.
        ASSERT_EQ(m.children(), 2u);
        EXPECT_EQ(m.child(0)->IsMultipart(), 0);
        EXPECT_EQ(mimetest::body(m.child(0)), "inside");
        EXPECT_EQ(mimetest::body(m.child(1)), "second");
    }
}

TEST(MimeParser, DeepNestingIsCutOff) {
    Lib lib;
    std::string mail;
    // Must stay above kMaxMultipartDepth, or the walk below would end at the leaf and not at the
    // limit.
    const int levels = 500;
    for (int i = 0; i < levels; ++i)
        mail += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\r\n\r\n--b" + std::to_string(i) +
                "\r\n";
    mail += "\r\nleaf\r\n";
    Loaded m(lib, mail);
    EXPECT_EQ(m.hr, w32::S_OK);
    int depth = 0;
    CMimeEntity* e = m.m;
    // Walks down through the single child of each level. It ends at the first entity that the
    // parser no longer took as a multipart, although its header in the mail says so, and the
    // number of steps must equal the limit. Load itself reports success.
    while (e->IsMultipart()) {
        CMimeEntityCollection c;
        e->GetChildren(c);
        ASSERT_EQ(c.GetCount(), 1u);
        e = c.GetItem(0);
        ++depth;
    }
    EXPECT_EQ(depth, kMaxMultipartDepth);
}

TEST(MimeParser, EmbeddedUuencode) {
    Lib lib;
    // In "#86)C" the "#" stands for three bytes (35 - 32) and "86)C" decodes to "abc". The line
    // with the backquote has length 0 and ends the data.
    std::string mail = "Subject: files\r\n\r\nhello\r\nbegin 644 a.txt\r\n#86)C\r\n`\r\nend\r\nbye";
    Loaded m(lib, mail);
    ASSERT_EQ(m.hr, w32::S_OK);
    EXPECT_STREQ(m->GetContentType(), "multipart/mixed");
    ASSERT_EQ(m.children(), 2u);
    // The text before "begin" and after "end" is joined into one part, which comes first; the
    // cut-out file follows with its name from the "begin" line.
    EXPECT_EQ(mimetest::body(m.child(0)), "hello\r\nbye");
    CMimeEntity* a = m.child(1);
    ASSERT_NE(a->GetFileName(), nullptr);
    EXPECT_EQ(std::u16string(a->GetFileName()), u"a.txt");
    EXPECT_EQ(value(a, "Content-Transfer-Encoding"), "uuencode");
    EXPECT_EQ(mimetest::body(a), "abc");
    // Not in a binary body.
    Loaded b(lib, "Content-Transfer-Encoding: binary\r\n\r\nbegin 644 a.txt\r\n#86)C\r\nend\r\n");
    EXPECT_EQ(b.children(), 0u);
}

TEST(MimeParser, RoundTripOfSavedMails) {
    Lib lib;
    CMimeMessage* m = nullptr;
    ASSERT_EQ(CreateMimeMessage(&m, lib.ctx()), w32::S_OK);
    m->SetHeader("Content-Type", "multipart/alternative");
    CMimeEntity* text = m->AddChild("text/plain; charset=\"utf-8\"");
    text->SetHeader("Content-Transfer-Encoding", "base64");
    std::string body = "Grüße\r\nline two\r\n";
    mimetest::setBody(text, body);
    m->SetHeaderW("Subject", u"Ein ziemlich langer Betreff mit Umlauten äöü und mehr als zweiunddreißig Zeichen");
    // The data is hard on its encoding: a blank before a line end for quoted-printable, a zero
    // byte and a bare CR at the end for base64, lines reading "begin" and "end" for uuencode, and
    // no final line end for binary. Each must come back unchanged.
    struct Part {
        const char16_t* name;
        const char* cte;
        std::string data;
    } parts[] = {
        {u"job.bxd", "quoted-printable", "<?xml version=\"1.0\"?>\r\n<job  a=\"é\"> \r\n</job>\r\n"},
        {u"Übersicht.pdf", "base64", std::string(100000, '\x7F') + std::string("\0\r\n\r", 4)},
        {u"notes.txt", "x-uuencode", "begin\r\nend\r\n"},
        {u"raw.bin", "binary", "one\r\ntwo"},
    };
    for (const Part& p : parts) {
        CMimeEntity* a = m->AddAttachment("application/octet-stream", p.name, 0);
        a->SetHeader("Content-Transfer-Encoding", p.cte);
        mimetest::setBody(a, p.data);
    }
    m->SetMimeVersion(1);
    MemoryStream out;
    ASSERT_EQ(m->Save(&out, 0), w32::S_OK);
    ReleaseMimeMessage(m);

    Loaded back(lib, out.data);
    ASSERT_EQ(back.hr, w32::S_OK);
    EXPECT_EQ(back->GetMimeVersion(), 1);
    EXPECT_EQ(back->FindHeader("Subject")->GetValueW(),
              u"Ein ziemlich langer Betreff mit Umlauten äöü und mehr als zweiunddreißig Zeichen");
    // Child 0 is the alternative with the text, so the four attachments are children 1 to 4 and
    // parts[i] belongs to child i + 1.
    ASSERT_EQ(back.children(), 5u);
    CMimeEntityCollection alt;
    back.child(0)->GetChildren(alt);
    ASSERT_EQ(alt.GetCount(), 1u);
    EXPECT_EQ(mimetest::body(alt.GetItem(0)), body);
    EXPECT_STREQ(alt.GetItem(0)->GetCharset(), "utf-8");
    for (unsigned i = 0; i < 4; ++i) {
        CMimeEntity* a = back.child(i + 1);
        ASSERT_NE(a->GetFileName(), nullptr);
        EXPECT_EQ(std::u16string(a->GetFileName()), parts[i].name);
        EXPECT_EQ(mimetest::body(a), parts[i].data) << parts[i].cte;
    }
}

TEST(MimeParser, ReadErrorsReachTheCaller) {
    Lib lib;
    CMimeMessage* m = nullptr;
    ASSERT_EQ(CreateMimeMessage(&m, lib.ctx()), w32::S_OK);
    MemoryStream s;
    // The stream refuses to seek, and Load must hand on exactly this code instead of one of its
    // own. A null stream is answered with E_POINTER.
    s.failSeeks = w32::E_ACCESSDENIED;
    EXPECT_EQ(m->Load(&s), w32::E_ACCESSDENIED);
    EXPECT_EQ(m->Load(nullptr), w32::E_POINTER);
    ReleaseMimeMessage(m);
}

}  // namespace
