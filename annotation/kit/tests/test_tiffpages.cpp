// TIFF pages of other programs' making against libtiff's and Pillow's
// reading: one-bit palette pages (either order of black and white, two
// other colours, several pages) shown, loaded in black and white, printed
// and burnt; tiled pages (one bit, grey, palette, RGB, JPEG, BigTIFF) shown
// as libtiff decodes them; a page none of whose tiles can be read fails
// without a file written; pages with alpha (and a PNG) laid over white.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "faxfiles.h"
#include "faxtiff/bxpagecut.h"
#include "pillowimage.h"
#include "sandbox.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"

namespace {

std::string bxannotate() { return std::string(ULV_PROGRAM_DIR) + "/bxannotate"; }

// A page written with libtiff at 204 x 196 dpi, its rows as given.
struct RawPage {
    int width = 0, height = 0, bps = 1, spp = 1;
    int photometric = PHOTOMETRIC_MINISWHITE, compression = COMPRESSION_NONE;
    int extra = 0;                   // the ExtraSamples type of a last sample (alpha)
    std::vector<QRgb> palette;       // 2^bps colours of a palette page
    std::vector<std::uint8_t> rows;  // (width * bps * spp + 7) / 8 bytes a row
    int rowbytes() const { return (width * bps * spp + 7) / 8; }
};

// Random rows (deterministic per seed); the first `band` rows all zero bits.
RawPage randompage(int width, int height, int bps, int spp, int photometric, unsigned seed, int band = 0) {
    RawPage p;
    p.width = width;
    p.height = height;
    p.bps = bps;
    p.spp = spp;
    p.photometric = photometric;
    std::mt19937 random(seed);
    p.rows.resize(static_cast<std::size_t>(p.rowbytes()) * height);
    for (auto& b : p.rows) b = static_cast<std::uint8_t>(random());
    std::fill(p.rows.begin(), p.rows.begin() + static_cast<std::ptrdiff_t>(p.rowbytes()) * band, 0);
    return p;
}

bool writepages(const std::string& path, const std::vector<RawPage>& pages) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    bool ok = true;
    for (std::size_t i = 0; i < pages.size() && ok; ++i) {
        const RawPage& p = pages[i];
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bps);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.spp);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
        TIFFSetField(t, TIFFTAG_COMPRESSION, p.compression);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.height);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 196.0);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<int>(i), static_cast<int>(pages.size()));
        std::vector<std::uint16_t> r, g, b;
        for (QRgb c : p.palette) {
            r.push_back(static_cast<std::uint16_t>(qRed(c) * 257));
            g.push_back(static_cast<std::uint16_t>(qGreen(c) * 257));
            b.push_back(static_cast<std::uint16_t>(qBlue(c) * 257));
        }
        if (!p.palette.empty()) TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
        const auto extra = static_cast<std::uint16_t>(p.extra);
        if (p.extra) TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(p.rowbytes()));
        for (int y = 0; y < p.height && ok; ++y) {
            std::copy_n(p.rows.begin() + static_cast<std::ptrdiff_t>(y) * p.rowbytes(), row.size(), row.begin());
            ok = TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) >= 0;
        }
        ok = ok && TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    return ok;
}

