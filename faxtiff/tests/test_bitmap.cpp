// The bitmap classes: rasters taken in and cropped, text bands, BMP and TIFF
// files read back by libtiff and ImageMagick, TIFF pages read, scaling and
// superimposing, and the error texts.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>

#include "faxfiles.h"
#include "faxtiff/bitmap.h"
#include "sandbox.h"

namespace {

// A 1-bit raster (set bit white) of w x h, all white, with black pixels.
struct Raster {
    int w, h, stride;
    std::vector<unsigned char> bits;
    Raster(int width, int height) : w(width), h(height), stride((width + 7) / 8), bits(std::size_t(stride) * h, 0xFF) {}
    void black(int x, int y) { bits[std::size_t(y) * stride + x / 8] &= static_cast<unsigned char>(~(0x80 >> (x % 8))); }
    faxraster_s view() { return {w, h, 1, stride, bits.data()}; }
};

// A pixel of a 1-bit Bitmap (top row 0): true when black.
bool bmpblack(const Bitmap& b, int x, int y) {
    const int stride = (b.InfoHeader().width + 31) / 32 * 4;
    const int row = b.InfoHeader().height - 1 - y;
    return (b.Pixels()[std::size_t(row) * stride + x / 8] >> (7 - x % 8)) & 1;
}

// The file's pages, read page after page on one object, black where want
// says.
void expectpages(const std::string& path, const std::vector<faxtest::DarkPage>& want) {
    Bitmap_1bpp b;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_TRUE(i == 0 ? b.CreateBitmapFromTiff(path.c_str()) : b.CreateBitmapFromTiff_NextPage())
            << i << ": " << b.GetErrorMsg();
        ASSERT_EQ(b.InfoHeader().width, want[i].width);
        ASSERT_EQ(b.InfoHeader().height, want[i].height);
        int differ = 0;
        for (int y = 0; y < want[i].height; ++y)
            for (int x = 0; x < want[i].width; ++x)
                differ += bmpblack(b, x, y) != want[i].black[std::size_t(y) * want[i].width + x];
        EXPECT_EQ(differ, 0) << "page " << i;
    }
}

TEST(Bitmap, TakesARasterWholeOrItsTopLeftPart) {
    Raster r(40, 10);
    r.black(3, 0);
    r.black(39, 9);
    faxraster_s v = r.view();
    Bitmap b;
    ASSERT_TRUE(b.CreateBitmap(&v, 0, 0));
    EXPECT_EQ(b.FileHeader().type, 0x4D42);
    EXPECT_EQ(b.InfoHeader().width, 40);
    EXPECT_EQ(b.InfoHeader().height, 10);
    EXPECT_EQ(b.InfoHeader().sizeimage, 80u);  // rows of 8 bytes
    EXPECT_EQ(b.FileHeader().offbits, 62u);
    EXPECT_EQ(b.FileHeader().size, 142u);
    EXPECT_TRUE(bmpblack(b, 3, 0));
    EXPECT_TRUE(bmpblack(b, 39, 9));
    EXPECT_FALSE(bmpblack(b, 4, 0));

    ASSERT_TRUE(b.CreateBitmap(&v, 8, 2));
    EXPECT_EQ(b.InfoHeader().width, 8);
    EXPECT_EQ(b.InfoHeader().height, 2);
    EXPECT_TRUE(bmpblack(b, 3, 0));

    // 24 bits: the crop converts and keeps the pixels.
    faxraster_s out{};
    ASSERT_TRUE(b.CropBitmap(&v, 24, &out, 5, 1));
    EXPECT_EQ(out.bitcount, 24);
    EXPECT_EQ(out.bits[3 * 3], 0);
    EXPECT_EQ(out.bits[0], 255);
    Bitmap::ReleaseRaster(&out);

    EXPECT_FALSE(b.CreateBitmap(nullptr, 0, 0));
    EXPECT_STREQ(b.GetErrorMsg(), "Bitmap::CreateBitmap():  GetDIBits() failed.");
    EXPECT_FALSE(b.CreateBitmap(nullptr, 4, 4));
    EXPECT_STREQ(b.GetErrorMsg(), "Bitmap::ResizeBitmap():  Unable to create new bitmap.  Unable to resize bitmap.");
}

