// The .ano file: a hand-built file read and written back byte for byte,
// crafted and truncated files refused with their codes, side files,
// compaction, missing images and their placeholders, temporary copies and
// the base-page calls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <ulvimaging/handles.h>
#include <ulvimaging/imaging.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "anofile.h"
#include "anofile_fixture.h"
#include "fixture.h"
#include "noteroom.h"
#include "sandbox.h"
#include "stamp.h"

using namespace anotest;
namespace fs = std::filesystem;

namespace {

// Checks reading and saving of annotation files from both sides: through the engine's getters, and
// at fixed offsets of the bytes on disk. A typical test builds a file with the anotest helpers in
// the sandbox folder, opens it in session s, saves it and opens the result in a new session. The
// offsets are sums of record sizes: 92 for the header, 170 before an image's bytes, 294 for a
// page, 90 for an object header, then 18 for a shape or arrow, 68 plus the text for a note and 356
// for a stamp.
constexpr uint32_t kRed = 0x00FF0000;

// Holds one session and one sandbox folder for a test. A test that replaces the session must put
// the new handle into s, since TearDown closes and shuts down whatever s names.
class AnoFile : public ::testing::Test {
 protected:
  void SetUp() override {
    _ann_env_struct e = vad32an_test::pageEnv();
    s = an_AnnotationInit(&e);
    ASSERT_GE(s, 0);
  }
  void TearDown() override {
    // The code is ignored on purpose: with no file open the call just returns -10, so tests that
    // end without a file need no special care.
    an_AnnotationClose(s);
    an_AnnotationShutdown(s, 0);
  }
  std::string path(const std::string& name) const { return box.path(name); }
  // A fresh session, its file closed.
  void restart() {
    // After this nothing is left of the old session's file, so what a test then reads after
    // opening comes from the disk and not from memory.
    an_AnnotationClose(s);
    an_AnnotationShutdown(s, 0);
    _ann_env_struct e = vad32an_test::pageEnv();
    s = an_AnnotationInit(&e);
    ASSERT_GE(s, 0);
  }

  // Offsets of the places the tests look at or spoil: page0 and page1 are the page records, stamp
  // is the stamp's object header, and base is the first byte of the embedded PNG, not of the image
  // record 170 bytes before it.
  struct Layout {
    std::vector<uint8_t> bytes;
    uint32_t page0 = 0, page1 = 0, stamp = 0, base = 0, baseLength = 0;
  };
  // Page 0 on an embedded base image with a rectangle, an arrow, a note and
  // a linked stamp; page 1 on a blank page with a circle.
  Layout fixture(uint16_t stampVersion = 1) {
    // png also leaves its file in the sandbox. The linked stamp needs seal.png there when the file
    // is opened, while base.png is copied into the annotation file.
    const std::vector<uint8_t> base = png(60, 40, path("base.png"));
    const std::vector<uint8_t> seal = png(30, 10, path("seal.png"));
    Layout l;
    // The image record follows the header directly, so its bytes start at 92 + 170 = 262, and page
    // 0 begins where they end.
    l.base = 92 + 170;
    l.baseLength = uint32_t(base.size());
    l.page0 = l.base + l.baseLength;
    Bytes f = header(92, l.page0);
    imageRecord(f, 0, "base.png", base, 1700000000);
    // The reference \"*\" says the image lies in this file, and the offset and length then give
    // its bytes. The last argument must equal the number of objects written below, here 4.
    pageRecord(f, 0, 0, "*", 0, l.base, l.baseLength, 4);
    objectHeader(f, ANN_TYPE_RECT, -5, 10, 200, 60, kRed, 0, ANN_SRCAND, "field", 3, 0);
    shapeRecord(f, 3, kRed, 0x00FFC2FF, 7, 1);
    objectHeader(f, ANN_TYPE_ARROW, 100, 100, 300, 150, kRed, 0, ANN_SRCAND);
    arrowRecord(f, kRed, 4, 7, -12, 9);
    objectHeader(f, ANN_TYPE_POSTIT, 400, 400, 700, 500, 0, 1, ANN_SRCAND);
    noteRecord(f, "Hi\nthere");
    // Taken before the object header is appended, so it is that header's offset.
    l.stamp = uint32_t(f.size());
    objectHeader(f, ANN_TYPE_BITMAP, 800, 800, 860, 820, 0, 0, ANN_SRCAND);
    stampRecord(f, path("seal.png"), 0, uint32_t(seal.size()), 30, 10, 2, 0, stampVersion);
    l.page1 = uint32_t(f.size());
    // Page 0 was written with a next-offset of 0, because the place of page 1 is known only once
    // the objects of page 0 are in. The chain is closed here.
    f.set32(l.page0, l.page1);
    pageRecord(f, 0, 1, "&1728x2200x204x196x1x1", 0, 0, 0, 1);
    objectHeader(f, ANN_TYPE_CIRCLE, 10, 20, 30, 40, 0, 1, ANN_SRCAND);
    shapeRecord(f, 1, 0, 0x000000FF, 0, 0);
    l.bytes = f.b;
    return l;
  }

  // Returns the base records in the engine's walk order, which the tests expect to be the order in
  // the file. The hObject of each record is the key for the typed getters.
  std::vector<_ann_base_record_struct> objectsRead() {
    std::vector<_ann_base_record_struct> out;
    _ann_base_record_struct b{};
    for (uint32_t h = an_GetFirstBase(s, &b); h; h = an_GetNextBase(s, &b)) out.push_back(b);
    return out;
  }
  std::string basePage(int16_t page, uint16_t* number = nullptr) {
    uint16_t n = 0;
    const uint32_t block = an_GetBasePage(s, page, &n);
    if (!block) return "<none>";
    std::string text(reinterpret_cast<const char*>(an_LockBlock(block)));
    an_FreePropertyList(block);
    if (number) *number = n;
    return text;
  }

  ulvtest::Sandbox box;
  int16_t s = -1;
};

// The values put in by fixture are compared one by one, including those the engine only carries
// along, such as the reserved words 7 and 9 and the stamp's extra bytes. A field read from a wrong
// offset shows up here by name.
TEST_F(AnoFile, ReadsEveryRecordOfAHandBuiltFile) {
  const Layout l = fixture();
  writeAll(path("a.ano"), l.bytes);
  EXPECT_EQ(an_IsAnnotationFile(path("a.ano").c_str()), 1);
  EXPECT_EQ(an_IsAnnotationFile(path("seal.png").c_str()), 0);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("a.ano").c_str(), 0, nullptr), 0);
  EXPECT_EQ(an_NumberOfPages(s), 2);
  EXPECT_EQ(an_GetFileLinkType(s), 1);  // the last page's base decides: a blank page
  EXPECT_EQ(an_IsTempFile(s), 0);
  EXPECT_EQ(an_IsViewDirty(s), 0);
  const auto objs = objectsRead();
  ASSERT_EQ(objs.size(), 5u);
  EXPECT_EQ(objs[0].type, ANN_TYPE_RECT);
  EXPECT_EQ(objs[0].left, -5);  // sign-extended
  EXPECT_EQ(objs[0].bottom, 60);
  EXPECT_EQ(objs[0].colour, kRed);
  EXPECT_STREQ(objs[0].field.name, "field");
  EXPECT_EQ(objs[0].field.number, 3);
  _ann_rect_record_struct rect{};
  ASSERT_EQ(an_GetRectObj(s, objs[0].hObject, &rect), 0);
  EXPECT_EQ(rect.width, 3);
  EXPECT_EQ(rect.filled, 1);
  EXPECT_EQ(rect.fillColour, 0x00FFC2FFu);
  EXPECT_EQ(rect.reservedWord, 7u);
  EXPECT_EQ(rect.dwRop, ANN_SRCAND);
  _ann_arow_record_struct arrow{};
  ASSERT_EQ(an_GetArowObj(s, objs[1].hObject, &arrow), 0);
  EXPECT_EQ(arrow.type, 4);
  EXPECT_EQ(arrow.width, 7);
  EXPECT_EQ(arrow.direction, -12);
  EXPECT_EQ(arrow.reservedWord, 9u);
  // The note reaches the note type as its exchanged record.
  std::vector<uint8_t> note;
  ASSERT_TRUE(vad32an::getNoteRecord(vad32an::sessionAt(s), objs[2].hObject, note));
  // \"Hi\\nthere\" has 8 characters, so the record is 104 bytes and the text with its NUL, 113 in
  // all. Its size word says 108 + 8 = 116 all the same, and the length at 86 leaves the NUL out,
  // whereas the file stores 9.
  ASSERT_EQ(note.size(), 104u + 9);
  EXPECT_EQ(le16(note, 0), 108 + 8);
  EXPECT_EQ(le32(note, 12), 10u);   // lfHeight: the point size
  EXPECT_EQ(le32(note, 28), 400u);  // weight
  EXPECT_EQ(fieldAt(note, 40, 32), "Arial");
  EXPECT_EQ(le32(note, 76), 0x0000FFFFu);
  EXPECT_EQ(le16(note, 86), 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(note.data() + 104)), "Hi\nthere");
  _ann_bmp_record_struct bmp{};
  // In the session a stamp's place is one string of path, offset and length joined by semicolons;
  // the file keeps the three in separate fields.
  ASSERT_EQ(vad32an::stampGetObj(s, objs[3].hObject, &bmp), 0);
  EXPECT_EQ(std::string(bmp.reference),
            path("seal.png") + ";0;" + std::to_string(fs::file_size(path("seal.png"))));
  EXPECT_EQ(bmp.srcWidth, 30);
  EXPECT_EQ(bmp.srcHeight, 10);
  EXPECT_EQ(bmp.fitMode, 2);
  // stampRecord filled the 80 extra bytes with 1 to 80, so the first and last show that the block
  // is neither shifted nor cut.
  EXPECT_EQ(bmp.extra[0], 1);
  EXPECT_EQ(bmp.extra[79], 80);
  EXPECT_EQ(objs[4].type, ANN_TYPE_CIRCLE);
  EXPECT_EQ(objs[4].page, 1);
  // Starts at 9 so that the 0 expected below must have been written by the call.
  uint16_t number = 9;
  // The \"*\" of the file comes back as the file's own path with the offset and length of the
  // embedded image.
  EXPECT_EQ(basePage(0, &number), path("a.ano") + ";" + std::to_string(l.base) + ";" + std::to_string(l.baseLength));
  EXPECT_EQ(number, 0);
  // A page number below the first page is answered with page 0.
  EXPECT_EQ(basePage(-3), basePage(0));
  EXPECT_EQ(basePage(7), "&1728x2200x204x196x1x1");  // beyond the end: the last page
}