// Every page as libtiff's RGBA reading gives it (strips or tiles).
std::vector<QImage> libtiffpages(const std::string& path) {
    std::vector<QImage> pages;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return pages;
    do {
        std::uint32_t w = 0, h = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        std::vector<std::uint32_t> rgba(static_cast<std::size_t>(w) * h);
        QImage img(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
        if (!TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_TOPLEFT, 1)) img = QImage();
        for (std::uint32_t y = 0; y < h && !img.isNull(); ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t c = rgba[y * w + x];
                img.setPixel(static_cast<int>(x), static_cast<int>(y), qRgb(TIFFGetR(c), TIFFGetG(c), TIFFGetB(c)));
            }
        pages.push_back(img);
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return pages;
}

// The kit's bitmap of the current page (nearest pixel, 100 %), optionally
// with a palette; a null image when it gives none.
QImage kitbitmap(std::int16_t h, const qq_palette_s* palette = nullptr) {
    qq_SetCompressionOptions(h, 0);
    const std::uint32_t b = qq_LoadBitmap(h, palette);
    if (!b) return QImage();
    QImage img = ulvimaging::bitmapimage(b)->convertToFormat(QImage::Format_RGB32);
    qq_DeleteBitmap(b);
    return img;
}

// Pixels unlike between two images of one size (-1 for sizes unlike).
int differ(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += (a.pixel(x, y) | 0xFF000000u) != (b.pixel(x, y) | 0xFF000000u);
    return n;
}

// A page in black and white: black where its colour is the darker of the
// page's two.
QImage byluminance(const QImage& page) {
    int dark = 256;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) dark = std::min(dark, qGray(page.pixel(x, y)));
    QImage out(page.size(), QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            out.setPixel(x, y, qGray(page.pixel(x, y)) == dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return out;
}

class TiffPages : public ::testing::Test {
protected:
    ulvtest::Sandbox box;
    void SetUp() override { qq_GetLastError(); }
};

const QRgb kBlack = qRgb(0, 0, 0), kWhite = qRgb(255, 255, 255);

// Pixels of a shown fax page unlike the fax lines (white below the last).
int unlikelines(const QImage& shown, const std::vector<faxtest::Line>& lines) {
    int unlike = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const bool white = y >= static_cast<int>(lines.size()) ||
                               ((lines[static_cast<std::size_t>(y)][static_cast<std::size_t>(x >> 3)] >> (7 - (x & 7))) & 1);
            unlike += (shown.pixel(x, y) == kWhite) != white;
        }
    return unlike;
}

// One-bit palette pages, index i the palette's colour i: black at index 0
// (Group 4 and PackBits), white at index 0 (Group 4), a light colour at 0
// and a dark one at 1, and two colours neither black nor white. Each is
// shown as libtiff and Pillow show it; loaded in black and white (as burn-in
// and --mono load a page) its darker colour is black; printed, its image
// holds the page's pixels; burnt into a fax, libtiff reads its darker
// colour black, both through the decoded page and the copy of its coded
// lines.
TEST_F(TiffPages, OneBitPalettePagesShowAndBurnTheirColours) {
    struct Kind {
        const char* name;
        QRgb first, second;
        int compression;
    } kinds[] = {
        {"black at 0, Group 4", kBlack, kWhite, COMPRESSION_CCITTFAX4},
        {"white at 0, Group 4", kWhite, kBlack, COMPRESSION_CCITTFAX4},
        {"black at 0, PackBits", kBlack, kWhite, COMPRESSION_PACKBITS},
        {"light yellow at 0, dark red at 1", qRgb(255, 240, 120), qRgb(120, 0, 0), COMPRESSION_NONE},
        {"dark blue at 0, light grey at 1", qRgb(0, 0, 128), qRgb(200, 200, 200), COMPRESSION_PACKBITS},
    };
    std::vector<RawPage> pages;
    for (const Kind& k : kinds) {
        // 61 pixels across (no whole bytes), the first 12 rows all index 0.
        RawPage p = randompage(61, 48, 1, 1, PHOTOMETRIC_PALETTE, static_cast<unsigned>(pages.size() + 7), 12);
        p.palette = {k.first, k.second};
        p.compression = k.compression;
        pages.push_back(std::move(p));
    }
    const std::string file = box.path("palette.tif");
    ASSERT_TRUE(writepages(file, pages));
    const std::vector<QImage> want = libtiffpages(file);
    ASSERT_EQ(want.size(), pages.size());

    const ulvtest::PillowImage pillow = ulvtest::readWithPillow(file, box.dir());
    ASSERT_EQ(pillow.facts, "TIFF P 61 48 204 196");
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 61; ++x)
            ASSERT_EQ(pillow.black[static_cast<std::size_t>(y) * 61 + x], want[0].pixel(x, y) == kBlack)
                << "libtiff and Pillow agree";

    const std::int16_t h = qq_OpenFile(file.c_str());
    ASSERT_GE(h, 0);
    ASSERT_EQ(qq_GetNumberOfPages(h), static_cast<int>(pages.size()));
    const qq_palette_s blackwhite{0x300, 2, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(kinds[i].name);
        qq_SetPage(h, static_cast<std::int16_t>(i));
        EXPECT_EQ(qq_GetBitsPerPel(h), 1);
        EXPECT_EQ(differ(kitbitmap(h), want[i]), 0) << "shown";
        EXPECT_EQ(differ(kitbitmap(h, &blackwhite), byluminance(want[i])), 0) << "in black and white";
        if (i == 0) {
            EXPECT_EQ(want[0].pixel(5, 5), kBlack);
        }
        // Reduced in black and white the page is still a two-colour page.
        qq_SetScalingOptions(h, 50, 100);
        qq_SetCompressionOptions(h, 1);
        const std::uint32_t half = qq_LoadBitmap(h, &blackwhite);
        EXPECT_NE(half, 0u);
        qq_DeleteBitmap(half);
        qq_SetScalingOptions(h, 100, 100);
    }
    qq_CloseFile(h);

    // Printed: the PDF's images hold the pages' pixels (Qt's PDF writer
    // keeps a black and white image lossless and codes others as JPEG:
    // there each pixel is nearer its own colour than the page's other).
    const std::string pdf = box.path("palette.pdf");
    ASSERT_EQ(faxtest::run(bxannotate() + " print '" + file + "' -o '" + pdf + "'"), 0);
    ASSERT_EQ(faxtest::run("pdfimages -png '" + pdf + "' '" + box.path("image") + "'"), 0);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(std::string("printed ") + kinds[i].name);
        char name[32];
        std::snprintf(name, sizeof name, "image-%03d.png", static_cast<int>(i));
        const QImage printed = QImage(QString::fromStdString(box.path(name))).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(printed.size(), want[i].size());
        auto distance = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        };
        int unlike = 0;
        for (int y = 0; y < printed.height(); ++y)
            for (int x = 0; x < printed.width(); ++x) {
                const QRgb own = want[i].pixel(x, y), other = own == kinds[i].first ? kinds[i].second : kinds[i].first;
                unlike += distance(printed.pixel(x, y), own) >= distance(printed.pixel(x, y), other);
            }
        EXPECT_EQ(unlike, 0);
    }

    // Burnt into a Group 4 fax (its pages copied where their coded lines
    // fit) and into a modified Huffman one (decoded).
    for (const char* type : {"2", "0"}) {
        SCOPED_TRACE(std::string("burnt, type ") + type);
        const std::string fax = box.path(std::string("burnt") + type + ".tif");
        ASSERT_EQ(faxtest::run(bxannotate() + " burn '" + file + "' '" + fax + "' --type " + type), 0);
        const std::vector<QImage> burnt = libtiffpages(fax);
        ASSERT_EQ(burnt.size(), pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(differ(burnt[i], byluminance(want[i])), 0) << kinds[i].name;
    }
}

