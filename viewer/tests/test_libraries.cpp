// The library dialogs' rules: the library file an operation uses, size
// texts, number boxes, the stamp size boxes, finding a stamp's image and the
// drop boxes handed to a view.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "fifoguard.h"
#include "sandbox.h"
#include "ulvhlps/registry.h"
#include "viewer/libraries.h"
#include "viewer/wire.h"
#include "w32/folders.h"
#include "w32/text.h"

namespace fs = std::filesystem;
using viewer::LibraryFile;

namespace {

std::u16string profileName(const char16_t* section) {
    ulvhlps::registry_c k(ulvhlps::registry_c::currentuser);
    if (!k.open((std::u16string(viewer::kProfileKey) + u"\\" + section).c_str(), ulvhlps::registry_c::readaccess))
        return u"<none>";
    w32::WCHAR buffer[512] = {};
    if (!k.getstring(u"libraryName", buffer, 512)) return u"<none>";
    return buffer;
}

void setProfileName(const char16_t* section, const char16_t* value) {
    ulvhlps::registry_c k(ulvhlps::registry_c::currentuser);
    // A failed ASSERT leaves only this helper; the calling test goes on, and its later comparison
    // then fails as well.
    ASSERT_TRUE(k.open((std::u16string(viewer::kProfileKey) + u"\\" + section).c_str(), ulvhlps::registry_c::readwriteaccess));
    ASSERT_TRUE(k.setstring(u"libraryName", value, 0));
}

// The stream creates the file but not its folder, and a failed open goes unreported, so the
// folders must exist before this is called.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

}  // namespace

TEST(LibraryPath, StartupPathThenProfileThenTheDefaultWrittenBack) {
    ulvtest::Sandbox box;
    EXPECT_EQ(viewer::libraryPathFor(LibraryFile::Stamp, "/given/STPLIB.DAT"), "/given/STPLIB.DAT");
    EXPECT_EQ(profileName(u"StampLibrary"), u"<none>");  // a resolved path writes nothing

    // Only the field library gets a profile entry; the stamp library must still fall through to
    // its default further down.
    setProfileName(u"RezeLibrary", u"/profile/fields.dat");
    EXPECT_EQ(viewer::libraryPathFor(LibraryFile::Field, ""), "/profile/fields.dat");

    const std::string stamps = w32::folders::userData() + "/STPLIB.DAT";
    EXPECT_EQ(viewer::libraryPathFor(LibraryFile::Stamp, ""), stamps);
    EXPECT_EQ(profileName(u"StampLibrary"), w32::text::utf8ToUtf16(stamps));
    // The default was written to the stamp section alone; the field library's entry keeps its own
    // value.
    EXPECT_EQ(profileName(u"RezeLibrary"), u"/profile/fields.dat");
}

TEST(LibraryTexts, InchesAndNumberBoxes) {
    const struct {
        int hundredths;
        const char* text;
    } sizes[] = {{850, "8.50 inches"}, {5, "0.05 inches"}, {1100, "11.00 inches"}, {0, "0.00 inches"}};
    for (const auto& c : sizes) EXPECT_EQ(viewer::inchesText(c.hundredths), c.text) << c.hundredths;

    const struct {
        const char* typed;
        const char* kept;
        // Filtering drops letters and the minus sign, so "-50" counts as 50. The number is then
        // cut to 16 bits: 70000 becomes 4464.
        int value;
    } boxes[] = {{"1a2", "12", 12}, {"", "", 0}, {"-50", "50", 50}, {"x", "", 0}, {"70000", "70000", 70000 - 65536}};
    for (const auto& c : boxes) {
        const std::string kept = viewer::digitsOnly(c.typed);
        EXPECT_EQ(kept, c.kept) << c.typed;
        EXPECT_EQ(viewer::boxNumber(kept), c.value) << c.typed;
    }
}