// The flags name the storage the fixture already has, a linked stamp and an embedded base, so no
// image has to move. Comparing all bytes also covers what no getter shows, such as the image's
// stored time and the zero padding.
TEST_F(AnoFile, SavingInPlaceWithUnchangedStorageWritesTheSameBytes) {
  const Layout l = fixture();
  writeAll(path("a.ano"), l.bytes);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("a.ano").c_str(), 0, nullptr), 0);
  ASSERT_EQ(an_AnnotationSave(s, 0, path("a.ano").c_str(), ANO_SAVE_LINK_STAMPS | ANO_SAVE_EMBED_BASE), 0);
  EXPECT_EQ(readAll(path("a.ano")), l.bytes);
  // Nothing but the file is left in the folder.
  for (const auto& e : fs::directory_iterator(box.dir()))
    EXPECT_EQ(e.path().extension() != ".part", true) << e.path();
}

// The new image record takes the place where the pages began, and the pages move behind it. The
// base image therefore keeps its offset, and only its next-offset changes from 0 to the old page0.
TEST_F(AnoFile, EmbeddingALinkedStampAppendsItsRecordAtThePageSection) {
  const Layout l = fixture();
  writeAll(path("a.ano"), l.bytes);
  const auto seal = readAll(path("seal.png"));
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("a.ano").c_str(), 0, nullptr), 0);
  ASSERT_EQ(an_AnnotationSave(s, 0, path("a.ano").c_str(), ANO_SAVE_EMBED_STAMPS | ANO_SAVE_EMBED_BASE), 0);
  const auto out = readAll(path("a.ano"));
  // The first image is where it was; its next-offset now names the new record.
  EXPECT_EQ(le32(out, 64), 92u);
  EXPECT_EQ(le32(out, 92), l.page0);
  EXPECT_EQ(le32(out, l.page0), 0u);
  EXPECT_EQ(fieldAt(out, l.page0 + 4, 128), "seal.png");
  EXPECT_EQ(le32(out, l.page0 + 132), seal.size());
  EXPECT_TRUE(std::equal(seal.begin(), seal.end(), out.begin() + l.page0 + 170));
  const uint32_t pages = le32(out, 68);
  // The pages now start after the added record: its 170 bytes and the PNG behind the old page
  // offset.
  EXPECT_EQ(pages, l.page0 + 170 + seal.size());
  EXPECT_EQ(fieldAt(out, pages + 6, 256), "*");
  // The stamp in the file and in the session names the embedded bytes.
  const size_t stamp = pages + 294 + (90 + 18) * 2 + 90 + 68 + 9;
  // The stamp's header is found by walking over the page record (294), the rectangle and the arrow
  // (108 each) and the note (90 + 68 + 9).
  EXPECT_EQ(le16(out, stamp), ANN_TYPE_BITMAP);
  EXPECT_EQ(fieldAt(out, stamp + 90 + 4, 256), "*");
  // The offset field lies 260 bytes into the stamp record, after two 16-bit words and the 256-byte
  // reference. It names the PNG itself, 170 bytes past the record's start.
  EXPECT_EQ(le32(out, stamp + 90 + 260), l.page0 + 170);
  _ann_base_record_struct b{};
  uint32_t h = an_GetFirstBase(s, &b);
  while (h && b.type != ANN_TYPE_BITMAP) h = an_GetNextBase(s, &b);
  _ann_bmp_record_struct bmp{};
  ASSERT_EQ(vad32an::stampGetObj(s, h, &bmp), 0);
  // The session's stamp must follow the move as well, or it would go on pointing at seal.png after
  // the save.
  EXPECT_EQ(std::string(bmp.reference),
            path("a.ano") + ";" + std::to_string(l.page0 + 170) + ";" + std::to_string(seal.size()));
  // And the file reads again.
  an_AnnotationClose(s);
  an_AnnotationShutdown(s, 0);
  _ann_env_struct e = vad32an_test::pageEnv();
  s = an_AnnotationInit(&e);
  EXPECT_EQ(an_AnnotationOpen(s, 0, path("a.ano").c_str(), 0, nullptr), 0);
  EXPECT_EQ(objectsRead().size(), 5u);
}

// Saving under another name copies the document without changing which file the session works on,
// as the name asked for after the save shows. The source file must also keep its bytes.
TEST_F(AnoFile, SaveAsWritesACompleteFileAndTheSessionStaysOnItsOwn) {
  const Layout l = fixture();
  writeAll(path("a.ano"), l.bytes);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("a.ano").c_str(), 0, nullptr), 0);
  ASSERT_EQ(an_AnnotationSave(s, 0, path("b.ano").c_str(), ANO_SAVE_LINK_STAMPS | ANO_SAVE_EMBED_BASE), 0);
  const uint32_t name = an_GetAnnotationFileName(s);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(an_LockBlock(name))), path("a.ano"));
  an_FreePropertyList(name);
  EXPECT_EQ(readAll(path("a.ano")), l.bytes);
  // The same image section and pages: the fixture had nothing to squeeze out.
  EXPECT_EQ(readAll(path("b.ano")), l.bytes);
}

