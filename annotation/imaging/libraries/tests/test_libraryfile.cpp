// Library files: the byte images of both records, damaged files refused and
// kept, replacement through a temporary file, and changes that another
// process made in between.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qqlibs/librarycomponent.h"
#include "qqlibs/libraryfile.h"
#include "qqlibs/records.h"
#include "sandbox.h"
#include "targetrig.h"

namespace fs = std::filesystem;
using qqlibs::LibraryComponent;
using qqlibs::LoadStatus;
using qqlibs::RecordImage;

namespace {

// Gives the byte image of a stamp. The default index serves callers that add the image to a
// library, which assigns an index of its own.
RecordImage stampImage(const char* description, int16_t index = 1) {
    _stamp_record_struct s{};
    s.index = index;
    std::strcpy(s.path, "/stamps/a.bmp");
    s.width = 120;
    s.height = 40;
    std::strcpy(s.description, description);
    RecordImage image(qqlibs::kStampRecordSize);
    qqlibs::writeStampRecord(s, image.data());
    return image;
}

std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

class LibraryFiles : public testing::Test {
protected:
    ulvtest::Sandbox box_;
    std::string path_;

    // Asked for after box_ has been built, so that the default path falls inside the sandbox.
    void SetUp() override { path_ = qqlibs::defaultStampLibraryPath(); }
    // Encodes the given number of stamps with the indexes 1, 2 and so on, which makes a file that
    // decoding accepts.
    std::string goodFile(int records) {
        std::vector<RecordImage> v;
        for (int i = 1; i <= records; ++i) v.push_back(stampImage("s", int16_t(i)));
        return bytesOf(qqlibs::encodeLibrary(qqlibs::kStampLibrary, v));
    }
};

TEST(LibraryRecords, ImagesHoldTheFieldsAtTheirOffsets) {
    _reze_record_struct text{};
    text.index = 5;
    text.kind = 0;
    text.width = 250;
    text.number = -2;
    std::strcpy(text.name, "Subject");
    std::strcpy(text.textField.text, "Hello");
    std::strcpy(text.textField.faceName, "Courier");
    text.textField.pointSize = 14;
    text.letter = 'F';
    // The last byte of the unused part lands on 638 + 511 = 1149, the last byte of the image, so a
    // copy cut short would lose it.
    text.unused[511] = 0x5A;
    uint8_t image[qqlibs::kRezeRecordSize];
    qqlibs::writeRezeRecord(text, image);
    EXPECT_EQ(image[4] | image[5] << 8, 250);
    // -2 is stored in two's complement as 0xFFFE.
    EXPECT_EQ(image[8] | image[9] << 8, 0xFFFE);
    EXPECT_STREQ(reinterpret_cast<char*>(image + 10), "Subject");
    EXPECT_STREQ(reinterpret_cast<char*>(image + 90), "Hello");
    EXPECT_STREQ(reinterpret_cast<char*>(image + 602), "Courier");
    EXPECT_EQ(image[634], 14);
    EXPECT_EQ(image[636], 'F');
    EXPECT_EQ(image[1149], 0x5A);
    _reze_record_struct back{};
    qqlibs::readRezeRecord(image, back);
    // The comparison takes in the whole struct, so the unused bytes and those behind the texts
    // must survive as well.
    EXPECT_EQ(std::memcmp(&back, &text, sizeof text), 0);

    _reze_record_struct bitmap{};
    bitmap.kind = 1;
    std::strcpy(bitmap.bitmapField.path, "/img/logo.bmp");
    // The image still holds the text record from above, so this also covers writing into a buffer
    // that is not empty.
    qqlibs::writeRezeRecord(bitmap, image);
    EXPECT_STREQ(reinterpret_cast<char*>(image + 346), "/img/logo.bmp");
    qqlibs::readRezeRecord(image, back);
    EXPECT_STREQ(back.bitmapField.path, "/img/logo.bmp");

    // The stamp layout is shorter and has its own offsets, 258 and 260 for the sizes and 262 for
    // the description.
    const RecordImage stamp = stampImage("Urgent", 3);
    EXPECT_EQ(qqlibs::recordImageIndex(stamp.data()), 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(stamp.data() + 2), "/stamps/a.bmp");
    EXPECT_EQ(stamp[258], 120);
    EXPECT_EQ(stamp[260], 40);
    EXPECT_STREQ(reinterpret_cast<const char*>(stamp.data() + 262), "Urgent");
}

TEST(LibraryRecords, DamagedImagesGiveTerminatedTexts) {
    // Without a zero anywhere, a text copied as it stands would have no end.
    std::vector<uint8_t> junk(qqlibs::kRezeRecordSize, 'x');
    _reze_record_struct r{};
    // The kind lies at offset 2, and two zero bytes choose the text branch of the reader.
    junk[2] = junk[3] = 0;  // a text field
    qqlibs::readRezeRecord(junk.data(), r);
    EXPECT_EQ(std::strlen(r.name), sizeof r.name - 1);
    EXPECT_EQ(std::strlen(r.textField.text), sizeof r.textField.text - 1);
    EXPECT_EQ(std::strlen(r.textField.faceName), sizeof r.textField.faceName - 1);
    // The high byte is still 0, so the kind becomes 1 and the path is read instead of the text.
    junk[2] = 1;  // a bitmap field
    qqlibs::readRezeRecord(junk.data(), r);
    EXPECT_EQ(std::strlen(r.bitmapField.path), sizeof r.bitmapField.path - 1);
    _stamp_record_struct s{};
    // Restores the kind bytes, which lie inside the path of a stamp, so that this text has no zero
    // either.
    junk.assign(junk.size(), 'x');
    qqlibs::readStampRecord(junk.data(), s);
    EXPECT_EQ(std::strlen(s.path), sizeof s.path - 1);
    EXPECT_EQ(std::strlen(s.description), sizeof s.description - 1);
}

TEST_F(LibraryFiles, DamagedFilesAreRefusedKeptAndReplacedOnlyByCreate) {
    const std::string good = goodFile(2);
    // Returns a copy with one byte replaced and leaves the good file as it is for the next case.
    auto patched = [&](std::size_t at, uint8_t value) {
        std::string s = good;
        s[at] = char(value);
        return s;
    };
    // Encoding does not check indexes, so these files have a correct check sum and are refused for
    // their indexes alone.
    std::string duplicate = bytesOf(qqlibs::encodeLibrary(qqlibs::kStampLibrary, {stampImage("a", 4), stampImage("b", 4)}));
    std::string zeroIndex = bytesOf(qqlibs::encodeLibrary(qqlibs::kStampLibrary, {stampImage("a", 0)}));
    // A well-formed library without records, but of the other kind.
    std::string fieldLibrary = bytesOf(qqlibs::encodeLibrary(qqlibs::kTemplateFieldLibrary, {}));
    std::string count = good;  // 32,768 records announced
    count[12] = 0;
    count[13] = char(0x80);
    // The header cases are refused before the check sum is compared, as decoding looks at the
    // header first. The changed record byte leaves header and size correct, so only the sum can
    // give it away.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", good.substr(0, good.size() - 1)},
        {"one byte more", good + "x"},
        {"header only", good.substr(0, 16)},
        {"magic", patched(0, 'X')},
        {"version", patched(4, 2)},
        {"template field library", fieldLibrary},
        {"record size", patched(8, 0x57)},
        {"too many records", count},
        {"check sum", patched(good.size() - 1, uint8_t(good.back()) ^ 1)},
        {"record byte", patched(100, uint8_t(good[100]) ^ 1)},
        {"duplicate index", duplicate},
        {"index 0", zeroIndex},
    };
    // Counts the files set aside so far, because all cases share one folder and the names kept
    // there build up.
    int kept = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ulvtest::writeFile(path_, c.bytes));
        EXPECT_EQ(qqlibs::loadLibraryFile(path_, qqlibs::kStampLibrary).status, LoadStatus::Damaged);
        // A new component for each case, so that nothing remembered from the case before can play
        // a part.
        LibraryComponent lib(qqlibs::kStampLibrary);
        EXPECT_EQ(lib.open(path_.c_str()), -1);
        // A failed open must leave the damaged file byte for byte as it was.
        EXPECT_EQ(ulvtest::readFile(path_), c.bytes);
        // The callers' next step creates the library: the damaged file is kept aside.
        const int16_t h = lib.create(path_.c_str());
        ASSERT_GE(h, 1);
        ++kept;
        // The first file kept is STPLIB.DAT.damaged, the second STPLIB.DAT.damaged-2 and so on,
        // none replacing an earlier one.
        const std::string aside = path_ + ".damaged" + (kept > 1 ? "-" + std::to_string(kept) : "");
        EXPECT_EQ(ulvtest::readFile(aside), c.bytes);
        uint8_t out[qqlibs::kStampRecordSize];
        // The library made in place of the damaged file has no records.
        EXPECT_EQ(lib.first(h, out), -1);
        EXPECT_EQ(qqlibs::loadLibraryFile(path_, qqlibs::kStampLibrary).status, LoadStatus::Loaded);
    }
}

