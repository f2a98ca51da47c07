// The imaging kit against real peers: fax files from ghostscript, fax2tiff
// and tiffcp read by the kit and compared with libtiff's decoding; blank
// pages, embedded images, rotation, enhancement, the palette load, the fax
// writer (checked with tiffinfo and tiffcmp, its PCX with Pillow) and
// bxannotate (its PDF pages counted by ghostscript).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QThreadPool>

#include <tiffio.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "faxfiles.h"
#include "pillowimage.h"
#include "sandbox.h"
#include "targetrig.h"
#include "ulvimaging/drawahead.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"
#include "ulvimaging/readahead.h"

namespace {

const char* kText = R"(%!
/Helvetica findfont 14 scalefont setfont
1 1 2 { /p exch def
  72 760 moveto (Page ) show p 3 string cvs show
  0 1 30 { /i exch def 60 730 i 14 mul sub moveto
    (Kit fixture: the quick brown fox jumps over the lazy dog, 0123456789 ) show i p mul 5 string cvs show } for
  0.5 setlinewidth 60 40 moveto 540 40 lineto stroke
  showpage } for
)";

std::string bxannotate() { return std::string(ULV_PROGRAM_DIR) + "/bxannotate"; }

// One page of the kit as rendered (scale 100, nearest pixel): true = white.
std::vector<std::vector<bool>> kitpixels(const std::string& reference, int page) {
    std::vector<std::vector<bool>> rows;
    const std::int16_t h = qq_OpenFile(reference.c_str());
    if (h < 0) return rows;
    if (page >= 0) qq_SetPage(h, static_cast<std::int16_t>(page));  // else as the reference says
    qq_SetCompressionOptions(h, 0);
    const std::uint32_t b = qq_LoadBitmap(h, nullptr);
    qq_CloseFile(h);
    if (!b) return rows;
    const QImage& img = *ulvimaging::bitmapimage(b);
    for (int y = 0; y < img.height(); ++y) {
        std::vector<bool> r(img.width());
        for (int x = 0; x < img.width(); ++x) r[x] = qGray(img.pixel(x, y)) >= 128;
        rows.push_back(std::move(r));
    }
    qq_DeleteBitmap(b);
    return rows;
}

// libtiff's decoding of a bilevel page at fine spacing (standard lines twice).
std::vector<std::vector<bool>> libtiffpixels(const std::string& path, int page) {
    const auto pages = faxtest::readwithlibtiff(path);
    std::vector<std::vector<bool>> rows;
    if (page >= static_cast<int>(pages.size())) return rows;
    const faxtest::Page& p = pages[page];
    const int rep = p.yres <= 100 ? 2 : 1;
    for (const auto& line : p.lines) {
        std::vector<bool> r(p.width);
        for (int x = 0; x < p.width; ++x) r[x] = (line[x >> 3] >> (7 - (x & 7))) & 1;
        for (int i = 0; i < rep; ++i) rows.push_back(r);
    }
    return rows;
}

int blacks(const std::vector<std::vector<bool>>& rows) {
    int n = 0;
    for (const auto& r : rows)
        for (bool w : r) n += !w;
    return n;
}

int pdfpages(const std::string& pdf) {
    std::string out;
    faxtest::run("gs -q -dNODISPLAY -dNOSAFER -c \"(" + pdf + ") (r) file runpdfbegin pdfpagecount = quit\"", &out);
    return std::atoi(out.c_str());
}

class Kit : public ::testing::Test {
protected:
    ulvtest::Sandbox box;
    void SetUp() override { qq_GetLastError(); }

    std::string gs(const std::string& device, const std::string& name, const std::string& extra = "") {
        const std::string ps = box.path("text.ps"), out = box.path(name);
        faxtest::writefile(ps, kText);
        EXPECT_EQ(faxtest::run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + device + " " + extra +
                               " -sPAPERSIZE=a4 -sOutputFile='" + out + "' '" + ps + "'"),
                  0);
        return out;
    }
};

// Every peer's fax, page by page, against libtiff.
TEST_F(Kit, FaxPagesOfEveryPeerMatchLibtiff) {
    const std::string mh = gs("tiffg3", "mh.tif", "-r204x196");
    const std::string raw = gs("faxg3", "raw.g3", "-r204x98");
    const std::string fx = box.path("fax2tiff.tif");
    ASSERT_EQ(faxtest::run("fax2tiff -M -R 98 -o '" + fx + "' '" + raw + "'"), 0);
    const std::string lsb = box.path("msb.tif");
    ASSERT_EQ(faxtest::run("tiffcp -f msb2lsb -c g3:1d:fill '" + mh + "' '" + lsb + "'"), 0);
    struct Case {
        std::string name, path;
        int pages;
        int vdpi;
    } cases[] = {
        {"ghostscript MH fine", mh, 2, 196},
        {"ghostscript 2-D G3", gs("tiffg32d", "g32d.tif", "-r204x196"), 2, 196},
        {"ghostscript Group 4", gs("tiffg4", "g4.tif", "-r204x196"), 2, 196},
        {"ghostscript MH standard", gs("tiffg3", "std.tif", "-r204x98"), 2, 196},
        {"fax2tiff standard", fx, 1, 196},
        {"tiffcp fill order 1", lsb, 2, 196},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int16_t h = qq_OpenFile(c.path.c_str());
        ASSERT_GE(h, 0) << qq_GetLastError();
        EXPECT_EQ(qq_GetNumberOfPages(h), c.pages);
        EXPECT_EQ(qq_GetHzDPI(h), 204);
        EXPECT_EQ(qq_GetVertDPI(h), c.vdpi);
        EXPECT_EQ(qq_GetBitsPerPel(h), 1);
        qq_CloseFile(h);
        for (int p = 0; p < c.pages; ++p) {
            const auto want = libtiffpixels(c.path, p);
            const auto got = kitpixels(c.path, p);
            ASSERT_FALSE(want.empty());
            EXPECT_GT(blacks(want), 1000);
            EXPECT_TRUE(got == want) << "page " << p;
        }
    }
}

TEST_F(Kit, JpegColourPageMatchesLibtiffAndRefusesTwoColours) {
    const std::string rgb = gs("tiff24nc", "rgb.tif", "-r50"), jpeg = box.path("jpeg.tif");
    ASSERT_EQ(faxtest::run("tiffcp -r 16 -c jpeg '" + rgb + "' '" + jpeg + "'"), 0);
    TIFF* t = TIFFOpen(jpeg.c_str(), "r");
    ASSERT_NE(t, nullptr);
    std::uint32_t w = 0, hgt = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &hgt);
    std::vector<std::uint32_t> want(static_cast<std::size_t>(w) * hgt);
    ASSERT_TRUE(TIFFReadRGBAImageOriented(t, w, hgt, want.data(), ORIENTATION_TOPLEFT, 0));
    TIFFClose(t);

    const std::int16_t h = qq_OpenFile(jpeg.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(qq_GetBitsPerPel(h), 24);
    const std::uint32_t b = qq_LoadBitmap(h, nullptr);
    ASSERT_NE(b, 0u);
    const QImage& img = *ulvimaging::bitmapimage(b);
    ASSERT_EQ(img.width(), static_cast<int>(w));
    ASSERT_EQ(img.height(), static_cast<int>(hgt));
    int differ = 0;
    for (std::uint32_t y = 0; y < hgt; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t p = want[y * w + x];
            differ += img.pixel(x, y) != qRgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p));
        }
    EXPECT_EQ(differ, 0);
    qq_DeleteBitmap(b);

    qq_palette_s two{0x300, 2, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    EXPECT_EQ(qq_LoadBitmap(h, &two), 0u) << "a colour page has more colours than the palette";
    qq_CloseFile(h);
}

