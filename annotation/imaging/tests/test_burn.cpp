// Documents opened on real fax files and blank pages, and annotations burned
// into fax files read back with libtiff.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QImage>
#include <QImageReader>
#include <QTransform>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addresslimit.h"
#include "anofile_fixture.h"
#include "burnrender.h"
#include "cvrbytes.h"
#include "faxfiles.h"
#include "noteroom.h"
#include "objects.h"
#include "sandbox.h"
#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "viewer/palette.h"

namespace {

// A fine fax of `pages` pages, each with a black bar at its top.
void writefax(const std::string& path, int pages) {
    std::vector<faxtest::Page> out;
    for (int p = 0; p < pages; ++p) {
        faxtest::Page page;
        page.width = 1728;
        page.height = 400;
        page.yres = 196;
        for (int y = 0; y < page.height; ++y)
            page.lines.push_back(y < 10 ? faxtest::blackruns({{0, 100 + 100 * p}}) : faxtest::whiteline());
        out.push_back(page);
    }
    ASSERT_TRUE(faxtest::writewithlibtiff(path, out));
}

// An RGB page with a red square: more than two colours.
void writecolour(const std::string& path) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_TRUE(t);
    const int w = 64, h = 64;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 200.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 200.0);
    std::vector<std::uint8_t> row(w * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool red = x > 10 && x < 30 && y > 10 && y < 30;
            row[x * 3] = 255;
            row[x * 3 + 1] = red ? 0 : 255;
            row[x * 3 + 2] = red ? 0 : 255;
        }
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
}

std::int16_t open(const std::string& path, std::int16_t mode = 1) {
    char name[QQ_NAME_BUFFER];
    std::strcpy(name, path.c_str());
    return qq_AnnOpenFile(0, name, 1, mode);
}

// Drawing objects into a page bitmap needs the engine's device context onto an image.
using burntest::blackat;

// Adds an opaque white-out over [left, right) x [top, bottom) of `page`.
bool addwhiteout(std::int16_t h, int page, int left, int top, int right, int bottom) {
    _ann_base_record_struct b{};
    b.type = ANN_TYPE_WHITEOUT;
    b.page = page;
    b.left = left, b.top = top, b.right = right, b.bottom = bottom;
    b.opaque = 1;
    _ann_rect_record_struct r{};
    r.size = sizeof r;
    r.width = 1;
    r.filled = 1;
    r.dwRop = ANN_SRCAND;
    return an_AddRectObj(qq_AnnGetHandle(h), 0, &b, &r);
}

}  // namespace

TEST(AnnotatedFiles, ImageAndBlankPage) {
    ulvtest::Sandbox box;
    writefax(box.path("fax.tif"), 2);
    const std::int16_t h = open(box.path("fax.tif"));
    ASSERT_GE(h, 0) << qq_GetLastError();
    EXPECT_EQ(qq_GetNumberOfPages(h), 2);
    char ref[300] = {};
    std::int16_t inside = -1;
    ASSERT_EQ(qq_AnnGetBasePage(h, ref, sizeof ref, &inside), 0);
    EXPECT_NE(std::string(ref).find("fax.tif"), std::string::npos) << ref;
    EXPECT_EQ(inside, 0);
    char small[8] = {};
    ASSERT_EQ(qq_AnnGetBasePage(h, small, sizeof small, &inside), 0);
    EXPECT_EQ(std::strlen(small), 7u) << "cut to fit with its NUL";
    EXPECT_EQ(qq_AnnIsAnnotationFile(h), 0);
    EXPECT_EQ(qq_AnnCanCloseFile(h, nullptr), 0) << "nothing changed";
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0) << "an image without annotation file closes with 0";

    char blank[QQ_NAME_BUFFER] = "&1728x2200x204x196x1x1x";
    const std::int16_t b = qq_AnnOpenFile(0, blank, 0, 0);
    ASSERT_GE(b, 0) << qq_GetLastError();
    EXPECT_STREQ(blank, "Blank File");
    EXPECT_EQ(qq_GetTrueImgWidth(b), 1728);
    EXPECT_EQ(qq_GetTrueImgHeight(b), 2200);
    EXPECT_EQ(qq_AnnCloseFile(b, 0), 0);
}

TEST(AnnotatedFiles, TemplateWithoutItsBaseImage) {
    ulvtest::Sandbox box;
    using namespace cvrtest;
    const std::string path = box.path("cover.cvr");
    ASSERT_TRUE(ulvtest::writeFile(
        path, header(0x1003, 1) + record(0, 5, 10, 10, 50, 50, 0, 0, 1, noname, lineblock(1, 0, 0x00FFFFFF), "")));
    // Mode 1: the blank page without a question.
    const std::int16_t h = open(path, 1);
    ASSERT_GE(h, 0) << qq_GetLastError();
    EXPECT_EQ(qq_WasCoverpageOpened(h), 1);
    EXPECT_EQ(qq_GetTrueImgWidth(h), 1728);
    EXPECT_EQ(qq_GetTrueImgHeight(h), 2200);
    EXPECT_EQ(qq_GetHzDPI(h), 204);
    _ann_base_record_struct b{};
    EXPECT_TRUE(an_GetFirstBase(qq_AnnGetHandle(h), &b));
    EXPECT_EQ(b.type, ANN_TYPE_RECT);
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
    // Mode 0 asks; the default host cancels: no document, last error -1.
    EXPECT_EQ(open(path, 0), -1);
    EXPECT_EQ(qq_GetLastError(), -1);
    // With its base image beside it the template shows that image.
    writefax(box.path("cover.TIF"), 1);
    const std::int16_t t = open(path, 0);
    ASSERT_GE(t, 0) << qq_GetLastError();
    EXPECT_EQ(qq_GetTrueImgHeight(t), 400);
    EXPECT_EQ(qq_WasCoverpageOpened(t), 1);
    EXPECT_EQ(qq_AnnCloseFile(t, 0), 0);
    EXPECT_FALSE(ulvtest::readFile(box.path("cover.TIF")).empty()) << "a template's base image is never deleted";
}

