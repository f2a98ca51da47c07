// The resource-module format, its parser's errors and the loader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sandbox.h"
#include "ulvhlps/resource.h"
#include "w32/error.h"
#include "w32/text.h"

using namespace ulvhlps;

namespace {

// The seeds of the parser's fuzz target double as test data here, so moving or editing full.res or
// its images changes what FullModuleParsesEveryKind sees.
std::string fuzzseeds() { return std::string(ULV_SOURCE_DIR) + "/helperlib/fuzz/resource_parse"; }

// Parses from memory, so a case needs no file on disk. Both results go back through the
// references, and the caller can look at the module or at the error after the call.
bool parsetext(const std::string& text, res::resourcemodule& m, res::parseerror& e) {
    return res::parse(text, "", m, e);
}

TEST(ResourceFormat, FullModuleParsesEveryKind) {
    res::resourcemodule m;
    res::parseerror e;
    // With false the parse does not ask whether the referenced icon and bitmap files exist;
    // BuildCheckWantsReferencedFiles covers the true form. A failure must stop the test, because
    // the at() calls below would throw on an empty module.
    ASSERT_TRUE(res::parsefile(fuzzseeds() + "/full.res", false, m, e)) << e.describe("full.res");

    EXPECT_EQ(m.strings.at(129), u"Send to %s?\nThe file \"%s\" is attached.\tOK");
    EXPECT_EQ(m.strings.at(0xE000), u"Brevonix Fax");
    // The parser keeps an empty text as an entry of its own. It is the loader that later treats it
    // as missing, see LoadStringCutsAtCharacters.
    EXPECT_EQ(m.strings.at(4001), u"");

    const auto& menu = m.menus.at(128).items;
    // The sizes are asserted, not just expected, since operator[] on a vector checks nothing and a
    // shorter list would be read past its end.
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].type, res::menuitem::kind::popup);
    ASSERT_EQ(menu[0].children.size(), 4u);
    EXPECT_EQ(menu[0].children[0].id, 57600);
    EXPECT_EQ(menu[0].children[0].text, u"&New\tCtrl+N");
    EXPECT_EQ(menu[0].children[1].type, res::menuitem::kind::separator);
    // This entry carries a flag and has children as well, so flags belong to popups as much as to
    // plain items.
    EXPECT_EQ(menu[0].children[2].flags, res::menu_grayed);
    EXPECT_EQ(menu[0].children[2].children.at(0).flags, res::menu_disabled);
    EXPECT_EQ(menu[1].flags, res::menu_help);

    const auto& acc = m.accelerators.at(128);
    ASSERT_EQ(acc.size(), 3u);
    EXPECT_EQ(acc[0].key, 'N');
    EXPECT_EQ(acc[0].flags, res::accel_virtkey | res::accel_control);
    EXPECT_EQ(acc[1].key, 0x73);  // F4
    EXPECT_EQ(acc[1].flags, res::accel_virtkey | res::accel_alt);
    EXPECT_EQ(acc[2].key, 0x2E);
    EXPECT_EQ(acc[2].flags, res::accel_virtkey | res::accel_control | res::accel_shift);

    const auto& dlg = m.dialogs.at(100);
    EXPECT_EQ(dlg.caption, u"About");
    EXPECT_EQ(dlg.cx, 200);
    EXPECT_EQ(dlg.cy, 90);
    EXPECT_EQ(dlg.fontpoints, 8);
    EXPECT_EQ(dlg.fontface, u"Liberation Sans");
    // Compares the whole flag word: a style bit that is lost and one that is added by mistake both
    // fail here.
    EXPECT_EQ(dlg.flags, res::dlg_popup | res::dlg_caption | res::dlg_sysmenu | res::dlg_modalframe | res::dlg_center);
    ASSERT_EQ(dlg.controls.size(), 4u);
    EXPECT_EQ(dlg.controls[0].id, -1);
    EXPECT_EQ(dlg.controls[0].kind, res::controlkind::icon);
    EXPECT_EQ(dlg.controls[2].kind, res::controlkind::defbutton);
    EXPECT_EQ(dlg.controls[2].flags, res::ctl_tabstop | res::ctl_group);
    EXPECT_EQ(dlg.controls[3].x, 35);
    EXPECT_EQ(dlg.controls[3].cy, 12);

    // file keeps the name as the module wrote it, while path is that name with the directory of
    // the .res file in front.
    EXPECT_EQ(m.icons.at(128).file, "full/fax.png");
    EXPECT_EQ(m.icons.at(128).path, fuzzseeds() + "/full/fax.png");
    EXPECT_EQ(m.bitmaps.at(300).file, "full/toolbar.bmp");
    EXPECT_EQ(m.toolbars.at(300).cx, 16);
    EXPECT_EQ(m.toolbars.at(300).cy, 15);
    // The order of the list matters. The 0 in the middle cannot come from a button statement with
    // id 0, because the error table below has 'button 0' refused as out of range.
    EXPECT_EQ(m.toolbars.at(300).buttons, (std::vector<std::uint16_t>{57600, 0, 57601}));
    ASSERT_EQ(m.version.size(), 2u);
    EXPECT_EQ(m.version[0].first, "FileVersion");
    EXPECT_EQ(m.version[0].second, u"1.0.0.1");
}

