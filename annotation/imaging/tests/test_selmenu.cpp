// The template field pick list: entries read and written in Imgannot.ini,
// and the fields the template commands place into a view's band.
#include <gtest/gtest.h>

#include "fakeviewhost.h"
#include "sandbox.h"
#include "w32/folders.h"
#include "w32/profile.h"

using namespace vad32qq::tools;

namespace {

// A dialog that answers as told.
struct answeringdialog : fielddialog {
    int answer = 0;
    std::string name;
    char type = 'T';
    // Counters let a test tell that the dialog never opened from a dialog that opened and was
    // cancelled.
    int runs = 0, fulls = 0;
    int run(const toolview&, pickentry& e) override {
        ++runs;
        // The entry is filled in only for a nonzero answer, so a cancel leaves it as the caller
        // passed it.
        if (answer) e.name = name, e.type = type;
        return answer;
    }
    void full(const toolview&) override { ++fulls; }
};

// Must return void because ASSERT_TRUE returns from the enclosing function. A failure therefore
// ends this helper, not the test that called it. The path needs a '/', or the file's own name
// would be created as a directory.
void writekey(const std::string& file, int i, const char* value) {
    ASSERT_TRUE(w32::folders::makeDirs(file.substr(0, file.rfind('/'))));
    ASSERT_TRUE(w32::WritePrivateProfileStringA("Template index", ("Template" + std::to_string(i)).c_str(), value,
                                                file.c_str()));
}

// The default is "", so a missing key and an empty value look the same to the caller.
std::string readkey(const std::string& file, int i) {
    char buffer[160] = {};
    w32::GetPrivateProfileStringA("Template index", ("Template" + std::to_string(i)).c_str(), "", buffer,
                                  sizeof buffer, file.c_str());
    return buffer;
}

}  // namespace

// Reading is lenient. A missing or empty type becomes 'T', a longer one keeps its first letter,
// and the number stays text, cut to ten characters. "Name, -42abc,T" keeps " -42abc", which
// picknumber turns into -42.
TEST(PickList, Values) {
    const struct {
        const char* value;
        const char *name, *number;
        char type;
        int n;
    } rows[] = {
        {"Signature,7,B", "Signature", "7", 'B', 7},
        {"Company,3", "Company", "3", 'T', 3},
        {"Fax", "Fax", "0", 'T', 0},
        {"Logo,12,Bitmap", "Logo", "12", 'B', 12},
        {"Name,5,x", "Name", "5", 'x', 5},
        {"Name,5,", "Name", "5", 'T', 5},
        {"Name, -42abc,T", "Name", " -42abc", 'T', -42},
        {"Name,12345678901234,T", "Name", "1234567890", 'T', 1234567890},
        {",,", "", "", 'T', 0},
    };
    for (const auto& r : rows) {
        const pickentry e = parsepick(r.value);
        EXPECT_EQ(e.name, r.name) << r.value;
        EXPECT_EQ(e.number, r.number) << r.value;
        EXPECT_EQ(e.type, r.type) << r.value;
        EXPECT_EQ(picknumber(e.number), r.n) << r.value;
    }
    // The name is cut to 145 characters, so ",4,B" still fits behind it, 149 in all.
    EXPECT_EQ(pickvalue({std::string(150, 'a'), "4", 'B'}), std::string(145, 'a') + ",4,B");
    // Writing is stricter than reading: parsepick keeps an 'x' type, but pickvalue stores it as T.
    EXPECT_EQ(pickvalue({"Fax", "1", 'x'}), "Fax,1,T");
}

TEST(PickList, FilesAndSaving) {
    ulvtest::Sandbox box;
    // rfind with position 0 is a prefix test, so both paths must lie inside the sandbox.
    EXPECT_EQ(pickfile().rfind(box.dir(), 0), 0u);
    EXPECT_EQ(pickfallback().rfind(box.dir(), 0), 0u);
    EXPECT_NE(pickfile(), pickfallback());
    // The shared list is read while the user has none.
    for (int i = 0; i < 5; ++i) writekey(pickfallback(), i, ("F" + std::to_string(i) + "," + std::to_string(i * 2)).c_str());
    EXPECT_EQ(readpick(3).name, "F3");
    EXPECT_TRUE(readpick(5).name.empty());
    // Valid entries run from 0 to 99, so 100 is out of range and reads as empty.
    EXPECT_TRUE(readpick(100).name.empty());

    // With Template0..Template4 taken "Use and Save" writes Template5, one
    // above the highest number, into the user's own file.
    EXPECT_EQ(savepick({"New", "", 'B'}), 5);
    // The saved number is one above the highest in the list: F4 holds 8, so New gets 9.
    EXPECT_EQ(readkey(pickfile(), 5), "New,9,B");
    // The first save also carries the shared entries over, otherwise they would vanish once the
    // user's file takes precedence.
    EXPECT_EQ(readkey(pickfile(), 0), "F0,0");
    EXPECT_EQ(readkey(pickfallback(), 5), "");
    // From now on the user's file is the list.
    writekey(pickfallback(), 6, "Other,1,T");
    EXPECT_TRUE(readpick(6).name.empty());
    EXPECT_EQ(savepick({"Next", "", 'T'}), 6);
    // Next gets 10, one above New's 9. The shared "Other" at index 6 neither blocks the slot nor
    // counts.
    EXPECT_EQ(readkey(pickfile(), 6), "Next,10,T");

    // With all 100 slots taken, savepick returns -1.
    for (int i = 0; i < 100; ++i) writekey(pickfile(), i, "X,1");
    EXPECT_EQ(savepick({"Full", "", 'T'}), -1);
}

