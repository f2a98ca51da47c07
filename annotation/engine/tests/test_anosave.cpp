// Saving a session again and again: successive saves after the image
// section was squeezed, targets that are the document's own images, the
// modes of what a save writes, and what is left after a save that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "anofile_fixture.h"
#include "faxfiles.h"
#include "fixture.h"
#include "sandbox.h"
#include "anofile.h"
#include "stamp.h"
#include "targetrig.h"

using namespace anotest;
using namespace vad32an::ano;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRed = 0x00FF0000;

// The names in a folder.
std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

class AnoSave : public ::testing::Test {
 protected:
  void SetUp() override { s = newSession(); }
  void TearDown() override { endSession(s); }
  static int16_t newSession() {
    _ann_env_struct e = vad32an_test::pageEnv();
    return an_AnnotationInit(&e);
  }
  static void endSession(int16_t session) {
    an_AnnotationClose(session);
    an_AnnotationShutdown(session, 0);
  }
  void restart() {
    endSession(s);
    s = newSession();
    ASSERT_GE(s, 0);
  }
  std::string path(const std::string& name) const { return box.path(name); }

  static std::string basePage(int16_t session, int16_t page = 0) {
    uint16_t n = 0;
    const uint32_t block = an_GetBasePage(session, page, &n);
    if (!block) return "<none>";
    std::string text(reinterpret_cast<const char*>(an_LockBlock(block)));
    an_FreePropertyList(block);
    return text;
  }

  // What a session holds, object for object, with each stamp's image as the
  // kit shows it through the stamp's reference.
  struct Held {
    std::vector<std::string> objects;
    std::vector<QImage> stamps;
  };
  static Held held(int16_t session) {
    Held h;
    _ann_base_record_struct b{};
    for (uint32_t o = an_GetFirstBase(session, &b); o; o = an_GetNextBase(session, &b)) {
      std::ostringstream d;
      d << b.type << " p" << b.page << " " << b.left << "," << b.top << "," << b.right << "," << b.bottom << " c"
        << b.colour;
      if (b.type == ANN_TYPE_POSTIT) {
        char text[64] = {};
        an_GetPostStringProperty(session, o, text, sizeof text);
        d << " '" << text << "'";
      } else if (b.type == ANN_TYPE_BITMAP) {
        _ann_bmp_record_struct r{};
        vad32an::stampGetObj(session, o, &r);
        d << " " << r.srcWidth << "x" << r.srcHeight << " fit" << r.fitMode;
        h.stamps.push_back(kitPage(r.reference));
      }
      h.objects.push_back(d.str());
    }
    return h;
  }

  ulvtest::Sandbox box;
  int16_t s = -1;
};

// A noisy PNG: its bytes do not squeeze, so that dropping it leaves many dead bytes.
std::vector<uint8_t> noisyPng(int w, int h, const std::string& path) {
  QImage img(w, h, QImage::Format_RGB32);
  uint32_t x = 12345;
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w; ++i) img.setPixel(i, y, (x = x * 1103515245u + 12345u) >> 8);
  img.save(QString::fromStdString(path), "PNG");
  return readAll(path);
}