// A base image and a stamp, both linked or both embedded, on one page with a
// rectangle and a note; saved with every flag combination to another name
// and in place. Each saved file must open again with the same objects over
// the same page, its images where the flags put them.
TEST_F(AnoFile, EverySaveOfLinkedAndEmbeddedImagesOpensAgainTheSame) {
  const std::vector<uint8_t> page = png(60, 40, path("page.png"));
  const std::vector<uint8_t> seal = png(30, 10, path("seal.png"));
  // The images as the kit decodes them are the yardstick for all cases. They are checked for null
  // first, because two null images compare equal and the later comparisons would then prove
  // nothing.
  const QImage pageImage = kitPage(path("page.png")), sealImage = kitPage(path("seal.png"));
  ASSERT_FALSE(pageImage.isNull());
  ASSERT_FALSE(sealImage.isNull());
  // Makes the same document in both storages. Embedded, the chain holds page.png and then
  // seal.png; linked, there are no image records, the first-image offset is 0 and the page starts
  // right at 92.
  auto build = [&](bool embedded) {
    Bytes f = header(embedded ? 92 : 0, 0);
    uint32_t baseAt = 0, sealAt = 0;
    if (embedded) {
      baseAt = 92 + 170;
      // The second record starts where the first image ends, and its bytes 170 further on. sealAt
      // is the place of the bytes, so the next-offset of the first record is sealAt - 170.
      sealAt = uint32_t(baseAt + page.size() + 170);
      imageRecord(f, sealAt - 170, "page.png", page, 1600000000);
      imageRecord(f, 0, "seal.png", seal, 1600000000);
    }
    f.set32(68, uint32_t(f.size()));
    // A linked base has offset and length 0 and stands for the whole file, while an embedded one
    // needs both to be found.
    pageRecord(f, 0, 0, embedded ? "*" : path("page.png"), 0, baseAt, embedded ? uint32_t(page.size()) : 0, 3);
    objectHeader(f, ANN_TYPE_RECT, 5, 6, 50, 30, kRed, 0, ANN_SRCAND);
    shapeRecord(f, 2, kRed, 0x00FFC2FF, 0, 1);
    objectHeader(f, ANN_TYPE_POSTIT, 10, 20, 300, 120, 0, 1, ANN_SRCAND);
    noteRecord(f, "keep me");
    objectHeader(f, ANN_TYPE_BITMAP, 100, 100, 160, 120, 0, 0, ANN_SRCAND);
    stampRecord(f, embedded ? "*" : path("seal.png"), sealAt, uint32_t(seal.size()), 30, 10, 2);
    return f.b;
  };
  // What the session holds, object for object, with the stamp's image.
  struct Held {
    std::vector<std::string> objects;
    std::vector<QImage> stamps;
    std::vector<std::string> stampFiles;
  };
  // Turns each object into a line of text, so that one comparison covers all fields and a failure
  // prints readably. Stamp references are left out of that line, since the flags are meant to
  // change them; the decoded image and the file part are kept apart instead.
  auto held = [&] {
    Held h;
    _ann_base_record_struct b{};
    for (uint32_t o = an_GetFirstBase(s, &b); o; o = an_GetNextBase(s, &b)) {
      std::string d = std::to_string(b.type) + " p" + std::to_string(b.page) + " " + std::to_string(b.left) + "," +
                      std::to_string(b.top) + "," + std::to_string(b.right) + "," + std::to_string(b.bottom) +
                      " c" + std::to_string(b.colour) + " o" + std::to_string(b.opaque);
      if (b.type == ANN_TYPE_RECT) {
        _ann_rect_record_struct r{};
        an_GetRectObj(s, o, &r);
        d += " w" + std::to_string(r.width) + " f" + std::to_string(r.filled) + " " + std::to_string(r.fillColour);
      } else if (b.type == ANN_TYPE_POSTIT) {
        char text[64] = {};
        an_GetPostStringProperty(s, o, text, sizeof text);
        d += std::string(" '") + text + "'";
      } else if (b.type == ANN_TYPE_BITMAP) {
        _ann_bmp_record_struct r{};
        vad32an::stampGetObj(s, o, &r);
        d += " " + std::to_string(r.srcWidth) + "x" + std::to_string(r.srcHeight) + " fit" + std::to_string(r.fitMode);
        h.stamps.push_back(kitPage(r.reference));
        // The part before the first semicolon is the path, so an embedded stamp can be told by its
        // path being the annotation file.
        h.stampFiles.push_back(std::string(r.reference).substr(0, std::string(r.reference).find(';')));
      }
      h.objects.push_back(d);
    }
    return h;
  };
  int n = 0;
  // Two storages, five flag values and two targets make 20 cases.
  for (const bool embedded : {false, true})
    for (const uint16_t flags : {0x10, 0x11, 0x12, 0x20, 0x22})
      for (const bool inPlace : {false, true}) {
        const std::string what = std::string(embedded ? "embedded" : "linked") + " base, flags 0x" +
                                 (std::ostringstream() << std::hex << flags).str() +
                                 (inPlace ? ", in place" : ", to another name");
        SCOPED_TRACE(what);
        // Each case gets its own folder, so side files written by one case cannot take names from
        // the next or upset its look for left-over parts.
        const std::string dir = path("case" + std::to_string(n++));
        fs::create_directory(dir);
        const std::string doc = dir + "/doc.ano", target = inPlace ? doc : dir + "/saved.ano";
        const std::vector<uint8_t> original = build(embedded);
        writeAll(doc, original);
        restart();
        ASSERT_EQ(an_AnnotationOpen(s, 0, doc.c_str(), 0, nullptr), 0);
        const Held before = held();
        ASSERT_EQ(before.objects.size(), 3u);
        ASSERT_EQ(an_AnnotationSave(s, 0, target.c_str(), flags), 0);
        // Only a save to another name can be held against the source bytes; in place the source is
        // the target.
        if (!inPlace) {
          EXPECT_TRUE(readAll(doc) == original) << "the file saved from is left as it was";
        }
        // After an in-place save the session names the images' new places.
        EXPECT_EQ(kitPage(basePage(0)), pageImage);
        EXPECT_EQ(held().stamps, before.stamps);
        for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".part");

        restart();
        ASSERT_EQ(an_AnnotationOpen(s, 0, target.c_str(), 0, nullptr), 0);
        EXPECT_EQ(an_NumberOfPages(s), 1);
        // The base counts as linked only when its flag is given. The cases without it expect an
        // embedded base, whichever way the document was stored before.
        const bool baseLinked = flags & ANO_SAVE_LINK_BASE;
        EXPECT_EQ(an_GetFileLinkType(s), baseLinked ? 1 : 2);
        const std::string base = basePage(0);
        // rfind with start 0 tests only the beginning of the string: an embedded base is named by
        // the target's path, a semicolon and its place.
        EXPECT_EQ(base.rfind(target + ";", 0) == 0, !baseLinked) << base;
        // Only an embedded base has to be written out when it is linked. A base that was linked
        // already stays page.png, which lies outside the case's folder.
        if (baseLinked && embedded) {
          EXPECT_EQ(fs::path(base).parent_path(), fs::path(dir)) << "a side file beside the target: " << base;
        }
        EXPECT_EQ(kitPage(base), pageImage);
        const Held after = held();
        EXPECT_EQ(after.objects, before.objects);
        ASSERT_EQ(after.stamps.size(), 1u);
        EXPECT_EQ(after.stamps[0], sealImage);
        // Linking is looked at first, then embedding; with neither flag the stamp must stay the
        // way it was stored.
        const bool stampEmbedded = (flags & ANO_SAVE_LINK_STAMPS) ? false : (flags & ANO_SAVE_EMBED_STAMPS) ? true : embedded;
        EXPECT_EQ(after.stampFiles[0] == target, stampEmbedded) << after.stampFiles[0];
      }
}

// The page record counts its objects in 16 bits: 65,535 objects on a page
// save and come back, one more refuses the save and writes nothing.
TEST_F(AnoFile, APageOfMoreObjectsThanItsCountHoldsIsNotSaved) {
  // Starts from a page record that counts 0 objects, so the number on the page is exactly what the
  // loop adds.
  Bytes f = header(0, 92);
  pageRecord(f, 0, 0, "&1728x2200x204x196x1x1", 0, 0, 0, 0);
  writeAll(path("many.ano"), f.b);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("many.ano").c_str(), 0, nullptr), 0);
  _ann_rect_record_struct r{};
  r.size = 32;
  r.width = 1;
  r.dwRop = ANN_SRCAND;
  // The remainders keep the boxes on the 1728 x 2200 page: the right edge is at most 1699 + 20 =
  // 1719 and the bottom 2099 + 20 = 2119.
  auto add = [&](int i) {
    _ann_base_record_struct b{};
    b.type = ANN_TYPE_RECT;
    b.left = i % 1700, b.top = i % 2100, b.right = b.left + 20, b.bottom = b.top + 20;
    return an_AddRectObj(s, 0, &b, &r) != 0;
  };
  for (int i = 0; i < 65535; ++i) ASSERT_TRUE(add(i)) << i;
  ASSERT_EQ(an_AnnotationSave(s, 0, path("many.ano").c_str(), 0), 0);
  const std::vector<uint8_t> saved = readAll(path("many.ano"));
  // The word at 68 leads to the first page, whose object count lies 272 bytes in. 65535 is the
  // largest value it can hold.
  EXPECT_EQ(le16(saved, le32(saved, 68) + 272), 65535);
  // This is object 65,536, whose count would wrap to 0 in 16 bits. The save must return -11 before
  // it touches the target, in place as well as under a new name.
  ASSERT_TRUE(add(65535));
  EXPECT_EQ(an_AnnotationSave(s, 0, path("many.ano").c_str(), 0), -11);
  EXPECT_EQ(an_AnnotationSave(s, 0, path("other.ano").c_str(), 0), -11);
  EXPECT_TRUE(readAll(path("many.ano")) == saved) << "the file saved before is left as it was";
  EXPECT_FALSE(fs::exists(path("other.ano")));
  for (const auto& e : fs::directory_iterator(box.dir())) EXPECT_NE(e.path().extension(), ".part");
  // The session keeps every object, and the file saved before reads back whole.
  EXPECT_EQ(objectsRead().size(), 65536u);
  restart();
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("many.ano").c_str(), 0, nullptr), 0);
  EXPECT_EQ(objectsRead().size(), 65535u);
}