TEST(ResourceFormat, ByteOrderMarkCrLfAndUtf8Texts) {
    res::resourcemodule m;
    res::parseerror e;
    // A hex escape in C++ swallows every hex digit that follows it. The letters after the escapes
    // here (u, t) are no hex digits, which keeps the bytes apart; mind this when changing the
    // text.
    ASSERT_TRUE(parsetext("\xEF\xBB\xBFulvres 1\r\n[strings]\r\n7 = \"\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xA0\" # fax\r\n", m, e))
        << e.message;
    // The last character takes four bytes in UTF-8 and a surrogate pair in UTF-16 (D83D DCE0), so
    // the stored text has six units.
    EXPECT_EQ(m.strings.at(7), u"\u00E9t\u00E9 \U0001F4E0");
}

// Each broken module names the line and what is wrong with it.
TEST(ResourceFormat, ErrorsNameLineAndReason) {
    struct bad {
        const char* text;
        unsigned line;
        const char* says;
    };
    const bad cases[] = {
        {"", 0, "no 'ulvres 1' header"},
        {"# only a comment\n", 0, "no 'ulvres 1' header"},
        {"[strings]\n", 1, "first statement must be 'ulvres 1'"},
        {"ulvres 2\n", 1, "first statement must be 'ulvres 1'"},
        {"ulvres 1\n1 = \"x\"\n", 2, "outside a section"},
        {"ulvres 1\n[strings]\n1 = \"a \\q\"\n", 3, "unknown escape '\\q'"},
        {"ulvres 1\n[strings]\n1 = \"open\n", 3, "not closed"},
        {"ulvres 1\n[strings]\n1 = \"x\"\n\n1 = \"y\"\n", 5, "defined twice (first on line 3)"},
        {"ulvres 1\n[strings]\n65536 = \"x\"\n", 3, "out of range"},
        {"ulvres 1\n[strings]\n1 = \"\xFF\"\n", 3, "not valid UTF-8"},
        {"ulvres 1\n[strings]\n1 = \"x\" extra\n", 3, "unexpected text"},
        {"ulvres 1\n[strings]\n1 \"x\"\n", 3, "expected '='"},
        {"ulvres 1\n[strings 4]\n", 2, "takes no id"},
        {"ulvres 1\n[menu]\n", 2, "needs an id"},
        {"ulvres 1\n[menu 0]\n", 2, "1..65535"},
        {"ulvres 1\n[table 4]\n", 2, "unknown section 'table'"},
        {"ulvres 1\n[menu 4]\n[menu 4]\n", 3, "menu 4 is defined twice"},
        {"ulvres 1\n[menu 4]\npopup \"a\"\n item 1 \"b\"\n", 3, "popup opened on line 3 has no 'end'"},
        {"ulvres 1\n[menu 4]\nend\n", 3, "'end' without a popup"},
        {"ulvres 1\n[menu 4]\nitem 1 \"a\" bold\n", 3, "unknown menu flag 'bold'"},
        {"ulvres 1\n[accelerators 4]\n1 = \"Ctrl+Hyper\"\n", 3, "unknown key 'hyper'"},
        {"ulvres 1\n[accelerators 4]\n1 = \"Meta+A\"\n", 3, "unknown modifier 'meta'"},
        {"ulvres 1\n[accelerators 4]\n1 = \"Ctrl+A\"\n2 = \"ctrl+a\"\n", 4, "key given twice"},
        {"ulvres 1\n[dialog 4]\ncontrol 1 slider 0 0 1 1\n", 3, "unknown control kind 'slider'"},
        {"ulvres 1\n[dialog 4]\ncontrol 1 edit 0 0 -1 1\n", 3, "width -1 is out of range"},
        {"ulvres 1\n[dialog 4]\ncontrol 1 edit 0 0 1 1\ncontrol 1 label 0 0 1 1\n", 4, "control id 1 used twice"},
        {"ulvres 1\n[dialog 4]\ncaption \"a\"\ncaption \"b\"\n", 4, "'caption' given twice"},
        {"ulvres 1\n[dialog 4]\ncontrol -1 icon 0 0 1 1 \"12\"\n", 3, "icon 12, which the module does not have"},
        {"ulvres 1\n[dialog 4]\ncontrol -1 image 0 0 1 1 \"logo\"\n", 3, "number of its icon or bitmap"},
        {"ulvres 1\n[icon 4]\n[strings]\n", 2, "icon 4 has no 'file'"},
        {"ulvres 1\n[icon 4]\nfile = \"../x.png\"\n", 3, "'..' component"},
        {"ulvres 1\n[icon 4]\nfile = \"/etc/x.png\"\n", 3, "relative"},
        {"ulvres 1\n[bitmap 4]\nfile = \"a\\\\b.bmp\"\n", 3, "use '/'"},
        {"ulvres 1\n[version]\nFileVersion = \"1.x\"\n", 3, "dotted numbers"},
        {"ulvres 1\n[toolbar 5]\nbutton 32772\n", 2, "toolbar 5 needs bitmap 5"},
        {"ulvres 1\n[bitmap 5]\nfile = \"t.png\"\n[toolbar 5]\nbutton 0\n", 5, "out of range"},
        {"ulvres 1\n[bitmap 5]\nfile = \"t.png\"\n[toolbar 5]\nsize 16 15\nsize 16 16\n", 6, "given twice"},
        {"ulvres 1\n[version]\nComments = \"a\"\ncomments = \"b\"\n", 4, "given twice"},
        {"ulvres 1\n[strings]\n1 = \"\x01\"\n", 3, "control character"},
        {"ulvres 1\n[strings]\n0x = \"a\"\n", 3, "without digits"},
        {"ulvres 1\n[strings]\n99999999999 = \"a\"\n", 3, "too large"},
        {"ulvres 1\n[data]\n", 2, "needs an id"},
        {"ulvres 1\n[data 1]\nword 65536\n", 3, "out of range"},
        {"ulvres 1\n[data 1]\nbyte 256\n", 3, "out of range"},
        {"ulvres 1\n[data 1]\nword\n", 3, "at least one number"},
        {"ulvres 1\n[data 1]\nlong 1\n", 3, "unknown data statement 'long'"},
    };
    for (const auto& c : cases) {
        // A new module and error for each row, so that nothing from the row before can satisfy or
        // upset the checks.
        res::resourcemodule m;
        res::parseerror e;
        // EXPECT lets the loop go on after a failing row; the text streamed behind it tells which
        // row it was.
        EXPECT_FALSE(parsetext(c.text, m, e)) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text << " -> " << e.message;
        EXPECT_NE(e.message.find(c.says), std::string::npos) << c.text << " -> " << e.message;
    }
}

