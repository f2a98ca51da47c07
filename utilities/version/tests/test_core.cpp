// ulv_ver's core: its command line, the product values read from a seeded
// machine hive, and the version and report texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox.h"
#include "seed.h"
#include "ulvver/options.h"
#include "ulvver/product.h"
#include "w32/process.h"
#include "w32/text.h"

using namespace ulvver;

namespace {

// Slashes are taken out of the machine name wherever they stand, so //far/away becomes faraway,
// while the subkey keeps its backslashes. Options that are absent or written in another case leave
// the defaults.
TEST(Options, ParsedAsTheyAreWritten) {
    const struct {
        const char* line;
        const char* machine;
        long parent;
        const char* subkey;
    } cases[] = {
        {"", "", 0, ""},
        {"-machine:\\\\faxsrv", "faxsrv", 0, ""},
        {"/machine://far/away", "faraway", 0, ""},
        {"-parenthwnd:12345 -subkey:SOFTWARE\\Ulv", "", 12345, "SOFTWARE\\Ulv"},
        {"-parenthwnd:0x1F", "", 1, ""},  // only its digits count
        {"-subkey:\"SOFTWARE\\Ulv FAX & VOICE\\Brevonix\"", "", 0, "SOFTWARE\\Ulv FAX & VOICE\\Brevonix"},
        {"-subkey:'a b' -machine:m", "m", 0, "a b"},
        {"-Machine:x -SUBKEY:y", "", 0, ""},  // names compared with case
    };
    for (const auto& c : cases) {
        const Options o = parseOptions(c.line);
        EXPECT_EQ(o.machine, c.machine) << c.line;
        EXPECT_EQ(o.parentWindow, c.parent) << c.line;
        EXPECT_EQ(o.subkey, c.subkey) << c.line;
    }
}

TEST(Options, ValuesAreCutToTheirLimits) {
    // Both values are longer than their buffers of 128 and 256 characters, of which the closing
    // zero takes one, leaving 127 and 255. The subkey is still found behind the cut machine name.
    const std::string longName(300, 'm'), longKey(300, 'k');
    const Options o = parseOptions(("-machine:" + longName + " -subkey:" + longKey).c_str());
    EXPECT_EQ(o.machine, std::string(127, 'm'));
    EXPECT_EQ(o.subkey, std::string(255, 'k'));
}

TEST(Options, ShellArgumentsKeepTheirBlanks) {
    // The process's command line quotes an argument with blanks whole.
    struct Case {
        std::vector<std::u16string> argv;
        std::string subkey, machine;
    } cases[] = {
        {{u"/opt/ulv/ulv_ver", u"-subkey:SOFTWARE\\Ulv FAX & VOICE\\Brevonix", u"-machine:."},
         "SOFTWARE\\Ulv FAX & VOICE\\Brevonix", "."},
        {{u"/opt/my dir/ulv_ver", u"-machine:host", u"-subkey:'q r'"}, "q r", "host"},
        {{u"ulv_ver", u"/subkey:A B", u"-parenthwnd:7"}, "A B", ""},
    };
    for (const auto& c : cases) {
        // Builds the line with the platform's own quoting and not by hand, so the parser meets
        // quotes around a whole argument, and in the second case single quotes inside them.
        const std::string line = w32::text::utf16ToUtf8(w32::argvToCommandLine(c.argv));
        const Options o = parseOptions(line.c_str());
        EXPECT_EQ(o.subkey, c.subkey) << line;
        EXPECT_EQ(o.machine, c.machine) << line;
    }
}

TEST(Texts, MissingNumbersPrintAsMinusOne) {
    // The numbers stay at their defaults. With no versionName the name is made from two of them,
    // and a service pack of -1 is not 0, so the longer form is used.
    ProductVersion p;
    p.productName = "Brevonix";
    EXPECT_EQ(versionText(p), "Version -1.-1 (Build -1: Service Pack -1)");
    EXPECT_EQ(reportText(p), "Version to report: -1.-1.-1.-1");
}

TEST(Texts, FormsWithAndWithoutServicePack) {
    ProductVersion p;
    p.majorVer = 16, p.minorVer = 0, p.servicePack = 0, p.build = 120;
    EXPECT_EQ(versionText(p), "Version 16.0 (Build 120)");
    EXPECT_EQ(reportText(p), "Version to report: 16.0.0.120");
    // From here versionName replaces 16.0 in the version text, while the report text goes on using
    // the numbers. Its third place is the service pack and its fourth the build.
    p.servicePack = 2;
    p.versionName = "16 Pro";
    EXPECT_EQ(versionText(p), "Version 16 Pro (Build 120: Service Pack 2)");
    EXPECT_EQ(reportText(p), "Version to report: 16.0.2.120");
}

// The sandbox is a member, so it stands before a test body seeds its first key, and each test has
// its own.
class Registry : public testing::Test {
protected:
    ulvtest::Sandbox box_;
};

TEST_F(Registry, ReadsTheValuesOfAProductKey) {
    // The temporary closes its key at the semicolon, before readProduct opens the same one.
    vertest::ProductKey(kDefaultKeys[0])
        .text(u"ProductName", u"Brevonix Fax Server")
        .number(u"MajorVer", 16)
        .number(u"MinorVer", 1)
        .number(u"Build", 120)
        .number(u"ServicePack", 3)
        .text(u"VersionName", u"16.1 R2 \u00E9");
    const auto p = readProduct("", kDefaultKeys[0]);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->productName, "Brevonix Fax Server");
    EXPECT_EQ(p->majorVer, 16);
    EXPECT_EQ(p->minorVer, 1);
    EXPECT_EQ(p->build, 120);
    EXPECT_EQ(p->servicePack, 3);
    EXPECT_EQ(p->versionName, "16.1 R2 \xC3\xA9");
    EXPECT_EQ(versionText(*p), "Version 16.1 R2 \xC3\xA9 (Build 120: Service Pack 3)");
}

