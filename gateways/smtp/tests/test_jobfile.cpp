// The XML job file against golden files (byte for byte) and xmllint.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "jobfile.h"
#include "sandbox.h"
#include "smtppeer.h"
#include "w32/folders.h"

using bxsmtpgw::bxdxml;

namespace {

std::string slurp(const std::string& path) { return ulvtest::readFile(path); }

RecipientRecord recipient(const char* number) {
    RecipientRecord r{};
    std::strcpy(r.faxNumber, number);
    return r;
}

// The file is removed with writer, so both checks have to run while it lives. status starts at -1,
// so a run that sets nothing does not pass as 0.
void expectGolden(const SendMessageExRecord& job, const std::string& golden) {
    bxdxml writer;
    ASSERT_EQ(writer.createbxdataxml(job), 0);
    EXPECT_EQ(slurp(writer.path()), slurp(std::string(SMTP_TEST_DIR) + "/golden/" + golden)) << golden;
    int status = -1;
    smtptest::runCapture({"/usr/bin/xmllint", "--noout", writer.path()}, &status);
    EXPECT_EQ(status, 0) << "xmllint refused " << golden;
}

}  // namespace

TEST(JobFile, FineFaxForOneNumber) {
    ulvtest::Sandbox box;
    RecipientRecord r = recipient("0123");
    SendMessageExRecord job{};
    job.flags = CGW_F_HIGHRES;
    job.recipients = &r;
    job.recipientCount = 1;
    expectGolden(job, "fine-one-number.bxd");
}

TEST(JobFile, SmsWithExtraScheduleCoverAndHostileNames) {
    ulvtest::Sandbox box;
    RecipientRecord a = recipient("0170");
    // Holds the sequence that ends a CDATA section, a tag and a control character; written through
    // unchanged, any of them would alter or break the XML. The record's zeros end the name.
    std::u16string first = u"Ann]]><injected/>\x01";
    std::copy(first.begin(), first.end(), a.firstName);
    a.department[0] = u' ';
    RecipientRecord b = recipient("0171");
    std::strcpy(b.email, "b@example.com");
    // The array copies a and b, so their fields have to be filled in before this line.
    RecipientRecord both[] = {a, b};
    SendMessageExtraRecord extra{};
    extra.priority = CGW_P_VERYHIGH;
    w32::SYSTEMTIME when{};
    when.wYear = 2027, when.wMonth = 3, when.wDay = 5, when.wHour = 9, when.wMinute = 7;
    SendMessageExRecord job{};
    job.flags = CGW_F_SMS | CGW_F_EXTRA | CGW_F_SCHEDULE | CGW_F_COVERPAGE;
    job.extra = &extra;
    job.schedule = &when;
    job.coverPage = "none";
    job.recipients = both;
    job.recipientCount = 2;
    expectGolden(job, "sms-extra-schedule.bxd");
}

TEST(JobFile, NoRecipientsAndUniqueNamesAndCleanUp) {
    ulvtest::Sandbox box;
    SendMessageExRecord job{};
    std::string first;
    {
        // Both files exist at the same time, so the second must not take the first one's name.
        bxdxml a, b;
        ASSERT_EQ(a.createbxdataxml(job), 0);
        ASSERT_EQ(b.createbxdataxml(job), 0);
        EXPECT_NE(a.path(), b.path());
        EXPECT_TRUE(std::string(a.fileName()).size() == 12 && a.fileName().substr(8) == ".bxd");
        EXPECT_NE(slurp(a.path()).find("\t\t<fax>\r\n\t\t</fax>\r\n"), std::string::npos);
        // Copied out because the path is needed after a is gone, to see that its file went with
        // it.
        first = a.path();
    }
    EXPECT_NE(::access(first.c_str(), F_OK), 0);
    // A folder that cannot be written: 9.
    bxdxml c;
    EXPECT_EQ(c.createbxdataxml(job, box.path("missing/folder")), CGW_E_CREATEATTACH);
}

TEST(JobFile, CdataValues) {
    // "]]>" is split across two sections: the first keeps "]]" and the next begins with ">".
    // Characters that XML does not allow, such as U+0007, U+FFFF or half a surrogate pair, are
    // dropped, while a whole pair stays.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"plain", u"plain"},
        {u"a]]>b", u"a]]]]><![CDATA[>b"},
        {u"]]>]]>", u"]]]]><![CDATA[>]]]]><![CDATA[>"},
        {u"tab\tcr\rlf\n", u"tab\tcr\rlf\n"},
        {u"bell\x07" u"end\xFFFF", u"bellend"},
        {u"lone\xD800" u"x", u"lonex"},
        {u"pair\xD83D\xDE00", u"pair\xD83D\xDE00"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(bxsmtpgw::cdataText(in), out);
}