TEST(Bitmap, TextBand) {
    Bitmap_1bpp b;
    const rendertext_s rt{u"Header line", "Arial", 12, 1};
    ASSERT_TRUE(b.RenderText(&rt, 0, 0));
    EXPECT_EQ(b.InfoHeader().width, 1728);
    // A 12-point cell at 96 dots per inch is 16 pixels.
    EXPECT_GE(b.InfoHeader().height, 15);
    EXPECT_LE(b.InfoHeader().height, 19);
    int black = 0, leftmost = 1728;
    for (int y = 0; y < b.InfoHeader().height; ++y)
        for (int x = 0; x < 1728; ++x)
            if (bmpblack(b, x, y)) {
                ++black;
                leftmost = std::min(leftmost, x);
            }
    EXPECT_GT(black, 40);
    EXPECT_LT(leftmost, 10);  // aligned left

    const rendertext_s right{u"Header line", "Arial", 12, 2};
    Bitmap_1bpp r;
    ASSERT_TRUE(r.RenderText(&right, 0, 0));
    int rightmost = 0;
    for (int y = 0; y < r.InfoHeader().height; ++y)
        for (int x = 0; x < 1728; ++x)
            if (bmpblack(r, x, y)) rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, 1710);

    // A band taller than the surface's 200 lines is cut there; one of 500
    // or more is refused without a new error text.
    std::u16string lines;
    for (int i = 0; i < 15; ++i) lines += u"line\n";
    const rendertext_s mid{lines.c_str(), "Arial", 12, 0};
    ASSERT_TRUE(b.RenderText(&mid, 0, 0));
    EXPECT_EQ(b.InfoHeader().height, 200);
    for (int i = 0; i < 40; ++i) lines += u"line\n";
    const rendertext_s tall{lines.c_str(), "Arial", 12, 0};
    EXPECT_FALSE(b.SaveAsTiff_NextPage(4));
    const std::string before = b.GetErrorMsg();
    EXPECT_FALSE(b.RenderText(&tall, 0, 0));
    EXPECT_EQ(b.GetErrorMsg(), before);
    EXPECT_FALSE(b.RenderText(&rt, 0, 0, 8));
    EXPECT_STREQ(b.GetErrorMsg(), "Bitmap::RenderText() failed at ::CreateBitmap()");
}

TEST(Bitmap, SavesBmpAndTiffPagesThatToolsRead) {
    ulvtest::Sandbox box;
    Raster r(64, 3);
    r.black(0, 0);
    r.black(63, 2);
    faxraster_s v = r.view();
    Bitmap_1bpp b;
    ASSERT_TRUE(b.CreateBitmap(&v, 0, 0));
    const auto bmp = box.path("b.bmp");
    ASSERT_TRUE(b.Save(bmp.c_str()));
    EXPECT_EQ(faxtest::readfile(bmp).size(), 62u + 24u);
    std::string out;
    EXPECT_EQ(faxtest::run("identify -format '%w %h %z' '" + bmp + "'", &out), 0);
    EXPECT_EQ(out, "64 3 1");
    EXPECT_FALSE(b.Save(box.path("no/such/folder/b.bmp").c_str()));
    EXPECT_STREQ(b.GetErrorMsg(), "Bitmap::Save():  Unable to create file.");

    testing::internal::CaptureStdout();
    EXPECT_TRUE(b.PrintBitmapInfo(bmp.c_str()));
    const std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_NE(dump.find("Type:      0x4d42\nSize:      86\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Bit Count:   1\n"), std::string::npos);
    EXPECT_NE(dump.find("\nColour No.1:\nBlue:     0\n"), std::string::npos);

    // Two Group 4 pages through one output, read back by libtiff.
    Bitmap_1bpp fresh;
    EXPECT_FALSE(fresh.SaveAsTiff(nullptr, 4));
    EXPECT_STREQ(fresh.GetErrorMsg(), "");
    EXPECT_FALSE(fresh.SaveAsTiff_NextPage(4));
    EXPECT_STREQ(fresh.GetErrorMsg(),
                 "Bitmap::SaveAsTiff_NextPage():  Cannot save bitmap as next TIFF page because you still haven't "
                 "called SaveAsTiff().");
    const auto tif = box.path("b.tif");
    ASSERT_TRUE(b.SaveAsTiff(tif.c_str(), 4));
    ASSERT_TRUE(b.SaveAsTiff_NextPage(4));
    EXPECT_FALSE(b.SaveAsTiff(box.path("no/such/b.tif").c_str(), 4));
    EXPECT_EQ(std::string(b.GetErrorMsg()), "Bitmap::SaveAsTiff():  Cannot open file " + box.path("no/such/b.tif") +
                                                " for output");
    std::string info;
    EXPECT_EQ(faxtest::run("tiffinfo -D '" + tif + "'", &info), 0);
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    const auto pages = faxtest::readwithlibtiff(tif);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].height, 3);
    EXPECT_EQ(pages[1].lines[0][0], 0x7F);
    EXPECT_EQ(pages[1].lines[2][7], 0xFE);

    // Reading the pages back, and past the last.
    Bitmap_1bpp in;
    ASSERT_TRUE(in.CreateBitmapFromTiff(tif.c_str()));
    EXPECT_EQ(in.Pixels(), b.Pixels());
    ASSERT_TRUE(in.CreateBitmapFromTiff_NextPage());
    EXPECT_FALSE(in.CreateBitmapFromTiff_NextPage());
    EXPECT_STREQ(in.GetErrorMsg(), "Bitmap_1bpp::CreateBitmapFromTiff_NextPage():  TiffReadDirectory() error.");
    Bitmap_1bpp none;
    EXPECT_FALSE(none.CreateBitmapFromTiff_NextPage());
    EXPECT_STREQ(none.GetErrorMsg(), "Bitmap_1bpp::CreateBitmapFromTiff_NextPage():  Cannot create bitmap from next "
                                     "TIFF page because you still haven't called CreateBitmapFromTiff().");
    EXPECT_FALSE(none.CreateBitmapFromTiff(nullptr));
    EXPECT_STREQ(none.GetErrorMsg(), "Bitmap_1bpp::CreateBitmapFromTiff():  Can't create bitmap from TIFF.  "
                                     "this->tif_in and tiffFile are NULL");
    const auto missing = box.path("missing.tif");
    EXPECT_FALSE(none.CreateBitmapFromTiff(missing.c_str()));
    EXPECT_EQ(std::string(none.GetErrorMsg()),
              "Bitmap_1bpp::CreateBitmapFromTiff():  Can't open " + missing + " for reading");
}