TEST_F(Kit, ImageInsideABiggerFileByOffsetAndLength) {
    const std::string fax = gs("tiffg4", "g4.tif", "-r204x196");
    const std::string bytes = faxtest::readfile(fax);
    const std::string outer = box.path("outer.ano");
    faxtest::writefile(outer, std::string(1234, 'A') + bytes + std::string(77, 'Z'));
    const std::string ref = outer + ";1234;" + std::to_string(bytes.size());
    EXPECT_TRUE(kitpixels(ref, 0) == libtiffpixels(fax, 0));
    EXPECT_TRUE(kitpixels(ref + ";1", -1) == libtiffpixels(fax, 1)) << "a page after the length";
    // Backslashes name the same file.
    std::string windows = ref;
    for (char& c : windows)
        if (c == '/') c = '\\';
    EXPECT_TRUE(kitpixels(windows, 0) == libtiffpixels(fax, 0));

    for (const std::string& bad : {outer + ";1234;99999999", outer + ";0;100", outer + ";1235;" +
                                   std::to_string(bytes.size())}) {
        EXPECT_EQ(qq_OpenFile(bad.c_str()), -1) << bad;
        EXPECT_EQ(qq_GetLastError(), -6);
    }
}

TEST_F(Kit, BlankPageSpecs) {
    struct Case {
        const char* spec;
        int width, height, hdpi, vdpi, bits, pages;
    } good[] = {
        {"&1728x2200x204x196x1x1x", 1728, 2200, 204, 196, 1, 1},
        {"&1728x2200x204x196x1x1", 1728, 2200, 204, 196, 1, 1},
        {"&800x600x100x100x24x3", 800, 600, 100, 100, 24, 3},
        {"&10x20x0x0x1", 10, 20, 0, 0, 1, 1},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.spec);
        const std::int16_t h = qq_OpenFile(c.spec);
        ASSERT_GE(h, 0);
        EXPECT_EQ(qq_GetTrueImgWidth(h), c.width);
        EXPECT_EQ(qq_GetTrueImgHeight(h), c.height);
        EXPECT_EQ(qq_GetHzDPI(h), c.hdpi);
        EXPECT_EQ(qq_GetVertDPI(h), c.vdpi);
        EXPECT_EQ(qq_GetBitsPerPel(h), c.bits);
        EXPECT_EQ(qq_GetNumberOfPages(h), c.pages);
        const auto px = kitpixels(c.spec, 0);
        EXPECT_EQ(blacks(px), 0);
        qq_CloseFile(h);
    }
    for (const char* bad : {"&", "&1728x2200x204x196", "&1728x2200x204x196x1x1xx", "&0x10x1x1x1", "&1728xx2200x1x1x1",
                            "&99999x99999x1x1x1x1", "&10x10x1x1x3x1", "&10x10x1x1x1x1x1x1", "&-5x10x1x1x1"}) {
        EXPECT_EQ(qq_OpenFile(bad), -1) << bad;
        EXPECT_EQ(qq_GetLastError(), -6) << bad;
    }
}

// A 40 x 20 page with a black 4 x 2 mark in its top-left corner, through each
// rotation: the size swaps and the mark goes round clockwise.
TEST_F(Kit, AsymmetricPageThroughEachRotation) {
    QImage src(40, 20, QImage::Format_RGB32);
    src.fill(Qt::white);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) src.setPixel(x, y, qRgb(0, 0, 0));
    const std::string bmp = box.path("mark.bmp");
    ASSERT_TRUE(src.save(QString::fromStdString(bmp), "BMP"));
    struct Case {
        int code, width, height;
        QRect mark;
    } cases[] = {
        {0, 40, 20, QRect(0, 0, 4, 2)},
        {1, 20, 40, QRect(18, 0, 2, 4)},
        {2, 40, 20, QRect(36, 18, 4, 2)},
        {3, 20, 40, QRect(0, 36, 2, 4)},
    };
    const std::int16_t h = qq_OpenFile(bmp.c_str());
    ASSERT_GE(h, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        qq_SetRotation(h, static_cast<std::int16_t>(c.code));
        const std::uint32_t b = qq_LoadBitmap(h, nullptr);
        ASSERT_NE(b, 0u);
        const QImage& img = *ulvimaging::bitmapimage(b);
        ASSERT_EQ(img.width(), c.width);
        ASSERT_EQ(img.height(), c.height);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ASSERT_EQ(qGray(img.pixel(x, y)) < 128, c.mark.contains(x, y)) << x << "," << y;
        qq_DeleteBitmap(b);
    }
    EXPECT_EQ(qq_GetRotation(h), 3);
    EXPECT_EQ(qq_SetRotation(h, 4), -1);
    qq_CloseFile(h);
}