// Tiled pages that libtiff reads (tiffcp -t), 16 x 16 tiles over pages of
// no whole number of tiles: one bit (uncompressed and Group 4), 8-bit grey
// (uncompressed and LZW), 4-bit palette, RGB (uncompressed), JPEG (through
// libtiff's RGBA conversion), and the same as BigTIFF. Each is shown as
// libtiff decodes it, the bilevel ones also as their strip originals.
TEST_F(TiffPages, TiledPagesAreShownAsLibtiffDecodesThem) {
    RawPage bilevel = randompage(70, 50, 1, 1, PHOTOMETRIC_MINISWHITE, 1);
    RawPage grey = randompage(70, 50, 8, 1, PHOTOMETRIC_MINISBLACK, 2);
    RawPage palette = randompage(70, 50, 4, 1, PHOTOMETRIC_PALETTE, 3);
    for (int i = 0; i < 16; ++i) palette.palette.push_back(qRgb(i * 16, 255 - i * 9, (i * 77) % 256));
    RawPage rgb = randompage(70, 50, 8, 3, PHOTOMETRIC_RGB, 4);
    for (auto& [name, page] : std::vector<std::pair<std::string, RawPage*>>{
             {"bilevel", &bilevel}, {"grey", &grey}, {"palette", &palette}, {"rgb", &rgb}})
        ASSERT_TRUE(writepages(box.path(name + ".tif"), {*page}));
    struct Case {
        const char* source;
        const char* options;
    } cases[] = {
        {"bilevel", ""},  {"bilevel", "-c g4"}, {"grey", ""}, {"grey", "-c lzw"},
        {"palette", ""},  {"rgb", ""},          {"rgb", "-c jpeg"},
    };
    int n = 0;
    for (const Case& c : cases)
        for (const char* big : {"", "-8"}) {
            const std::string what = std::string(c.source) + " " + c.options + " " + big;
            SCOPED_TRACE(what);
            const std::string source = box.path(std::string(c.source) + ".tif");
            const std::string tiled = box.path("tiled" + std::to_string(n++) + ".tif");
            ASSERT_EQ(faxtest::run(std::string("tiffcp -t -w 16 -l 16 ") + c.options + " " + big + " '" + source +
                                   "' '" + tiled + "'"),
                      0);
            std::string info;
            faxtest::run("tiffinfo '" + tiled + "'", &info);
            ASSERT_NE(info.find("Tile Width: 16"), std::string::npos) << info;
            const std::vector<QImage> want = libtiffpages(tiled);
            ASSERT_EQ(want.size(), 1u);
            ASSERT_FALSE(want[0].isNull());
            const std::int16_t h = qq_OpenFile(tiled.c_str());
            ASSERT_GE(h, 0) << qq_GetLastError();
            EXPECT_EQ(qq_GetNumberOfPages(h), 1);
            EXPECT_EQ(qq_GetBitsPerPel(h), std::string(c.source) == "bilevel" ? 1 : std::string(c.source) == "rgb" ? 24 : 8);
            const QImage shown = kitbitmap(h);
            EXPECT_EQ(differ(shown, want[0]), 0);
            qq_CloseFile(h);
            if (std::string(c.source) == "bilevel") {
                const std::int16_t s = qq_OpenFile(source.c_str());
                EXPECT_EQ(differ(shown, kitbitmap(s)), 0) << "as the strip original";
                qq_CloseFile(s);
            }
        }

    // And through bxannotate, as a user renders one.
    const std::string png = box.path("tiled.png");
    ASSERT_EQ(faxtest::run(bxannotate() + " render '" + box.path("tiled1.tif") + "' -o '" + png + "'"), 0);
    EXPECT_EQ(differ(QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32),
                     libtiffpages(box.path("tiled1.tif"))[0]),
              0);
}