// A stamp made from a blank page, or from an image file named without an
// offset and a length, is saved with each stamp flag (a blank page has no
// bytes to embed) to another name and in place: the session's stamp still
// shows after an in-place save, and the file reads back the same stamp.
TEST_F(AnoFile, StampsOfBlankPagesAndWholeFilesSaveAndReadBack) {
  png(30, 10, path("seal.png"));
  const std::string blank = "&300x200x204x196x1x1";
  struct Row {
    std::string reference;
    uint16_t width, height;
  };
  // Each row pairs a reference with the size its image has. The stamp record below is added
  // without a source size, so the numbers read back must have been found by the engine.
  const Row rows[] = {{blank, 300, 200}, {path("seal.png"), 30, 10}};
  int n = 0;
  for (const Row& row : rows)
    for (const uint16_t flags : {ANO_SAVE_LINK_STAMPS, ANO_SAVE_EMBED_STAMPS})
      for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(row.reference + (flags == ANO_SAVE_LINK_STAMPS ? ", linked" : ", embedded") +
                     (inPlace ? ", in place" : ", to another name"));
        const std::string doc = path("doc" + std::to_string(n) + ".ano"),
                          target = inPlace ? doc : path("saved" + std::to_string(n) + ".ano");
        ++n;
        Bytes f = header(0, 92);
        pageRecord(f, 0, 0, "&1728x2200x204x196x1x1", 0, 0, 0, 0);
        writeAll(doc, f.b);
        restart();
        ASSERT_EQ(an_AnnotationOpen(s, 0, doc.c_str(), 0, nullptr), 0);
        _ann_base_record_struct b{};
        b.type = ANN_TYPE_BITMAP;
        b.left = 40, b.top = 50, b.right = 340, b.bottom = 250;
        _ann_bmp_record_struct r{};
        r.size = 364;
        r.fitMode = 1;
        r.dwRop = ANN_SRCAND;
        std::strcpy(r.reference, row.reference.c_str());
        ASSERT_NE(vad32an::stampAddObj(s, 0, &b, &r), 0u);
        // The record r is filled again from the session after this, so the reference tried next is
        // the one the save left behind, not the one the test put in.
        ASSERT_EQ(an_AnnotationSave(s, 0, target.c_str(), flags | ANO_SAVE_LINK_BASE), 0);
        _ann_base_record_struct got{};
        uint32_t h = an_GetFirstBase(s, &got);
        ASSERT_EQ(vad32an::stampGetObj(s, h, &r), 0);
        EXPECT_FALSE(kitPage(r.reference).isNull()) << "the session's stamp opens: " << r.reference;

        restart();
        ASSERT_EQ(an_AnnotationOpen(s, 0, target.c_str(), 0, nullptr), 0);
        h = an_GetFirstBase(s, &got);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(got.type, ANN_TYPE_BITMAP);
        EXPECT_EQ(got.left, 40);
        EXPECT_EQ(got.bottom, 250);
        ASSERT_EQ(vad32an::stampGetObj(s, h, &r), 0);
        // Only the blank page keeps its reference under both flags; for seal.png the reference
        // depends on whether it was linked or embedded, so its size and its decoded page are
        // compared instead.
        if (row.reference == blank) {
          EXPECT_EQ(std::string(r.reference), blank);
        }
        EXPECT_EQ(r.srcWidth, row.width);
        EXPECT_EQ(r.srcHeight, row.height);
        EXPECT_EQ(kitPage(r.reference).size(), QSize(row.width, row.height)) << r.reference;
      }
}

// Records the message boxes the engine shows.
class Boxes : public vad32an::ViewHost {
 public:
  // The answers here describe a host without a window: no device context, no valid window and
  // calls that do nothing. Message boxes are all that is kept.
  uint32_t windowDC(uint32_t) override { return 0; }
  void releaseDC(uint32_t, uint32_t) override {}
  int logPixelsY(uint32_t) override { return 96; }
  void invalidate(uint32_t, const vad32an::WinRect&) override {}
  bool isWindow(uint32_t) override { return false; }
  void setFocus(uint32_t) override {}
  void postMessage(uint32_t, uint32_t, uintptr_t, intptr_t) override {}
  // Caption and text are joined with a bar, so that a test can compare both in one string.
  void messageBox(const std::string& text, const std::string& caption) override {
    shown.push_back(caption + "|" + text);
  }
  std::vector<std::string> shown;
};

// A note longer than a note holds (written by another program) is read cut
// to its first 30,000 bytes, the user is told once, and the objects around
// it are read as they are; saving writes the cut note.
TEST_F(AnoFile, ANoteLongerThanANoteHoldsIsReadCutAndSaid) {
  Boxes boxes;
  vad32an::setViewHost(&boxes);
  struct Row {
    size_t length;
    bool cut;
  };
  // 65,466 is the longest whose record size still fits 16 bits; 65,534 the
  // longest the stored length holds, its record size wrapped.
  const Row rows[] = {{30000, false}, {30001, true}, {40000, true}, {65466, true}, {65534, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    std::string text(row.length, 'a');
    // A digit at each 97th byte breaks up the run of equal letters, so a text that was read from a
    // shifted place would not compare equal.
    for (size_t i = 0; i < text.size(); i += 97) text[i] = char('0' + i % 10);
    Bytes f = header(0, 92);
    pageRecord(f, 0, 0, "&1728x2200x204x196x1x1", 0, 0, 0, 4);
    objectHeader(f, ANN_TYPE_RECT, 5, 6, 50, 30, kRed, 0, ANN_SRCAND);
    shapeRecord(f, 2, kRed, 0x00FFC2FF, 0, 1);
    objectHeader(f, ANN_TYPE_POSTIT, 10, 20, 300, 120, 0, 1, ANN_SRCAND);
    // The stored length is the text plus its NUL, and the record size adds 68. For 65,466
    // characters that is 65,467 and 65,535; for 65,534 it is 65,535 and 65,603, which wraps to 67.
    noteRecord(f, text);
    // The short note and the circle stand behind the long note on purpose: they read correctly
    // only if the reader steps over the whole stored text and not just the part it keeps.
    objectHeader(f, ANN_TYPE_POSTIT, 10, 200, 300, 300, 0, 1, ANN_SRCAND);
    noteRecord(f, "after");
    objectHeader(f, ANN_TYPE_CIRCLE, 10, 400, 30, 440, 0, 1, ANN_SRCAND);
    shapeRecord(f, 1, 0, 0x000000FF, 0, 0);
    writeAll(path("long.ano"), f.b);
    // Emptied before the open, so that the count below belongs to this row alone.
    boxes.shown.clear();
    restart();
    ASSERT_EQ(an_AnnotationOpen(s, 0, path("long.ano").c_str(), 0, nullptr), 0);
    const auto objs = objectsRead();
    ASSERT_EQ(objs.size(), 4u);
    EXPECT_EQ(objs[0].type, ANN_TYPE_RECT);
    EXPECT_EQ(objs[3].type, ANN_TYPE_CIRCLE);
    std::vector<char> got(40000);
    // The buffer size of 30001 leaves room for 30,000 characters and the NUL; the returned length
    // does not count the NUL.
    EXPECT_EQ(an_GetPostStringProperty(s, objs[1].hObject, got.data(), int16_t(30001)), 30000);
    EXPECT_EQ(std::string(got.data()), text.substr(0, 30000));
    an_GetPostStringProperty(s, objs[2].hObject, got.data(), 100);
    EXPECT_STREQ(got.data(), "after");
    if (row.cut) {
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_EQ(boxes.shown[0],
                "Error|Notes longer than 30000 characters were cut to their first 30000 in " + path("long.ano"));
    } else {
      EXPECT_TRUE(boxes.shown.empty());
    }
    // The file now receives the cut note, so the second open has nothing to shorten and must stay
    // silent, even for the rows that were announced before.
    ASSERT_EQ(an_AnnotationSave(s, 0, path("long.ano").c_str(), 0), 0);
    restart();
    boxes.shown.clear();
    ASSERT_EQ(an_AnnotationOpen(s, 0, path("long.ano").c_str(), 0, nullptr), 0);
    EXPECT_TRUE(boxes.shown.empty()) << "the saved note holds what a note holds";
    const auto again = objectsRead();
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(an_GetPostStringProperty(s, again[1].hObject, got.data(), int16_t(30001)), 30000);
    an_AnnotationClose(s);
  }
  // The host is a local object of this test, so the engine is told to drop it before the function
  // returns.
  vad32an::setViewHost(nullptr);
}

// Crafted and cut files: each is refused with its code in bounded time and
// leaves the session usable.
TEST_F(AnoFile, MalformedFilesAreRefusedWithTheirCodes) {
  const Layout l = fixture();
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    int16_t code;
  };
  // The offsets follow the fixture. The note's record starts at page0 + 294 + 216 + 90: after the
  // page record, two objects of 108 bytes and the note's own header. Its size word is 68 + 9 = 77
  // and its text length sits 2 bytes on. The circle's header is at page1 + 294. Broken chains,
  // sizes and counts give -3, an object type or stamp version that is not known gives -9, and a
  // blank page the kit will not make gives -20.
  const Case cases[] = {
      {"page chain loops", [&](auto& b) { Bytes x{b}; x.set32(l.page1, l.page0); b = x.b; }, -3},
      {"page chain points at itself", [&](auto& b) { Bytes x{b}; x.set32(l.page0, l.page0); b = x.b; }, -3},
      {"page chain leaves the file", [&](auto& b) { Bytes x{b}; x.set32(68, 0x7FFFFFF0); b = x.b; }, -3},
      {"page inside the header", [&](auto& b) { Bytes x{b}; x.set32(68, 10); b = x.b; }, -3},
      {"object count beyond the file", [&](auto& b) { Bytes x{b}; x.set16(l.page1 + 272, 0xFFFF); b = x.b; }, -3},
      {"note text longer than its record's size says",
       [&](auto& b) { Bytes x{b}; x.set16(l.page0 + 294 + 216 + 90 + 2, 30002); b = x.b; }, -3},
      {"note size disagrees with its text",
       [&](auto& b) { Bytes x{b}; x.set16(l.page0 + 294 + 216 + 90, 60); b = x.b; }, -3},
      {"shape record of another size", [&](auto& b) { Bytes x{b}; x.set16(l.page0 + 294 + 90, 20); b = x.b; }, -3},
      {"object header of another size", [&](auto& b) { Bytes x{b}; x.set16(l.page0 + 294 + 2, 88); b = x.b; }, -3},
      {"unknown object type", [&](auto& b) { Bytes x{b}; x.set16(l.page1 + 294, 11); b = x.b; }, -9},
      {"stamp of another version", [&](auto& b) { Bytes x{b}; x.set16(l.stamp + 90 + 2, 2); b = x.b; }, -9},
      {"reference without its NUL",
       [&](auto& b) { std::memset(b.data() + l.page1 + 6, 'x', 256); }, -3},
      {"blank page the kit refuses",
       [&](auto& b) { std::memcpy(b.data() + l.page1 + 6, "&0x0x0x0x1x1", 12); }, -20},
      {"cut inside the last object", [&](auto& b) { b.resize(b.size() - 5); }, -3},
      {"cut inside a page record", [&](auto& b) { b.resize(l.page1 + 100); }, -3},
  };
  for (const Case& c : cases) {
    // Each case spoils its own copy, so one edit does not carry over into the next.
    std::vector<uint8_t> bytes = l.bytes;
    c.edit(bytes);
    writeAll(path("bad.ano"), bytes);
    // The session is not renewed between cases. A refused file must leave nothing open, which the
    // -10 for the page count proves, or the next case would start from a changed state.
    EXPECT_EQ(an_AnnotationOpen(s, 0, path("bad.ano").c_str(), 0, nullptr), c.code) << c.what;
    EXPECT_EQ(an_NumberOfPages(s), -10) << c.what;  // no file record is kept
  }
  // A header shorter than 92 bytes is no annotation file: taken as an image.
  writeAll(path("short.ano"), std::vector<uint8_t>(l.bytes.begin(), l.bytes.begin() + 80));
  EXPECT_EQ(an_AnnotationOpen(s, 0, path("short.ano").c_str(), 0, nullptr), -7);
  EXPECT_EQ(an_AnnotationOpen(s, 0, path("none.ano").c_str(), 0, nullptr), -2);
  // fixture only returned the bytes and nothing wrote a.ano here, so this name is as missing as
  // none.ano.
  EXPECT_EQ(an_AnnotationOpen(s, 0, path("a.ano").c_str(), 0, nullptr), -2);
}