// Lines one pixel wide in odd columns: nearest pixel at 50 % loses them,
// black-keeping keeps them, the grey levels shade them (darker with the
// level); at 100 % level 1 the page stays bilevel.
TEST_F(Kit, ScaleStretchAndEnhancementLevels) {
    faxtest::Page page;
    page.width = 1728;
    page.yres = 196;
    std::vector<std::pair<int, int>> runs;
    for (int x = 101; x < 1700; x += 10) runs.push_back({x, x + 1});
    for (int y = 0; y < 400; ++y) page.lines.push_back(faxtest::blackruns(runs));
    page.height = 400;
    const std::string path = box.path("lines.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(path, {page}));

    const std::int16_t h = qq_OpenFile(path.c_str());
    ASSERT_GE(h, 0);
    auto render = [&](int scale, int stretch, int level, std::vector<int>* greys) {
        qq_SetScalingOptions(h, static_cast<std::int16_t>(scale), static_cast<std::int16_t>(stretch));
        qq_SetCompressionOptions(h, static_cast<std::int16_t>(level));
        const std::uint32_t b = qq_LoadBitmap(h, nullptr);
        const QImage img = *ulvimaging::bitmapimage(b);
        qq_DeleteBitmap(b);
        if (greys) {
            greys->clear();
            for (int x = 0; x < img.width(); ++x) greys->push_back(qGray(img.pixel(x, 0)));
        }
        return img;
    };
    std::vector<int> g;
    QImage img = render(50, 100, 0, &g);
    EXPECT_EQ(img.size(), QSize(864, 200));
    EXPECT_EQ(*std::min_element(g.begin(), g.end()), 255) << "nearest pixel drops the odd columns";
    render(50, 100, 1, &g);
    EXPECT_EQ(std::count(g.begin(), g.end(), 0), 160) << "black kept";
    EXPECT_EQ(std::count(g.begin(), g.end(), 255), 864 - 160);
    int previous = 256;
    for (int level = 2; level <= 5; ++level) {
        render(50, 100, level, &g);
        const int shade = g[50];  // the column covering 100..101
        EXPECT_GT(shade, 0) << level;
        EXPECT_LT(shade, previous) << level;
        previous = shade;
    }
    img = render(100, 100, 1, nullptr);
    for (int x = 0; x < img.width(); ++x) {
        const int v = qGray(img.pixel(x, 10));
        ASSERT_TRUE(v == 0 || v == 255);
    }
    EXPECT_EQ(render(50, 200, 1, nullptr).size(), QSize(864, 400)) << "stretch scales down only";
    EXPECT_EQ(qq_GetScale(h), 50);
    EXPECT_EQ(qq_GetStretch(h), 200);
    EXPECT_EQ(qq_SetScalingOptions(h, 0, 100), -1);
    EXPECT_EQ(qq_SetCompressionOptions(h, 6), -1);
    EXPECT_EQ(qq_GetLastError(), -40);

    qq_SetScalingOptions(h, 100, 100);
    qq_SetCompressionOptions(h, 1);
    qq_palette_s two{0x300, 2, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    const std::uint32_t b = qq_LoadBitmap(h, &two);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(ulvimaging::bitmapdepth(b), 1);
    EXPECT_EQ(qq_DeleteBitmap(b), 1);
    EXPECT_EQ(qq_DeleteBitmap(b), 0);
    qq_CloseFile(h);
}

// Fine fax pages 1728 pixels wide of random runs, one seed a page from `seed`.
std::vector<faxtest::Page> randomfinepages(int count, int height, unsigned seed) {
    std::vector<faxtest::Page> pages(static_cast<std::size_t>(count));
    for (int p = 0; p < count; ++p) {
        pages[p].width = 1728;
        pages[p].height = height;
        pages[p].yres = 196;
        pages[p].lines = faxtest::randompage(height, seed + static_cast<unsigned>(p));
    }
    return pages;
}

// Page turns draw into the buffer of a page rendered before only when no
// bitmap shares it any more: a bitmap still held keeps its pixels through
// later loads, and a page drawn into a let-go buffer is the page itself.
TEST_F(Kit, APageHeldKeepsItsPixelsThroughLaterLoads) {
    const std::string path = box.path("three.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(path, randomfinepages(3, 300, 11)));
    const std::int16_t h = qq_OpenFile(path.c_str());
    ASSERT_GE(h, 0);
    qq_SetScalingOptions(h, 58, 100);
    qq_SetCompressionOptions(h, 4);
    auto load = [&](int page) {
        qq_SetPage(h, static_cast<std::int16_t>(page));
        return qq_LoadBitmap(h, nullptr);
    };
    // Each page alone, as a first load draws it.
    std::vector<QImage> alone;
    for (int p = 0; p < 3; ++p) {
        const std::uint32_t b = load(p);
        ASSERT_NE(b, 0u);
        alone.push_back(ulvimaging::bitmapimage(b)->copy());
        qq_DeleteBitmap(b);
    }
    ASSERT_NE(alone[0], alone[1]);
    // A view's turns: each page held while the next loads, then let go.
    std::uint32_t shown = load(0);
    for (int turn = 1; turn <= 6; ++turn) {
        SCOPED_TRACE(turn);
        const std::uint32_t next = load(turn % 3);
        ASSERT_NE(next, 0u);
        EXPECT_EQ(*ulvimaging::bitmapimage(shown), alone[(turn - 1) % 3]) << "the page held changed";
        EXPECT_EQ(*ulvimaging::bitmapimage(next), alone[turn % 3]);
        qq_DeleteBitmap(shown);
        shown = next;
    }
    qq_DeleteBitmap(shown);
    qq_CloseFile(h);
}

// A page at 100 % is drawn into the memory of a page image let go before
// (a page opened and shown anew, another page a little smaller), never
// into memory mapped afresh: each such load would fault in or map its
// megabytes again. Its pixels are its own page's all the same.
TEST_F(Kit, APageShownAgainAtFullSizeIsDrawnIntoMemoryAlreadyMapped) {
    const std::string tall = box.path("tall.tif"), shorter = box.path("shorter.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(tall, randomfinepages(2, 2200, 31)));
    ASSERT_TRUE(faxtest::writewithlibtiff(shorter, randomfinepages(1, 2000, 41)));
    auto faults = [] {
        rusage ru{};
        getrusage(RUSAGE_THREAD, &ru);
        return ru.ru_minflt;
    };
    // Opened, shown at 100 % and level 1, let go and closed, as a display
    // of one page does; the page's pixels (true white) and the faults taken.
    auto show = [&](const std::string& path, int page, long& faulted) {
        const long before = faults();
        std::vector<std::vector<bool>> rows;
        const std::int16_t h = qq_OpenFile(path.c_str());
        if (h < 0) return rows;
        qq_SetPage(h, static_cast<std::int16_t>(page));
        const std::uint32_t b = qq_LoadBitmap(h, nullptr);
        if (b) {
            faulted = faults() - before;
            const QImage& img = *ulvimaging::bitmapimage(b);
            for (int y = 0; y < img.height(); ++y) {
                std::vector<bool> r(static_cast<std::size_t>(img.width()));
                const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                for (int x = 0; x < img.width(); ++x) r[x] = line[x] == 0xFFFFFFFFu;
                rows.push_back(std::move(r));
            }
            qq_DeleteBitmap(b);
        }
        qq_CloseFile(h);
        return rows;
    };
    long faulted = 0;
    ASSERT_EQ(show(tall, 0, faulted), libtiffpixels(tall, 0));  // the first: fresh memory
    const long pages = 1728L * 4 * 2200 / sysconf(_SC_PAGESIZE);
    const struct {
        const char* road;
        const std::string& path;
        int page;
    } again[] = {{"the same page", tall, 0}, {"the next page", tall, 1}, {"a smaller page", shorter, 0},
                 {"the first again", tall, 0}};
    for (const auto& a : again) {
        SCOPED_TRACE(a.road);
        faulted = pages;
        EXPECT_EQ(show(a.path, a.page, faulted), libtiffpixels(a.path, a.page));
        EXPECT_LT(faulted, pages / 4) << "the image's memory was faulted in anew";
    }
}

// A picture drawn ahead is what the load it was drawn for draws, and no
// other load gets it: a load of another page or at another scale or level
// draws its own, and the load it was drawn for still gets the right one.
TEST_F(Kit, APictureDrawnAheadGoesOnlyToTheLoadItWasDrawnFor) {
    const std::string path = box.path("two.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(path, randomfinepages(2, 1100, 21)));
    const std::int16_t h = qq_OpenFile(path.c_str()), plain = qq_OpenFile(path.c_str());
    ASSERT_GE(h, 0);
    ASSERT_GE(plain, 0);
    auto load = [](std::int16_t image, int page, int scale, int level) {
        qq_SetPage(image, static_cast<std::int16_t>(page));
        qq_SetScalingOptions(image, static_cast<std::int16_t>(scale), 100);
        qq_SetCompressionOptions(image, static_cast<std::int16_t>(level));
        const std::uint32_t b = qq_LoadBitmap(image, nullptr);
        QImage img = b ? ulvimaging::bitmapimage(b)->copy() : QImage();
        if (b) qq_DeleteBitmap(b);
        return img;
    };
    const struct {
        const char* road;
        int page, scale, level;
    } loads[] = {
        {"the load it was drawn for", 0, 58, 4},
        {"another page", 1, 58, 4},
        {"another scale", 0, 50, 4},
        {"another level", 0, 58, 2},
    };
    for (const auto& l : loads) {
        SCOPED_TRACE(l.road);
        qq_SetPage(h, 0);
        qq_SetScalingOptions(h, 58, 100);
        qq_SetCompressionOptions(h, 4);
        ASSERT_TRUE(ulvimaging::drawahead(h));
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));  // drawn
        EXPECT_TRUE(ulvimaging::drawaheadheld(h));
        const QImage got = load(h, l.page, l.scale, l.level);
        ASSERT_FALSE(got.isNull());
        EXPECT_EQ(got, load(plain, l.page, l.scale, l.level));
        if (l.page == 0 && l.scale == 58 && l.level == 4) {
            EXPECT_FALSE(ulvimaging::drawaheadheld(h)) << "not taken";
        }
        if (l.page != 0) {
            EXPECT_FALSE(ulvimaging::drawaheadheld(h)) << "another page's picture kept";
        }
        // The load it was drawn for, after the others.
        EXPECT_EQ(load(h, 0, 58, 4), load(plain, 0, 58, 4));
        EXPECT_FALSE(ulvimaging::drawaheadheld(h));
    }
    qq_CloseFile(plain);
    qq_CloseFile(h);
}

// The first page read ahead while a program starts is what its display
// shows: the page of the file as the file is then, whatever was read ahead.
TEST_F(Kit, APageReadAheadIsThePageOfTheFileAsItIsShown) {
    const std::string g4 = gs("tiffg4", "g4.tif", "-r204x196");
    const std::string other = gs("tiffg4", "other.tif", "-r204x98");
    const auto want = libtiffpixels(g4, 0);
    ASSERT_FALSE(want.empty());
    ASSERT_NE(libtiffpixels(other, 0), want);

    ulvimaging::readahead(g4);
    EXPECT_TRUE(ulvimaging::readaheadkept());
    EXPECT_EQ(kitpixels(g4, -1), want);
    EXPECT_FALSE(ulvimaging::readaheadkept()) << "the display did not take the page read ahead";

    const std::string shown = box.path("shown.tif");
    const struct {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"replaced by another file", [&] {
             ASSERT_TRUE(faxtest::writefile(shown + ".new", faxtest::readfile(other)));
             ASSERT_EQ(std::rename((shown + ".new").c_str(), shown.c_str()), 0);
         }},
        {"rewritten in place", [&] {
             const std::string bytes = faxtest::readfile(other);
             const int fd = ::open(shown.c_str(), O_WRONLY | O_TRUNC);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
             ::close(fd);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        ASSERT_TRUE(faxtest::writefile(shown, faxtest::readfile(g4)));
        ulvimaging::readahead(shown);
        ASSERT_TRUE(ulvimaging::readaheadkept());
        c.apply();
        EXPECT_EQ(kitpixels(shown, -1), libtiffpixels(other, 0));
    }

    // What is not read ahead is shown as ever: a fax of the fax library, no
    // file, a FIFO (never waited for), a PNG.
    const std::string mh = gs("tiffg3", "mh.tif", "-r204x196");
    const std::string fifo = box.path("fifo.tif");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string png = box.path("page.png");
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(QString::fromStdString(png)));
    for (const std::string& path : {mh, box.path("missing.tif"), fifo, png}) {
        SCOPED_TRACE(path);
        ulvimaging::readahead(path);
        EXPECT_FALSE(ulvimaging::readaheadkept());
    }
    EXPECT_EQ(kitpixels(mh, -1), libtiffpixels(mh, 0));
}

// The display's scaling by its definition, pixel by pixel: a target pixel
// covers the source block [x W / tw, (x + 1) W / tw) across and the same
// down (at least one pixel each way); level 0 takes its first pixel, 1 is
// white only when the whole block is, 2..5 grey by the block's share of
// white raised to 1, 1, 1.5, 2, 3; then the page is turned clockwise.
QImage definedscale(const std::vector<std::vector<bool>>& px, int scale, int stretch, int level, int rotation) {
    const int w = static_cast<int>(px[0].size()), h = static_cast<int>(px.size());
    const int tw = std::max(1, w * scale / 100), th = std::max(1, h * scale * stretch / 10000);
    const double power = level <= 2 ? 1.0 : level == 3 ? 1.5 : level == 4 ? 2.0 : 3.0;
    QImage out(tw, th, QImage::Format_RGB32);
    for (int y = 0; y < th; ++y) {
        const int y0 = static_cast<int>(std::int64_t{y} * h / th);
        const int y1 = std::max(y0 + 1, static_cast<int>(std::int64_t{y + 1} * h / th));
        for (int x = 0; x < tw; ++x) {
            const int x0 = static_cast<int>(std::int64_t{x} * w / tw);
            const int x1 = std::max(x0 + 1, static_cast<int>(std::int64_t{x + 1} * w / tw));
            int whites = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) whites += px[sy][sx];
            const int n = (y1 - y0) * (x1 - x0);
            int g = 0;
            if (level == 0) g = px[y0][x0] ? 255 : 0;
            else if (level == 1) g = whites == n ? 255 : 0;
            else g = static_cast<int>(std::lround(std::pow(double(whites) / n, power) * 255));
            reinterpret_cast<QRgb*>(out.scanLine(y))[x] = qRgb(g, g, g);
        }
    }
    if (rotation == 0) return out;
    const bool turned = rotation & 1;
    QImage r(turned ? th : tw, turned ? tw : th, QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            r.setPixel(x, y, rotation == 1   ? out.pixel(y, th - 1 - x)
                             : rotation == 2 ? out.pixel(tw - 1 - x, th - 1 - y)
                                             : out.pixel(tw - 1 - y, x));
    return r;
}

// A fax page (text-like lines, bands of white lines, a width that is no
// whole number of bytes) shows as the definition says at the zooms, fits,
// stretches, levels and turns of the viewer, pixel for pixel.
TEST_F(Kit, ScaledPagesMatchTheDefinitionPixelForPixel) {
    const int width = 1725, height = 240;
    const auto text = faxtest::randompage(160, 7);
    std::vector<faxtest::Line> lines;
    for (int y = 0; y < height; ++y)
        lines.push_back((y / 20) % 3 == 1 ? faxtest::whiteline() : text[static_cast<std::size_t>(y % 160)]);
    // A black pixel in the last column and one in the first.
    lines[3][(width - 1) >> 3] = static_cast<std::uint8_t>(lines[3][(width - 1) >> 3] & ~(0x80 >> ((width - 1) & 7)));
    lines[25][0] &= 0x7F;
    const std::string path = box.path("text.tif");
    {
        TIFF* t = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t{width});
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t{height});
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);  // a set bit is white
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 196.0f);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t{height});
        for (int y = 0; y < height; ++y) ASSERT_EQ(TIFFWriteScanline(t, lines[static_cast<std::size_t>(y)].data(), y, 0), 1);
        TIFFClose(t);
    }
    std::vector<std::vector<bool>> px(height, std::vector<bool>(width));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) px[y][x] = (lines[static_cast<std::size_t>(y)][x >> 3] >> (7 - (x & 7))) & 1;

    const std::int16_t h = qq_OpenFile(path.c_str());
    ASSERT_GE(h, 0);
    struct Case {
        int scale, stretch;
    } cases[] = {{1, 100}, {7, 100}, {29, 100}, {33, 100}, {57, 100}, {59, 100}, {99, 100},
                 {100, 50}, {100, 200}, {140, 100}, {250, 100}, {57, 193}};
    for (const Case& c : cases)
        for (int level = 0; level <= 5; ++level)
            for (int rotation : {0, 1, 2, 3}) {
                if (rotation && level != 4 && c.scale != 57) continue;  // every turn at one scale and one level
                SCOPED_TRACE(testing::Message() << "scale " << c.scale << " stretch " << c.stretch << " level "
                                                << level << " rotation " << rotation);
                qq_SetScalingOptions(h, static_cast<std::int16_t>(c.scale), static_cast<std::int16_t>(c.stretch));
                qq_SetCompressionOptions(h, static_cast<std::int16_t>(level));
                qq_SetRotation(h, static_cast<std::int16_t>(rotation));
                const std::uint32_t b = qq_LoadBitmap(h, nullptr);
                ASSERT_NE(b, 0u);
                const QImage shown = ulvimaging::bitmapimage(b)->convertToFormat(QImage::Format_RGB32);
                qq_DeleteBitmap(b);
                const QImage defined = definedscale(px, c.scale, c.stretch, level, rotation);
                ASSERT_EQ(shown.size(), defined.size());
                int differ = 0, fx = -1, fy = -1;
                for (int y = 0; y < shown.height(); ++y) {
                    const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
                    const auto* d = reinterpret_cast<const QRgb*>(defined.constScanLine(y));
                    for (int x = 0; x < shown.width(); ++x)
                        if ((a[x] | 0xFF000000u) != d[x] && differ++ == 0) fx = x, fy = y;
                }
                EXPECT_EQ(differ, 0) << "first at " << fx << "," << fy;
            }
    qq_CloseFile(h);
}