// Raw data: words little-endian, bytes as they are, statements in order.
TEST(ResourceFormat, DataSectionKeepsBytesInOrder) {
    res::resourcemodule m;
    res::parseerror e;
    ASSERT_TRUE(parsetext("ulvres 1\n[data 1]\nword 2 0x0419\nbyte 7 0xFF\nword 65535\n[data 9]\nbyte 0\n", m, e))
        << e.message;
    // Word 2 gives 02 00 and 0x0419 gives 19 04; then come the bytes 07 and FF, and 65535 gives FF
    // FF, eight bytes in all.
    EXPECT_EQ(m.data.at(1), (std::vector<std::uint8_t>{2, 0, 0x19, 0x04, 7, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(m.data.at(9), (std::vector<std::uint8_t>{0}));

    std::string big = "ulvres 1\n[data 1]\n";
    // Each round adds 1000 words, or 2000 bytes. With the division rounded down, the '<=' adds the
    // one round that takes the total past the limit, whatever its value. Splitting the words over
    // many lines keeps the line limit from being hit first.
    for (std::size_t i = 0; i <= res::max_data_bytes / 2 / 1000; ++i) {
        big += "word";
        for (int j = 0; j < 1000; ++j) big += " 1";
        big += "\n";
    }
    // m already holds a data section 1 from the parse above. The error has to be about the size,
    // not about a second definition.
    EXPECT_FALSE(parsetext(big, m, e));
    EXPECT_NE(e.message.find("data section larger than"), std::string::npos);
}

TEST(ResourceFormat, LimitsOfOutsideInput) {
    res::resourcemodule m;
    res::parseerror e;
    // The text alone fills the allowed line length; the number, equals sign, spaces and quotes
    // push the line six bytes over it.
    std::string longline = "ulvres 1\n[strings]\n1 = \"" + std::string(res::max_line_bytes, 'a') + "\"\n";
    EXPECT_FALSE(parsetext(longline, m, e));
    EXPECT_EQ(e.line, 3u);

    std::string deep = "ulvres 1\n[menu 1]\n";
    // Opens one popup more than allowed and closes none. The message must speak of nesting, so the
    // depth has to be checked as each popup opens, before the missing 'end' is noticed at the end
    // of the text.
    for (int i = 0; i <= res::max_menu_depth; ++i) deep += "popup \"p\"\n";
    EXPECT_FALSE(parsetext(deep, m, e));
    EXPECT_NE(e.message.find("nest deeper"), std::string::npos);

    // One byte over the limit. The text also lacks a header, so the size has to be checked before
    // any statement is looked for.
    EXPECT_FALSE(parsetext(std::string(res::max_file_bytes + 1, '#'), m, e));
    EXPECT_NE(e.message.find("larger than"), std::string::npos);
}

TEST(ResourceFormat, BuildCheckWantsReferencedFiles) {
    ulvtest::Sandbox box;
    ASSERT_TRUE(ulvtest::writeFile(box.path("m.res"), "ulvres 1\n[icon 5]\nfile = \"m/i.png\"\n"));
    res::resourcemodule m;
    res::parseerror e;
    EXPECT_TRUE(res::parsefile(box.path("m.res"), false, m, e));
    // Same module as in the line above; only the file check makes the difference.
    EXPECT_FALSE(res::parsefile(box.path("m.res"), true, m, e));
    EXPECT_NE(e.message.find("icon 5: file 'm/i.png' not found"), std::string::npos) << e.message;
    // These three bytes are no image. The check asks whether the file is there, not what is in it.
    ASSERT_TRUE(ulvtest::writeFile(box.path("m/i.png"), "png"));
    EXPECT_TRUE(res::parsefile(box.path("m.res"), true, m, e)) << e.message;
}

// Gives each test its own directory with one small module in it. String 129 mixes one-, two- and
// four-byte characters to test the cutting, and 4001 is empty.
class ResourceLoader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ulvtest::writeFile(box.path("bxformres.res"),
                                       "ulvres 1\n[strings]\n129 = \"Fax \u00E9\U0001F4E0!\"\n4001 = \"\"\n"));
    }
    ulvtest::Sandbox box;
};