// A two-page document on a two-page fax embedded once, with two stamps
// embedded (the chain: the first stamp, the fax, the second stamp) and a
// note; then a row's saves one after the other in one session, the first
// stamp deleted first where the row says so. Deleting the first stamp, or
// taking both stamps out, leaves enough dead bytes that the first save in
// place squeezes the section and moves the fax. After every save each page
// of the session shows the same base page as before and its stamps the same
// pixels, and the file written opens in a session of its own with the
// session's objects over the same pages.
TEST_F(AnoSave, EverySaveAfterTheSectionWasSqueezedNamesWhereTheImagesAre) {
  std::vector<faxtest::Page> faxPages(2);
  for (int p = 0; p < 2; ++p) {
    faxPages[p].width = 1728;
    faxPages[p].height = 20;
    faxPages[p].yres = 196;
    for (int y = 0; y < 20; ++y) faxPages[p].lines.push_back(faxtest::blackruns({{100 * p, 100 * p + 50 + y}}));
  }
  ASSERT_TRUE(faxtest::writewithlibtiff(path("fax.tif"), faxPages));
  const std::vector<uint8_t> fax = readAll(path("fax.tif"));
  const std::vector<uint8_t> first = noisyPng(40, 40, path("first.png"));
  const std::vector<uint8_t> second = png(30, 10, path("second.png"));
  const QImage pageImages[] = {kitPage(path("fax.tif"), 0), kitPage(path("fax.tif"), 1)};
  const QImage firstImage = kitPage(path("first.png")), secondImage = kitPage(path("second.png"));
  ASSERT_FALSE(pageImages[1].isNull());
  ASSERT_NE(pageImages[0], pageImages[1]);
  for (const std::string name : {"first.png", "fax.tif", "second.png"}) fs::remove(path(name));
  // The chain's records and bytes, in that order.
  const uint32_t firstAt = 92 + 170, faxAt = uint32_t(firstAt + first.size() + 170),
                 secondAt = uint32_t(faxAt + fax.size() + 170);
  Bytes f = header(92, 0);
  imageRecord(f, faxAt - 170, "first.png", first, 0);
  imageRecord(f, secondAt - 170, "fax.tif", fax, 0);
  imageRecord(f, 0, "second.png", second, 0);
  const uint32_t page0 = uint32_t(f.size());
  f.set32(68, page0);
  pageRecord(f, 0, 0, "*", 0, faxAt, uint32_t(fax.size()), 2);
  objectHeader(f, ANN_TYPE_BITMAP, 10, 10, 100, 100, 0, 0, ANN_SRCAND);
  stampRecord(f, "*", firstAt, uint32_t(first.size()), 40, 40, 1);
  objectHeader(f, ANN_TYPE_POSTIT, 200, 20, 500, 120, 0, 1, ANN_SRCAND);
  noteRecord(f, "between");
  f.set32(page0, uint32_t(f.size()));
  pageRecord(f, 0, 1, "*", 1, faxAt, uint32_t(fax.size()), 1);
  objectHeader(f, ANN_TYPE_BITMAP, 600, 10, 660, 30, kRed, 0, ANN_SRCAND);
  stampRecord(f, "*", secondAt, uint32_t(second.size()), 30, 10, 1);

  // Each page of a session as the kit shows its base page.
  auto pagesShown = [](int16_t session) {
    std::vector<QImage> out;
    for (int16_t p = 0; p < an_NumberOfPages(session); ++p) {
      uint16_t number = 0;
      const uint32_t block = an_GetBasePage(session, p, &number);
      const std::string ref = block ? reinterpret_cast<const char*>(an_LockBlock(block)) : "";
      an_FreePropertyList(block);
      out.push_back(kitPage(ref, int16_t(number)));
    }
    return out;
  };
  const std::vector<QImage> pages(std::begin(pageImages), std::end(pageImages));

  enum Where { kInPlace, kElsewhere };
  struct Save {
    Where where;
    uint16_t flags;
  };
  const struct {
    const char* what;
    bool deleteFirst;
    std::vector<Save> saves;
  } rows[] = {
      {"squeezed in place, then in place twice", true, {{kInPlace, 0x22}, {kInPlace, 0x22}, {kInPlace, 0x22}}},
      {"squeezed in place, then linked elsewhere, then in place", true,
       {{kInPlace, 0x22}, {kElsewhere, 0x11}, {kInPlace, 0x22}}},
      {"squeezed in place, then linked in place, then embedded in place", true,
       {{kInPlace, 0x22}, {kInPlace, 0x11}, {kInPlace, 0x22}}},
      {"stamps taken out in place, then linked elsewhere", false, {{kInPlace, 0x21}, {kElsewhere, 0x11}}},
      {"stamps taken out in place, then embedded again, then elsewhere", false,
       {{kInPlace, 0x21}, {kInPlace, 0x22}, {kElsewhere, 0x22}}},
      {"squeezed elsewhere, then in place twice", true, {{kElsewhere, 0x22}, {kInPlace, 0x22}, {kInPlace, 0x21}}},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string dir = path("case" + std::to_string(n++));
    fs::create_directory(dir);
    const std::string doc = dir + "/doc.ano";
    writeAll(doc, f.b);
    restart();
    ASSERT_EQ(an_AnnotationOpen(s, 0, doc.c_str(), 0, nullptr), 0);
    ASSERT_EQ(pagesShown(s), pages);
    if (row.deleteFirst) {
      _ann_base_record_struct b{};
      const uint32_t stamp = an_GetFirstBase(s, &b);
      ASSERT_EQ(b.type, ANN_TYPE_BITMAP);
      ASSERT_EQ(an_DeleteAnnotation(s, 0, stamp), 0);
    }
    const Held before = held(s);
    const std::vector<QImage> stamps =
        row.deleteFirst ? std::vector<QImage>{secondImage} : std::vector<QImage>{firstImage, secondImage};
    ASSERT_EQ(before.stamps, stamps);
    int step = 0;
    for (const Save& save : row.saves) {
      SCOPED_TRACE("save " + std::to_string(++step) + " with 0x" +
                   (std::ostringstream() << std::hex << save.flags).str() +
                   (save.where == kInPlace ? " in place" : " elsewhere"));
      const std::string target = save.where == kInPlace ? doc : dir + "/saved" + std::to_string(step) + ".ano";
      ASSERT_EQ(an_AnnotationSave(s, 0, target.c_str(), save.flags), 0);
      if (step == 1) {
        ASSERT_EQ(fieldAt(readAll(target), 92 + 4, 128), "fax.tif") << "squeezed: the fax comes first";
      }
      EXPECT_TRUE(pagesShown(s) == pages) << basePage(s, 0) << " " << basePage(s, 1);
      const Held now = held(s);
      EXPECT_EQ(now.objects, before.objects);
      EXPECT_TRUE(now.stamps == before.stamps);

      const int16_t other = newSession();
      ASSERT_GE(other, 0);
      ASSERT_EQ(an_AnnotationOpen(other, 0, target.c_str(), 0, nullptr), 0);
      EXPECT_TRUE(pagesShown(other) == pages) << basePage(other, 0) << " " << basePage(other, 1);
      const Held read = held(other);
      EXPECT_EQ(read.objects, before.objects);
      EXPECT_TRUE(read.stamps == before.stamps);
      endSession(other);
    }
  }
}