TEST(Burning, PagesAndResolutions) {
    ulvtest::Sandbox box;
    writefax(box.path("fax.tif"), 3);
    const std::int16_t h = open(box.path("fax.tif"));
    ASSERT_GE(h, 0);
    const struct {
        std::int16_t standard;
        int height, yres;
    } rows[] = {{0, 400, 196}, {1, 200, 98}};
    for (const auto& r : rows) {
        const std::string out = box.path("out" + std::to_string(r.standard) + ".tif");
        ASSERT_EQ(qq_AnnMergeFile(h, out.c_str(), 0, 0, 0x7FFF, r.standard, 0, 0, 0, 0, 0), 0);
        const auto pages = faxtest::readwithlibtiff(out);
        ASSERT_EQ(pages.size(), 3u) << "the last page 0x7FFF is the image's last";
        for (std::size_t p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(pages[p].width, 1728);
            EXPECT_EQ(pages[p].height, r.height);
            EXPECT_EQ(pages[p].yres, r.yres);
            EXPECT_TRUE(blackat(pages[p], 50 + 100 * static_cast<int>(p), 2)) << "page " << p;
            EXPECT_FALSE(blackat(pages[p], 150 + 100 * static_cast<int>(p), 2)) << "page " << p;
        }
    }
    // One file a page: OUT.TIF, OUT01.TIF, OUT02.TIF; a range of pages.
    ASSERT_EQ(qq_AnnMergeFile(h, box.path("OUT.TIF").c_str(), 0, 1, 2, 0, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(faxtest::readwithlibtiff(box.path("OUT.TIF")).size(), 1u);
    EXPECT_EQ(faxtest::readwithlibtiff(box.path("OUT01.TIF")).size(), 1u);
    EXPECT_TRUE(ulvtest::readFile(box.path("OUT02.TIF")).empty());
    EXPECT_TRUE(blackat(faxtest::readwithlibtiff(box.path("OUT01.TIF"))[0], 250, 2)) << "page 3 of the fax";
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
}

// Burnt at their own resolutions (both given as 0), a document of fine and
// standard pages keeps each page's lines and resolution, in one file and in
// one file a page, from the first page or a later one.
TEST(Burning, EachPageKeepsItsOwnResolution) {
    ulvtest::Sandbox box;
    std::vector<faxtest::Page> doc;
    for (const int yres : {196, 98, 196}) {
        faxtest::Page page;
        page.width = 1728;
        page.height = yres == 98 ? 200 : 400;
        page.yres = yres;
        // A black bar over the first 4 lines of the file.
        for (int y = 0; y < page.height; ++y)
            page.lines.push_back(y < 4 ? faxtest::blackruns({{0, 300}}) : faxtest::whiteline());
        doc.push_back(page);
    }
    ASSERT_TRUE(faxtest::writewithlibtiff(box.path("mixed.tif"), doc));
    const std::int16_t h = open(box.path("mixed.tif"));
    ASSERT_GE(h, 0);
    const struct {
        std::int16_t type, first, perpage;
        std::vector<std::string> files;
    } rows[] = {
        {0, 0, 0, {"all.tif"}},
        {2, 1, 0, {"later.tif"}},
        {0, 0, 1, {"PAGE.TIF", "PAGE01.TIF", "PAGE02.TIF"}},
        {3, 1, 0, {"GROUP.TIF", "GROUP01.TIF"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.files[0]);
        ASSERT_EQ(qq_AnnMergeFileEx(h, box.path(r.files[0]).c_str(), r.type, r.first, 0x7FFF, 0, 0, r.perpage, 0, 0,
                                    0, 0),
                  0);
        std::vector<faxtest::Page> pages;
        for (const std::string& f : r.files)
            for (const auto& p : faxtest::readwithlibtiff(box.path(f))) pages.push_back(p);
        ASSERT_EQ(pages.size(), doc.size() - static_cast<std::size_t>(r.first));
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const faxtest::Page& in = doc[i + static_cast<std::size_t>(r.first)];
            EXPECT_EQ(pages[i].yres, in.yres) << "page " << i;
            ASSERT_EQ(pages[i].height, in.height) << "page " << i;
            EXPECT_TRUE(blackat(pages[i], 10, 3)) << "page " << i;
            EXPECT_FALSE(blackat(pages[i], 10, 4)) << "page " << i << ": its lines are not doubled";
        }
    }
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
}

TEST(Burning, AColourPageStopsTheMergeAndLeavesNoOutput) {
    ulvtest::Sandbox box;
    writecolour(box.path("colour.tif"));
    const std::int16_t h = open(box.path("colour.tif"));
    ASSERT_GE(h, 0);
    const std::string out = box.path("out.tif");
    ASSERT_TRUE(ulvtest::writeFile(out, "old"));
    ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(h), ANN_TYPE_RECT, 0, 0, 20, 20));
    ASSERT_EQ(qq_AnnIsViewDirty(h), 1);
    EXPECT_EQ(qq_AnnMergeFile(h, out.c_str(), 0, 0, 0x7FFF, 0, 0, 0, 0, 0, 0), 4);
    EXPECT_EQ(ulvtest::readFile(out), "old") << "the file of that name is kept";
    EXPECT_EQ(qq_AnnIsViewDirty(h), 1) << "the session stays dirty";
    EXPECT_EQ(qq_AnnMergeFile(h, box.path("OUT.TIF").c_str(), 3, 0, 0, 0, 1, 0, 0, 0, 0), 4);
    EXPECT_TRUE(ulvtest::readFile(box.path("OUT.TIF")).empty());
    // An output that cannot be opened (a type the writer does not know): 3.
    EXPECT_EQ(qq_AnnMergeFile(h, box.path("x.tif").c_str(), 7, 0, 0, 0, 0, 0, 0, 0, 0), 3);
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
}