TEST_F(ResourceLoader, DllNameLoadsResFileAndCountsLoads) {
    // Only bxformres.res exists on disk, so the loader must swap the .dll ending for .res by
    // itself.
    w32::HMODULE a = res::loadmodule(box.path("bxformres.dll").c_str());
    ASSERT_NE(a, nullptr);
    // The wide form with the real file name has to end at the same handle: one file is one module,
    // and the second load only raises its count.
    w32::HMODULE b = res::loadmodulew(w32::text::utf8ToUtf16(box.path("bxformres.res")).c_str());
    EXPECT_EQ(a, b);
    ASSERT_NE(res::find(a), nullptr);
    EXPECT_EQ(res::find(a)->strings.size(), 2u);
    EXPECT_TRUE(res::freemodule(a));
    EXPECT_NE(res::find(a), nullptr);  // one load left
    EXPECT_TRUE(res::freemodule(b));
    EXPECT_EQ(res::find(a), nullptr);
    // The handle is stale by now, so the loader has to look it up among the loaded modules and
    // must not follow it as a pointer.
    EXPECT_FALSE(res::freemodule(a));
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_MOD_NOT_FOUND);
}

TEST_F(ResourceLoader, LoadFailures) {
    EXPECT_EQ(res::loadmodule(nullptr), nullptr);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(res::loadmodule(box.path("missingres.dll").c_str()), nullptr);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_MOD_NOT_FOUND);
    // A directory exists but cannot be read as a file, hence access denied and not "not found".
    EXPECT_EQ(res::loadmodule(box.dir().c_str()), nullptr);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_ACCESS_DENIED);
    ASSERT_TRUE(ulvtest::writeFile(box.path("bad.res"), "ulvres 1\n[strings]\n1 = x\n"));
    EXPECT_EQ(res::loadmodule(box.path("bad.res").c_str()), nullptr);
    // Parse errors share one error code; the file, line and reason are to be had from loaderror().
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_BAD_EXE_FORMAT);
    EXPECT_EQ(res::loaderror(), box.path("bad.res") + ":3: expected text in double quotes");
}