TEST_F(AnoFile, EveryCutOfTheFileEndsInACodeNotACrash) {
  const Layout l = fixture();
  // Starts at 92 because a shorter file is not taken for an annotation file at all. The step of 7
  // keeps the number of files down and still puts cuts at odd and even offsets; the full length is
  // left out, since that file would open.
  for (size_t cut = 92; cut < l.bytes.size(); cut += 7) {
    writeAll(path("cut.ano"), std::vector<uint8_t>(l.bytes.begin(), l.bytes.begin() + cut));
    const int16_t rc = an_AnnotationOpen(s, 0, path("cut.ano").c_str(), 0, nullptr);
    EXPECT_LT(rc, 0) << cut;
    // A fresh session for each cut, so a later result cannot depend on what an earlier failed open
    // left behind.
    an_AnnotationShutdown(s, 0);
    _ann_env_struct e = vad32an_test::pageEnv();
    s = an_AnnotationInit(&e);
  }
}

TEST_F(AnoFile, LinkingAnEmbeddedStampWritesNumberedSideFilesWithTheStoredTime) {
  const std::vector<uint8_t> seal = png(30, 10, path("seal.png"));
  const std::vector<uint8_t> base = png(60, 40, path("base.png"));
  // Builds the same bytes for a.ano and b.ano: the stamp's image first, then the base image, then
  // one page that refers to both by \"*\". The first-page offset is filled in once the images are
  // written.
  auto build = [&] {
    Bytes f = header(92, 0);
    const uint32_t sealAt = 92 + 170;
    // The stored name and time matter here: SEAL.TIF gives the side file its name, SEAL0000.STP,
    // and 1600000000 becomes its modification time. The next-offset points right behind the
    // image's bytes.
    imageRecord(f, uint32_t(sealAt + seal.size()), "SEAL.TIF", seal, 1600000000);
    const uint32_t baseRec = uint32_t(f.size());
    imageRecord(f, 0, "page.tif", base, 0);
    const uint32_t page = uint32_t(f.size());
    f.set32(68, page);
    pageRecord(f, 0, 0, "*", 0, baseRec + 170, uint32_t(base.size()), 1);
    objectHeader(f, ANN_TYPE_BITMAP, 10, 10, 70, 30, 0, 0, ANN_SRCAND);
    stampRecord(f, "*", sealAt, uint32_t(seal.size()), 30, 10, 2);
    return f.b;
  };
  writeAll(path("a.ano"), build());
  // Makes sure that number 0000 is free; removing a file that does not exist does no harm.
  fs::remove(path("SEAL0000.STP"));
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("a.ano").c_str(), 0, nullptr), 0);
  EXPECT_EQ(an_GetFileLinkType(s), 2);
  ASSERT_EQ(an_AnnotationSave(s, 0, path("a.ano").c_str(), ANO_SAVE_LINK_STAMPS), 0);
  ASSERT_TRUE(fs::exists(path("SEAL0000.STP")));
  EXPECT_EQ(readAll(path("SEAL0000.STP")), seal);
  struct stat st {};
  ASSERT_EQ(::stat(path("SEAL0000.STP").c_str(), &st), 0);
  // The time comes from the image record, so linking does not make the picture look newly changed.
  EXPECT_EQ(st.st_mtime, 1600000000);
  _ann_base_record_struct b{};
  const uint32_t h = an_GetFirstBase(s, &b);
  _ann_bmp_record_struct bmp{};
  ASSERT_EQ(vad32an::stampGetObj(s, h, &bmp), 0);
  // The side file holds nothing but the image, so the offset is 0 and the length is the whole
  // file.
  EXPECT_EQ(std::string(bmp.reference), path("SEAL0000.STP") + ";0;" + std::to_string(seal.size()));
  // The next file with the same name takes the next number.
  an_AnnotationClose(s);
  an_AnnotationShutdown(s, 0);
  _ann_env_struct e = vad32an_test::pageEnv();
  s = an_AnnotationInit(&e);
  // SEAL0000.STP is still in the folder from the first save, so this document's stamp has to move
  // on to 0001 and must not overwrite it.
  writeAll(path("b.ano"), build());
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("b.ano").c_str(), 0, nullptr), 0);
  ASSERT_EQ(an_AnnotationSave(s, 0, path("b.ano").c_str(), ANO_SAVE_LINK_STAMPS), 0);
  EXPECT_TRUE(fs::exists(path("SEAL0001.STP")));
  const auto out = readAll(path("b.ano"));
  const uint32_t pages = le32(out, 68);
  // In the file the reference field holds the path alone, without the offset and length the
  // session appends.
  EXPECT_EQ(fieldAt(out, pages + 294 + 90 + 4, 256), path("SEAL0001.STP"));
}