// Loaded with a two-colour palette a bilevel page is one bit a pixel, index
// i the palette's colour i, and shows what the display pipeline shows, for
// a fine and a standard page, every turn, both orders of the palette and a
// reduced scale; a page that comes out grey has more colours than two.
TEST_F(Kit, TwoColourLoadsAreOneBitAsTheDisplayPipelineShowsThePage) {
    faxtest::Page standard;
    standard.width = 1728;
    standard.height = 150;
    standard.yres = 98;
    standard.lines = faxtest::randompage(150, 5);
    ASSERT_TRUE(faxtest::writewithlibtiff(box.path("std.tif"), {standard}));
    const qq_palette_s palettes[] = {{0x300, 2, {{0, 0, 0, 0}, {255, 255, 255, 0}}},
                                     {0x300, 2, {{255, 255, 255, 0}, {0, 0, 0, 0}}}};
    for (const std::string& path : {gs("tiffg3", "fine.tif", "-r204x196"), box.path("std.tif")}) {
        const std::int16_t h = qq_OpenFile(path.c_str());
        ASSERT_GE(h, 0);
        for (std::int16_t code = 0; code < 4; ++code)
            for (const std::int16_t scale : {100, 50})
                for (const qq_palette_s& palette : palettes) {
                    SCOPED_TRACE(path + " turned " + std::to_string(90 * code) + " at " + std::to_string(scale) +
                                 " %, white at " + (palette.entries[0].red ? "0" : "1"));
                    qq_SetRotation(h, code);
                    qq_SetScalingOptions(h, scale, 100);
                    qq_SetCompressionOptions(h, 1);
                    const std::uint32_t rgb = qq_LoadBitmap(h, nullptr), one = qq_LoadBitmap(h, &palette);
                    ASSERT_NE(one, 0u);
                    EXPECT_EQ(ulvimaging::bitmapdepth(one), 1);
                    const QImage& bits = *ulvimaging::bitmapimage(one);
                    ASSERT_EQ(bits.format(), QImage::Format_Mono);
                    const qq_palette_entry_s& first = palette.entries[0];
                    EXPECT_EQ(bits.color(0), qRgb(first.red, first.green, first.blue));
                    EXPECT_TRUE(bits.convertToFormat(QImage::Format_RGB32) == *ulvimaging::bitmapimage(rgb));
                    qq_DeleteBitmap(rgb);
                    qq_DeleteBitmap(one);
                }
        qq_SetRotation(h, 0);
        qq_SetScalingOptions(h, 50, 100);
        qq_SetCompressionOptions(h, 2);
        EXPECT_EQ(qq_LoadBitmap(h, &palettes[0]), 0u) << "grey";
        EXPECT_EQ(qq_GetLastError(), 0) << "no want of memory";
        qq_CloseFile(h);
    }
}