TEST_F(LibraryFiles, OversizedFileIsDamagedWithoutBeingRead) {
    ASSERT_TRUE(ulvtest::writeFile(path_, ""));
    // The file claims 4 GiB but takes up almost no disk space. Its size alone exceeds the largest
    // valid library, so loading stops before it allocates a buffer.
    fs::resize_file(path_, 1ull << 32);  // sparse
    EXPECT_EQ(qqlibs::loadLibraryFile(path_, qqlibs::kStampLibrary).status, LoadStatus::Damaged);
}

TEST_F(LibraryFiles, EmptyFileIsAnEmptyLibraryAndCreateLeavesGoodOnesAlone) {
    // A file of no bytes is opened, where one with a damaged header would be refused.
    ASSERT_TRUE(ulvtest::writeFile(path_, ""));
    LibraryComponent lib(qqlibs::kStampLibrary);
    const int16_t h = lib.open(path_.c_str());
    ASSERT_GE(h, 1);
    // The first change turns the empty file into a complete one with header and check sum.
    EXPECT_EQ(lib.add(h, stampImage("x").data()), 1);
    const std::string stored = ulvtest::readFile(path_);
    EXPECT_EQ(stored.substr(0, 4), "ULVL");
    EXPECT_EQ(qqlibs::loadLibraryFile(path_, qqlibs::kStampLibrary).records.size(), 1u);

    // Create refuses a path that already holds a valid library, so the stored records cannot be
    // wiped by it.
    EXPECT_EQ(lib.create(path_.c_str()), -1);
    EXPECT_EQ(ulvtest::readFile(path_), stored);
    // The parent folder does not exist, so the file cannot be found.
    EXPECT_EQ(lib.open(box_.path("nothing/here.dat").c_str()), -1);
    EXPECT_EQ(lib.create(box_.dir().c_str()), -1);  // a folder
    EXPECT_EQ(lib.open(nullptr), -1);
}