// Two embedded stamps with dead bytes between them: a dead share of 10 %
// keeps the section as it is, 11 % squeezes it out.
TEST_F(AnoFile, DeadSpaceAboveTenPercentIsCompacted) {
  const std::vector<uint8_t> a = png(30, 10, path("a.png"));
  const std::vector<uint8_t> c = png(40, 10, path("c.png"));
  // The share is measured against image bytes only, without the record heads. With 900 bytes kept,
  // the 10 % gap would be 100 bytes (10000 / 1000) and the 11 % gap 112 (11200 / 1012), since 111
  // still gives 10.
  const uint32_t kept = uint32_t(a.size() + c.size());
  for (const int share : {10, 11}) {
    // The smallest gap whose share, by integer division, is the wanted one.
    uint32_t dead = 0;
    while (dead * 100 / (dead + kept) < uint32_t(share)) ++dead;
    Bytes f = header(92, 0);
    // The second record starts after the gap. The next-offset of the first jumps over it, so no
    // record or reference names those bytes.
    const uint32_t second = uint32_t(92 + 170 + a.size() + dead);
    imageRecord(f, second, "a.png", a, 0);
    f.zeros(dead);
    imageRecord(f, 0, "c.png", c, 0);
    const uint32_t page = uint32_t(f.size());
    f.set32(68, page);
    pageRecord(f, 0, 0, "&1728x2200x204x196x1x1", 0, 0, 0, 2);
    objectHeader(f, ANN_TYPE_BITMAP, 10, 10, 70, 30, 0, 0, ANN_SRCAND);
    stampRecord(f, "*", 92 + 170, uint32_t(a.size()), 30, 10, 2);
    objectHeader(f, ANN_TYPE_BITMAP, 100, 10, 170, 30, 0, 0, ANN_SRCAND);
    stampRecord(f, "*", second + 170, uint32_t(c.size()), 40, 10, 2);
    writeAll(path("d.ano"), f.b);
    an_AnnotationShutdown(s, 0);
    _ann_env_struct e = vad32an_test::pageEnv();
    s = an_AnnotationInit(&e);
    ASSERT_EQ(an_AnnotationOpen(s, 0, path("d.ano").c_str(), 0, nullptr), 0) << share;
    ASSERT_EQ(an_AnnotationSave(s, 0, path("d.ano").c_str(), ANO_SAVE_EMBED_STAMPS), 0) << share;
    const auto out = readAll(path("d.ano"));
    // The comparison ends at the page offset: header and images must be the same byte for byte.
    // The pages are left out, as they are not what is tested here.
    if (share == 10) {
      EXPECT_TRUE(std::equal(f.b.begin(), f.b.begin() + page, out.begin())) << "image section rewritten";
    } else {
      // Squeezed, the second record follows directly on a.png, and the pages on both images: 92
      // for the header, two heads of 170 and the kept bytes.
      EXPECT_EQ(le32(out, 92), 92 + 170 + a.size());
      EXPECT_EQ(fieldAt(out, 92 + 170 + a.size() + 4, 128), "c.png");
      EXPECT_EQ(le32(out, 68), kept + 2 * 170 + 92);
      _ann_base_record_struct b{};
      uint32_t h = an_GetFirstBase(s, &b);
      // The second stamp is the one whose image moved. Its reference in the session must have
      // moved along, to 170 bytes past the record's new start.
      h = an_GetNextBase(s, &b);
      _ann_bmp_record_struct bmp{};
      ASSERT_EQ(vad32an::stampGetObj(s, h, &bmp), 0);
      EXPECT_EQ(std::string(bmp.reference), path("d.ano") + ";" + std::to_string(92 + 170 + a.size() + 170) +
                                                ";" + std::to_string(c.size()));
    }
    an_AnnotationClose(s);
  }
}

TEST_F(AnoFile, AMissingStampIsANoteUntilItsFileIsBack) {
  // The image is made and then renamed, so the reference leads nowhere at first, yet the same
  // picture can be put back later.
  png(30, 10, path("gone.png"));
  fs::rename(path("gone.png"), path("kept.png"));
  Bytes f = header(0, 92);
  pageRecord(f, 0, 0, "&1728x2200x204x196x1x1", 0, 0, 0, 1);
  objectHeader(f, ANN_TYPE_BITMAP, 10, 10, 70, 30, 0, 0, ANN_SRCAND);
  stampRecord(f, path("gone.png"), 0, 0, 0, 0, 8);
  writeAll(path("m.ano"), f.b);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("m.ano").c_str(), 0, nullptr), 0);
  _ann_base_record_struct b{};
  const uint32_t h = an_GetFirstBase(s, &b);
  EXPECT_EQ(b.type, ANN_TYPE_POSTIT);
  EXPECT_EQ(b.left, 10);
  std::vector<uint8_t> note;
  ASSERT_TRUE(vad32an::getNoteRecord(vad32an::sessionAt(s), h, note));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(note.data() + 104)), "File not found:  " + path("gone.png"));
  EXPECT_EQ(le32(note, 88), 5u);
  // Saving must write the stamp and not the note that stands in for it, or the reference would be
  // lost with the first save.
  ASSERT_EQ(an_AnnotationSave(s, 0, path("m.ano").c_str(), 0), 0);
  const auto out = readAll(path("m.ano"));
  // There are no images in this file, so the page record is at 92 and its first object at 92 + 294
  // = 386. Below, +56 is the raster operation, +90 the start of the stamp record.
  const uint32_t obj = 92 + 294;
  EXPECT_EQ(le16(out, obj), ANN_TYPE_BITMAP);
  EXPECT_EQ(le32(out, obj + 56), ANN_SRCAND);
  EXPECT_EQ(fieldAt(out, obj + 90 + 4, 256), path("gone.png"));
  EXPECT_EQ(le16(out, obj + 90 + 348), 0);
  // The file was built with fit mode 8, and after the round trip through the placeholder it holds
  // 2.
  EXPECT_EQ(le16(out, obj + 90 + 352), 2);  // fit mode 2
  an_AnnotationClose(s);
  an_AnnotationShutdown(s, 0);
  fs::rename(path("kept.png"), path("gone.png"));
  _ann_env_struct e = vad32an_test::pageEnv();
  s = an_AnnotationInit(&e);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("m.ano").c_str(), 0, nullptr), 0);
  an_GetFirstBase(s, &b);
  EXPECT_EQ(b.type, ANN_TYPE_BITMAP);
  // The box is 60 wide and the image 30 x 10, so the height is 60 * 10 / 30 = 20 and the bottom 10
  // + 20 = 30.
  EXPECT_EQ(b.bottom, 10 + 60 * 10 / 30);  // fit 2 with an empty height takes the stamp's aspect
}

// Notes smaller than their texts, as tall and taller, on a short page 1
// (1728 x 1200) and a tall page 2 (1728 x 2200), read in every kind of
// session: a note that needs more room grows to what its text needs at
// 100 %, from its top within its own page (up from the page's bottom where
// it reaches it), whatever page or zoom the session shows; the others stay
// as they are. Saved and read again they all stay.
TEST_F(AnoFile, NotesGrowToTheirTextsWithinTheirOwnPagesInEverySession) {
  const int32_t heights[] = {1200, 2200};
  struct Stored {
    int page, top, height;
  };
  // Writes a two-page document with the given notes. Each page record counts only its own notes,
  // and when page 2 begins, the next-offset of page 1, the first word at 92, is set to the current
  // end of the file.
  auto write = [&](const std::string& name, const std::vector<Stored>& notes) {
    Bytes f = header(0, 92);
    for (int p = 0; p < 2; ++p) {
      if (p == 1) f.set32(92, uint32_t(f.size()));
      const auto count = std::count_if(notes.begin(), notes.end(), [&](const Stored& n) { return n.page == p; });
      pageRecord(f, 0, uint16_t(p), "&1728x" + std::to_string(heights[p]) + "x204x196x1x1", 0, 0, 0,
                 uint16_t(count));
      for (const Stored& n : notes)
        if (n.page == p) {
          objectHeader(f, ANN_TYPE_POSTIT, 1000, int16_t(n.top), 1100, int16_t(n.top + n.height), 0, 1, ANN_SRCAND);
          noteRecord(f, "Sender\nDate\nPage");
        }
    }
    writeAll(path(name), f.b);
  };
  // The room the text needs, from a note of it read at 100 %.
  write("probe.ano", {{0, 100, 10}});
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("probe.ano").c_str(), 0, nullptr), 0);
  _ann_base_record_struct b{};
  // Measured through a separate session at 100 %, so the expected room does not depend on the
  // session under test.
  const int32_t room = notetest::roomAt100(s, an_GetFirstBase(s, &b));
  ASSERT_GT(room, 60) << "three lines";
  // Four notes for each page: too small, exactly fitting, 40 taller than needed, and too small
  // just above the page's bottom. The first and last must grow, the other two must stay.
  const std::vector<Stored> stored = {
      {0, 500, 10}, {0, 650, room}, {0, 800, room + 40}, {0, 1150, 10},
      {1, 1500, 10}, {1, 1650, room}, {1, 1800, room + 40}, {1, 2150, 10},
  };
  write("notes.ano", stored);
  std::string expected;
  auto text = [](int page, int32_t top, int32_t bottom) {
    return std::to_string(page + 1) + ": 1000," + std::to_string(top) + "-1100," + std::to_string(bottom) + "\n";
  };
  for (const Stored& n : stored) {
    // If the room were 70, the note at 1150 on the 1200 high page would reach 1220. Its bottom is
    // held at 1200 and the top moves up to 1130, so the height is kept.
    const int32_t height = std::max(n.height, room), bottom = std::min(n.top + height, heights[n.page]);
    expected += text(n.page, bottom - height, bottom);
  }
  const struct {
    const char* what;
    int16_t width, height, page, scale;
  } sessions[] = {
      {"a session of no page (a layer handle without a view)", 0, 0, 0, 100},
      {"a session of a 1 x 1 page (bxannotate's file session)", 1, 1, 0, 100},
      {"a view of the short page 1", 1728, 1200, 0, 100},
      {"a view of the short page 1 at 12 %", 1728, 1200, 0, 12},
      {"a view of the tall page 2 at 25 %", 1728, 2200, 1, 25},
      {"a view of the tall page 2 at 33 %", 1728, 2200, 1, 33},
      {"a view of the tall page 2 at 200 %", 1728, 2200, 1, 200},
  };
  for (const auto& k : sessions) {
    SCOPED_TRACE(k.what);
    an_AnnotationClose(s);
    an_AnnotationShutdown(s, 0);
    _ann_env_struct e = vad32an_test::pageEnv(0, k.scale);
    // The page shown differs from the page of half the notes. Growing by the shown page's height
    // instead of the note's own would move the notes near 1200 or 2200 wrongly.
    e.curPage = uint16_t(k.page);
    e.imageWidth = k.width;
    e.imageHeight = k.height;
    e.scaledWidth = int16_t(k.width * k.scale / 100);
    e.scaledHeight = int16_t(k.height * k.scale / 100);
    // The two sessions without a real page name a bitmap instead of a window.
    if (k.width <= 1) e.hWnd = 0, e.hBitmap = 1;
    s = an_AnnotationInit(&e);
    ASSERT_GE(s, 0);
    ASSERT_EQ(an_AnnotationOpen(s, 0, path("notes.ano").c_str(), 0, nullptr), 0);
    for (const char* step : {"read", "saved and read again"}) {
      std::string read;
      for (uint32_t h = an_GetFirstBase(s, &b); h; h = an_GetNextBase(s, &b)) read += text(b.page, b.top, b.bottom);
      // Checked right after opening and again after saving and reopening at 100 %. The second
      // round would fail if grown notes grew once more or if the saved boxes had been scaled by
      // the view's zoom.
      EXPECT_EQ(read, expected) << step;
      if (std::string(step) == "read") {
        ASSERT_EQ(an_AnnotationSave(s, 0, path("saved.ano").c_str(), 0), 0);
        restart();
        ASSERT_EQ(an_AnnotationOpen(s, 0, path("saved.ano").c_str(), 0, nullptr), 0);
      }
    }
  }
}