TEST(StampSize, NaturalSizeAndTheKeepAspectRule) {
    // Hundredths of an inch are pixels * 100 / resolution: 173400 / 204 = 850.
    EXPECT_EQ(viewer::naturalHundredths(1734, 204, 204), 850);
    EXPECT_EQ(viewer::naturalHundredths(2156, 196, 196), 1100);
    EXPECT_EQ(viewer::naturalHundredths(204, 0, 204), 100);  // no resolution: the fallback

    viewer::StampSize s;
    s.naturalWidth = 850;
    s.naturalHeight = 1100;
    s.widthLimit = 1728;
    s.heightLimit = 2200;
    // The other side follows the natural proportion: 1100 * 425 / 850 = 550.
    EXPECT_EQ(viewer::heightForWidth(s, 425), 550);
    EXPECT_EQ(viewer::widthForHeight(s, 550), 425);
}

TEST(StampSize, LeavingASizeBoxPutsBothSidesInRange) {
    struct Case {
        const char* what;
        bool width, keep;
        int w, h;
        // Zero is treated differently on the two sides: the box being left goes back to its
        // natural size, while the other box becomes 1. Too large a value gives the natural size on
        // either side. With keep set, the other side is computed anew and its old value is
        // ignored.
        int wantW, wantH;
    } cases[] = {
        {"width 0 becomes natural, height follows", true, true, 0, 0, 850, 1100},
        {"width too wide becomes natural", true, false, 5000, 300, 850, 300},
        {"width in range, height 0 becomes 1", true, false, 400, 0, 400, 1},
        {"width in range, height too tall becomes natural", true, false, 400, 9000, 400, 1100},
        {"height 0 becomes natural, width follows", false, true, 0, 0, 850, 1100},
        {"height in range, width too wide becomes natural", false, false, 9000, 400, 850, 400},
    };
    for (const Case& c : cases) {
        viewer::StampSize s;
        s.naturalWidth = 850;
        s.naturalHeight = 1100;
        s.widthLimit = 1000;
        s.heightLimit = 2000;
        s.keepAspect = c.keep;
        s.width = c.w;
        s.height = c.h;
        if (c.width) viewer::leaveWidth(s);
        else viewer::leaveHeight(s);
        EXPECT_EQ(s.width, c.wantW) << c.what;
        EXPECT_EQ(s.height, c.wantH) << c.what;
    }
    // The recomputed side out of range becomes 100.
    viewer::StampSize narrow;
    narrow.naturalWidth = 850;
    narrow.naturalHeight = 1100;
    narrow.widthLimit = 1000;
    narrow.heightLimit = 1000;
    // Width 0 becomes 850, and the matching height would be 1100. That is above heightLimit, and
    // the natural height is the same 1100, so it could not serve as a replacement here.
    narrow.width = 0;
    viewer::leaveWidth(narrow);
    EXPECT_EQ(narrow.width, 850);
    EXPECT_EQ(narrow.height, 100);
}