TEST_F(ResourceLoader, LoadStringCutsAtCharacters) {
    w32::HMODULE h = res::loadmodule(box.path("bxformres.res").c_str());
    ASSERT_NE(h, nullptr);
    w32::WCHAR w[16];
    // The count leaves out the terminator: four plain characters, one é, two units for the pair
    // and the exclamation mark make 8.
    EXPECT_EQ(res::loadstringw(h, 129, w, 16), 8);
    EXPECT_EQ(std::u16string(w), u"Fax \u00E9\U0001F4E0!");
    EXPECT_EQ(res::loadstringw(h, 129, w, 7), 5);  // the pair does not fit in 6
    EXPECT_EQ(std::u16string(w), u"Fax \u00E9");
    char a[16];
    // The same text in UTF-8 takes 4 + 2 + 4 + 1 = 11 bytes.
    EXPECT_EQ(res::loadstringa(h, 129, a, 16), 11);
    EXPECT_STREQ(a, "Fax \xC3\xA9\xF0\x9F\x93\xA0!");
    // Size 6 leaves room for 5 bytes, but é would need bytes 5 and 6, so the text ends after the
    // space.
    EXPECT_EQ(res::loadstringa(h, 129, a, 6), 4);  // never half of "é"
    EXPECT_STREQ(a, "Fax ");

    // Puts a known character first, so that the empty string checked below can only come from the
    // failing call having written a terminator.
    a[0] = 'x';
    EXPECT_EQ(res::loadstringa(h, 4001, a, 16), 0);  // empty counts as missing
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_STREQ(a, "");
    EXPECT_EQ(res::loadstringw(h, 77, w, 16), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_RESOURCE_NAME_NOT_FOUND);
    // 0x10081 is 65536 + 129; an id cut to 16 bits would find string 129.
    EXPECT_EQ(res::loadstringw(h, 0x10081, w, 16), 0);  // not 129 in disguise
    // With size 0 there is no room even for the terminator, which makes it a bad argument and not
    // an empty result.
    EXPECT_EQ(res::loadstringa(h, 129, a, 0), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(res::loadstringa(h, 129, nullptr, 5), 0);
    // The address of a local variable is a plausible pointer but no loaded module; it must be
    // refused by lookup.
    int local = 0;
    EXPECT_EQ(res::loadstringa(reinterpret_cast<w32::HMODULE>(&local), 129, a, 16), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_MOD_NOT_FOUND);
    res::freemodule(h);
}

TEST_F(ResourceLoader, NarrowFormUsesTheAnsiCodePage) {
    w32::HMODULE h = res::loadmodule(box.path("bxformres.res").c_str());
    ASSERT_NE(h, nullptr);
    // The code page holds for the whole process. It is set only after the ASSERT above, which
    // could leave the test early, and has to be put back at the end, or later tests would convert
    // with 1252.
    w32::text::detail::setAnsiCodePage(1252);
    char a[16];
    // Code page 1252 has é as one byte but lacks the fax character. The whole surrogate pair
    // becomes a single '?', so the count is 4 + 1 + 1 + 1 = 7.
    EXPECT_EQ(res::loadstringa(h, 129, a, 16), 7);
    EXPECT_STREQ(a, "Fax \xE9?!");
    w32::text::detail::setAnsiCodePage(0);
    res::freemodule(h);
}

}  // namespace