TEST(Burning, ShapesAreBurnedIn) {
    ulvtest::Sandbox box;
    writefax(box.path("fax.tif"), 1);
    const std::int16_t h = open(box.path("fax.tif"));
    ASSERT_GE(h, 0);
    ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(h), ANN_TYPE_RECT, 500, 100, 700, 300, 0, 4, ANN_SRCCOPY));
    ASSERT_EQ(qq_AnnIsViewDirty(h), 1);
    const std::string out = box.path("out.tif");
    ASSERT_EQ(qq_AnnMergeFile(h, out.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    const auto pages = faxtest::readwithlibtiff(out);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(blackat(pages[0], 501, 200)) << "the rectangle's left edge";
    EXPECT_FALSE(blackat(pages[0], 600, 200)) << "an unfilled rectangle";
    EXPECT_EQ(qq_AnnIsViewDirty(h), 0) << "a merge that ends clears the dirty flags";
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
}

// The opaque kinds of the rectangle family burnt in: white or black in both
// frame and fill, each covers exactly its rectangle (right and bottom edges
// excluded, as on screen) and leaves the page around it as it was. A
// white-out over a black block leaves no black pixel under it.
TEST(Burning, OpaqueRectanglesCoverExactlyTheirRectangle) {
    ulvtest::Sandbox box;
    faxtest::Page page;
    page.width = 1728;
    page.height = 400;
    page.yres = 196;
    // White paper on the left, a black block on the right.
    for (int y = 0; y < page.height; ++y) page.lines.push_back(faxtest::blackruns({{800, 1728}}));
    ASSERT_TRUE(faxtest::writewithlibtiff(box.path("fax.tif"), {page}));
    const struct {
        const char* what;
        std::uint16_t type;
        std::uint32_t colour;
    } kinds[] = {
        {"white-out", ANN_TYPE_WHITEOUT, 0x00FFFFFF}, {"black-out", ANN_TYPE_WHITEOUT, 0},
        {"white highlight", ANN_TYPE_HILITE, 0x00FFFFFF}, {"black highlight", ANN_TYPE_HILITE, 0},
        {"white rectangle", ANN_TYPE_RECT, 0x00FFFFFF}, {"black rectangle", ANN_TYPE_RECT, 0},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        const std::int16_t h = open(box.path("fax.tif"));
        ASSERT_GE(h, 0);
        // White ones over the black block, black ones on the paper.
        const int left = k.colour ? 1000 : 200, top = 100, right = left + 200, bottom = 300;
        _ann_base_record_struct b{};
        b.type = k.type;
        b.left = left;
        b.top = top;
        b.right = right;
        b.bottom = bottom;
        b.colour = k.colour;
        b.opaque = 1;
        _ann_rect_record_struct r{};
        r.size = sizeof r;
        r.width = 1;
        r.filled = 1;
        r.fillColour = k.colour;
        r.dwRop = ANN_SRCAND;
        ASSERT_TRUE(an_AddRectObj(qq_AnnGetHandle(h), 0, &b, &r));
        const std::string out = box.path("out.tif");
        ASSERT_EQ(qq_AnnMergeFile(h, out.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
        const auto pages = faxtest::readwithlibtiff(out);
        ASSERT_EQ(pages.size(), 1u);
        int wrong = 0;
        for (int y = top - 20; y < bottom + 20; ++y)
            for (int x = left - 20; x < right + 20; ++x) {
                const bool inside = x >= left && x < right && y >= top && y < bottom;
                const bool want = inside ? k.colour == 0 : blackat(page, x, y);
                if (blackat(pages[0], x, y) != want && wrong++ < 5) ADD_FAILURE() << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
    }
}

TEST(Burning, NotesAreBurnedInTemplateFieldsAreNot) {
    ulvtest::Sandbox box;
    writefax(box.path("fax.tif"), 1);
    const std::int16_t h = open(box.path("fax.tif"));
    ASSERT_GE(h, 0);
    const std::int16_t s = qq_AnnGetHandle(h);
    _ann_post_record_struct p = qqtest::noterecord(24, 9);
    p.fillColour = 0x00FFFFFF;
    p.dwRop = ANN_SRCCOPY;
    _ann_base_record_struct note{};
    note.type = ANN_TYPE_POSTIT;
    note.left = 100;
    note.top = 100;
    note.right = 400;
    note.bottom = 200;
    note.opaque = 1;
    ASSERT_TRUE(an_AddPostObj(s, 0, &note, &p, "WWWWWWWW"));
    const std::string out = box.path("out.tif");
    const auto blacks = [&](int x0, int x1) {
        const auto pages = faxtest::readwithlibtiff(out);
        int n = 0;
        for (int y = 100; y < 200; ++y)
            for (int x = x0; x < x1; ++x) n += blackat(pages.at(0), x, y);
        return n;
    };
    ASSERT_EQ(qq_AnnMergeFile(h, out.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    _ann_base_record_struct field = note;
    field.left = 1000;
    field.right = 1300;
    field.field.number = 2;
    field.field.kind = 3;
    ASSERT_TRUE(an_AddPostObj(s, 0, &field, &p, "WWWWWWWW"));
    ASSERT_EQ(qq_AnnMergeFile(h, out.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_GT(blacks(102, 398), 100) << "the note's text is burnt in";
    EXPECT_EQ(blacks(1002, 1298), 0) << "a template field is not";
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
}

TEST(AnnotatedFiles, SavedAnnotationsAreFoundBesideTheImage) {
    ulvtest::Sandbox box;
    writefax(box.path("fax.tif"), 2);
    std::int16_t h = open(box.path("fax.tif"));
    ASSERT_GE(h, 0);
    ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(h), ANN_TYPE_RECT, 10, 10, 200, 100, 1, 2));
    EXPECT_EQ(qq_AnnIsViewPageDirty(h, 1), 1);
    EXPECT_EQ(qq_AnnIsViewPageDirty(h, 0), 0);
    // Dirty, but no annotation file beside the image yet: 0 with its name.
    char buffer[QQ_NAME_BUFFER] = {};
    EXPECT_EQ(qq_AnnCanCloseFile(h, buffer), 0);
    EXPECT_EQ(std::string(buffer), box.path("fax.ano"));
    ASSERT_EQ(qq_AnnSaveImage(h, box.path("fax.ANO").c_str(), 0), 0) << qq_GetLastError();
    EXPECT_EQ(qq_AnnIsViewDirty(h), 0);
    EXPECT_GE(qq_GetNumberOfPages(h), 1) << "the base image is open again after the save";
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);

    // Mode 2 takes the twin without asking: an annotation file.
    char name[QQ_NAME_BUFFER];
    std::strcpy(name, box.path("fax.tif").c_str());
    h = qq_AnnOpenFile(0, name, 0, 2);
    ASSERT_GE(h, 0) << qq_GetLastError();
    EXPECT_EQ(std::string(name), box.path("fax.ANO"));
    EXPECT_EQ(qq_AnnIsAnnotationFile(h), 1);
    EXPECT_EQ(qq_AnnCanCloseFile(h, buffer), 0);
    std::vector<_ann_base_record_struct> objs;
    _ann_base_record_struct b{};
    for (std::uint32_t o = an_GetFirstBase(qq_AnnGetHandle(h), &b); o; o = an_GetNextBase(qq_AnnGetHandle(h), &b))
        objs.push_back(b);
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_EQ(objs[0].page, 1);
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);

    // The annotation file burnt in from the command line, read by libtiff.
    const std::string tool = std::string(ULV_PROGRAM_DIR) + "/bxannotate";
    const std::string out = box.path("burnt.tif");
    ASSERT_EQ(faxtest::run(tool + " burn " + box.path("fax.ANO") + " " + out), 0);
    const auto pages = faxtest::readwithlibtiff(out);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].yres, 196);
    std::string info;
    EXPECT_EQ(faxtest::run("tiffinfo " + out, &info), 0);
    EXPECT_NE(info.find("Compression Scheme: CCITT Group 3"), std::string::npos) << info;
    EXPECT_EQ(faxtest::run(tool + " burn " + box.path("fax.ANO") + " " + box.path("std.tif") +
                           " --standard --first 2 --last 2"),
              0);
    const auto standard = faxtest::readwithlibtiff(box.path("std.tif"));
    ASSERT_EQ(standard.size(), 1u);
    EXPECT_EQ(standard[0].yres, 98);
    EXPECT_EQ(faxtest::run(tool + " burn " + box.path("missing.ANO") + " " + box.path("x.tif") + " 2>/dev/null"),
              1);
}

TEST(AnnotatedFiles, SharedOpensCloseWithSaveAndAGivenBaseImage) {
    ulvtest::Sandbox box;
    writefax(box.path("fax.tif"), 2);
    const std::int16_t h = open(box.path("fax.tif"));
    ASSERT_GE(h, 0);
    const std::int16_t shared = qq_AnnOpenSharedFile(0, h, 1);
    ASSERT_GE(shared, 0) << qq_GetLastError();
    EXPECT_NE(shared, h);
    EXPECT_EQ(qq_AnnGetHandle(shared), qq_AnnGetHandle(h)) << "one session behind both";
    EXPECT_EQ(qq_AnnCloseFile(shared, 0), 0);
    EXPECT_GE(qq_AnnGetHandle(h), 0) << "the session stays for the other handle";
    EXPECT_EQ(qq_AnnOpenSharedFile(0, 29, 0), -1);
    EXPECT_EQ(qq_GetLastError(), -50);

    // Closing with the save flag writes the annotations beside the base image.
    ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(h), ANN_TYPE_RECT, 0, 0, 50, 50));
    EXPECT_EQ(qq_AnnCloseFile(h, 1), 0) << qq_GetLastError();
    EXPECT_EQ(qqIsCoverPageFile(box.path("fax.ano").c_str()), 0);
    EXPECT_FALSE(ulvtest::readFile(box.path("fax.ano")).empty());

    // The annotation file with another base image: every page points at it.
    writefax(box.path("other.tif"), 2);
    const std::int16_t g = qq_AnnOpenFileWithBaseImage(0, box.path("fax.ano").c_str(), box.path("other.tif").c_str(), 1, 1);
    ASSERT_GE(g, 0) << qq_GetLastError();
    char ref[300] = {};
    std::int16_t inside = -1;
    ASSERT_EQ(qq_AnnGetBasePage(g, ref, sizeof ref, &inside), 0);
    EXPECT_NE(std::string(ref).find("other.tif"), std::string::npos) << ref;
    EXPECT_EQ(qq_AnnCloseFile(g, 0), 0);
    // Without the annotation file the base image is opened alone.
    const std::int16_t alone =
        qq_AnnOpenFileWithBaseImage(0, box.path("none.ano").c_str(), box.path("other.tif").c_str(), 1, 1);
    ASSERT_GE(alone, 0);
    EXPECT_EQ(qq_AnnIsAnnotationFile(alone), 0);
    EXPECT_EQ(qq_AnnCloseFile(alone, 0), 0);

    // A PCL name opens its ".DCX" twin (no conversion here: a missing twin fails).
    char pcl[QQ_NAME_BUFFER];
    std::strcpy(pcl, box.path("print.pcl").c_str());
    EXPECT_EQ(qq_AnnOpenFile(0, pcl, 1, 1), -1);
    EXPECT_EQ(std::string(pcl), box.path("print.DCX"));
}