// The mode bits of a file, -1 when it is not there.
int modeOf(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A document on a linked base image with a linked stamp and a rectangle.
std::vector<uint8_t> linkedDocument(const std::string& base, const std::string& stamp) {
  Bytes f = header(0, 92);
  pageRecord(f, 0, 0, base, 0, 0, 0, 2);
  objectHeader(f, ANN_TYPE_RECT, 5, 6, 50, 30, kRed, 0, ANN_SRCAND);
  shapeRecord(f, 2, kRed, 0x00FFC2FF, 0, 1);
  objectHeader(f, ANN_TYPE_BITMAP, 100, 100, 160, 120, 0, 0, ANN_SRCAND);
  stampRecord(f, stamp, 0, 0, 30, 10, 2);
  return f.b;
}

// A document with its base image embedded, and a note.
std::vector<uint8_t> embeddedDocument(const std::vector<uint8_t>& base, const std::string& note) {
  Bytes f = header(92, 0);
  imageRecord(f, 0, "page.png", base, 0);
  f.set32(68, uint32_t(f.size()));
  pageRecord(f, 0, 0, "*", 0, 92 + 170, uint32_t(base.size()), 1);
  objectHeader(f, ANN_TYPE_POSTIT, 10, 20, 300, 120, 0, 1, ANN_SRCAND);
  noteRecord(f, note);
  return f.b;
}

// Saves whose target is one of the images the session shows, named as the
// session names it, by other spellings, through a symbolic and a hard link,
// are refused before anything is written: the images keep their bytes and
// the folder gets no file. The annotation file itself under another name is
// saved in place, the link left as it was.
TEST_F(AnoSave, ATargetThatIsOneOfTheDocumentsImagesIsRefused) {
  fs::create_directory(path("sub"));
  const std::vector<uint8_t> fax = png(60, 40, path("fax.png"));
  const std::vector<uint8_t> seal = png(30, 10, path("seal.png"));
  fs::create_symlink(path("fax.png"), path("faxlink.png"));
  fs::create_hard_link(path("seal.png"), path("sealhard.png"));
  writeAll(path("doc.ano"), linkedDocument(path("fax.png"), path("seal.png")));
  fs::create_symlink(path("doc.ano"), path("doclink.ano"));
  const struct {
    const char* opened;
    std::string target;
  } rows[] = {
      {"fax.png", path("fax.png")},          {"fax.png", path("sub/../fax.png")},
      {"fax.png", path("faxlink.png")},      {"doc.ano", path("fax.png")},
      {"doc.ano", path("./sub/../fax.png")}, {"doc.ano", path("faxlink.png")},
      {"doc.ano", path("seal.png")},         {"doc.ano", path("sealhard.png")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.opened) + " saved onto " + row.target);
    restart();
    ASSERT_EQ(an_AnnotationOpen(s, 0, path(row.opened).c_str(), 0, nullptr), 0);
    const std::set<std::string> before = namesIn(box.dir());
    for (const uint16_t flags : {0x11, 0x22}) {
      EXPECT_EQ(an_AnnotationSave(s, 0, row.target.c_str(), flags), ANO_OWN_IMAGE) << flags;
    }
    EXPECT_TRUE(readAll(path("fax.png")) == fax);
    EXPECT_TRUE(readAll(path("seal.png")) == seal);
    EXPECT_EQ(namesIn(box.dir()), before);
    EXPECT_TRUE(fs::is_symlink(path("faxlink.png")));
  }
  restart();
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("doc.ano").c_str(), 0, nullptr), 0);
  _ann_base_record_struct b{};
  ASSERT_NE(an_GetFirstBase(s, &b), 0u);
  ASSERT_EQ(an_DeleteAnnotation(s, 0, b.hObject), 0);
  ASSERT_EQ(an_AnnotationSave(s, 0, path("doclink.ano").c_str(), 0x11), 0);
  EXPECT_TRUE(fs::is_symlink(path("doclink.ano")));
  restart();
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("doc.ano").c_str(), 0, nullptr), 0);
  EXPECT_EQ(held(s).objects.size(), 1u) << "saved in place: the rectangle deleted";
}