// Pages with alpha as libtiff reads them, laid over white paper: grey
// (either photometric), RGB of 8 and 16 bits, associated and unassociated
// alpha, in strips and in tiles (LZW; two-sample pages read by the kit
// itself, others through libtiff's RGBA tile reading).
// libtiff gives an unassociated alpha's colours premultiplied (rounded), but
// 8-bit grey's as stored; it reads no alpha of 16-bit grey and palette
// pages, which stay as opaque as it reads them. The first row: transparent
// black, opaque black, opaque dark grey, half-transparent black and light
// grey, transparent white; below, random colours and alphas. Also through
// bxannotate render, and a PNG with alpha.
TEST_F(TiffPages, PagesWithAlphaAreLaidOverWhitePaper) {
    struct Kind {
        const char* name;
        int photometric, spp, bps, extra;
        bool alpharead;  // libtiff's RGBA reading takes the alpha
    } kinds[] = {
        {"grey, unassociated", PHOTOMETRIC_MINISBLACK, 2, 8, EXTRASAMPLE_UNASSALPHA, true},
        {"grey, associated", PHOTOMETRIC_MINISBLACK, 2, 8, EXTRASAMPLE_ASSOCALPHA, true},
        {"min-is-white grey, unassociated", PHOTOMETRIC_MINISWHITE, 2, 8, EXTRASAMPLE_UNASSALPHA, true},
        {"16-bit grey, unassociated", PHOTOMETRIC_MINISBLACK, 2, 16, EXTRASAMPLE_UNASSALPHA, false},
        {"RGB, unassociated", PHOTOMETRIC_RGB, 4, 8, EXTRASAMPLE_UNASSALPHA, true},
        {"RGB, associated", PHOTOMETRIC_RGB, 4, 8, EXTRASAMPLE_ASSOCALPHA, true},
        {"16-bit RGB, unassociated", PHOTOMETRIC_RGB, 4, 16, EXTRASAMPLE_UNASSALPHA, true},
        {"16-bit RGB, associated", PHOTOMETRIC_RGB, 4, 16, EXTRASAMPLE_ASSOCALPHA, true},
        {"palette, unassociated", PHOTOMETRIC_PALETTE, 2, 8, EXTRASAMPLE_UNASSALPHA, false},
    };
    // Tiles of 16 x 16 across whole, not down, and tiles of 32 x 16 whose
    // second column the page's right edge cuts (libtiff 4.5 misplaces the
    // samples of such a column of two-sample pages in its RGBA reading).
    const int width = 48, height = 21;
    struct Pixel {
        unsigned c[3], a;
    };
    const Pixel named[] = {{{0, 0, 0}, 0},     {{0, 0, 0}, 255},     {{40, 40, 40}, 255},
                           {{0, 0, 0}, 128},   {{200, 200, 200}, 128}, {{255, 255, 255}, 0}};
    std::vector<QRgb> palette;
    std::mt19937 random(11);
    for (int i = 0; i < 256; ++i) palette.push_back(qRgb(random() % 256, random() % 256, random() % 256));
    palette[0] = kBlack;
    palette[40] = qRgb(40, 40, 40);
    palette[200] = qRgb(200, 200, 200);
    palette[255] = kWhite;

    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const bool grey = k.photometric != PHOTOMETRIC_RGB;
        const bool assoc = k.extra == EXTRASAMPLE_ASSOCALPHA;
        RawPage p;
        p.width = width;
        p.height = height;
        p.bps = k.bps;
        p.spp = k.spp;
        p.photometric = k.photometric;
        p.extra = k.extra;
        if (k.photometric == PHOTOMETRIC_PALETTE) p.palette = palette;
        QImage want(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Pixel v{{static_cast<unsigned>(random() % 256), static_cast<unsigned>(random() % 256),
                         static_cast<unsigned>(random() % 256)},
                        static_cast<unsigned>(random() % 256)};
                if (y == 0 && x < static_cast<int>(std::size(named))) v = named[x];
                if (grey) v.c[1] = v.c[2] = v.c[0];
                // Stored premultiplied, no colour is beyond its alpha.
                if (assoc)
                    for (unsigned& c : v.c) c = c * v.a / 255;
                const unsigned samples[4] = {v.c[0], v.c[1], v.c[2], v.a};
                for (int s = 0; s < k.spp; ++s) {
                    const unsigned value = samples[s == k.spp - 1 ? 3 : s];
                    if (k.bps == 8) {
                        p.rows.push_back(static_cast<std::uint8_t>(value));
                    } else {
                        // Host order, as libtiff writes; v * 257 reads back as v.
                        const std::uint16_t wide = static_cast<std::uint16_t>(value * 257);
                        std::uint8_t bytes[2];
                        std::memcpy(bytes, &wide, 2);
                        p.rows.insert(p.rows.end(), bytes, bytes + 2);
                    }
                }
                // libtiff's colour, then laid over white.
                unsigned colour[3] = {v.c[0], v.c[1], v.c[2]};
                if (k.photometric == PHOTOMETRIC_PALETTE) {
                    const QRgb c = palette[v.c[0]];
                    colour[0] = qRed(c), colour[1] = qGreen(c), colour[2] = qBlue(c);
                }
                if (k.photometric == PHOTOMETRIC_MINISWHITE)
                    for (unsigned& c : colour) c = 255 - c;
                int out[3];
                for (int i = 0; i < 3; ++i) {
                    unsigned c = colour[i];
                    if (k.alpharead) {
                        if (!assoc) c = (c * v.a + 127) / 255;
                        c = std::min(255u, c + 255 - v.a);
                    }
                    out[i] = static_cast<int>(c);
                }
                want.setPixel(x, y, qRgb(out[0], out[1], out[2]));
            }
        const std::string file = box.path("alpha.tif");
        ASSERT_TRUE(writepages(file, {p}));
        if (k.alpharead && k.photometric != PHOTOMETRIC_MINISWHITE) {
            EXPECT_EQ(want.pixel(0, 0), kWhite);
            EXPECT_EQ(want.pixel(1, 0), kBlack);
        }
        const std::string tiled = box.path("alpha-tiled.tif"), cut = box.path("alpha-tiled-cut.tif");
        ASSERT_EQ(faxtest::run("tiffcp -t -w 16 -l 16 -c lzw '" + file + "' '" + tiled + "'"), 0);
        ASSERT_EQ(faxtest::run("tiffcp -t -w 32 -l 16 -c lzw '" + file + "' '" + cut + "'"), 0);
        for (const std::string& f : {file, tiled, cut}) {
            SCOPED_TRACE(f == file ? "strips" : f == tiled ? "tiles" : "tiles cut by the right edge");
            const std::int16_t h = qq_OpenFile(f.c_str());
            ASSERT_GE(h, 0) << qq_GetLastError();
            EXPECT_EQ(differ(kitbitmap(h), want), 0);
            qq_CloseFile(h);
        }
        if (k.extra == EXTRASAMPLE_UNASSALPHA && k.photometric == PHOTOMETRIC_MINISBLACK && k.bps == 8) {
            // Rendered as a user renders it.
            const std::string png = box.path("alpha.png");
            ASSERT_EQ(faxtest::run(bxannotate() + " render '" + file + "' -o '" + png + "'"), 0);
            EXPECT_EQ(differ(QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32), want), 0);
        }
    }

    // Dark text on a transparent background, as a grey TIFF page and as a
    // PNG: shown white around the text (the PNG as Qt premultiplies it,
    // within one of the exact mix), and printed so (Qt's PDF writer codes
    // a colour image as JPEG: each pixel near its colour).
    QImage text(width, height, QImage::Format_ARGB32);
    text.fill(0x00000000u);
    for (int y = 5; y < 12; ++y)
        for (int x = 3; x < 40; ++x) text.setPixel(x, y, qRgba(20, 20, 20, 255));
    text.setPixel(2, 16, qRgba(0, 0, 0, 128));
    RawPage grey;
    grey.width = width;
    grey.height = height;
    grey.bps = 8;
    grey.spp = 2;
    grey.photometric = PHOTOMETRIC_MINISBLACK;
    grey.extra = EXTRASAMPLE_UNASSALPHA;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            grey.rows.push_back(static_cast<std::uint8_t>(qRed(text.pixel(x, y))));
            grey.rows.push_back(static_cast<std::uint8_t>(qAlpha(text.pixel(x, y))));
        }
    const std::string textfiles[] = {box.path("text.tif"), box.path("text.png")};
    ASSERT_TRUE(writepages(textfiles[0], {grey}));
    ASSERT_TRUE(text.save(QString::fromStdString(textfiles[1])));
    for (const std::string& f : textfiles) {
        SCOPED_TRACE(f);
        const std::int16_t h = qq_OpenFile(f.c_str());
        ASSERT_GE(h, 0) << qq_GetLastError();
        const QImage shown = kitbitmap(h);
        qq_CloseFile(h);
        ASSERT_EQ(shown.size(), text.size());
        auto want = [&](int x, int y) { return x == 2 && y == 16 ? 127 : qAlpha(text.pixel(x, y)) ? 20 : 255; };
        EXPECT_LE(std::abs(qRed(shown.pixel(2, 16)) - 127), 1);
        int unlike = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                unlike += !(x == 2 && y == 16) && shown.pixel(x, y) != qRgb(want(x, y), want(x, y), want(x, y));
        EXPECT_EQ(unlike, 0);

        const std::string pdf = box.path("text.pdf");
        ASSERT_EQ(faxtest::run(bxannotate() + " print '" + f + "' -o '" + pdf + "'"), 0);
        ASSERT_EQ(faxtest::run("pdfimages -png '" + pdf + "' '" + box.path("printed") + "'"), 0);
        const QImage printed =
            QImage(QString::fromStdString(box.path("printed-000.png"))).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(printed.size(), text.size());
        unlike = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                unlike += std::abs(qGray(printed.pixel(x, y)) - want(x, y)) > 40;
        EXPECT_EQ(unlike, 0);
    }
}