// A document whose second page lies in another file: selecting pages
// through the handle opens each page's own base image, counts the session's
// pages, refuses one past the last, keeps a shared handle's page apart, and
// burns every page from its own file.
TEST(AnnotatedFiles, PagesSelectedThroughTheHandleComeFromTheirOwnBaseImages) {
    ulvtest::Sandbox box;
    writefax(box.path("fax.tif"), 2);
    faxtest::Page tall;
    tall.width = 1728;
    tall.height = 800;
    tall.yres = 196;
    tall.lines.assign(800, faxtest::whiteline());
    ASSERT_TRUE(faxtest::writewithlibtiff(box.path("tall.tif"), {tall}));
    const std::int16_t h = open(box.path("fax.tif"));
    ASSERT_GE(h, 0);
    ASSERT_EQ(an_SetBasePage((box.path("tall.tif") + ";0").c_str(), qq_AnnGetHandle(h), 1), 0);

    EXPECT_EQ(qq_GetNumberOfPages(h), 2);
    EXPECT_EQ(qq_SetPage(h, 1), 0);
    EXPECT_EQ(qq_GetTrueImgHeight(h), 800);
    char ref[300] = {};
    std::int16_t inside = -1;
    ASSERT_EQ(qq_AnnGetBasePage(h, ref, sizeof ref, &inside), 0);
    EXPECT_EQ(std::string(ref), box.path("tall.tif"));
    EXPECT_EQ(qq_SetPage(h, 2), -1);
    EXPECT_EQ(qq_GetLastError(), -7);
    EXPECT_EQ(qq_GetTrueImgHeight(h), 800) << "a refused page leaves the page shown";

    const std::int16_t shared = qq_AnnOpenSharedFile(0, h, 0);
    ASSERT_GE(shared, 0);
    EXPECT_EQ(qq_GetTrueImgHeight(shared), 400);
    EXPECT_EQ(qq_GetTrueImgHeight(h), 800) << "each handle its own page";
    EXPECT_EQ(qq_AnnCloseFile(shared, 0), 0);

    EXPECT_EQ(qq_SetPage(h, 0), 1);
    EXPECT_EQ(qq_GetTrueImgHeight(h), 400);
    ASSERT_EQ(qq_AnnMergeFile(h, box.path("out.tif").c_str(), 0, 0, 1, 0, 0, 0, 0, 0, 0), 0);
    const auto pages = faxtest::readwithlibtiff(box.path("out.tif"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].height, 400);
    EXPECT_EQ(pages[1].height, 800);
    EXPECT_EQ(qq_SetPage(h, 0), 0) << "the burn puts the page back";
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
}