TEST(Bitmap, ColourPixelsBecomeBlackWhereDarkerThanHalf) {
    ulvtest::Sandbox box;
    const auto path = box.path("rgb.tif");
    faxtest::ImagePage rgb;
    rgb.width = 7;
    rgb.height = 1;
    rgb.photometric = PHOTOMETRIC_RGB;
    rgb.samples = 3;
    // grey, red, white, dark grey, yellow, near-black, cyan
    rgb.data = {128, 128, 128, 255, 0, 0, 255, 255, 255, 40, 40, 40, 255, 255, 0, 1, 1, 1, 0, 255, 255};
    ASSERT_TRUE(faxtest::writeimage(path, {rgb}));
    Bitmap_1bpp b;
    ASSERT_TRUE(b.CreateBitmapFromTiff(path.c_str()));
    const bool want[7] = {false, true, false, true, false, true, false};
    for (int x = 0; x < 7; ++x) EXPECT_EQ(bmpblack(b, x, 0), want[x]) << x;
}

// Pages of every kind read as libtiff's RGBA reading thresholded at half,
// page after page on one object, after a Group 4 page.
TEST(Bitmap, PagesOfEveryKindReadAsLibtiffSeesThemDarkerThanHalf) {
    ulvtest::Sandbox box;
    const auto path = box.path("kinds.tif");
    std::vector<faxtest::ImagePage> pages = {faxtest::group4page(300, 40, PHOTOMETRIC_MINISWHITE, 1)};
    for (auto& p : faxtest::colourpages(7)) pages.push_back(p);
    ASSERT_TRUE(faxtest::writeimage(path, pages));
    const auto want = faxtest::darkpixels(path);
    ASSERT_EQ(want.size(), pages.size());
    expectpages(path, want);
}

// The same pages in tiles of 16 x 16, which the pages' right edge cuts
// (libtiff 4.5 misplaces the samples of such a tile in its RGBA reading of
// two-sample pages), read as the pages in strips.
TEST(Bitmap, TiledPagesReadAsThePagesInStrips) {
    ulvtest::Sandbox box;
    const auto strips = box.path("strips.tif"), tiles = box.path("tiles.tif");
    const auto pages = faxtest::colourpages(7);
    ASSERT_EQ(pages.front().width % 16, 1);
    ASSERT_TRUE(faxtest::writeimage(strips, pages));
    ASSERT_EQ(faxtest::run("tiffcp -t -w 16 -l 16 -c lzw '" + strips + "' '" + tiles + "'"), 0);
    const auto want = faxtest::darkpixels(strips);
    ASSERT_EQ(want.size(), pages.size());
    expectpages(tiles, want);
}

