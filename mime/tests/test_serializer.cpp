// Saving: the layout of a mail built like the SMTP gateway's, boundaries
// and the date made once, empty multiparts, one-part mails, dot-stuffing,
// the plain form, the date text, failures, and saving to a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "mimetest.h"
#include "targetrig.h"
#include "w32/text.h"

using namespace mime;
using mimetest::Lib;
using mimetest::Message;
using mimetest::MemoryStream;

namespace {

// Returns the saved bytes without touching them. With dots set to 1, a dot at the start of a body
// line is doubled.
std::string save(CMimeMessage* m, int dots = 0) {
    MemoryStream out;
    EXPECT_EQ(m->Save(&out, dots), w32::S_OK);
    return out.data;
}

// Replaces the generated boundaries and the date by fixed names.
std::string normalised(std::string s) {
    // A generated boundary is "part__", groups of 8, 4, 4, 4 and 12 upper-case hex digits with
    // underscores between them, and a last underscore. Boundaries that a test sets itself, such as
    // "top", do not match and stay.
    static const std::regex boundary("part__[0-9A-F]{8}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{12}_");
    std::map<std::string, std::string> names;
    std::string out;
    // Marks the end of the text already copied. Each round appends what lies between the last
    // match and this one, then the letter in place of the match.
    auto it = s.cbegin();
    for (std::sregex_iterator m(s.begin(), s.end(), boundary), end; m != end; ++m) {
        out.append(it, (*m)[0].first);
        // Indexing the map inserts a new boundary at once, so names.size() already counts it: the
        // first gets 'A' + 1 - 1, that is "A", the second "B". A boundary seen before finds its
        // letter again, which lets the expected text show which delimiters belong together.
        auto& n = names[m->str()];
        if (n.empty()) n = std::string(1, static_cast<char>('A' + names.size() - 1));
        out += n;
        it = (*m)[0].second;
    }
    // Adds the rest after the last match, or the whole text if there was none.
    out.append(it, s.cend());
    // Only a date of exactly this form is replaced, so a badly formed one stays in the text and
    // makes the comparison fail.
    static const std::regex date("Date: [A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}");
    return std::regex_replace(out, date, "Date: D");
}

TEST(MimeSerializer, GatewayMailLayout) {
    Lib lib;
    Message m(lib);
    m->SetHeader("Content-Type", "multipart/alternative");
    CMimeEntity* text = m->AddChild("text/plain; charset=\"utf-8\"");
    text->SetHeader("Content-Transfer-Encoding", "base64");
    mimetest::setBody(text, "Hello");
    m->AddHeader("x-receiver", "0123@D");
    m->AddHeader("x-receiver", "0456@D");
    m->SetHeader("To", "0123@D;0456@D;");
    m->SetHeaderW("x-sender", u"me@example.com");
    m->SetMimeVersion(1);
    m->SetHeaderW("From", u"me@example.com");
    m->SetHeaderW("Subject", u"Fax");
    // The first attachment turns the mail into multipart/mixed and moves the alternative into a
    // child. That is why the top's Content-Type is expected after Subject although it was set
    // first: the field at the top is a new one.
    CMimeEntity* job = m->AddAttachment("application/octet-stream", u"job.bxd", 0);
    job->SetHeader("Content-Transfer-Encoding", "quoted-printable");
    mimetest::setBody(job, "<a x=\"1\"/>\r\n");
    CMimeEntity* pdf = m->AddAttachment("application/octet-stream", u"doc.pdf", 0);
    pdf->SetHeader("Content-Transfer-Encoding", "base64");
    mimetest::setBody(pdf, std::string("\x00\x01\x02", 3));
    // The version is set for the second time, yet the expected text has one MIME-Version field, at
    // its first place.
    m->SetMimeVersion(1);
    // The CRLF before each delimiter is part of the delimiter and not of the body above it. The
    // job's own final CRLF is therefore written as "=0D=0A", and the two cannot be confused.
    // "AAEC" is base64 for the bytes 00 01 02.
    std::string expected =
        "x-receiver: 0123@D\r\n"
        "x-receiver: 0456@D\r\n"
        "To: 0123@D;0456@D;\r\n"
        "x-sender: me@example.com\r\n"
        "MIME-Version: 1.0\r\n"
        "From: me@example.com\r\n"
        "Subject: Fax\r\n"
        "Content-Type: multipart/mixed; boundary=\"A\"\r\n"
        "Date: D\r\n"
        "\r\n"
        "This is a multi-part message in MIME format.\r\n"
        "\r\n--A\r\n"
        "Content-Type: multipart/alternative; boundary=\"B\"\r\n"
        "\r\n"
        "\r\n--B\r\n"
        "Content-Type: text/plain; charset=\"utf-8\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "\r\n"
        "SGVsbG8="
        "\r\n--B--\r\n"
        "\r\n--A\r\n"
        "Content-Disposition: attachment; filename=\"job.bxd\"\r\n"
        "Content-Type: application/octet-stream; name=\"job.bxd\"\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n"
        "\r\n"
        "<a x=3D\"1\"/>=0D=0A"
        "\r\n--A\r\n"
        "Content-Disposition: attachment; filename=\"doc.pdf\"\r\n"
        "Content-Type: application/octet-stream; name=\"doc.pdf\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "\r\n"
        "AAEC"
        "\r\n--A--\r\n";
    // Kept with its real boundaries and date, because the second save is compared with it and not
    // with the normalised text.
    std::string first = save(m.m);
    EXPECT_EQ(normalised(first), expected);
    // A second save: one Date field, the same boundaries.
    EXPECT_EQ(save(m.m), first);
    CHeaderFieldCollection dates;
    m->GetHeaders(dates, "Date");
    EXPECT_EQ(dates.GetCount(), 1u);
}

TEST(MimeSerializer, EmptyMultipartsAndOnePartMails) {
    Lib lib;
    {
        Message m(lib);
        // A Date field that is already there is kept as it is, so the output can be compared
        // literally without normalised().
        m->SetHeader("Date", "fixed");
        m->SetHeader("Content-Type", "multipart/mixed; boundary=\"top\"");
        // This child is a multipart without any parts. The expected text has neither a delimiter
        // nor a header for it, only the leaf that follows.
        CMimeEntity* alt = m->AddChild("multipart/alternative");
        (void)alt;
        CMimeEntity* leaf = m->AddChild("text/plain");
        mimetest::setBody(leaf, "x");
        EXPECT_EQ(save(m.m),
                  "Date: fixed\r\nContent-Type: multipart/mixed; boundary=\"top\"\r\n\r\n"
                  "This is a multi-part message in MIME format.\r\n"
                  "\r\n--top\r\nContent-Type: text/plain\r\n\r\nx"
                  "\r\n--top--\r\n");
    }
    {
        Message m(lib);
        m->SetHeader("Date", "fixed");
        m->SetHeader("Content-Type", "text/plain");
        // The three lines begin after the header block, after a CRLF and after a bare LF. With
        // dots set to 1 the dot is doubled in all three places, and with 0 the body goes out
        // unchanged.
        mimetest::setBody(m.m, ".one\r\n.two\n.three");
        EXPECT_EQ(save(m.m), "Date: fixed\r\nContent-Type: text/plain\r\n\r\n.one\r\n.two\n.three");
        EXPECT_EQ(save(m.m, 1), "Date: fixed\r\nContent-Type: text/plain\r\n\r\n..one\r\n..two\n..three");
    }
    {
        // A leaf without a body writes its header block only; an empty
        // multipart message writes nothing at all.
        Message m(lib);
        m->SetHeader("Date", "fixed");
        EXPECT_EQ(save(m.m), "Date: fixed\r\n\r\n");
        Message e(lib);
        e->SetHeader("Content-Type", "multipart/mixed");
        EXPECT_EQ(save(e.m), "");
    }
    {
        // A multipart without any Content-Type field gets one with its boundary.
        Message m(lib);
        m->SetHeader("Content-Type", "multipart/alternative");
        m->AddChild("text/plain");
        // Takes the field away once the child is there. The message is still saved as a multipart,
        // but the type comes out as multipart/mixed, since the alternative was known only from the
        // removed field.
        m->RemoveHeader("Content-Type");
        std::string out = normalised(save(m.m));
        EXPECT_NE(out.find("Content-Type: multipart/mixed; boundary=\"A\"\r\n"), std::string::npos) << out;
    }
}

TEST(MimeSerializer, TransferEncodingsOfLeaves) {
    Lib lib;
    // The bodies show what each encoding changes. 7bit and binary pass everything through, even a
    // zero byte, which is why that literal has an explicit length. Quoted-printable escapes the
    // byte E9 and the blank before a line end. The uuencoded leaf has no "begin" and "end" lines,
    // and no line end after its last line.
    struct Case {
        const char* cte;
        std::string body;
        std::string out;
    } cases[] = {
        {"7bit", "a\r\n.b", "a\r\n.b"},
        {"binary", std::string("\r\x00\n", 3), std::string("\r\x00\n", 3)},
        {"quoted-printable", "caf\xE9 \r\nx", "caf=E9=20\r\nx"},
        {"base64", "abc", "YWJj"},
        {"x-uuencode", "abc", "#86)C\r\n`"},
    };
    for (const Case& c : cases) {
        Message m(lib);
        m->SetHeader("Date", "d");
        m->SetHeader("Content-Transfer-Encoding", c.cte);
        mimetest::setBody(m.m, c.body);
        std::string head = "Date: d\r\nContent-Transfer-Encoding: " + std::string(c.cte) + "\r\n\r\n";
        EXPECT_EQ(save(m.m), head + c.out) << c.cte;
    }
}

TEST(MimeSerializer, PlainForm) {
    Lib lib;
    {
        Message m(lib);
        m->SetHeader("Date", "d");
        m->SetHeader("Subject", "s");
        m->SetHeader("Content-Type", "multipart/mixed; boundary=b");
        CMimeEntity* t = m->AddChild("text/plain");
        mimetest::setBody(t, ".text\r\n.more");
        // The part has no file name, so the "begin" line gets a made-up one, ATT000001.dat.
        CMimeEntity* bin = m->AddChild("application/octet-stream");
        mimetest::setBody(bin, "abc");
        // Version 0 selects the plain form: no delimiters and no part headers, the text written as
        // it is and the other part as a uuencoded block between "begin" and "end".
        m->SetMimeVersion(0);
        // No part has a file name: the top's Content- fields stay.
        EXPECT_EQ(save(m.m, 1),
                  "Date: d\r\nSubject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                  "..text\r\n..more"
                  "begin 666 ATT000001.dat\r\n#86)C\r\n`\r\nend\r\n\r\n");
    }
    {
        Message m(lib);
        m->SetHeader("Date", "d");
        m->SetHeader("Content-Type", "text/plain");
        mimetest::setBody(m.m, "body");
        // With a named attachment the top's Content-Type is left out of the plain form, in
        // contrast to the case above.
        CMimeEntity* a = m->AddAttachment("application/pdf", u"Grüße.pdf", 0);
        mimetest::setBody(a, "abc");
        m->SetMimeVersion(0);
        // The "begin" line can only carry ASCII, so the name is expected as one encoded word in
        // UTF-8. The base64 text comes from the library's own encoder, so the test checks the
        // place and the form of the word, not the encoder.
        std::string word = "=?utf-8?B?" + Base64EncodeString("Grüße.pdf") + "?=";
        EXPECT_EQ(save(m.m), "Date: d\r\n\r\nbody" "begin 666 " + word + "\r\n#86)C\r\n`\r\nend\r\n\r\n");
    }
}

TEST(MimeSerializer, DateText) {
    w32::SYSTEMTIME t{};
    t.wYear = 2027;
    t.wMonth = 3;
    t.wDay = 5;
    t.wDayOfWeek = 5;
    t.wHour = 8;
    t.wMinute = 4;
    t.wSecond = 9;
    // The second argument is a bias in minutes that is positive west of UTC, as in the Windows
    // time zone functions, so the sign turns round in the text: -330 is 5 hours 30 east and gives
    // "+0530", while 210 gives "-0330".
    EXPECT_EQ(FormatMailDate(t, -330), "Fri, 05 Mar 2027 08:04:09 +0530");
    EXPECT_EQ(FormatMailDate(t, 0), "Fri, 05 Mar 2027 08:04:09 +0000");
    EXPECT_EQ(FormatMailDate(t, 210), "Fri, 05 Mar 2027 08:04:09 -0330");
    // The last month and the first weekday (0 is Sunday) test the ends of the name ranges. The
    // weekday is taken from the structure, so it has to be set by hand together with the month.
    t.wMonth = 12;
    t.wDayOfWeek = 0;
    EXPECT_EQ(FormatMailDate(t, 60), "Sun, 05 Dec 2027 08:04:09 -0100");
}

TEST(MimeSerializer, FailuresReturnTheirCodes) {
    Lib lib;
    Message m(lib);
    m->SetHeader("Content-Type", "multipart/mixed");
    CMimeEntity* leaf = m->AddChild("text/plain");
    mimetest::setBody(leaf, "x");
    MemoryStream broken;
    // The stream refuses writes with the code for a full disk. Save must return exactly this code,
    // so that a caller can tell why the mail was not written.
    broken.failWrites = w32::HRESULT_FROM_WIN32(w32::ERROR_HANDLE_DISK_FULL);
    EXPECT_EQ(m->Save(&broken, 0), broken.failWrites);
    EXPECT_EQ(m->Save(nullptr, 0), w32::E_POINTER);
    // The plain form refuses a leaf that has no body at all.
    Message p(lib);
    p->SetHeader("Content-Type", "multipart/mixed");
    // The child never gets a body. In the MIME form a leaf like this is written as a header block
    // alone, but the plain form has nothing to write for it and returns an error.
    p->AddChild("text/plain");
    p->SetMimeVersion(0);
    MemoryStream out;
    EXPECT_EQ(p->Save(&out, 0), w32::E_POINTER);
}

TEST(MimeSerializer, SaveToFileReplacesOnlyWhenWhole) {
    Lib lib;
    Message m(lib);
    m->SetHeader("Content-Type", "text/plain");
    mimetest::setBody(m.m, "new mail");
    std::string path = lib.path("mail.eml");
    // The old content is there first, so that the save has a file to replace.
    ASSERT_TRUE(ulvtest::writeFile(path, "old"));
    std::u16string wp = w32::text::utf8ToUtf16(path);
    EXPECT_EQ(m->SaveToFile(wp.c_str(), 0), w32::S_OK);
    std::string saved = ulvtest::readFile(path);
    // The saved mail begins with header fields, among them a Date that changes from run to run, so
    // only the last eight characters, the length of "new mail", are compared.
    EXPECT_EQ(saved.substr(saved.size() - 8), "new mail");
    // The folder does not exist. Any failure code is accepted, while a null name must give
    // E_INVALIDARG, not the E_POINTER that Save returns for a null stream.
    std::u16string bad = w32::text::utf8ToUtf16(lib.path("no/such/folder/mail.eml"));
    EXPECT_TRUE(w32::FAILED(m->SaveToFile(bad.c_str(), 0)));
    EXPECT_EQ(m->SaveToFile(nullptr, 0), w32::E_INVALIDARG);
}

// A save onto every kind of name: a link's file gets the message and the
// link stays, a file with other names keeps them, a device or a FIFO's
// reader takes it, a socket or folder is refused.
TEST(MimeSerializer, SaveToFileWritesEveryKindOfNameAsItIs) {
    Lib lib;
    Message m(lib);
    m->SetHeader("Content-Type", "text/plain");
    mimetest::setBody(m.m, "new mail");
    for (ulvtest::TargetKind kind : ulvtest::allTargetKinds()) {
        // Each kind gets a folder of its own, so that what one rig sets up cannot disturb the
        // next, although all use the name mail.eml.
        const std::string folder = lib.path(std::string("out-") + ulvtest::targetKindName(kind));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ulvtest::TargetRig rig(folder, kind, "mail.eml");
        if (!rig.available()) continue;
        SCOPED_TRACE(ulvtest::targetKindName(kind));
        // The result is kept and not asserted, because some kinds must be refused. rig.check()
        // below decides whether success or failure was right for this kind and whether the target
        // was left as it should be.
        const bool ok = m->SaveToFile(w32::text::utf8ToUtf16(rig.name()).c_str(), 0) == w32::S_OK;
        // The content is compared only where there is some to get back: from the reader of a FIFO
        // or from a target that keeps what was written.
        if (kind == ulvtest::TargetKind::fifo || rig.holdsContent()) {
            const std::string got = rig.received();
            // The size is tested first, since substr throws when it starts beyond the end. The
            // comparison is strict because header fields must stand before the eight characters of
            // the body.
            EXPECT_TRUE(got.size() > 8 && got.substr(got.size() - 8) == "new mail") << got;
        }
        EXPECT_TRUE(rig.check(ok));
    }
}

}  // namespace