// Tiny files with a note far off the page and a note and a stamp far larger
// than it, burnt in through bxannotate in an address space too small for
// drawing any of them whole: what lies on the page burns in.
TEST(Burning, FarOffAndHugeObjectsBurnInWithinThePage) {
    ulvtest::Sandbox box;
    const anotest::OversizeFiles files = anotest::oversizeFiles(box.dir());
    const struct {
        std::string file;
        bool text, black;  // the note's text at the top left; the whole page black
    } cases[] = {{files.far, false, false}, {files.huge, true, false}, {files.stamp, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = box.path("out.tif");
        ASSERT_EQ(faxtest::run("sh -c '" + ulvtest::addressLimitPrefix(1536 * 1024) + "exec " + ULV_PROGRAM_DIR +
                               "/bxannotate burn " + c.file + " " + out + "'"),
                  0);
        const auto pages = faxtest::readwithlibtiff(out);
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_EQ(pages[0].height, 2200);
        // Every third pixel inside the huge note's frame (on the page's edges).
        int corner = 0, rest = 0, samples = 0;
        for (int y = 2; y < 2200; y += 3)
            for (int x = 2; x < 1728; x += 3) {
                const bool inCorner = x < 200 && y < 60;
                (inCorner ? corner : rest) += blackat(pages[0], x, y);
                samples += inCorner ? 0 : 1;
            }
        EXPECT_EQ(corner > 0, c.text || c.black);
        EXPECT_EQ(rest, c.black ? samples : 0);
    }
}

namespace {

// #RRGGBB of a palette colour.
std::string hex(const viewer::Rgb& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
    return text;
}

// The share of black pixels in [x0, x1) x [y0, y1) of a page.
double blackshare(const faxtest::Page& p, int x0, int y0, int x1, int y1) {
    int black = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) black += blackat(p, x, y);
    return static_cast<double>(black) / ((x1 - x0) * (y1 - y0));
}

// A fine fax with "text" (two strokes under the highlight, one under the
// white-out), a page for each entry of `colours`, and its annotation file
// saved by bxannotate: on page p every kind as the viewer makes it, in
// drawing colour and highlight colour colours[p] of the palettes. The
// annotation file's path, empty when it could not be made.
std::string everykind(const ulvtest::Sandbox& box, const std::vector<int>& colours) {
    faxtest::Page paper;
    paper.width = 1728;
    paper.height = 700;
    paper.yres = 196;
    for (int y = 0; y < paper.height; ++y)
        paper.lines.push_back((y >= 150 && y < 160) || (y >= 220 && y < 230) ? faxtest::blackruns({{550, 850}})
                              : y >= 480 && y < 520                        ? faxtest::blackruns({{580, 820}})
                                                                           : faxtest::whiteline());
    if (!faxtest::writewithlibtiff(box.path("fax.tif"), std::vector<faxtest::Page>(colours.size(), paper))) return {};
    QImage seal(60, 40, QImage::Format_RGB32);
    seal.fill(qRgb(0, 0, 255));
    if (!seal.save(QString::fromStdString(box.path("seal.png")), "PNG")) return {};
    std::string script;
    for (std::size_t p = 0; p < colours.size(); ++p) {
        const std::string d = hex(viewer::drawingColours()[colours[p]]), page = " page=" + std::to_string(p + 1) + "\n";
        script += "rect 100 100 400 300 colour=" + d + " fill=#000000 opaque=1 filled=0 width=6" + page;
        script += "highlight 500 100 900 300 fill=" + hex(viewer::highlightColours()[colours[p]]) + page;
        script += "circle 1000 100 1300 300 colour=" + d + " fill=#000000 opaque=1 filled=0 width=6" + page;
        script += "arrow 1400 120 1650 300 colour=" + d + " width=6 head=4" + page;
        script += "note 100 400 450 600 colour=" + d + " fill=#FFFF00 opaque=1 text=\"Burnt in\"" + page;
        script += "whiteout 560 470 840 530" + page + "blackout 900 420 1100 600" + page;
        script += "stamp 1200 420 1500 600 ref=" + box.path("seal.png") + " fit=1" + page;
    }
    const std::string ano = box.path("doc.ano");
    if (!ulvtest::writeFile(box.path("marks.txt"), script) ||
        faxtest::run(std::string(ULV_PROGRAM_DIR) + "/bxannotate save " + box.path("fax.tif") + " " + ano +
                     " --objects " + box.path("marks.txt")) != 0)
        return {};
    return ano;
}

}  // namespace

// Every kind as the viewer makes it, in every colour of its two palettes
// (page p: drawing colour p and highlight colour p), burnt into a fine fax
// with text, read back with libtiff: pixel for pixel what `render --mono`
// draws, black solid, other colours as the 50 % dot pattern, highlights as
// their sparse pattern over text that stays black.
TEST(Burning, EveryKindInEveryPaletteColourBurnsInAsTheMonochromeRender) {
    ulvtest::Sandbox box;
    const auto& drawing = viewer::drawingColours();
    const auto& highlight = viewer::highlightColours();
    const int pages = static_cast<int>(drawing.size());
    std::vector<int> colours(drawing.size());
    for (int p = 0; p < pages; ++p) colours[p] = p;
    ASSERT_FALSE(everykind(box, colours).empty());
    const std::string tool = std::string(ULV_PROGRAM_DIR) + "/bxannotate";
    ASSERT_EQ(faxtest::run(tool + " burn " + box.path("doc.ano") + " " + box.path("burnt.tif")), 0);
    const auto burnt = faxtest::readwithlibtiff(box.path("burnt.tif"));
    ASSERT_EQ(burnt.size(), static_cast<std::size_t>(pages));
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE("drawing colour " + hex(drawing[p]) + ", highlight colour " + hex(highlight[p]));
        const faxtest::Page& b = burnt[static_cast<std::size_t>(p)];
        const std::string png = box.path("page" + std::to_string(p) + ".png");
        ASSERT_EQ(faxtest::run(tool + " render " + box.path("doc.ano") + " -o " + png + " --mono --page " +
                               std::to_string(p + 1)),
                  0);
        EXPECT_EQ(burntest::differences(b, png), 0);

        const bool black = drawing[p] == viewer::Rgb{0, 0, 0};
        const double line = black ? 1.0 : 0.5;
        EXPECT_NEAR(blackshare(b, 150, 101, 350, 105), line, 0.02) << "the rectangle's frame";
        EXPECT_EQ(blackshare(b, 120, 120, 380, 280), 0.0) << "inside the rectangle";
        EXPECT_NEAR(blackshare(b, 1130, 101, 1170, 105), line, 0.05) << "the circle's top";
        EXPECT_GT(blackshare(b, 1500, 200, 1560, 230), 0.0) << "the arrow's shaft";
        const double paperUnder = highlight[p] == viewer::Rgb{0, 0, 0} ? 1.0 : 2.0 / 64;
        EXPECT_NEAR(blackshare(b, 504, 104, 896, 144), paperUnder, 0.01) << "paper under the highlight";
        EXPECT_EQ(blackshare(b, 550, 150, 850, 160), 1.0) << "text under the highlight";
        EXPECT_EQ(blackshare(b, 490, 90, 500, 310), 0.0) << "beside the highlight";
        EXPECT_EQ(blackshare(b, 101, 400, 449, 401), black ? 1.0 : 0.0) << "the note's frame";
        EXPECT_GT(blackshare(b, 120, 420, 430, 580), 0.0) << "the note's text";
        EXPECT_EQ(blackshare(b, 560, 470, 840, 530), 0.0) << "the white-out over text";
        EXPECT_EQ(blackshare(b, 900, 420, 1100, 600), 1.0) << "the black-out";
        EXPECT_GT(blackshare(b, 1220, 440, 1480, 580), 0.9) << "the blue stamp";
    }
}