TEST_F(LibraryFiles, ChangesReplaceTheFileThroughATemporaryOne) {
    LibraryComponent lib(qqlibs::kStampLibrary);
    const int16_t h = lib.create(path_.c_str());
    ASSERT_GE(h, 1);
    // Only the owner may read and write the new file.
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A link put in the library's place is followed: the file it names
    // takes the change, the link stays, and nothing is left beside either.
    const std::string other = box_.path("other.dat");
    const std::string theirs = goodFile(1);
    ASSERT_TRUE(ulvtest::writeFile(other, theirs));
    fs::remove(path_);
    fs::create_symlink(other, path_);
    // The file behind the link already holds a record with index 1, so the new one gets 2. The
    // handle works by path and picks up what now stands there.
    EXPECT_EQ(lib.add(h, stampImage("a").data()), 2);
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(qqlibs::loadLibraryFile(other, qqlibs::kStampLibrary).records.size(), 2u);
    EXPECT_EQ(qqlibs::loadLibraryFile(path_, qqlibs::kStampLibrary).records.size(), 2u);

    // The folder may hold nothing but the library, so no temporary file is left after the change.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(path_).parent_path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"STPLIB.DAT"});

    // When the file cannot be written the library stays as it was.
    fs::remove_all(fs::path(path_).parent_path());
    // The folder is gone, so saving fails and the add must report it.
    EXPECT_EQ(lib.add(h, stampImage("b").data()), -1);
    uint8_t out[qqlibs::kStampRecordSize];
    // The handle still lists the records 1 and 2, and the stamp that could not be saved is not
    // among them.
    EXPECT_EQ(lib.first(h, out), 1);
    EXPECT_EQ(lib.next(h, 1, out), 2);
    EXPECT_EQ(lib.next(h, 2, out), -1);
}

TEST_F(LibraryFiles, ChangesKeepWhatAnotherProcessStored) {
    // Two components with separate state stand in for two processes that use one file.
    LibraryComponent mine(qqlibs::kStampLibrary), theirs(qqlibs::kStampLibrary);
    const int16_t a = mine.create(path_.c_str());
    const int16_t b = theirs.open(path_.c_str());
    ASSERT_GE(a, 1);
    ASSERT_GE(b, 1);
    EXPECT_EQ(theirs.add(b, stampImage("theirs").data()), 1);
    // This component opened the library while it was empty, yet it assigns 2: it reads the file
    // again before a change and so keeps the other's record.
    EXPECT_EQ(mine.add(a, stampImage("mine").data()), 2);
    const auto stored = qqlibs::loadLibraryFile(path_, qqlibs::kStampLibrary);
    ASSERT_EQ(stored.records.size(), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(stored.records[0].data() + 262), "theirs");

    // A file damaged in between is not overwritten.
    ASSERT_TRUE(ulvtest::writeFile(path_, "garbage"));
    // The file can no longer be decoded, so both changes are refused and the text in it stays.
    EXPECT_EQ(mine.add(a, stampImage("more").data()), -1);
    EXPECT_EQ(mine.remove(a, 1), -1);
    EXPECT_EQ(ulvtest::readFile(path_), "garbage");
}