TEST_F(Kit, SlotsPagesAndLastError) {
    std::vector<std::int16_t> handles;
    for (int i = 0; i < 31; ++i) handles.push_back(qq_OpenFile("&10x10x200x200x1x3"));
    EXPECT_EQ(handles.front(), 0);
    EXPECT_EQ(handles.back(), 30);
    EXPECT_EQ(qq_OpenFile("&10x10x200x200x1"), -1);
    EXPECT_EQ(qq_GetLastError(), -53);
    EXPECT_EQ(qq_GetLastError(), 0) << "read once";
    EXPECT_EQ(qq_CloseFile(12), 0);
    EXPECT_EQ(qq_OpenFile("&10x10x200x200x1"), 12) << "first free slot";
    for (auto h : handles) qq_CloseFile(h);
    EXPECT_EQ(qq_GetNumberOfPages(3), -1);
    EXPECT_EQ(qq_GetLastError(), -50);

    const std::int16_t h = qq_OpenFile("&10x10x200x200x1x3");
    EXPECT_EQ(qq_SetPage(h, 2), 0);
    EXPECT_EQ(qq_SetPage(h, 1), 2) << "the page before";
    EXPECT_EQ(qq_SetPage(h, 3), -1);
    EXPECT_EQ(qq_GetLastError(), -7);
    qq_CloseFile(h);

    // The annotated layer's slots come from the same table and share the
    // document of a format image.
    const std::int16_t vi = ViOpenImage("&1728x2200x204x196x1x2x");
    ASSERT_GE(vi, 0);
    vi_viewinfo_s info{};
    EXPECT_EQ(ViSetPage(vi, 1), 0);
    ASSERT_EQ(ViGetViewInfo(vi, &info), 0);
    EXPECT_EQ(info.vpercent, 100);
    EXPECT_EQ(info.page, 1);
    EXPECT_EQ(info.width, 1728);
    EXPECT_EQ(info.vdpi, 196);
    const std::int16_t slot = ulvimaging::reserveslot(29);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(qq_GetTrueImgWidth(slot), -1) << "no document yet";
    ASSERT_EQ(ulvimaging::bindslot(slot, vi), 0);
    EXPECT_EQ(qq_GetTrueImgHeight(slot), 2200);
    EXPECT_EQ(qq_SetPage(slot, 0), 1);
    ViCloseImage(vi);
    EXPECT_EQ(qq_GetNumberOfPages(slot), 2) << "the slot keeps its document";
    ulvimaging::releaseslot(slot);
    EXPECT_FALSE(ulvimaging::slotinuse(slot));

    EXPECT_EQ(qq_DisableStatusDlg(1), 0);
    EXPECT_EQ(qq_DisableStatusDlg(-1), 1);
    qq_DisableStatusDlg(0);
    EXPECT_EQ(qq_PclSupported(), 0);
    EXPECT_EQ(qq_OpenFile(box.path("missing.tif").c_str()), -1);
    EXPECT_EQ(qq_GetLastError(), -6);
    faxtest::writefile(box.path("junk.tif"), "II*\0garbage");
    EXPECT_EQ(qq_OpenFile(box.path("junk.tif").c_str()), -1);
}