// A tiny annotation file over a 10,000 x 10,000 blank page with a black-out
// the size of the page, drawn by bxannotate in an address space too small
// for one 32-bit image of the page: burnt in and rendered in black and
// white it is drawn; rendered in colour (which needs the page at 32 bits)
// it fails with an error, never a crash, and draws within a larger space.
TEST(Burning, APageSizedBlackOutOnAHugeBlankPageDrawsWithinTheAddressSpace) {
    ulvtest::Sandbox box;
    const std::string tool = std::string(ULV_PROGRAM_DIR) + "/bxannotate", ano = box.path("big.ano");
    ASSERT_TRUE(ulvtest::writeFile(box.path("big.txt"), "blackout 0 0 9999 9999\n"));
    ASSERT_EQ(faxtest::run(tool + " save '&10000x10000x204x196x1x1' " + ano + " --objects " + box.path("big.txt")), 0);
    const struct {
        std::string args, out;
        unsigned long kilobytes;
        int status;
    } runs[] = {
        {"burn " + ano + " ", "burnt.tif", 300000, 0},
        {"render " + ano + " --mono -o ", "mono.png", 300000, 0},
        {"render " + ano + " -o ", "colour.png", 2000000, 0},
        {"render " + ano + " -o ", "small.png", 300000, 1},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.args + r.out + " within " + std::to_string(r.kilobytes) + " KB");
        if (r.status != 0 && ulvtest::addressSanitizer()) continue;  // no cap to run out of
        const std::string out = box.path(r.out);
        EXPECT_EQ(faxtest::run("sh -c '" + ulvtest::addressLimitPrefix(r.kilobytes) + "exec " + tool + " " + r.args +
                               out + "'"),
                  r.status);
        if (r.status != 0) {
            EXPECT_FALSE(std::ifstream(out).good()) << "nothing written";
            continue;
        }
        if (r.out == "burnt.tif") {
            const auto pages = faxtest::readwithlibtiff(out);
            ASSERT_EQ(pages.size(), 1u);
            ASSERT_EQ(pages[0].height, 10000);
            for (const int y : {0, 5000, 9998}) EXPECT_EQ(blackshare(pages[0], 0, y, 1728, y + 1), 1.0) << y;
            EXPECT_EQ(blackshare(pages[0], 0, 9999, 1728, 10000), 0.0) << "the black-out ends before the last row";
        } else {
            // Read no further than the header: the pages' pixels are the burn's.
            const QImageReader reader(QString::fromStdString(out));
            EXPECT_EQ(reader.size(), QSize(10000, 10000));
            EXPECT_EQ(reader.imageFormat(), r.out == "mono.png" ? QImage::Format_Mono : QImage::Format_RGB32);
        }
    }
}