// A Group 4 page whose codes libtiff's decoder refuses is no page, also
// when libtiff hands the strip back.
TEST(Bitmap, DamagedGroup4PagesAreRefused) {
    ulvtest::Sandbox box;
    for (int width : {1728, 2464})
        for (int photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK}) {
            const auto good = box.path("good.tif"), bad = box.path("bad.tif");
            ASSERT_TRUE(faxtest::writeimage(good, {faxtest::group4page(width, 400, photometric, 3)}));
            ASSERT_TRUE(faxtest::writefile(bad, faxtest::damagedstrip(faxtest::readfile(good), 40)));
            ASSERT_GT(faxtest::rgbaerrors(bad), 0) << width;
            Bitmap_1bpp b;
            EXPECT_TRUE(b.CreateBitmapFromTiff(good.c_str())) << b.GetErrorMsg();
            EXPECT_FALSE(b.CreateBitmapFromTiff(bad.c_str())) << width << " " << photometric;
            EXPECT_EQ(std::string(b.GetErrorMsg()).rfind("Bitmap_1bpp::CreateBitmapFromTiff():  ", 0), 0u);
        }
}

TEST(Bitmap, ResizeAndSuperimpose) {
    std::vector<unsigned char> page(216 * 2000, 0x00), band(216 * 100, 0xAA);
    Bitmap_1bpp p, h;
    ASSERT_TRUE(p.CreateBitmap(1728L, 2000L, page.data()));
    ASSERT_TRUE(h.CreateBitmap(1728L, 100L, band.data()));
    EXPECT_EQ(h.InfoHeader().sizeimage, 21600u);
    ASSERT_TRUE(p.Superimpose(h, IBitmap1bpp::Top));
    EXPECT_EQ(std::memcmp(p.Pixels().data() + p.Pixels().size() - 21600, band.data(), 21600), 0);
    EXPECT_EQ(p.Pixels()[p.Pixels().size() - 21601], 0x00);
    ASSERT_TRUE(p.Superimpose(h, IBitmap1bpp::Bottom));
    EXPECT_EQ(p.Pixels()[0], 0xAA);
    EXPECT_FALSE(p.Superimpose(h, static_cast<IBitmap1bpp::Position>(7)));
    EXPECT_STREQ(p.GetErrorMsg(), "Bitmap_1bpp::Superimpose():  Unknown position passed to Superimpose()");
    Bitmap_1bpp empty;
    EXPECT_TRUE(p.Superimpose(empty, IBitmap1bpp::Top));
    // A band of other rows, or larger than the page, is refused.
    std::vector<unsigned char> narrow(4 * 10, 0xFF);
    Bitmap_1bpp n;
    ASSERT_TRUE(n.CreateBitmap(32L, 10L, narrow.data()));
    const auto before = p.Pixels();
    EXPECT_FALSE(p.Superimpose(n, IBitmap1bpp::Top));
    EXPECT_FALSE(h.Superimpose(p, IBitmap1bpp::Top));
    EXPECT_EQ(p.Pixels(), before);

    // Nearest scaling: a 2 x 2 checker doubled, then halved proportionally.
    unsigned char checker[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};  // bottom row first
    Bitmap_1bpp c;
    ASSERT_TRUE(c.CreateBitmap(2L, 2L, checker));
    ASSERT_TRUE(c.Resize(4, 4));
    EXPECT_EQ(c.InfoHeader().width, 4);
    EXPECT_EQ(c.InfoHeader().sizeimage, 16u);
    EXPECT_EQ(c.FileHeader().size, 16u + 62u);
    EXPECT_EQ(c.Pixels()[0], 0xC0);
    EXPECT_EQ(c.Pixels()[8], 0x30);
    ASSERT_TRUE(c.ResizeProportionally(2));
    EXPECT_EQ(c.InfoHeader().height, 2);
    EXPECT_EQ(c.Pixels()[0], 0x80);

    // A width whose steps reach past the old width: the x text, unchanged.
    unsigned char one[4] = {0x80, 0, 0, 0};
    Bitmap_1bpp o;
    ASSERT_TRUE(o.CreateBitmap(1L, 1L, one));
    EXPECT_FALSE(o.Resize(70000, 1));
    EXPECT_STREQ(o.GetErrorMsg(), "PixelsBuffer::GetValue():  x must be within [0, width).");
    EXPECT_EQ(o.InfoHeader().width, 1);
    EXPECT_FALSE(o.Resize(0, 1));

    unsigned char data[8] = {};
    PixelsBuffer px(2, 2, data);
    EXPECT_THROW(px.GetValue(0, 2), std::runtime_error);
    for (int i = 0; i < 4; ++i) px.Append(i % 2);
    try {
        px.Append(1);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "PixelsBuffer::Append():  rowNumber >= height.");
    }
    EXPECT_EQ(data[0], 0x40);
    EXPECT_EQ(data[4], 0x40);
}

}  // namespace