TEST(StampImage, StoredPathThenItsNameOnTheSearchPath) {
    ulvtest::Sandbox box;
    const std::string program = box.path("program");
    fs::create_directories(program);
    // The data folder has to be there before touch() puts moved.bmp into it.
    fs::create_directories(w32::folders::userData());
    const std::string stored = box.path("stamp.bmp");
    touch(stored);
    EXPECT_EQ(viewer::findStampImage(stored, program), stored);

    // Gone from its folder: found by name in the program folder, then the data folder.
    touch(w32::folders::userData() + "/moved.bmp");
    EXPECT_EQ(viewer::findStampImage("/gone/away/moved.bmp", program), w32::folders::userData() + "/moved.bmp");
    // With the name now in both folders the program folder wins. The stored path uses backslashes,
    // so the name must be split off at those too.
    touch(program + "/moved.bmp");
    EXPECT_EQ(viewer::findStampImage("C:\\stamps\\moved.bmp", program), program + "/moved.bmp");
    EXPECT_EQ(viewer::findStampImage("/gone/nowhere.bmp", program), "");
    EXPECT_EQ(viewer::findStampImage("", program), "");

    // A FIFO or a link to one where the library says: passed over at once.
    const std::string fifo = box.path("moved.bmp"), link = box.path("link/moved.bmp");
    // The FIFO bears the name moved.bmp, so after it is passed over the search can still find the
    // regular file in the program folder.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(box.path("link"));
    // The link itself is no FIFO; only a check that follows links sees what it points to.
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    for (const std::string& stored : {fifo, link}) {
        // "unset" differs from the empty result of a failed search, so a call that never finished
        // shows up as such.
        std::string found = "unset";
        // Opening a FIFO for reading normally blocks until a writer comes, so a search that opened
        // this path would hang.
        EXPECT_TRUE(ulvtest::returnsWithoutPeer(fifo, [&] { found = viewer::findStampImage(stored, program); }))
            << stored;
        EXPECT_EQ(found, program + "/moved.bmp") << stored;
    }

    // A suffix from the semicolon on is cut off, leaving the file path; a path without one comes
    // back as it is.
    EXPECT_EQ(viewer::referencePath("/a/b.tif;3"), "/a/b.tif");
    EXPECT_EQ(viewer::referencePath("/a/b.tif"), "/a/b.tif");
}

TEST(DropBox, StampAndFieldBlocks) {
    _stamp_record_struct stamp{};
    stamp.index = 4;
    std::strcpy(stamp.path, "/stored/path.bmp");
    stamp.width = 300;
    stamp.height = 120;
    // Two hundred characters do not fit, so the copy must be cut to 79 and a terminator.
    std::memset(stamp.description, 'd', 200);  // longer than the block's 80 bytes
    const drop_box_props s = viewer::stampDropBox(stamp, "/found/path.bmp");
    EXPECT_EQ(s.stamp.size, 344);
    EXPECT_EQ(s.stamp.kind, 1);
    // The path comes from the second argument, where the image was found, and not from the record.
    EXPECT_STREQ(s.stamp.path, "/found/path.bmp");
    EXPECT_EQ(s.stamp.width, 300);
    EXPECT_EQ(s.stamp.height, 120);
    EXPECT_EQ(std::strlen(s.stamp.description), 79u);

    _reze_record_struct text{};
    text.kind = 0;
    text.width = 200;
    text.height = 50;
    text.number = 7;
    std::strcpy(text.name, "Fax %d");
    std::strcpy(text.textField.text, "To:");
    std::strcpy(text.textField.faceName, "Arial");
    text.textField.pointSize = 12;
    text.letter = 'C';
    const drop_box_props t = viewer::fieldDropBox(text);
    EXPECT_EQ(t.field.size, 816);
    EXPECT_EQ(t.field.kind, 2);
    EXPECT_EQ(t.field.bitmap, 0);
    EXPECT_EQ(t.field.number, 7);
    // The name is copied with its %d unexpanded; the number 7 travels in its own member.
    EXPECT_STREQ(t.field.name, "Fax %d");
    EXPECT_STREQ(t.field.text, "To:");
    EXPECT_STREQ(t.field.faceName, "Arial");
    EXPECT_EQ(t.field.pointSize, 12);
    EXPECT_EQ(t.field.justification, 'C');

    _reze_record_struct bitmap{};
    bitmap.kind = 5;  // any nonzero kind is a bitmap field
    std::strcpy(bitmap.bitmapField.path, "/logo.bmp");
    bitmap.letter = 'N';
    const drop_box_props b = viewer::fieldDropBox(bitmap);
    // The record's 5 is reduced to 1, and the path goes to bitmapText while the text member stays
    // empty.
    EXPECT_EQ(b.field.bitmap, 1);
    EXPECT_STREQ(b.field.bitmapText, "/logo.bmp");
    EXPECT_STREQ(b.field.text, "");
    EXPECT_EQ(b.field.justification, 'N');
}