// Notes added to a document of a short page 1 and a tall page 2 while a
// view shows page 1 grow within the page each lies on.
TEST_F(AnoFile, NotesAddedToAnotherPageThanTheOneShownGrowWithinTheirOwn) {
  Bytes f = header(0, 92);
  pageRecord(f, 0, 0, "&1728x1200x204x196x1x1", 0, 0, 0, 1);
  objectHeader(f, ANN_TYPE_POSTIT, 1000, 100, 1100, 110, 0, 1, ANN_SRCAND);
  noteRecord(f, "Sender\nDate\nPage");
  // Page 2 starts at the present end of the file, and the next-offset of page 1, at 92, is pointed
  // there.
  f.set32(92, uint32_t(f.size()));
  pageRecord(f, 0, 1, "&1728x2200x204x196x1x1", 0, 0, 0, 0);
  writeAll(path("two.ano"), f.b);
  an_AnnotationClose(s);
  an_AnnotationShutdown(s, 0);
  _ann_env_struct e = vad32an_test::pageEnv();
  // The session shows the short page, so its own height of 1200 would be the wrong limit for notes
  // on page 2.
  e.imageHeight = 1200;
  e.scaledHeight = 1200;
  s = an_AnnotationInit(&e);
  ASSERT_GE(s, 0);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("two.ano").c_str(), 0, nullptr), 0);
  _ann_base_record_struct b{};
  const uint32_t read = an_GetFirstBase(s, &b);
  const int32_t room = notetest::roomAt100(s, read);
  ASSERT_GT(room, 60);
  _ann_post_record_struct rec{};
  ASSERT_EQ(an_GetPostObj(s, read, &rec), 0);
  // The note at 1500 lies below the shown page's 1200 and must grow downwards from its top; those
  // at 2150 and 1150 run into the bottom of their own page and are moved up by what is missing.
  const struct {
    uint16_t page;
    int32_t top, grownTop, grownBottom;
  } cases[] = {
      {1, 1500, 1500, 1500 + room},
      {1, 2150, 2200 - room, 2200},
      {0, 1150, 1200 - room, 1200},
  };
  for (const auto& c : cases) {
    // Type, width and colours come from the note that was read; only page and height change, so
    // the room measured above holds for the copies too.
    _ann_base_record_struct n = b;
    n.page = c.page;
    n.top = c.top;
    n.bottom = c.top + 10;
    const uint32_t h = an_AddPostObj(s, 0, &n, &rec, "Sender\nDate\nPage");
    ASSERT_NE(h, 0u);
    // Overwrites n with the box the engine gave the note, which is then compared with the grown
    // one.
    ASSERT_NE(an_GetIndexBase(s, h, &n), 0u);
    EXPECT_EQ(n.top, c.grownTop) << "page " << c.page + 1 << " at " << c.top;
    EXPECT_EQ(n.bottom, c.grownBottom) << "page " << c.page + 1 << " at " << c.top;
  }
}

TEST_F(AnoFile, AMissingBaseShowsBlankButKeepsItsReference) {
  Bytes f = header(0, 92);
  // The page is stored with 0 objects, so the note found below was put there by the engine. It
  // spans the width of the blank page shown instead.
  pageRecord(f, 0, 0, "C:\\faxes\\lost.tif", 0, 0, 0, 0);
  writeAll(path("m.ano"), f.b);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("m.ano").c_str(), 0, nullptr), 0);
  EXPECT_EQ(basePage(0), "&1728x2200x204x196x1x1");
  _ann_base_record_struct b{};
  const uint32_t h = an_GetFirstBase(s, &b);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(b.right, 1728);
  std::vector<uint8_t> note;
  ASSERT_TRUE(vad32an::getNoteRecord(vad32an::sessionAt(s), h, note));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(note.data() + 104)),
            "Failed to load base page file:C:\\faxes\\lost.tif");
  ASSERT_EQ(an_AnnotationSave(s, 0, path("m.ano").c_str(), 0), 0);
  EXPECT_EQ(readAll(path("m.ano")), f.b);  // the reference kept, the note not written
  // Found by its base name beside the file, the reference becomes that file.
  an_AnnotationClose(s);
  // What counts is the name: the file found beside the annotation file replaces the folder part
  // that leads nowhere. The PNG data under a .tif name is read all the same.
  png(20, 20, path("lost.tif"));
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("m.ano").c_str(), 0, nullptr), 0);
  EXPECT_EQ(basePage(0), path("lost.tif"));
}

TEST_F(AnoFile, AFailedSaveLeavesTheOldFileWhole) {
  const Layout l = fixture();
  writeAll(path("a.ano"), l.bytes);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("a.ano").c_str(), 0, nullptr), 0);
  // The image chain is spoilt behind the session's back: the save cannot
  // build its image list.
  std::vector<uint8_t> spoilt = l.bytes;
  Bytes x{spoilt};
  // The next-offset of the first image record, at 92, is set to 92, so the chain runs in a circle.
  x.set32(92, 92);
  writeAll(path("a.ano"), x.b);
  EXPECT_EQ(an_AnnotationSave(s, 0, path("a.ano").c_str(), 0), -5);
  // The spoilt bytes are what is on disk when the save starts, so they are what must still be
  // there after it fails.
  EXPECT_EQ(readAll(path("a.ano")), x.b);
  for (const auto& e : fs::directory_iterator(box.dir())) EXPECT_NE(e.path().extension(), ".part");
}

TEST_F(AnoFile, AReadOnlyFileIsWorkedOnAsATemporaryCopy) {
  const Layout l = fixture();
  // The file is set to read-only right after this, which makes the open work on a copy. The copy
  // has the same bytes and a name of its own that starts with \"ano\".
  writeAll(path("a.ano"), l.bytes);
  ::chmod(path("a.ano").c_str(), 0444);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("a.ano").c_str(), 0, nullptr), 0);
  EXPECT_EQ(an_IsTempFile(s), 1);
  const uint32_t name = an_GetAnnotationFileName(s);
  const std::string copy(reinterpret_cast<const char*>(an_LockBlock(name)));
  an_FreePropertyList(name);
  EXPECT_EQ(fs::path(copy).filename().string().substr(0, 3), "ano");
  EXPECT_EQ(readAll(copy), l.bytes);
  EXPECT_EQ(an_IsAnnotationFile(copy.c_str()), 1);
  // The temporary copy is refused as a target, with -22. Closing deletes the copy, and a second
  // close finds no open file and returns -10.
  EXPECT_EQ(an_AnnotationSave(s, 0, copy.c_str(), 0), -22);
  EXPECT_EQ(an_AnnotationClose(s), 0);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(an_AnnotationClose(s), -10);
}