// What a save writes takes the mode of the file it replaces, a new file the
// mode of the file it comes from: the annotation file it was saved from, or
// the image a new annotation file is made for; side files that of the
// annotation file they are taken out of.
TEST_F(AnoSave, SavedFilesKeepTheModeOfTheFilesTheyReplaceOrComeFrom) {
  const std::vector<uint8_t> page = png(60, 40, path("page.png"));
  const std::vector<uint8_t> seal = noisyPng(40, 40, path("seal.png"));
  const struct {
    const char* what;
    const char* opened;
    int openedMode;
    const char* target;  // null: in place
    int targetMode;      // of a file there before, 0 none
    uint16_t flags;
    int want;
  } rows[] = {
      {"in place, the section kept", "doc.ano", 0600, nullptr, 0, 0x22, 0600},
      {"in place, the base taken out", "doc.ano", 0640, nullptr, 0, 0x11, 0640},
      {"onto another file", "doc.ano", 0644, "other.ano", 0600, 0x22, 0600},
      {"to a new name", "doc.ano", 0600, "new.ano", 0, 0x22, 0600},
      {"a new file for an image", "page.png", 0600, "page.ano", 0, 0x11, 0600},
      {"a new file for an image, embedded", "page.png", 0640, "page.ano", 0, 0x22, 0640},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string dir = path("case" + std::to_string(n++));
    fs::create_directory(dir);
    const std::string opened = dir + "/" + row.opened;
    if (std::string(row.opened) == "doc.ano") {
      writeAll(opened, embeddedDocument(page, "private"));
    } else {
      writeAll(opened, page);
    }
    ASSERT_EQ(::chmod(opened.c_str(), mode_t(row.openedMode)), 0);
    const std::string target = row.target ? dir + "/" + row.target : opened;
    if (row.targetMode) {
      writeAll(target, {'o', 'l', 'd'});
      ASSERT_EQ(::chmod(target.c_str(), mode_t(row.targetMode)), 0);
    }
    restart();
    ASSERT_EQ(an_AnnotationOpen(s, 0, opened.c_str(), 0, nullptr), 0);
    ASSERT_EQ(an_AnnotationSave(s, 0, target.c_str(), row.flags), 0);
    EXPECT_EQ(modeOf(target), row.want);
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() == ".FAX") {
        EXPECT_EQ(modeOf(e.path().string()), row.openedMode) << name;
      } else {
        EXPECT_TRUE(name == row.opened || (row.target && name == row.target)) << "left behind: " << name;
      }
    }
  }
}