TEST(PickList, EmptyListStartsAtOne) {
    ulvtest::Sandbox box;
    // The number passed in is ignored: "77" is saved as 1, at index 0.
    EXPECT_EQ(savepick({"First", "77", 'T'}), 0);
    EXPECT_EQ(readkey(pickfile(), 0), "First,1,T");
}

TEST(TemplateCommand, PlacesTheEntryInTheBand) {
    ulvtest::Sandbox box;
    writekey(pickfallback(), 0, "Signature,7,B");
    writekey(pickfallback(), 1, "Company,3");
    writekey(pickfallback(), 2, "Fax");
    const struct {
        int entry;
        const char* name;
        // Type B gives kind 5, and the default T gives kind 3.
        std::uint16_t number, kind;
    } rows[] = {{0, "Signature", 7, 5}, {1, "Company", 3, 3}, {2, "Fax", 0, 3}};
    for (const auto& r : rows) {
        // A fresh host for each row, since the call list is compared exactly below.
        fakeviewhost h;
        answeringdialog d;
        toolview v = testview(mode_coverpg);
        v.page = 1, v.rotation = 180;
        v.box = {10, 20, 110, 70};
        h.band = true;
        templatecommand(h, d, v, cmd_template_first + r.entry);
        ASSERT_TRUE(h.called("addpost")) << r.name;
        EXPECT_STREQ(h.lastbase.field.name, r.name);
        EXPECT_EQ(h.lastbase.field.number, r.number);
        EXPECT_EQ(h.lastbase.field.kind, r.kind);
        EXPECT_EQ(h.lasttext, r.name);
        EXPECT_EQ(h.lastbase.page, 1);
        EXPECT_EQ(h.lastbase.right, 110);
        // Only the low 24 bits are compared; the top byte is left unchecked.
        EXPECT_EQ(h.lastbase.colour & 0x00FFFFFFu, 0x7F7F7Fu);
        EXPECT_EQ(h.lastpost.fillColour, 0x0000FFFFu);
        EXPECT_EQ(h.lastpost.rotation, 180);
        EXPECT_EQ(h.calls, (std::vector<std::string>{"removeband", "mode 5", "addpost", "mode 12"}));
        // A listed entry is placed without opening the dialog.
        EXPECT_EQ(d.runs, 0);
    }
    // A free entry and a missing band place nothing.
    fakeviewhost h;
    answeringdialog d;
    toolview v = testview(mode_coverpg);
    h.band = true;
    templatecommand(h, d, v, cmd_template_first + 9);
    EXPECT_FALSE(h.called("addpost"));
    h.band = false;
    // Entry 0 exists, so only the missing band can stop it here.
    templatecommand(h, d, v, cmd_template_first);
    EXPECT_FALSE(h.called("addpost"));
}

TEST(TemplateCommand, TheDialog) {
    ulvtest::Sandbox box;
    for (int i = 0; i < 5; ++i) writekey(pickfallback(), i, "F,4");
    const struct {
        int answer;
        bool placed;
        const char* saved;
    } rows[] = {{0, false, ""}, {1, true, ""}, {2, true, "Stamp here,5,B"}};
    for (const auto& r : rows) {
        fakeviewhost h;
        answeringdialog d;
        d.answer = r.answer, d.name = "Stamp here", d.type = 'B';
        toolview v = testview(mode_coverpg);
        h.band = true;
        templatecommand(h, d, v, cmd_template_new);
        EXPECT_EQ(d.runs, 1);
        // The band goes away even when the dialog is cancelled.
        EXPECT_FALSE(h.band) << r.answer;
        EXPECT_EQ(h.called("addpost"), r.placed) << r.answer;
        if (r.placed) {
            EXPECT_EQ(h.lastbase.field.kind, 5);
        }
        EXPECT_EQ(readkey(pickfile(), 5), r.saved) << r.answer;
        if (r.answer == 2) {
            // The placed field carries the number assigned on saving: the five entries all hold 4,
            // so it gets 5.
            EXPECT_EQ(h.lastbase.field.number, 5);
        }
    }
    // A full table says so and still places the field.
    for (int i = 0; i < 100; ++i) writekey(pickfile(), i, "X,1");
    fakeviewhost h;
    answeringdialog d;
    d.answer = 2, d.name = "Late";
    toolview v = testview(mode_coverpg);
    h.band = true;
    templatecommand(h, d, v, cmd_template_new);
    EXPECT_EQ(d.fulls, 1);
    EXPECT_TRUE(h.called("addpost"));
    // An empty name places nothing.
    fakeviewhost h2;
    // The answer is still 2, so the empty name alone prevents placing.
    d.name = "";
    h2.band = true;
    templatecommand(h2, d, v, cmd_template_new);
    EXPECT_FALSE(h2.called("addpost"));
}