TEST_F(LibraryFiles, IndexesStayWithTheirRecords) {
    LibraryComponent lib(qqlibs::kStampLibrary);
    const int16_t h = lib.create(path_.c_str());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(lib.add(h, stampImage("s").data()), i);
    EXPECT_EQ(lib.remove(h, 3), 0);
    // With 3 removed the highest index in use is 2, so 3 is given out again.
    EXPECT_EQ(lib.add(h, stampImage("s").data()), 3);  // one above the highest in use
    EXPECT_EQ(lib.remove(h, 2), 0);
    // Removing 2 leaves 3 as the highest, so the next index is 4 and the gap stays open.
    EXPECT_EQ(lib.add(h, stampImage("s").data()), 4);
    uint8_t out[qqlibs::kStampRecordSize];
    EXPECT_EQ(lib.first(h, out), 1);
    // The step goes to the next record that exists, over the deleted 2.
    EXPECT_EQ(lib.next(h, 1, out), 3);
    EXPECT_EQ(lib.next(h, 3, out), 4);
    // The starting index must belong to a record. A deleted one gives -1 and not the record after
    // it.
    EXPECT_EQ(lib.next(h, 2, out), -1);  // deleted
    // The image says 99, but the record keeps the index it is stored under, as the next two checks
    // show.
    EXPECT_EQ(lib.modify(h, 3, stampImage("changed", 99).data()), 3);
    EXPECT_EQ(lib.byIndex(h, 3, out), 3);
    EXPECT_EQ(qqlibs::recordImageIndex(out), 3);
    EXPECT_STREQ(reinterpret_cast<char*>(out + 262), "changed");

    // Once 32767 is taken the lowest free index is used.
    auto stored = qqlibs::loadLibraryFile(path_, qqlibs::kStampLibrary).records;
    stored.push_back(stampImage("last", 32767));
    // Written past the open component, which has to notice the new highest index by reading the
    // file again.
    ASSERT_TRUE(qqlibs::saveLibraryFile(path_, qqlibs::kStampLibrary, stored));
    // In use are 1, 3, 4 and 32767. There is nothing above the highest 16-bit index, so the gap at
    // 2 is filled.
    EXPECT_EQ(lib.add(h, stampImage("s").data()), 2);
    EXPECT_EQ(lib.close(h), 0);
    // A closed handle is refused even though the file still holds records.
    EXPECT_EQ(lib.first(h, out), -1);
}

// A library reached through a link or under another name is saved into the
// file itself: the link stays, every name sees the records; a new library
// is the user's alone whatever the umask lets others have.
TEST(LibraryFileTargets, SavesKeepLinksAndNamesAndNewOnesArePrivate) {
    ulvtest::Sandbox box;
    const std::vector<RecordImage> records = {stampImage("kept", 1)};
    const std::string encoded = bytesOf(qqlibs::encodeLibrary(qqlibs::kStampLibrary, records));
    // Each kind of target gets a folder of its own, so what one leaves behind cannot disturb the
    // next.
    for (ulvtest::TargetKind kind : {ulvtest::TargetKind::absent, ulvtest::TargetKind::regular,
                                     ulvtest::TargetKind::symlink, ulvtest::TargetKind::danglinglink,
                                     ulvtest::TargetKind::hardlink, ulvtest::TargetKind::folder}) {
        SCOPED_TRACE(ulvtest::targetKindName(kind));
        const std::string folder = box.path(ulvtest::targetKindName(kind));
        ASSERT_TRUE(fs::create_directory(folder));
        ulvtest::TargetRig rig(folder, kind, "STPLIB.DAT");
        // This umask alone would let others read a new file, so the mode checked below must come
        // from the save itself. The old value is put back before the first check can fail.
        const mode_t old = ::umask(022);
        const bool saved = qqlibs::saveLibraryFile(rig.name(), qqlibs::kStampLibrary, records);
        ::umask(old);
        EXPECT_TRUE(rig.check(saved));
        // Where the save should have reached a file, that file must hold exactly the encoded
        // image.
        if (rig.holdsContent()) EXPECT_TRUE(rig.received() == encoded);
        struct stat st {};
        // In these two cases the save creates the file. The regular file and the links to existing
        // ones were there before, so the mode for new files is not expected of them.
        if (kind == ulvtest::TargetKind::absent || kind == ulvtest::TargetKind::danglinglink) {
            ASSERT_EQ(::stat(rig.file().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
}

}  // namespace