// Side files go into the folder the annotation file is written to, and
// nowhere else: root saves A/vic/doc.ano (the base image taken out) while
// another user who owns A exchanges vic with a look-alike folder of its own,
// save after save. A folder that gets side files is the one that got the
// annotation file in that save.
TEST_F(AnoSave, SideFilesGoOnlyWhereTheAnnotationFileGoes) {
  const std::vector<uint8_t> page = png(60, 40, path("page.png"));
  const std::vector<uint8_t> original = embeddedDocument(page, "kept");
  const std::string dir = path("swapped");
  fs::create_directory(dir);
  ulvtest::TargetRig rig(dir, ulvtest::TargetKind::folderswap, "decoy");
  if (!rig.available()) GTEST_SKIP() << "needs root and the user nobody";
  const std::string doc = dir + "/A/vic/doc.ano";
  const int ours = rig.swappedFolder(false), theirs = rig.swappedFolder(true);
  auto folderName = [](int fd) { return "/proc/self/fd/" + std::to_string(fd); };
  auto sideFiles = [&](int fd) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folderName(fd)))
      if (e.path().extension() == ".FAX") ++n;
    return n;
  };
  // Most saves meet an exchange on the way and fail; the rounds go on until
  // enough of them went through.
  int saved = 0;
  for (int round = 0; round < 5000 && saved < 20; ++round) {
    // Each round from the same start: the document in root's folder, no
    // side file anywhere, nothing of root's in the other user's folder.
    for (const int fd : {ours, theirs}) {
      for (const auto& e : fs::directory_iterator(folderName(fd)))
        if (e.path().extension() == ".FAX" || e.path().filename() == "doc.ano") fs::remove(e.path());
    }
    writeAll(folderName(ours) + "/doc.ano", original);
    restart();
    if (an_AnnotationOpen(s, 0, doc.c_str(), 0, nullptr) != 0) continue;  // opened in the look-alike
    if (an_AnnotationSave(s, 0, doc.c_str(), 0x11) == 0) ++saved;
    struct stat st {};
    const bool wroteTheirs = ::stat((folderName(theirs) + "/doc.ano").c_str(), &st) == 0;
    const bool wroteOurs = readAll(folderName(ours) + "/doc.ano") != original;
    EXPECT_TRUE(sideFiles(theirs) == 0 || wroteTheirs) << "round " << round << ": side files in the other user's folder";
    EXPECT_TRUE(sideFiles(ours) == 0 || wroteOurs) << "round " << round << ": side files beside a file not written";
  }
  EXPECT_GT(saved, 0);
}

// A save to a name writes a whole new file: nothing of a bigger file it
// replaces stays, and in place nothing of what the session no longer holds
// lies behind the page section (a deleted note's text, an image taken out).
TEST_F(AnoSave, NothingOfTheReplacedFileStays) {
  const std::vector<uint8_t> page = png(60, 40, path("page.png"));
  const std::vector<uint8_t> noise = noisyPng(120, 120, path("noise.png"));
  const std::string secret = "a secret that was deleted";
  const struct {
    const char* what;
    bool inPlace;
    uint16_t flags;
    bool deleteNote;
    std::vector<uint8_t> gone;  // bytes the saved file must not hold
  } rows[] = {
      {"onto a bigger file", false, 0x22, false, std::vector<uint8_t>(noise.begin() + 200, noise.begin() + 400)},
      {"in place, a note deleted", true, 0x22, true, std::vector<uint8_t>(secret.begin(), secret.end())},
      {"in place, the base taken out", true, 0x11, true, std::vector<uint8_t>(page.begin() + 8, page.end())},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string dir = path("case" + std::to_string(n++));
    fs::create_directory(dir);
    const std::string doc = dir + "/doc.ano", target = row.inPlace ? doc : dir + "/big.ano";
    writeAll(doc, embeddedDocument(page, row.deleteNote ? secret : "kept"));
    if (!row.inPlace) writeAll(target, embeddedDocument(noise, "an old note of another file"));
    restart();
    ASSERT_EQ(an_AnnotationOpen(s, 0, doc.c_str(), 0, nullptr), 0);
    if (row.deleteNote) {
      _ann_base_record_struct b{};
      ASSERT_NE(an_GetFirstBase(s, &b), 0u);
      ASSERT_EQ(an_DeleteAnnotation(s, 0, b.hObject), 0);
    }
    ASSERT_EQ(an_AnnotationSave(s, 0, target.c_str(), row.flags), 0);
    const std::vector<uint8_t> out = readAll(target);
    EXPECT_EQ(std::search(out.begin(), out.end(), row.gone.begin(), row.gone.end()), out.end());
    const std::vector<uint8_t> old = readAll(dir + "/doc.ano");
    if (!row.inPlace) {
      EXPECT_EQ(out, old) << "the same bytes as the file it was saved from";
    }
    // And it opens to what the session holds.
    const Held now = held(s);
    const int16_t other = newSession();
    ASSERT_EQ(an_AnnotationOpen(other, 0, target.c_str(), 0, nullptr), 0);
    EXPECT_EQ(held(other).objects, now.objects);
    EXPECT_TRUE(kitPage(basePage(other)) == kitPage(basePage(s)));
    endSession(other);
  }
}