TEST_F(AnoFile, AnImageOpensAsPagesAndSavesIntoANewFile) {
  const std::vector<uint8_t> base = png(60, 40, path("fax.png"));
  // Set to 7 beforehand, so that the 0 below shows the open really wrote it.
  uint16_t temp = 7;
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("fax.png").c_str(), 0, &temp), 0);
  EXPECT_EQ(temp, 0);
  EXPECT_EQ(an_NumberOfPages(s), 1);
  // A plain image gives link type 0, unlike the 1 and 2 that annotation files give in the other
  // tests.
  EXPECT_EQ(an_GetFileLinkType(s), 0);
  EXPECT_EQ(basePage(0), path("fax.png"));
  _ann_base_record_struct b{};
  b.type = ANN_TYPE_RECT;
  b.left = 1, b.top = 2, b.right = 30, b.bottom = 20;
  _ann_rect_record_struct r{};
  r.size = 32;
  r.width = 1;
  r.filled = 1;
  r.fillColour = 0x00FFC2FF;
  r.dwRop = ANN_SRCAND;
  ASSERT_NE(an_AddRectObj(s, 0, &b, &r), 0u);
  ASSERT_EQ(an_AnnotationSave(s, 0, path("fax.ano").c_str(), ANO_SAVE_EMBED_BASE), 0);
  const auto out = readAll(path("fax.ano"));
  EXPECT_EQ(fieldAt(out, 0, 32), kSignature);
  EXPECT_EQ(le32(out, 64), 92u);
  // The image's name starts 4 bytes into its record, behind the next-offset: 92 + 4 = 96. It is
  // stored without its folder.
  EXPECT_EQ(fieldAt(out, 96, 128), "fax.png");
  EXPECT_EQ(le32(out, 92 + 132), base.size());
  const uint32_t page = le32(out, 68);
  EXPECT_EQ(page, 92 + 170 + base.size());
  EXPECT_EQ(fieldAt(out, page + 6, 256), "*");
  EXPECT_EQ(le32(out, page + 264), 92u + 170);
  EXPECT_EQ(le16(out, page + 272), 1);
  // The file ends with the one rectangle: page record 294, object header 90 and shape record 18,
  // with nothing behind it.
  EXPECT_EQ(out.size(), page + 294 + 90 + 18);
  EXPECT_EQ(an_IsAnnotationFile(path("fax.ano").c_str()), 1);
}

// A stamp on a temporary image of its own: embedded whatever the flags say,
// and its file goes when the stamp does.
TEST_F(AnoFile, ATemporaryStampImageIsAlwaysEmbedded) {
  const Layout l = fixture();
  writeAll(path("a.ano"), l.bytes);
  const auto pasted = png(12, 12, path("pasted.bmp.tmp"));
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("a.ano").c_str(), 0, nullptr), 0);
  _ann_base_record_struct b{};
  b.type = ANN_TYPE_BITMAP;
  b.left = 50, b.top = 50, b.right = 80, b.bottom = 80;
  _ann_bmp_record_struct r{};
  r.size = 364;
  r.fitMode = 1;
  // Marks the image file as belonging to this stamp alone. A link to it would break once the file
  // is deleted, so the link flag given below must not apply to it.
  r.tempImage = 1;
  r.dwRop = ANN_SRCAND;
  std::strcpy(r.reference, path("pasted.bmp.tmp").c_str());
  const uint32_t h = vad32an::stampAddObj(s, 0, &b, &r);
  ASSERT_NE(h, 0u);
  ASSERT_EQ(an_AnnotationSave(s, 0, path("a.ano").c_str(), ANO_SAVE_LINK_STAMPS | ANO_SAVE_EMBED_BASE), 0);
  const auto out = readAll(path("a.ano"));
  EXPECT_EQ(fieldAt(out, l.page0 + 4, 128), "pasted.bmp.tmp");  // appended behind the base image
  EXPECT_TRUE(std::equal(pasted.begin(), pasted.end(), out.begin() + l.page0 + 170));
  ASSERT_EQ(vad32an::stampGetObj(s, h, &r), 0);
  // Once embedded, the mark is gone and the stamp refers to the annotation file, so deleting this
  // stamp later no longer concerns a file of its own.
  EXPECT_EQ(r.tempImage, 0);
  EXPECT_EQ(std::string(r.reference).substr(0, path("a.ano").size()), path("a.ano"));
  // Another temporary stamp, deleted: its file goes with it.
  png(12, 12, path("second.tmp"));
  std::strcpy(r.reference, path("second.tmp").c_str());
  // The getter above has overwritten r with the embedded stamp's values, so the mark has to be set
  // again for the second one.
  r.tempImage = 1;
  const uint32_t h2 = vad32an::stampAddObj(s, 0, &b, &r);
  ASSERT_NE(h2, 0u);
  EXPECT_EQ(an_DeleteAnnotation(s, 0, h2), 0);
  EXPECT_FALSE(fs::exists(path("second.tmp")));
  // seal.png belongs to the linked stamp of the fixture and must outlive the deletion of another
  // stamp.
  EXPECT_TRUE(fs::exists(path("seal.png")));
}

// Kind 7, field number 4 and field kind 3 have to survive reading and saving. Comparing the whole
// file shows that no value was replaced by a default on the way.
TEST_F(AnoFile, ANoteOfAKindThisModuleDoesNotKnowGoesBackAsRead) {
  Bytes f = header(0, 92);
  pageRecord(f, 0, 0, "&1728x2200x204x196x1x1", 0, 0, 0, 2);
  objectHeader(f, ANN_TYPE_POSTIT, 10, 10, 300, 100, 0, 1, ANN_SRCAND, "To", 4, 3);
  noteRecord(f, "kind seven", 7, 12);
  objectHeader(f, ANN_TYPE_POSTIT, 10, 200, 300, 300, 0, 1, ANN_SRCAND);
  noteRecord(f, "", 0);  // a stored length of 1: the empty text
  writeAll(path("k.ano"), f.b);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("k.ano").c_str(), 0, nullptr), 0);
  ASSERT_EQ(an_AnnotationSave(s, 0, path("k.ano").c_str(), 0), 0);
  EXPECT_EQ(readAll(path("k.ano")), f.b);
}

// Opens two inputs of the fuzz corpus with code 0, so that they start the fuzzer on files the
// reader accepts. A missing base image does not make the open fail, as the test of the missing
// base shows.
TEST_F(AnoFile, TheReaderSeedsOpen) {
  for (const char* seed : {"blank-page-objects.ano", "missing-base.ano"}) {
    const std::string p = std::string(ULV_SOURCE_DIR) + "/annotation/engine/fuzz/corpus/" + seed;
    EXPECT_EQ(an_AnnotationOpen(s, 0, p.c_str(), 0, nullptr), 0) << seed;
    an_AnnotationClose(s);
  }
}

TEST_F(AnoFile, BasePageCallsAndPageStubs) {
  // Before a file is open, the calls that return a code give -10, while the one that returns a
  // block gives 0.
  EXPECT_EQ(an_SetBasePage("x", s, 0), -10);
  EXPECT_EQ(an_GetBasePage(s, 0, nullptr), 0u);
  EXPECT_EQ(an_NumberOfPages(s), -10);
  const Layout l = fixture();
  writeAll(path("a.ano"), l.bytes);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("a.ano").c_str(), 0, nullptr), 0);
  // The part after the semicolon is split off as the page number within the image, so the text
  // comes back without it.
  EXPECT_EQ(an_SetBasePage("C:\\doc\\cover.tif;2", s, 1), 0);
  uint16_t number = 0;
  EXPECT_EQ(basePage(1, &number), "C:\\doc\\cover.tif");
  EXPECT_EQ(number, 2);
  // The document has pages 0 and 1, so page 2 is refused; so is a name of 300 characters, which
  // the file's 256-byte reference field could not hold.
  EXPECT_EQ(an_SetBasePage("y.tif", s, 2), -5);
  EXPECT_EQ(an_SetBasePage(std::string(300, 'n').c_str(), s, 0), -5);
  // These four calls return -30 even with a file open and page numbers that exist.
  EXPECT_EQ(an_PageCreate(s, 0, 1), -30);
  EXPECT_EQ(an_PageCopy(s, 0, 1, 1), -30);
  EXPECT_EQ(an_PageMove(s, 0, 1, 1), -30);
  EXPECT_EQ(an_PageDelete(s, 0), -30);
  // A file open in a session counts even when it is gone from the disk.
  fs::remove(path("a.ano"));
  EXPECT_EQ(an_IsAnnotationFile(path("a.ano").c_str()), 1);
}

}  // namespace