// A tiled page none of whose tiles can be read (each shorter than an
// uncompressed tile is) is no page: render fails and writes nothing.
TEST_F(TiffPages, TiledPageWithoutReadableTilesFailsWithoutWriting) {
    const std::string file = box.path("short.tif");
    TIFF* t = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 40);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 40);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    const char bytes[4] = {1, 2, 3, 4};
    for (std::uint32_t i = 0; i < TIFFNumberOfTiles(t); ++i)
        ASSERT_GE(TIFFWriteRawTile(t, i, const_cast<char*>(bytes), sizeof bytes), 0);
    TIFFClose(t);
    ASSERT_TRUE(libtiffpages(file).at(0).isNull()) << "libtiff refuses it too";

    const std::string png = box.path("out.png");
    faxtest::writefile(png, "keep");
    auto names = [&] {
        std::vector<std::string> all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(box.dir())) all.push_back(e.path());
        std::sort(all.begin(), all.end());
        return all;
    };
    const auto before = names();
    EXPECT_EQ(faxtest::run(bxannotate() + " render '" + file + "' -o '" + png + "' 2>/dev/null"), 1);
    EXPECT_EQ(faxtest::readfile(png), "keep");
    EXPECT_EQ(names(), before);
}

// A fax page without EOLs in 37-line strips, one strip a byte short: the
// fax library's roads lose that strip's last line, and the kit shows the
// lines they read (as tiffTruncate writes them), white below.
TEST_F(TiffPages, AFaxPageWithAStripAByteShortShowsWhatTheFaxRoadsRead) {
    const std::vector<faxtest::Line> lines = faxtest::randompage(300, 21);
    faxtest::FaxSpec s;
    s.faxmode = FAXMODE_NOEOL;
    s.t4options = 0;
    s.rowsperstrip = 37;
    const std::string file = box.path("short.tif"), read = box.path("read.tif");
    ASSERT_TRUE(faxtest::writefax(file, lines, s));
    ASSERT_TRUE(faxtest::writefile(file, faxtest::withstripbytes(faxtest::readfile(file), 3, -1)));
    ASSERT_EQ(tiffTruncate(file.c_str(), read.c_str(), 1, 1, nullptr), 1);
    const std::vector<faxtest::Page> roads = faxtest::readwithlibtiff(read);
    ASSERT_EQ(roads.size(), 1u);
    ASSERT_EQ(roads[0].lines.size(), lines.size() - 1);

    const std::int16_t h = qq_OpenFile(file.c_str());
    ASSERT_GE(h, 0) << qq_GetLastError();
    const QImage shown = kitbitmap(h);
    qq_CloseFile(h);
    ASSERT_EQ(shown.size(), QSize(1728, static_cast<int>(lines.size()))) << qq_GetLastError();
    EXPECT_EQ(unlikelines(shown, roads[0].lines), 0);
}