TEST_F(Registry, MissingAndTooLongValuesKeepTheirDefaults) {
    // With its closing zero the name needs 257 units, one more than the reader's buffer. It is
    // dropped and not cut, unlike a long command-line option.
    vertest::ProductKey("SOFTWARE\\Odd")
        .text(u"ProductName", std::u16string(256, u'n'))
        .text(u"MajorVer", u"16");  // six bytes: no DWORD
    const auto p = readProduct("", "software\\odd");  // key names without case
    ASSERT_TRUE(p);
    EXPECT_EQ(p->productName, "<unknown>");
    EXPECT_EQ(p->majorVer, -1);
    EXPECT_EQ(p->versionName, "");
    // The longest name that fits: 255 characters and the zero fill the buffer exactly.
    vertest::ProductKey("SOFTWARE\\Fits").text(u"ProductName", std::u16string(255, u'n'));
    EXPECT_EQ(readProduct("", "SOFTWARE\\Fits")->productName, std::string(255, 'n'));
}

TEST_F(Registry, UnreachableMachinesAndMissingKeysGiveNothing) {
    // The key exists on the local machine, so the refusal for faxsrv comes from the machine and
    // not from a missing key. localhost reaches the local hive.
    vertest::ProductKey(kDefaultKeys[1]).text(u"ProductName", u"Client");
    EXPECT_FALSE(readProduct("", "SOFTWARE\\Ulv FAX & VOICE\\Nothing"));
    EXPECT_FALSE(readProduct("faxsrv", kDefaultKeys[1]));
    EXPECT_TRUE(readProduct("localhost", kDefaultKeys[1]));
    Options o;
    o.machine = "faxsrv";
    EXPECT_TRUE(collectReports(o).empty());
}

TEST_F(Registry, DefaultKeysInOrderOrTheSubkeyAlone) {
    // Seeded against the order of kDefaultKeys, so the order of the reports must come from that
    // table. Its second key is not seeded and is skipped, which leaves two. The stored service
    // pack 0 gives the short version text.
    vertest::ProductKey(kDefaultKeys[2]).text(u"ProductName", u"Kestrin").number(u"ServicePack", 0);
    vertest::ProductKey(kDefaultKeys[0]).text(u"ProductName", u"Brevonix");
    vertest::ProductKey("SOFTWARE\\Other").text(u"ProductName", u"Other");
    auto reports = collectReports({});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].productName, "Brevonix");
    EXPECT_EQ(reports[1].productName, "Kestrin");
    EXPECT_EQ(reports[1].versionText, "Version -1.-1 (Build -1)");
    Options o;
    // The default keys seeded above still exist, so a single report shows that the subkey replaces
    // them and is not added to them.
    o.subkey = "SOFTWARE\\Other";
    reports = collectReports(o);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(printedReport(reports[0]),
              "Other\nVersion -1.-1 (Build -1: Service Pack -1)\nVersion to report: -1.-1.-1.-1\n");
}

}  // namespace