// Pages written through the writer, read back by libtiff's tools.
TEST_F(Kit, WriterOutputThroughTiffinfoAndTiffcmp) {
    const std::string fine = gs("tiffg3", "fine.tif", "-r204x196 -dFillOrder=2");
    const std::int16_t h = qq_OpenFile(fine.c_str());
    ASSERT_GE(h, 0);
    // Bitmaps of 32 bits, and of one bit (loaded with a two-colour palette).
    const qq_palette_s two{0x300, 2, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    bool onebit = false;
    auto bitmap = [&](int page) {
        qq_SetPage(h, static_cast<std::int16_t>(page));
        return qq_LoadBitmap(h, onebit ? &two : nullptr);
    };
    struct Case {
        int type;
        const char* fill;
        const char* compression;
        bool onebit;
    } cases[] = {{0, "lsb-to-msb", "CCITT Group 3", false}, {1, "msb-to-lsb", "CCITT Group 3", false},
                 {2, "msb-to-lsb", "CCITT Group 4", false}, {6, "msb-to-lsb", "Compression Scheme: None", false},
                 {0, "lsb-to-msb", "CCITT Group 3", true},  {1, "msb-to-lsb", "CCITT Group 3", true},
                 {2, "msb-to-lsb", "CCITT Group 4", true},  {6, "msb-to-lsb", "Compression Scheme: None", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.onebit ? ", one bit" : ", 32 bits"));
        onebit = c.onebit;
        const std::string out = box.path("out" + std::to_string(c.type) + (c.onebit ? "b" : "") + ".tif");
        qq_FaxSetFileResolutionEx(204, 196);
        ASSERT_EQ(qq_FaxOpenFile(out.c_str(), static_cast<std::int16_t>(c.type), 1, 1), 0);
        for (int p = 0; p < 2; ++p) {
            const std::uint32_t b = bitmap(p);
            ASSERT_EQ(qq_FaxDumpBitmap(b, static_cast<std::int16_t>(p), 0, 0, 0, 0, 0, 0), 0);
            EXPECT_LT(qq_FaxDumpBitmap(b, 0, 0, 0, 0, 0, 0, 0), 0) << "one bitmap per page";
            qq_DeleteBitmap(b);
            qq_FaxEndPage();
            if (p == 0) qq_FaxBeginNextPage();
        }
        ASSERT_EQ(qq_FaxCloseFile(), 0);
        EXPECT_EQ(qq_FaxFinishFile(out.c_str(), 2), 0);
        EXPECT_EQ(qq_FaxFinishFile(out.c_str(), 3), -1);
        std::string info;
        ASSERT_EQ(faxtest::run("tiffinfo '" + out + "'", &info), 0);
        EXPECT_NE(info.find(c.fill), std::string::npos) << info;
        EXPECT_NE(info.find(c.compression), std::string::npos) << info;
        EXPECT_NE(info.find("Page Number: 1-2"), std::string::npos) << info;
        std::string diff;
        EXPECT_EQ(faxtest::run("tiffcmp -t '" + fine + "' '" + out + "'", &diff), 0) << diff;
        EXPECT_TRUE(kitpixels(out, 1) == libtiffpixels(fine, 1));
    }

    // Standard flag: every second line at 98 lpi.
    const std::string std98 = box.path("std.tif");
    ASSERT_EQ(qq_FaxOpenFile(std98.c_str(), 0, 1, 1), 0);
    const std::uint32_t b = bitmap(0);
    ASSERT_EQ(qq_FaxDumpBitmap(b, 0, 1, 0, 0, 0, 0, 0), 0);
    const int height = ulvimaging::bitmapimage(b)->height();
    qq_DeleteBitmap(b);
    ASSERT_EQ(qq_FaxCloseFile(), 0);
    const auto pages = faxtest::readwithlibtiff(std98);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].height, (height + 1) / 2);
    EXPECT_EQ(pages[0].yres, 98);

    // PCX: one image a file, one plane of one bit, as Pillow reads it; the
    // standard flag keeps every second line at 98 lpi.
    for (int standard : {0, 1}) {
        SCOPED_TRACE(standard);
        const std::string pcx = box.path("page" + std::to_string(standard) + ".pcx");
        qq_FaxSetFileResolutionEx(204, 196);
        ASSERT_EQ(qq_FaxOpenFile(pcx.c_str(), 10, 1, 1), 0);
        const std::uint32_t page = bitmap(1);
        ASSERT_EQ(qq_FaxDumpBitmap(page, 1, static_cast<std::int16_t>(standard), 0, 0, 0, 0, 0), 0);
        qq_FaxEndPage();
        qq_FaxBeginNextPage();
        EXPECT_LT(qq_FaxDumpBitmap(page, 2, 0, 0, 0, 0, 0, 0), 0) << "one page a file";
        qq_DeleteBitmap(page);
        ASSERT_EQ(qq_FaxCloseFile(), 0);
        const auto shown = kitpixels(fine, 1);
        ASSERT_FALSE(shown.empty());
        const int width = static_cast<int>(shown[0].size()), lines = static_cast<int>(shown.size());
        const int height = standard ? (lines + 1) / 2 : lines;
        const ulvtest::PillowImage image = ulvtest::readWithPillow(pcx, box.dir());
        EXPECT_EQ(image.facts, "PCX 1 " + std::to_string(width) + " " + std::to_string(height) + " 204 " +
                                   (standard ? "98" : "196"));
        ASSERT_EQ(image.black.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        int differ = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                differ += image.black[static_cast<std::size_t>(y) * width + x] == shown[y * (standard ? 2 : 1)][x];
        EXPECT_EQ(differ, 0) << "pixels unlike the page's";
    }

    // Refused types, no page, nothing left behind.
    for (int type : {4, 5, 7, 11})
        EXPECT_NE(qq_FaxOpenFile(box.path("x.tif").c_str(), static_cast<std::int16_t>(type), 1, 1), 0) << type;
    const std::string empty = box.path("empty.tif");
    faxtest::writefile(empty, "keep me");
    ASSERT_EQ(qq_FaxOpenFile(empty.c_str(), 0, 1, 1), 0);
    EXPECT_EQ(qq_FaxCloseFile(), -2);
    EXPECT_EQ(faxtest::readfile(empty), "keep me");
    for (const auto& e : std::filesystem::directory_iterator(box.dir()))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
    EXPECT_EQ(qq_FaxFileDelete(std98.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(std98));
    EXPECT_EQ(qq_FaxFileDelete(std98.c_str()), -1);
    qq_CloseFile(h);
}

// The check of a finished file reads each page's directory where it lies,
// without mapping the file: through a mapping each directory read would keep
// the pages around it resident (tens of kilobytes a page; a burn of 10,000
// pages held hundreds of megabytes at its end).
TEST_F(Kit, FinishingALongFileReadsItsDirectoriesWithoutMappingIt) {
    const std::string out = box.path("long.tif");
    constexpr int kPages = 200;
    QImage page(1728, 400, QImage::Format_Mono);
    page.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    page.fill(1);
    qq_FaxSetFileResolutionEx(204, 196);
    ASSERT_EQ(qq_FaxOpenFile(out.c_str(), 6, 1, 1), 0);  // uncompressed: 86 KB a page
    for (int p = 0; p < kPages; ++p) {
        const std::uint32_t b = ulvimaging::newbitmap(page, 1);
        ASSERT_EQ(qq_FaxDumpBitmap(b, static_cast<std::int16_t>(p), 0, 0, 0, 0, 0, 0), 0);
        qq_DeleteBitmap(b);
        qq_FaxEndPage();
        if (p + 1 < kPages) qq_FaxBeginNextPage();
    }
    ASSERT_EQ(qq_FaxCloseFile(), 0);
    auto faults = [] {
        rusage ru{};
        getrusage(RUSAGE_THREAD, &ru);
        return ru.ru_minflt;
    };
    const long before = faults();
    EXPECT_EQ(qq_FaxFinishFile(out.c_str(), kPages), 0);
    EXPECT_LT(faults() - before, kPages / 4) << "the file's pages were mapped in";
    EXPECT_EQ(qq_FaxFinishFile(out.c_str(), kPages + 1), -1);
}

namespace {

// Writes `pages` pages (a diagonal stripe each, in a place of its own) of
// the output type to `name`: the close's answer, or the open's (+ 100).
int writestripes(const std::string& name, int type, int pages) {
    qq_FaxSetFileResolutionEx(204, 196);
    if (const int r = qq_FaxOpenFile(name.c_str(), static_cast<std::int16_t>(type), 1, 1)) return 100 + r;
    for (int p = 0; p < pages; ++p) {
        QImage page(160, 120, QImage::Format_Mono);
        page.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        page.fill(1);
        for (int y = 0; y < 120; ++y) page.setPixel((y + 40 * p) % 160, y, 0);
        const std::uint32_t b = ulvimaging::newbitmap(page, 1);
        qq_FaxDumpBitmap(b, static_cast<std::int16_t>(p), 0, 0, 0, 0, 0, 0);
        qq_DeleteBitmap(b);
        qq_FaxEndPage();
        qq_FaxBeginNextPage();
    }
    return qq_FaxCloseFile();
}

}  // namespace

// The writer's output on every kind of target: files get the bytes a new
// file gets (links kept, other names of the file kept on it), a device or
// FIFO is written into and stays one, a folder or socket is refused at open
// with the reason; each time nothing of the writer's work is left behind.
TEST_F(Kit, WriterPutsItsOutputOnEveryKindOfTarget) {
    for (const int type : {0, 10}) {
        const std::string reference = box.path("reference" + std::to_string(type));
        ASSERT_EQ(writestripes(reference, type, type == 10 ? 1 : 3), 0);
        const std::string expected = faxtest::readfile(reference);
        for (const ulvtest::TargetKind kind : ulvtest::allTargetKinds()) {
            SCOPED_TRACE(std::string(ulvtest::targetKindName(kind)) + ", type " + std::to_string(type));
            ulvtest::Sandbox folder;
            ulvtest::TargetRig rig(folder.dir(), kind, "out.tif");
            if (!rig.available()) continue;
            qq_GetLastError();
            const int r = writestripes(rig.name(), type, type == 10 ? 1 : 3);
            if (rig.refused()) {
                EXPECT_EQ(r, 103) << "refused at open";
                EXPECT_EQ(qq_GetLastError(), -8);
                const std::string why = ulvimaging::faxerror();
                EXPECT_NE(why.find(rig.name()), std::string::npos) << why;
                EXPECT_NE(why.find(rig.reason()), std::string::npos) << why;
            } else if (kind != ulvtest::TargetKind::neverread) {
                EXPECT_EQ(r, 0) << ulvimaging::faxerror();
            }
            if (kind == ulvtest::TargetKind::fifo || rig.holdsContent())
                EXPECT_TRUE(rig.received() == expected) << "not the bytes of a new file";
            EXPECT_TRUE(rig.check(r == 0));
        }
    }
    // A device that takes nothing (a private node of the full device): the
    // close fails with the reason.
    const std::string full = box.path("full");
    if (::mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0) {
        qq_GetLastError();
        EXPECT_EQ(writestripes(full, 0, 2), -2);
        EXPECT_EQ(qq_GetLastError(), -8);
        EXPECT_NE(ulvimaging::faxerror().find(full), std::string::npos) << ulvimaging::faxerror();
        struct stat st {};
        EXPECT_TRUE(::stat(full.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) << "still the device";
    }
}

// The clipboard's picture pasted to a file goes onto every kind of name as
// the writer of users' files puts it: the bytes of a new file at a link's
// file or every name of a file, into a device or a FIFO; a folder, socket,
// read-only file or another user's file or link in a shared folder refused.
TEST_F(Kit, ThePicturePastedToAFileGoesOnEveryKindOfName) {
    static QGuiApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "imaging_kit";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    ASSERT_TRUE(app);
    // Small enough for a pipe that is never read (one page).
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(picture);
    const std::string reference = box.path("reference.bmp");
    ASSERT_EQ(qq_PasteToFile(reference.c_str(), 0), 1);
    const std::string expected = faxtest::readfile(reference);
    ASSERT_FALSE(expected.empty());
    for (const ulvtest::TargetKind kind : ulvtest::allTargetKinds()) {
        SCOPED_TRACE(ulvtest::targetKindName(kind));
        ulvtest::Sandbox folder;
        ulvtest::TargetRig rig(folder.dir(), kind, "out.bmp");
        if (!rig.available()) continue;
        const int r = qq_PasteToFile(rig.name().c_str(), 0);
        if (kind == ulvtest::TargetKind::fifo || rig.holdsContent())
            EXPECT_TRUE(rig.received() == expected) << "not the bytes of a new file";
        EXPECT_TRUE(rig.check(r == 1));
    }
}

// A page as its file codes it fits an output that codes pages alike and
// writes them at the page's own rows and resolution; written, its strips
// are the file's and it shows the same pixels.
TEST_F(Kit, CodedPagesFitOutputsThatCodeThemAlike) {
    faxtest::Page fine, standard;
    fine.width = standard.width = 1728;
    fine.height = 300;
    fine.yres = 196;
    fine.lines = faxtest::randompage(300, 3);
    standard.height = 150;
    standard.yres = 98;
    standard.lines = faxtest::randompage(150, 4);
    ASSERT_TRUE(faxtest::writewithlibtiff(box.path("fine.tif"), {fine}, 100));
    ASSERT_TRUE(faxtest::writewithlibtiff(box.path("std.tif"), {standard}));
    const struct {
        const char* file;
        int type, hdpi, vdpi;
        bool standard, fits;
    } cases[] = {
        {"fine.tif", 0, 204, 196, false, true},  {"fine.tif", 1, 204, 196, false, true},
        {"fine.tif", 2, 204, 196, false, false}, {"fine.tif", 0, 200, 196, false, false},
        {"fine.tif", 0, 204, 196, true, false},  {"std.tif", 0, 204, 196, true, true},
        {"std.tif", 0, 204, 196, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " type " + std::to_string(c.type) + " at " + std::to_string(c.hdpi) +
                     (c.standard ? " standard" : " fine"));
        const std::int16_t h = qq_OpenFile(box.path(c.file).c_str());
        ASSERT_GE(h, 0);
        ulvimaging::codedpage_s page;
        ASSERT_TRUE(ulvimaging::codedpage(h, page));
        const int shown = qq_GetTrueImgHeight(h);
        EXPECT_EQ(ulvimaging::codedfits(page, c.type, c.hdpi, c.vdpi, c.standard, shown), c.fits);
        const std::string out = box.path("coded.tif");
        qq_FaxSetFileResolutionEx(static_cast<std::int16_t>(c.hdpi), static_cast<std::int16_t>(c.vdpi));
        ASSERT_EQ(qq_FaxOpenFile(out.c_str(), static_cast<std::int16_t>(c.type), 1, 1), 0);
        EXPECT_EQ(ulvimaging::faxdumpcoded(page, c.standard, shown), c.fits ? 0 : 1);
        if (c.fits) {
            ASSERT_EQ(qq_FaxCloseFile(), 0);
            std::string diff;
            EXPECT_EQ(faxtest::run("tiffcmp -t '" + box.path(c.file) + "' '" + out + "'", &diff), 0) << diff;
            if (c.type == 0) EXPECT_EQ(faxtest::rawstrips(out, 0), faxtest::rawstrips(box.path(c.file), 0));
        } else {
            EXPECT_EQ(qq_FaxCloseFile(), -2) << "nothing written";
        }
        qq_CloseFile(h);
    }
    const std::int16_t colour = qq_OpenFile("&100x100x200x200x24");
    ulvimaging::codedpage_s page;
    EXPECT_FALSE(ulvimaging::codedpage(colour, page)) << "no TIFF page";
    qq_CloseFile(colour);
}

TEST_F(Kit, PrintToAPdfDevice) {
    const std::string fax = gs("tiffg4", "g4.tif", "-r204x196");
    const std::string pdf = box.path("direct.pdf");
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        const std::uint32_t dc = ulvimaging::registerdevice(&writer);
        EXPECT_EQ(qq_PrintToDC(dc, nullptr, fax.c_str(), 0, 0x7FFF), 0);
        ulvimaging::unregisterdevice(dc);
        EXPECT_EQ(qq_PrintToDC(dc, nullptr, fax.c_str(), 0, 1), -1);
        EXPECT_EQ(qq_GetLastError(), -50);
    }
    EXPECT_EQ(pdfpages(pdf), 2);
}

TEST_F(Kit, CommandLine) {
    const std::string fax = gs("tiffg3", "fax.tif", "-r204x98");
    std::string out;
    ASSERT_EQ(faxtest::run(bxannotate() + " info '" + fax + "'", &out), 0);
    EXPECT_EQ(out, "pages: 2\npage 1: 1728 x 2292 pixels, 204 x 196 dpi, 1 bits\n"
                   "page 2: 1728 x 2292 pixels, 204 x 196 dpi, 1 bits\n");

    const std::string png = box.path("p.png");
    ASSERT_EQ(faxtest::run(bxannotate() + " render '" + fax + "' -o '" + png +
                           "' --page 2 --scale 50 --stretch 100 --rotate 90 --enhance 3"),
              0);
    QImage img(QString::fromStdString(png));
    EXPECT_EQ(img.size(), QSize(1146, 864));

    const std::string all = box.path("all.pdf"), two = box.path("two.pdf");
    ASSERT_EQ(faxtest::run(bxannotate() + " print '" + fax + "' -o '" + all + "'"), 0);
    EXPECT_EQ(pdfpages(all), 2);
    ASSERT_EQ(faxtest::run(bxannotate() + " print '" + fax + "' -o '" + two + "' --first 2 --last 2"), 0);
    EXPECT_EQ(pdfpages(two), 1);

    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"", 2},
        {"frobnicate '" + fax + "'", 2},
        {"render '" + fax + "'", 2},
        {"render '" + fax + "' -o x.png --rotate 45", 2},
        {"render '" + fax + "' -o x.png --enhance 9", 2},
        {"info '" + fax + "' --page 1", 2},
        {"info '" + box.path("missing.tif") + "'", 1},
        {"render '" + fax + "' -o '" + box.path("x.png") + "' --page 3", 1},
        {"print '" + fax + "' -o '" + box.path("y.pdf") + "' --first 3", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(faxtest::run(bxannotate() + " " + c.args + " 2>/dev/null"), c.status) << c.args;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // QPdfWriter and QImage need no display
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