// A page turned by the kit alone, with no view showing it, burns its objects
// in where the turn carries them: a black-out of the image's 200 x 40
// pixels at (100, 20) covers exactly those pixels turned, nothing else.
TEST(Burning, ObjectsTurnWithAPageTurnedWithoutAView) {
    ulvtest::Sandbox box;
    faxtest::Page white;
    white.width = 1728;
    white.height = 400;
    white.yres = 196;
    white.lines.assign(400, faxtest::whiteline());
    ASSERT_TRUE(faxtest::writewithlibtiff(box.path("fax.tif"), {white}));
    const struct {
        std::int16_t code;
        int width, height;
        QRect covered;  // the black-out on the turned page
    } turns[] = {
        {0, 1728, 400, QRect(100, 20, 200, 40)},
        {1, 400, 1728, QRect(340, 100, 40, 200)},
        {2, 1728, 400, QRect(1428, 340, 200, 40)},
        {3, 400, 1728, QRect(20, 1428, 40, 200)},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE("turned " + std::to_string(90 * t.code));
        const std::int16_t h = open(box.path("fax.tif"));
        ASSERT_GE(h, 0);
        qq_SetRotation(h, t.code);
        ASSERT_TRUE(addwhiteout(h, 0, 100, 20, 300, 60));
        const std::string out = box.path("out.tif");
        ASSERT_EQ(qq_AnnMergeFile(h, out.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
        const auto pages = faxtest::readwithlibtiff(out);
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_EQ(pages[0].width, t.width);
        ASSERT_EQ(pages[0].height, t.height);
        int wrong = 0;
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x)
                if (blackat(pages[0], x, y) != t.covered.contains(x, y) && wrong++ < 3)
                    ADD_FAILURE() << x << "," << y;
        EXPECT_EQ(wrong, 0);
    }
}

// Burnt into a fax coded as its pages are, a page without objects is copied
// as its file codes it (its strips byte for byte, bit-reversed for the other
// fill order); a page with objects, and every page of an output coded
// otherwise, is decoded and drawn. Every page shows what it showed.
TEST(Burning, PagesWithoutObjectsAreCopiedUndecoded) {
    ulvtest::Sandbox box;
    std::vector<faxtest::Page> doc;
    for (int p = 0; p < 3; ++p) {
        faxtest::Page page;
        page.width = 1728;
        page.height = 300;
        page.yres = 196;
        page.lines = faxtest::randompage(300, static_cast<unsigned>(p + 7));
        doc.push_back(page);
    }
    const std::string fax = box.path("fax.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(fax, doc, 64));
    const std::int16_t h = open(fax);
    ASSERT_GE(h, 0);
    // A black-out on the second page.
    ASSERT_TRUE(addwhiteout(h, 1, 100, 100, 200, 200));
    auto reversed = [](std::string s) {
        for (char& c : s) {
            std::uint8_t b = static_cast<std::uint8_t>(c), r = 0;
            for (int i = 0; i < 8; ++i) r = static_cast<std::uint8_t>(r | (((b >> i) & 1) << (7 - i)));
            c = static_cast<char>(r);
        }
        return s;
    };
    const struct {
        std::int16_t type;
        bool copied, reverse;
    } outputs[] = {{0, true, false}, {1, true, true}, {2, false, false}};
    for (const auto& o : outputs) {
        SCOPED_TRACE("type " + std::to_string(o.type));
        const std::string out = box.path("out" + std::to_string(o.type) + ".tif");
        ASSERT_EQ(qq_AnnMergeFile(h, out.c_str(), o.type, 0, 2, 0, 0, 0, 0, 0, 0), 0);
        const auto pages = faxtest::readwithlibtiff(out);
        ASSERT_EQ(pages.size(), 3u);
        for (int p = 0; p < 3; ++p) {
            std::vector<std::string> want = faxtest::rawstrips(fax, p);
            if (o.reverse)
                for (std::string& s : want) s = reversed(s);
            EXPECT_EQ(faxtest::rawstrips(out, p) == want, o.copied && p != 1) << "page " << p;
            int wrong = 0;
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 1728; ++x) {
                    const bool under = p == 1 && x >= 100 && x < 200 && y >= 100 && y < 200;
                    wrong += blackat(pages[p], x, y) != (under || blackat(doc[p], x, y));
                }
            EXPECT_EQ(wrong, 0) << "page " << p;
        }
    }
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
}

// A handle turned with qq_SetRotation burns its objects in as `render --mono
// --rotate` draws them, pixel for pixel: every kind on a fine fax with text,
// in black, in drawing colours burnt as dot patterns and in highlight colours
// over the text, each turn read back with libtiff.
TEST(Burning, ATurnedPageBurnsInAsTheTurnedMonochromeRender) {
    ulvtest::Sandbox box;
    // Page 1 black, pages 2 and 3 colours of the dot patterns.
    const std::vector<int> colours = {0, 1, 4};
    const int pages = static_cast<int>(colours.size());
    const std::string ano = everykind(box, colours), tool = std::string(ULV_PROGRAM_DIR) + "/bxannotate";
    ASSERT_FALSE(ano.empty());
    for (const std::int16_t code : {1, 2, 3}) {
        SCOPED_TRACE("turned " + std::to_string(90 * code));
        char name[QQ_NAME_BUFFER] = {};
        std::strcpy(name, ano.c_str());
        const std::int16_t h = qq_AnnOpenFile(0, name, 0, 1);
        ASSERT_GE(h, 0) << qq_GetLastError();
        qq_SetRotation(h, code);
        const std::string out = box.path("turned.tif");
        ASSERT_EQ(qq_AnnMergeFile(h, out.c_str(), 0, 0, static_cast<std::int16_t>(pages - 1), 0, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
        const auto burnt = faxtest::readwithlibtiff(out);
        ASSERT_EQ(burnt.size(), static_cast<std::size_t>(pages));
        for (int p = 0; p < pages; ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            const faxtest::Page& b = burnt[static_cast<std::size_t>(p)];
            const std::string png = box.path("turned.png");
            ASSERT_EQ(faxtest::run(tool + " render " + ano + " -o " + png + " --mono --rotate " +
                                   std::to_string(90 * code) + " --page " + std::to_string(p + 1)),
                      0);
            EXPECT_EQ(burntest::differences(b, png), 0);
        }
    }
}

// Template fields are placeholders: a page holding a text field, a filled
// field of the other kind and a note burns in with the note alone, at
// every turn, and `render --mono --rotate` draws the same pixels; beside
// the note the page is left as it was.
TEST(Burning, TemplateFieldsAreLeftOutOfTheBurnAndTheMonochromeRenderAtEveryTurn) {
    ulvtest::Sandbox box;
    faxtest::Page paper;
    paper.width = 1728;
    paper.height = 700;
    paper.yres = 196;
    for (int y = 0; y < paper.height; ++y)
        paper.lines.push_back(y % 40 < 6 ? faxtest::blackruns({{120, 1500}}) : faxtest::whiteline());
    ASSERT_TRUE(faxtest::writewithlibtiff(box.path("fax.tif"), {paper}));
    const std::string ano = box.path("doc.ano"), tool = std::string(ULV_PROGRAM_DIR) + "/bxannotate";
    ASSERT_TRUE(ulvtest::writeFile(box.path("marks.txt"),
                                   "field 100 100 600 220 number=1 text=Recipient\n"
                                   "field 700 300 1400 460 number=2 kind=5 fill=#FFFFFF opaque=1 text=\"Fax number\"\n"
                                   "note 100 520 400 640 text=Seen\n"));
    ASSERT_EQ(faxtest::run(tool + " save " + box.path("fax.tif") + " " + ano + " --objects " + box.path("marks.txt")),
              0);
    for (const std::int16_t code : {0, 1, 2, 3}) {
        SCOPED_TRACE("turned " + std::to_string(90 * code));
        char name[QQ_NAME_BUFFER] = {};
        std::strcpy(name, ano.c_str());
        const std::int16_t h = qq_AnnOpenFile(0, name, 0, 1);
        ASSERT_GE(h, 0) << qq_GetLastError();
        _ann_base_record_struct base{};
        int fields = 0;
        for (std::uint32_t o = an_GetFirstBase(qq_AnnGetHandle(h), &base); o;
             o = an_GetNextBase(qq_AnnGetHandle(h), &base))
            fields += base.field.number != 0;
        EXPECT_EQ(fields, 2) << "the fields are in the file";
        qq_SetRotation(h, code);
        const std::string out = box.path("burnt.tif");
        ASSERT_EQ(qq_AnnMergeFile(h, out.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
        const auto burnt = faxtest::readwithlibtiff(out);
        ASSERT_EQ(burnt.size(), 1u);
        const std::string png = box.path("render.png");
        ASSERT_EQ(faxtest::run(tool + " render " + ano + " -o " + png + " --mono --rotate " + std::to_string(90 * code)),
                  0);
        EXPECT_EQ(burntest::differences(burnt[0], png), 0);
        // The page turned back: the fax's own pixels everywhere but under the note.
        const QImage turned = QImage(QString::fromStdString(png)).transformed(QTransform().rotate(-90 * code));
        ASSERT_EQ(turned.size(), QSize(paper.width, paper.height));
        int changed = 0, note = 0;
        for (int y = 0; y < paper.height; ++y)
            for (int x = 0; x < paper.width; ++x) {
                const bool differs = (turned.pixel(x, y) == qRgb(0, 0, 0)) != blackat(paper, x, y);
                (x >= 100 && x <= 400 && y >= 520 && y <= 640 ? note : changed) += differs;
            }
        EXPECT_EQ(changed, 0) << "pixels changed outside the note";
        EXPECT_GT(note, 0) << "the note is burnt in";
    }
}

// A document without notes is burnt in and rendered without the font
// library: with a font configuration that cannot be read (which the font
// library would complain of on stderr) both say nothing and succeed.
TEST(Burning, ADocumentWithoutNotesIsBurntWithoutTheFontLibrary) {
    ulvtest::Sandbox box;
    writefax(box.path("fax.tif"), 2);
    const std::string ano = box.path("doc.ano"), tool = std::string(ULV_PROGRAM_DIR) + "/bxannotate";
    ASSERT_TRUE(ulvtest::writeFile(box.path("marks.txt"), "rect 100 100 400 300 page=1\n"
                                                          "highlight 500 100 900 300 page=1\n"
                                                          "circle 1000 100 1300 300 page=2\n"
                                                          "arrow 1400 120 1650 300 head=4 page=2\n"
                                                          "blackout 900 320 1100 390 page=2\n"));
    ASSERT_EQ(faxtest::run(tool + " save " + box.path("fax.tif") + " " + ano + " --objects " + box.path("marks.txt")),
              0);
    const std::string env = "env FONTCONFIG_FILE=" + box.path("missing/fonts.conf") + " ";
    for (const std::string& command :
         {"burn " + ano + " " + box.path("burnt.tif"), "render " + ano + " --mono --page 2 -o " + box.path("p.png")}) {
        SCOPED_TRACE(command);
        std::string said;
        EXPECT_EQ(faxtest::run(env + tool + " " + command, &said), 0);
        EXPECT_EQ(said, "");
    }
    EXPECT_EQ(faxtest::readwithlibtiff(box.path("burnt.tif")).size(), 2u);
}

// Notes made smaller than their texts (as by hand) on a short page 1 and a
// tall page 2, near their tops and their bottoms: listed by bxannotate, read
// by a layer handle without a view, burnt in and rendered each stands where
// its own page puts it, from its top down to what its text needs at 100 %
// (up from the page's bottom where it reaches it); a save keeps them so.
TEST(Burning, NotesSmallerThanTheirTextsStandInTheirOwnPageEverywhere) {
    ulvtest::Sandbox box;
    using namespace anotest;
    const int heights[] = {1200, 2200};
    const int tops[][2] = {{500, 1150}, {1500, 2150}};
    Bytes f = header(0, 92);
    for (int p = 0; p < 2; ++p) {
        if (p == 1) f.set32(92, static_cast<std::uint32_t>(f.size()));
        pageRecord(f, 0, static_cast<std::uint16_t>(p), "&1728x" + std::to_string(heights[p]) + "x204x196x1x1", 0, 0,
                   0, 2);
        for (const int top : tops[p]) {
            objectHeader(f, ANN_TYPE_POSTIT, 1000, static_cast<std::int16_t>(top), 1100,
                         static_cast<std::int16_t>(top + 10), 0, 1, ANN_SRCAND);
            noteRecord(f, "Sender\nDate\nPage");
        }
    }
    const std::string ano = box.path("small.ano"), tool = std::string(ULV_PROGRAM_DIR) + "/bxannotate";
    writeAll(ano, f.b);

    // A layer handle without a view reads them; what 100 % needs is the reference.
    char name[QQ_NAME_BUFFER] = {};
    std::strcpy(name, ano.c_str());
    const std::int16_t h = qq_AnnOpenFile(0, name, 0, 1);
    ASSERT_GE(h, 0) << qq_GetLastError();
    const std::int16_t session = qq_AnnGetHandle(h);
    _ann_base_record_struct b{};
    ASSERT_NE(an_GetFirstBase(session, &b), 0u);
    const int room = notetest::roomAt100(session, b.hObject);
    ASSERT_GT(room, 60) << "three lines";
    struct place {
        int page, top, bottom;
    };
    std::vector<place> expected;
    for (int p = 0; p < 2; ++p)
        for (const int top : tops[p])
            expected.push_back(top + room <= heights[p] ? place{p, top, top + room}
                                                        : place{p, heights[p] - room, heights[p]});
    auto text = [](const place& n) {
        return std::to_string(n.page + 1) + " note 1000 " + std::to_string(n.top) + " 1100 " +
               std::to_string(n.bottom);
    };
    std::string wanted;
    for (const place& n : expected) wanted += text(n) + "\n";
    std::string read;
    for (std::uint32_t o = an_GetFirstBase(session, &b); o; o = an_GetNextBase(session, &b))
        read += text({b.page, b.top, b.bottom}) + "\n";
    EXPECT_EQ(read, wanted) << "read by a layer handle without a view";
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);

    // bxannotate's file session lists them so, and a save keeps them.
    auto listed = [&](const std::string& file) {
        std::string out, kept;
        EXPECT_EQ(faxtest::run(tool + " list " + file, &out), 0);
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string page, kind, l, t, r, bottom;
            words >> page >> kind >> l >> t >> r >> bottom;
            kept += page + " " + kind + " " + l + " " + t + " " + r + " " + bottom + "\n";
        }
        return kept;
    };
    EXPECT_EQ(listed(ano), wanted) << "listed";
    ASSERT_EQ(faxtest::run(tool + " save " + ano + " " + box.path("saved.ano")), 0);
    EXPECT_EQ(listed(box.path("saved.ano")), wanted) << "saved and listed again";

    // Burnt in and rendered alike: each note's frame on exactly its rows.
    ASSERT_EQ(faxtest::run(tool + " burn " + ano + " " + box.path("burnt.tif")), 0);
    const auto burnt = faxtest::readwithlibtiff(box.path("burnt.tif"));
    ASSERT_EQ(burnt.size(), 2u);
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const faxtest::Page& page = burnt[static_cast<std::size_t>(p)];
        ASSERT_EQ(page.height, heights[p]);
        std::string frames;
        for (int y = 0; y < page.height; ++y)
            if (blackat(page, 1000, y) && (y == 0 || !blackat(page, 1000, y - 1))) {
                int end = y;
                while (end < page.height && blackat(page, 1000, end)) ++end;
                frames += text({p, y, end}) + "\n";
            }
        std::string want;
        for (const place& n : expected)
            if (n.page == p) want += text(n) + "\n";
        EXPECT_EQ(frames, want) << "the frames' left edges burnt in";
        const std::string png = box.path("page.png");
        ASSERT_EQ(faxtest::run(tool + " render " + ano + " -o " + png + " --mono --page " + std::to_string(p + 1)), 0);
        EXPECT_EQ(burntest::differences(page, png), 0);
    }
}
