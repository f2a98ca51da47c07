// bxannotate render --objects: shapes from a script over a blank fax page,
// in colour and burnt in black and white, and a bad script writing nothing;
// save, list and render of an annotation file with notes, stamps and fields;
// tiny files whose objects lie far off the page or are far larger than it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "addresslimit.h"
#include "anofile_fixture.h"
#include "sandbox.h"
#include "vad32an.h"

namespace {
const char* kPage = "'&400x300x204x196x1x1'";

int bxannotate(const std::string& args) {
  const std::string cmd = std::string(ULV_PROGRAM_DIR) + "/bxannotate render " + kPage + " " + args + " 2>/dev/null";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(BxannotateRender, DrawsTheScriptInColourAndInMonochrome) {
  ulvtest::Sandbox box;
  const std::string script = box.path("shapes.txt"), png = box.path("page.png"), mono = box.path("mono.png");
  ASSERT_TRUE(ulvtest::writeFile(script,
                                 "# shapes\n"
                                 "highlight 20 20 120 80\n"
                                 "\n"
                                 "blackout 150 20 250 80\n"
                                 "circle 20 120 120 220 filled=1 fill=#00FF00 opaque=1\n"
                                 "arrow 150 150 350 150 colour=#0000FF width=3 head=4\n"
                                 "rect 300 20 380 80 page=2\n"));
  ASSERT_EQ(bxannotate("-o '" + png + "' --objects '" + script + "'"), 0);
  const QImage colour(QString::fromStdString(png));
  ASSERT_EQ(colour.size(), QSize(400, 300));
  EXPECT_EQ(colour.pixel(70, 50), qRgb(255, 194, 255));  // the default highlight's fill
  EXPECT_EQ(colour.pixel(200, 50), qRgb(0, 0, 0));
  EXPECT_EQ(colour.pixel(70, 170), qRgb(0, 255, 0));
  EXPECT_EQ(colour.pixel(250, 150), qRgb(0, 0, 255));
  EXPECT_EQ(colour.pixel(340, 145), qRgb(0, 0, 255));  // the filled head at the end point
  EXPECT_EQ(colour.pixel(340, 50), qRgb(255, 255, 255));  // another page's rectangle

  ASSERT_EQ(bxannotate("-o '" + mono + "' --objects '" + script + "' --mono"), 0);
  const QImage bw(QString::fromStdString(mono));
  EXPECT_EQ(bw.depth(), 1);
  EXPECT_EQ(bw.pixel(200, 50), qRgb(0, 0, 0));
  EXPECT_EQ(bw.pixel(70, 170), qRgb(0, 0, 0));  // a black-outlined opaque circle burns in solid
  for (int x = 0; x < 400; ++x)
    for (int y = 0; y < 300; ++y) {
      const QRgb p = bw.pixel(x, y);
      ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
    }
}

TEST(BxannotateRender, ABadLineIsReportedAndNothingIsWritten) {
  ulvtest::Sandbox box;
  const std::string png = box.path("page.png");
  ASSERT_TRUE(ulvtest::writeFile(png, "old"));
  const char* bad[] = {"square 1 2 3 4\n", "rect 1 2 3\n", "circle 1 2 3 4 colour=red\n",
                       "arrow 1 2 3 4 head=x\n", "rect 1 2 3 40000\n", "highlight 1 2 3 4 rop=CC0020\n",
                       "note 1 2 3 4 text=\"open\n", "stamp 1 2 3 4 fit=1\n", "field 1 2 3 4 text=x\n",
                       "field 1 2 3 4 number=1 kind=4\n"};
  for (const char* line : bad) {
    const std::string script = box.path("bad.txt");
    ASSERT_TRUE(ulvtest::writeFile(script, std::string("rect 10 10 50 50\n") + line));
    EXPECT_EQ(bxannotate("-o '" + png + "' --objects '" + script + "'"), 1) << line;
    EXPECT_EQ(ulvtest::readFile(png), "old") << line;
  }
  EXPECT_EQ(bxannotate("-o '" + png + "' --objects '" + box.path("missing.txt") + "'"), 1);
  EXPECT_EQ(bxannotate("-o '" + png + "' --mono"), 2);  // --mono needs a script
}

namespace {
// The exit status of a bxannotate command line, its standard output in `out`
// (its standard error into the file `errors` when given); `command` in place
// of the program when given.
int run(const std::string& args, std::string* out = nullptr, const std::string& errors = "/dev/null",
        const std::string& command = "") {
  const std::string cmd =
      (command.empty() ? std::string(ULV_PROGRAM_DIR) + "/bxannotate " + args : command) + " 2>'" + errors + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  const int status = pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(BxannotateFile, SavesListsAndRendersNotesStampsAndFields) {
  ulvtest::Sandbox box;
  const std::string script = box.path("marks.txt"), ano = box.path("doc.ano"), png = box.path("p.png");
  QImage seal(30, 20, QImage::Format_RGB32);
  seal.fill(qRgb(0, 0, 0));
  ASSERT_TRUE(seal.save(QString::fromStdString(box.path("seal.png")), "PNG"));
  ASSERT_TRUE(ulvtest::writeFile(script,
                                 "highlight 20 20 120 80\n"
                                 "note 150 20 350 40 text=\"two\\nlines\"\n"
                                 "stamp 20 120 200 280 ref=" + box.path("seal.png") + " fit=1\n"
                                 "field 220 120 380 160 text=\"Your name é\" number=3 kind=5\n"));
  ASSERT_EQ(run(std::string("save ") + kPage + " '" + ano + "' --objects '" + script + "'"), 0);
  std::string listing;
  ASSERT_EQ(run("list '" + ano + "'", &listing), 0);
  // The note grew to its two lines.
  int noteBottom = 0;
  ASSERT_EQ(std::sscanf(listing.c_str(), "1 highlight 20 20 120 80\n1 note 150 20 350 %d", &noteBottom), 1) << listing;
  EXPECT_GT(noteBottom, 40);
  EXPECT_NE(listing.find(" two\\nlines\n1 stamp 20 120 200 280 " + box.path("seal.png")), std::string::npos) << listing;
  EXPECT_NE(listing.find("\n1 field 220 120 380 "), std::string::npos) << listing;
  EXPECT_NE(listing.find(" Your name é\n"), std::string::npos) << listing;  // UTF-8 in and out

  ASSERT_EQ(run("render '" + ano + "' -o '" + png + "'"), 0);
  const QImage page(QString::fromStdString(png));
  ASSERT_EQ(page.size(), QSize(400, 300));
  EXPECT_EQ(page.pixel(70, 50), qRgb(255, 194, 255));
  EXPECT_EQ(page.pixel(345, 25), qRgb(255, 255, 0));  // the note's yellow
  EXPECT_EQ(page.pixel(110, 200), qRgb(0, 0, 0));  // the stamp, stretched over its box

  EXPECT_EQ(run("list '" + box.path("none.ano") + "'"), 1);
  EXPECT_EQ(run("save '" + box.path("none.tif") + "' '" + box.path("x.ano") + "'"), 1);
  EXPECT_EQ(run(std::string("save ") + kPage + " '" + box.path("x.ano") + "' --flags 22"), 2);
}

// A note of the longest text is listed whole; a longer one, written by
// another program, is listed cut to that length, the rest of the file with
// it, and the cut is said on standard error.
TEST(BxannotateFile, ListsTheLongestNoteWholeAndALongerOneCut) {
  ulvtest::Sandbox box;
  const std::string longest(30000, 'x');
  ASSERT_TRUE(ulvtest::writeFile(box.path("note.txt"), "note 10 10 300 100 text=" + longest + "\n"));
  ASSERT_EQ(run(std::string("save ") + kPage + " '" + box.path("doc.ano") + "' --objects '" + box.path("note.txt") + "'"),
            0);
  std::string listing;
  ASSERT_EQ(run("list '" + box.path("doc.ano") + "'", &listing), 0);
  EXPECT_NE(listing.find(" " + longest + "\n"), std::string::npos) << listing.size();

  anotest::Bytes f = anotest::header(0, 92);
  anotest::pageRecord(f, 0, 0, "&400x300x204x196x1x1", 0, 0, 0, 2);
  anotest::objectHeader(f, 3, 10, 10, 300, 100, 0, 1, 0x008800C6);
  anotest::noteRecord(f, std::string(40000, 'y'));
  anotest::objectHeader(f, 2, 20, 150, 120, 200, 0x00FF0000, 0, 0x008800C6);
  anotest::shapeRecord(f, 1, 0x00FF0000, 0, 0, 0);
  anotest::writeAll(box.path("long.ano"), f.b);
  ASSERT_EQ(run("list '" + box.path("long.ano") + "'", &listing, box.path("errors.txt")), 0);
  EXPECT_NE(listing.find("1 note 10 10 300 100 " + std::string(30000, 'y') + "\n1 rect 20 150 120 200\n"),
            std::string::npos)
      << listing.size();
  EXPECT_NE(ulvtest::readFile(box.path("errors.txt")).find("cut to their first 30000 in " + box.path("long.ano")),
            std::string::npos)
      << ulvtest::readFile(box.path("errors.txt"));
}

// info and render take an annotation file whether its base image is linked
// or embedded, and when it can only be read (it is then read from a
// temporary copy): its pages are the base pages it shows.
TEST(BxannotateFile, InfoAndRenderTakeLinkedAndEmbeddedFiles) {
  ulvtest::Sandbox box;
  QImage base(400, 300, QImage::Format_RGB32);
  base.fill(qRgb(255, 255, 255));
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 100; ++x) base.setPixel(x, y, qRgb(0, 0, 0));
  ASSERT_TRUE(base.save(QString::fromStdString(box.path("base.png")), "PNG"));
  ASSERT_TRUE(ulvtest::writeFile(box.path("marks.txt"), "blackout 200 100 300 200\n"));
  for (const char* flags : {"0x11", "0x22"})
    for (const bool readOnly : {false, true}) {
      const std::string what = std::string("flags ") + flags + (readOnly ? ", read-only" : "");
      const std::string ano = box.path(std::string("doc") + flags + (readOnly ? "r" : "") + ".ano");
      ASSERT_EQ(run("save '" + box.path("base.png") + "' '" + ano + "' --objects '" + box.path("marks.txt") +
                    "' --flags " + flags),
                0)
          << what;
      if (readOnly) ::chmod(ano.c_str(), 0444);
      std::string out;
      EXPECT_EQ(run("info '" + ano + "'", &out), 0) << what;
      EXPECT_EQ(out.rfind("pages: 1\npage 1: 400 x 300 pixels", 0), 0u) << what << "\n" << out;
      const std::string png = box.path("page.png");
      std::remove(png.c_str());
      ASSERT_EQ(run("render '" + ano + "' -o '" + png + "'"), 0) << what;
      const QImage page(QString::fromStdString(png));
      ASSERT_EQ(page.size(), QSize(400, 300)) << what;
      EXPECT_EQ(page.pixel(50, 150), qRgb(0, 0, 0)) << what;        // the base page
      EXPECT_EQ(page.pixel(150, 150), qRgb(255, 255, 255)) << what;
      EXPECT_EQ(page.pixel(250, 150), qRgb(0, 0, 0)) << what;       // the black-out over it
    }
}

namespace {
// A bxannotate command line in an address space of 1.5 GB (ample for the
// program and a page of drawing, too small for an object drawn whole at
// 32,000 pixels; not under the address sanitizer, whose shadow memory needs
// more) and stopped after 120 seconds of CPU time (15 minutes without
// working): a guard against a hang, not a speed figure, that a busy machine
// does not trip.
int bounded(const std::string& args, std::string* out = nullptr) {
  return run("", out, "/dev/null",
             ulvtest::addressLimitPrefix(1536 * 1024) + "ulimit -t 120 && exec timeout 900 " + ULV_PROGRAM_DIR "/bxannotate " + args);
}

}  // namespace

// A note far off the page, and a note and a stamp tens of thousands of
// pixels wide, are listed and rendered with what lies on the page drawn.
TEST(BxannotateFile, FarOffAndHugeObjectsCostNoMoreThanThePage) {
  ulvtest::Sandbox box;
  const anotest::OversizeFiles files = anotest::oversizeFiles(box.dir());
  const struct {
    std::string file, listed;
    QRgb centre;  // the rendered page's middle
  } cases[] = {
      {files.far, "1 note 17988 500 26478 26957 far away\n", qRgb(255, 255, 255)},
      {files.huge, "1 note 0 0 32000 32000 huge\n", qRgb(0, 255, 255)},  // the note's fill
      {files.stamp, "1 stamp -2000 -2000 32000 32000 " + files.seal, qRgb(0, 0, 0)},  // the seal's black third
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string listing;
    ASSERT_EQ(bounded("list '" + c.file + "'", &listing), 0);
    EXPECT_EQ(listing.rfind(c.listed, 0), 0u) << listing;
    const std::string png = box.path("page.png");
    ASSERT_EQ(bounded("render '" + c.file + "' -o '" + png + "'"), 0);
    const QImage page(QString::fromStdString(png));
    ASSERT_EQ(page.size(), QSize(1728, 2200));
    EXPECT_EQ(page.pixel(864, 1100), c.centre);
    EXPECT_EQ(page.pixel(1700, 2150), c.centre);
  }
}

namespace {
std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// A 400 x 300 page: black on its left quarter, a black square at its top
// right, white elsewhere; and the same page rendered by the kit alone.
std::string markedPage(const ulvtest::Sandbox& box) {
  QImage page(400, 300, QImage::Format_RGB32);
  page.fill(qRgb(255, 255, 255));
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      if (x < 100 || (x >= 360 && y < 40)) page.setPixel(x, y, qRgb(0, 0, 0));
  const std::string path = box.path("page.png");
  page.save(QString::fromStdString(path), "PNG");
  return path;
}
}  // namespace

// Objects rendered over a stretched and turned page lie where the page's
// own pixels went: the page is the one the kit renders alone, and a
// black-out covers exactly its rectangle stretched along the page's
// vertical and turned with the page; in colour and in black and white (a
// one-bit page).
TEST(BxannotateRender, ObjectsFollowAStretchedAndTurnedPage) {
  ulvtest::Sandbox box;
  const std::string page = markedPage(box), script = box.path("marks.txt");
  ASSERT_TRUE(ulvtest::writeFile(script, "blackout 200 100 300 200\n"));
  const struct {
    int stretch, rotate;
    bool mono;
  } rows[] = {{50, 90, false},  {50, 270, false}, {200, 90, false}, {150, 270, false}, {100, 90, false},
              {50, 180, false}, {150, 0, false},  {50, 90, true},   {200, 270, true},  {100, 180, true}};
  for (const auto& row : rows) {
    const std::string opts = " --stretch " + std::to_string(row.stretch) + " --rotate " + std::to_string(row.rotate);
    SCOPED_TRACE(opts + (row.mono ? " --mono" : ""));
    const std::string plain = box.path("plain.png"), drawn = box.path("drawn.png");
    ASSERT_EQ(run("render '" + page + "' -o '" + plain + "'" + opts), 0);
    ASSERT_EQ(run("render '" + page + "' -o '" + drawn + "' --objects '" + script + "'" + opts +
                  (row.mono ? " --mono" : "")),
              0);
    const QImage p = QImage(QString::fromStdString(plain)).convertToFormat(QImage::Format_RGB32);
    const QImage d = QImage(QString::fromStdString(drawn)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(d.size(), p.size());
    // The black-out on the stretched, unturned page (W x H), then turned.
    const int W = 400, H = 300 * row.stretch / 100;
    const int l = 200, r = 300, t = 100 * row.stretch / 100, b = 200 * row.stretch / 100;
    QRect cover;
    switch (row.rotate) {
      case 90: cover = QRect(QPoint(H - b, l), QPoint(H - t - 1, r - 1)); break;
      case 180: cover = QRect(QPoint(W - r, H - b), QPoint(W - l - 1, H - t - 1)); break;
      case 270: cover = QRect(QPoint(t, W - r), QPoint(b - 1, W - l - 1)); break;
      default: cover = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
    }
    int wrong = 0;
    for (int y = 0; y < d.height(); ++y)
      for (int x = 0; x < d.width(); ++x) {
        // In black and white every pixel of the page that is not white is black.
        const QRgb page = row.mono && p.pixel(x, y) != qRgb(255, 255, 255) ? qRgb(0, 0, 0) : p.pixel(x, y);
        const QRgb want = cover.contains(x, y) ? qRgb(0, 0, 0) : page;
        if (d.pixel(x, y) != want && wrong++ < 5) ADD_FAILURE() << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// render writes its output through a work file of its own: a file the user
// keeps beside the output under the output's name and ".tmp" is neither
// written nor removed, nothing else is left, and an output that is replaced
// keeps its mode.
TEST(BxannotateRender, AUsersFileBesideTheOutputIsLeftAlone) {
  ulvtest::Sandbox box;
  const std::string page = markedPage(box), script = box.path("marks.txt"), out = box.path("out.png");
  ASSERT_TRUE(ulvtest::writeFile(script, "rect 10 10 50 50\n"));
  ASSERT_TRUE(ulvtest::writeFile(out + ".tmp", "the user's"));
  for (const std::string& extra : {std::string(), " --objects '" + script + "'", " --objects '" + script + "' --mono"}) {
    SCOPED_TRACE(extra);
    ASSERT_TRUE(ulvtest::writeFile(out, "old"));
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
    const std::set<std::string> names = namesIn(box.dir());
    ASSERT_EQ(run("render '" + page + "' -o '" + out + "'" + extra), 0);
    EXPECT_EQ(QImage(QString::fromStdString(out)).size(), QSize(400, 300));
    EXPECT_EQ(ulvtest::readFile(out + ".tmp"), "the user's");
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(box.dir()), names) << "nothing left beside them";
  }
}

// A page past the last of an annotation file or an image, and objects on a
// page the document does not have, fail with a message and write nothing.
TEST(BxannotateFile, PagesTheDocumentDoesNotHaveAreRefused) {
  ulvtest::Sandbox box;
  const std::string page = markedPage(box), ano = box.path("doc.ano"), out = box.path("out.png");
  ASSERT_TRUE(ulvtest::writeFile(box.path("one.txt"), "rect 10 10 50 50\n"));
  ASSERT_EQ(run("save '" + page + "' '" + ano + "' --objects '" + box.path("one.txt") + "'"), 0);
  const struct {
    std::string args, said, unwritten;
  } rows[] = {
      {"render '" + ano + "' -o '" + out + "' --page 2", "no page 2", out},
      {"render '" + page + "' -o '" + out + "' --page 2", "no such page", out},
      {"save '" + page + "' '" + box.path("new.ano") + "' --objects '" + box.path("three.txt") + "'", "no page 3",
       box.path("new.ano")},
      {"save '" + ano + "' '" + ano + "' --objects '" + box.path("three.txt") + "'", "no page 3", ""},
  };
  ASSERT_TRUE(ulvtest::writeFile(box.path("three.txt"), "rect 10 10 50 50\nrect 10 10 50 50 page=3\n"));
  const std::string before = ulvtest::readFile(ano);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const std::string errors = box.path("errors.txt");
    EXPECT_EQ(run(row.args, nullptr, errors), 1);
    EXPECT_NE(ulvtest::readFile(errors).find(row.said), std::string::npos) << ulvtest::readFile(errors);
    if (!row.unwritten.empty()) {
      EXPECT_FALSE(std::filesystem::exists(row.unwritten));
    }
    EXPECT_EQ(ulvtest::readFile(ano), before);
  }
}

// save refuses a target that is one of the document's own images and says
// so; the image keeps its bytes.
TEST(BxannotateFile, SavingOntoTheDocumentsOwnImageIsRefused) {
  ulvtest::Sandbox box;
  const std::string page = markedPage(box), ano = box.path("doc.ano");
  ASSERT_EQ(run("save '" + page + "' '" + ano + "' --flags 0x11"), 0);
  const std::string image = ulvtest::readFile(page), annotations = ulvtest::readFile(ano);
  for (const std::string& from : {page, ano}) {
    SCOPED_TRACE(from);
    const std::string errors = box.path("errors.txt");
    EXPECT_EQ(run("save '" + from + "' '" + page + "'", nullptr, errors), 1);
    EXPECT_NE(ulvtest::readFile(errors).find("one of the document's own images"), std::string::npos)
        << ulvtest::readFile(errors);
    EXPECT_EQ(ulvtest::readFile(page), image);
    EXPECT_EQ(ulvtest::readFile(ano), annotations);
  }
}