// Fax pages without EOLs as the fax library reads them: min-is-black ones
// (shown right side up) and rows each from a byte boundary, in strips or in
// one; libtiff reads none of them. A page whose coded lines outnumber its
// ImageLength, which the fax library refuses, is refused too (libtiff would
// show a few lines of noise, white below).
TEST_F(TiffPages, FaxPagesWithoutEolsShowAsTheFaxLibraryReadsThemOrNotAtAll) {
    const std::vector<faxtest::Line> lines = faxtest::randompage(300, 21);
    struct Case {
        const char* name;
        int faxmode, rowsperstrip, photometric;
    } cases[] = {
        {"min-is-black in 37-line strips", FAXMODE_NOEOL, 37, 1},
        {"min-is-black, byte-aligned rows in one strip", FAXMODE_NOEOL | FAXMODE_BYTEALIGN, -1, 1},
        {"byte-aligned rows in 7-line strips", FAXMODE_NOEOL | FAXMODE_BYTEALIGN, 7, 0},
    };
    const std::string file = box.path("page.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faxtest::FaxSpec s;
        s.faxmode = c.faxmode;
        s.t4options = 0;
        s.rowsperstrip = c.rowsperstrip;
        s.photometric = c.photometric;
        ASSERT_TRUE(faxtest::writefax(file, lines, s));
        std::int16_t h = qq_OpenFile(file.c_str());
        ASSERT_GE(h, 0) << qq_GetLastError();
        const QImage shown = kitbitmap(h);
        qq_CloseFile(h);
        ASSERT_EQ(shown.size(), QSize(1728, static_cast<int>(lines.size()))) << qq_GetLastError();
        EXPECT_EQ(unlikelines(shown, lines), 0);

        s.length = 250;
        ASSERT_TRUE(faxtest::writefax(file, lines, s));
        h = qq_OpenFile(file.c_str());
        ASSERT_GE(h, 0) << qq_GetLastError();
        EXPECT_TRUE(kitbitmap(h).isNull());
        EXPECT_EQ(qq_GetLastError(), -6);
        qq_CloseFile(h);
    }
}

}  // namespace


int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