// A save that fails makes nothing: no target, no side file, nothing left
// in the folder, and a file saved in place keeps its bytes. Here a
// placeholder note of a missing stamp whose name is too long for a stamp's
// field fails the page section, after the base image was taken out.
TEST_F(AnoSave, AFailedSaveMakesNothing) {
  const std::vector<uint8_t> page = png(60, 40, path("page.png"));
  Bytes f = header(92, 0);
  imageRecord(f, 0, "page.png", page, 0);
  f.set32(68, uint32_t(f.size()));
  pageRecord(f, 0, 0, "*", 0, 92 + 170, uint32_t(page.size()), 1);
  objectHeader(f, ANN_TYPE_POSTIT, 10, 20, 300, 120, 0, 1, ANN_SRCAND);
  noteRecord(f, "File not found:  " + std::string(300, 'x') + ".tif", 5);
  writeAll(path("doc.ano"), f.b);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("doc.ano").c_str(), 0, nullptr), 0);
  const std::set<std::string> before = namesIn(box.dir());
  for (const std::string& target : {path("new.ano"), path("doc.ano")}) {
    for (const uint16_t flags : {0x11, 0x22}) {
      SCOPED_TRACE(target + " " + std::to_string(flags));
      EXPECT_EQ(an_AnnotationSave(s, 0, target.c_str(), flags), ANO_IO);
      EXPECT_EQ(namesIn(box.dir()), before);
      EXPECT_TRUE(readAll(path("doc.ano")) == f.b);
    }
  }
  // The session still saves where it can: in place, once the note is gone.
  _ann_base_record_struct b{};
  ASSERT_NE(an_GetFirstBase(s, &b), 0u);
  ASSERT_EQ(an_DeleteAnnotation(s, 0, b.hObject), 0);
  EXPECT_EQ(an_AnnotationSave(s, 0, path("doc.ano").c_str(), 0x22), 0);
  EXPECT_TRUE(kitPage(basePage(s)) == kitPage(path("page.png")));
}

// Objects on a page the document does not have refuse the save, which
// writes nothing; on the document's own pages the same objects save.
TEST_F(AnoSave, AnObjectOnAPageTheFileDoesNotHaveRefusesTheSave) {
  png(60, 40, path("page.png"));
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("page.png").c_str(), 0, nullptr), 0);
  ASSERT_EQ(an_NumberOfPages(s), 1);
  for (const uint16_t page : {2, 0}) {
    SCOPED_TRACE(page);
    _ann_base_record_struct b{};
    b.type = ANN_TYPE_RECT;
    b.page = page;
    b.left = 1, b.top = 2, b.right = 30, b.bottom = 20;
    _ann_rect_record_struct r{};
    r.size = 32;
    r.width = 1;
    r.dwRop = ANN_SRCAND;
    const uint32_t h = an_AddRectObj(s, 0, &b, &r);
    ASSERT_NE(h, 0u);
    const std::set<std::string> before = namesIn(box.dir());
    const int16_t rc = an_AnnotationSave(s, 0, path("page.ano").c_str(), 0x11);
    if (page == 0) {
      EXPECT_EQ(rc, 0);
    } else {
      EXPECT_EQ(rc, ANO_NO_SUCH_PAGE);
      EXPECT_EQ(namesIn(box.dir()), before);
      ASSERT_EQ(an_DeleteAnnotation(s, 0, h), 0);
    }
  }
  restart();
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("page.ano").c_str(), 0, nullptr), 0);
  EXPECT_EQ(held(s).objects.size(), 1u);
}

// A file without pages (its page offset 0) saved in place keeps its header
// and opens again.
TEST_F(AnoSave, AFileWithoutPagesSavesInPlace) {
  const Bytes f = header(0, 0);
  writeAll(path("empty.ano"), f.b);
  ASSERT_EQ(an_AnnotationOpen(s, 0, path("empty.ano").c_str(), 0, nullptr), 0);
  EXPECT_EQ(an_NumberOfPages(s), 0);
  ASSERT_EQ(an_AnnotationSave(s, 0, path("empty.ano").c_str(), 0), 0);
  EXPECT_TRUE(readAll(path("empty.ano")) == f.b);
  restart();
  EXPECT_EQ(an_AnnotationOpen(s, 0, path("empty.ano").c_str(), 0, nullptr), 0);
}

}  // namespace
