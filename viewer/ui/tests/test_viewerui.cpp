// The viewer's windows offscreen over real faxes: pages, zoom, rotation,
// saving, exporting, printing, the program's print road and the hand-over
// of a second start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bars.h"
#include "childprogram.h"
#include "fifoguard.h"
#include "viewerwindows.h"
#include "dialogs/filedialog.h"
#include "dialogs/numberdialogs.h"
#include "document.h"
#include "framepalette.h"
#include "imgview.h"
#include "mainframe.h"
#include "objects.h"
#include "pillowimage.h"
#include "printing.h"
#include "printmodule.h"
#include "sandbox.h"
#include "targetrig.h"
#include "ulvhlps/registry.h"
#include "ulvimaging/imaging.h"
#include "vad32qq.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"
#include "viewer/wire.h"
#include "w32/folders.h"

namespace fs = std::filesystem;

namespace {

// A one-page 24-bit colour TIFF (which cannot be burnt into a fax).
bool writeColourTiff(const std::string& path) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    const int w = 64, h = 32;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::string row(w * 3, '\0');
    for (int x = 0; x < w; ++x) row[x * 3] = char(x * 4), row[x * 3 + 1] = char(200), row[x * 3 + 2] = char(50);
    bool ok = true;
    for (int y = 0; y < h; ++y) ok = ok && TIFFWriteScanline(t, row.data(), y, 0) >= 0;
    TIFFClose(t);
    return ok;
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using viewertest::pdfPages;

// What a shell command writes on its standard output.
std::string outputOf(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// The images of a PDF as `pdfimages -list` tells them, one "type colour
// bits-per-component encoding" each.
std::vector<std::string> pdfImageKinds(const std::string& pdf) {
    std::istringstream in(outputOf("pdfimages -list '" + pdf + "' 2>/dev/null"));
    std::vector<std::string> kinds;
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n < 2) continue;  // the heading and its rule
        std::istringstream f(line);
        std::string page, num, type, width, height, colour, comp, bpc, enc;
        if (f >> page >> num >> type >> width >> height >> colour >> comp >> bpc >> enc)
            kinds.push_back(type + " " + colour + " " + bpc + " " + enc);
    }
    return kinds;
}

// A three-page Group 4 fax of text, fine, as ghostscript writes one.
bool writeTextFax(const std::string& path, const std::string& folder) {
    const std::string ps = folder + "/text.ps";
    std::ofstream(ps) << "%!\n/Helvetica findfont 11 scalefont setfont\n"
                         "1 1 3 { /p exch def 72 780 moveto (Page ) show p 3 string cvs show\n"
                         "  0 1 60 { /i exch def 50 760 i 12 mul sub moveto\n"
                         "    (The quick brown fox jumps over the lazy dog, 0123456789 ) show i p mul 5 string cvs show } for\n"
                         "  showpage } for\n";
    return std::system(("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r204x196 -sPAPERSIZE=a4 -sOutputFile='" +
                        path + "' '" + ps + "' >/dev/null 2>&1").c_str()) == 0;
}

// A bilevel page: its size and a flag a pixel, set for black.
struct Bilevel {
    int width = 0, height = 0;
    std::vector<bool> black;
    bool operator==(const Bilevel&) const = default;
    long blacks() const { return std::count(black.begin(), black.end(), true); }
};

// The pages of a one-bit TIFF as libtiff decodes them, with each page's
// compression; none when it is no such TIFF.
std::vector<Bilevel> tiffPagesOf(const std::string& path, std::vector<int>* compressions = nullptr) {
    std::vector<Bilevel> pages;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return pages;
    do {
        std::uint32_t w = 0, h = 0;
        std::uint16_t bits = 0, photometric = PHOTOMETRIC_MINISWHITE, compression = COMPRESSION_NONE;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(t, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
        if (bits != 1) break;
        Bilevel page;
        page.width = int(w);
        page.height = int(h);
        std::vector<std::uint8_t> line(TIFFScanlineSize(t));
        bool ok = true;
        for (std::uint32_t y = 0; ok && y < h; ++y) {
            ok = TIFFReadScanline(t, line.data(), y, 0) >= 0;
            for (std::uint32_t x = 0; ok && x < w; ++x) {
                const bool set = (line[x >> 3] >> (7 - (x & 7))) & 1;
                page.black.push_back(photometric == PHOTOMETRIC_MINISWHITE ? set : !set);
            }
        }
        if (!ok) break;
        pages.push_back(std::move(page));
        if (compressions) compressions->push_back(compression);
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return pages;
}

int anoCopies() {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(w32::folders::userTemp(), ec))
        if (e.path().filename().string().rfind("ANO", 0) == 0) ++n;
    return n;
}

TEST_F(ViewerTest, PagesStopAtTheEndsAndTheStatusFollows) {
    start();
    ASSERT_GT(frame->openDocument(fax3), 0);
    auto* view = frame->activeView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pageCount(), 3);
    EXPECT_EQ(frame->statusPageText(), QStringLiteral("Page 1 of 3"));
    EXPECT_FALSE(view->previousPage());
    frame->OnCommand(32779);
    frame->OnCommand(32779);
    EXPECT_EQ(view->currentPage(), 3);
    EXPECT_FALSE(view->nextPage());
    EXPECT_EQ(view->currentPage(), 3);
    EXPECT_EQ(frame->statusPageText(), QStringLiteral("Page 3 of 3"));
    EXPECT_FALSE(view->showPage(4));
    EXPECT_EQ(view->currentPage(), 3);
    frame->OnCommand(32780);
    EXPECT_EQ(view->currentPage(), 2);
}

TEST_F(ViewerTest, ZoomStepsAndRotationReachTheKit) {
    start();
    ASSERT_GT(frame->openDocument(fax3), 0);
    auto* view = frame->activeView();
    EXPECT_EQ(frame->statusZoomText(), QStringLiteral("Fit width"));
    frame->OnCommand(32788);  // 100 %
    EXPECT_EQ(view->zoom(), 100);
    frame->OnCommand(34001);
    EXPECT_EQ(view->zoom(), 110);
    EXPECT_EQ(frame->statusZoomText(), QStringLiteral("110%"));
    frame->OnCommand(34000);
    frame->OnCommand(34000);
    EXPECT_EQ(view->zoom(), 90);
    // 1:1 in the kit view: the page's pixels (1728 x 2200) scroll; a
    // quarter turn swaps the sides, so the difference between the vertical
    // and horizontal scroll ranges changes by twice the sides' difference.
    frame->OnCommand(32776);
    ASSERT_GE(view->viewHandle(), 0);
    EXPECT_EQ(qq_ViewGetIdx(view->viewHandle()), view->image());
    EXPECT_EQ(qq_GetScale(view->image()), 100);
    const auto scrollRange = [&] {
        qq_ViewSetScrollPos(view->viewHandle(), 100000, 100000);
        std::int32_t x = 0, y = 0;
        qq_ViewGetScrollPos(view->viewHandle(), &x, &y);
        return y - x;
    };
    const int upright = scrollRange();
    frame->OnCommand(32782);
    EXPECT_EQ(upright - scrollRange(), 2 * (2200 - 1728));
    EXPECT_EQ(qq_GetRotation(view->document().image()), 1);
    for (int i = 0; i < 3; ++i) frame->OnCommand(32782);
    EXPECT_EQ(view->rotation(), 0);
    EXPECT_EQ(qq_GetRotation(view->document().image()), 0);
    frame->OnCommand(35221);
    EXPECT_EQ(qq_GetCompressionOptions(view->document().image()), 2);
}

TEST_F(ViewerTest, AFileTheKitCannotOpenMakesNoWindowAndIsNamed) {
    start();
    ulvtest::writeFile(box.path("note.tif"), "not a fax at all");
    for (const std::string& file : {box.path("note.tif"), box.path("missing.tif")}) {
        // Offscreen the box's text goes to stderr.
        testing::internal::CaptureStderr();
        EXPECT_EQ(frame->openDocument(file), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "viewer: The file " + file + " cannot be opened.\n");
    }
    EXPECT_EQ(frame->documentCount(), 0);
}

TEST_F(ViewerTest, BlankPageOpens) {
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(qq_GetTrueImgWidth(doc.image()), 1728);
    EXPECT_EQ(qq_GetTrueImgHeight(doc.image()), 2200);
}

TEST_F(ViewerTest, SaveBurnsInThroughAWorkFileAndReopens) {
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(fax3));
    EXPECT_EQ(doc.save([] { return true; }), viewerui::CImgviewDoc::SaveResult::NothingToSave);
    ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(doc.image()), ANN_TYPE_RECT, 100, 100, 600, 400, 1, 8));
    ASSERT_TRUE(doc.isDirty());
    const std::string before = bytesOf(fax3);
    EXPECT_EQ(doc.save([] { return true; }), viewerui::CImgviewDoc::SaveResult::Saved);
    EXPECT_TRUE(doc.isOpen());
    EXPECT_FALSE(doc.isDirty());
    EXPECT_EQ(doc.pageCount(), 3);
    EXPECT_NE(bytesOf(fax3), before);
    // Nothing is left beside the document.
    int files = 0;
    for (const auto& e : fs::directory_iterator(box.dir())) files += e.path().filename().string().rfind("bxv", 0) == 0;
    EXPECT_EQ(files, 0);
}

TEST_F(ViewerTest, AFailedSaveLeavesTheOriginalByteIdenticalAndDirty) {
    const std::string colour = box.path("colour.tif");
    ASSERT_TRUE(writeColourTiff(colour));
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(colour));
    ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(doc.image()), ANN_TYPE_RECT, 2, 2, 20, 20));
    const std::string before = bytesOf(colour);
    EXPECT_EQ(doc.save([] { return true; }), viewerui::CImgviewDoc::SaveResult::Failed);
    EXPECT_EQ(bytesOf(colour), before);
    EXPECT_TRUE(doc.isDirty());
    for (const auto& e : fs::directory_iterator(box.dir()))
        EXPECT_NE(e.path().filename().string().rfind("bxv", 0), 0u) << e.path();
}

TEST_F(ViewerTest, ExportRefusesItsOwnFileAndAnnotationNames) {
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(fax3));
    using R = viewerui::CImgviewDoc::ExportResult;
    EXPECT_EQ(doc.exportTo(box.path("out.AnO"), 4, true), R::AnnotationName);
    EXPECT_EQ(doc.exportTo(box.path("out.fax"), 1, true), R::Written);
    EXPECT_EQ(pagesOf(box.path("out.fax")), 3);
    struct Case {
        int index;
        bool reverse;
        int type;
    } cases[] = {{1, true, 0}, {2, false, 1}, {3, true, 6}, {4, true, 2}, {5, true, 3}, {6, true, -1},
                 {7, true, 10}, {9, false, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(viewerui::CImgviewDoc::exportOutputType(c.index, c.reverse), c.type) << c.index;
}

// Every filter onto the document's own file (by a link too) or its annotation
// file, and onto another file that is there: the own files are refused and
// stay byte for byte, another file is replaced by a whole export, and one the
// export cannot be written for (a colour page) stays as it was.
TEST_F(ViewerTest, ExportReplacesOnlyOtherFilesAndOnlyWhole) {
    using R = viewerui::CImgviewDoc::ExportResult;
    const std::string colour = box.path("colour.tif");
    ASSERT_TRUE(writeColourTiff(colour));
    const std::string annotated = box.path("annotated.tif");
    ASSERT_TRUE(writeFax(annotated, 3));
    {
        // annotated.tif with its annotation file beside it.
        viewerui::CImgviewDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(annotated));
        ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(doc.image()), ANN_TYPE_RECT, 100, 100, 600, 400, 1, 8));
        ASSERT_EQ(doc.save([] { return false; }), viewerui::CImgviewDoc::SaveResult::Saved);
    }
    fs::create_symlink(fax3, box.path("link.tif"));
    const std::string twin = box.path("annotated.ANO");
    ASSERT_TRUE(fs::exists(twin));
    const auto leftOver = [&] {
        for (const auto& e : fs::directory_iterator(box.dir()))
            if (e.path().filename().string().rfind("bxv", 0) == 0) return true;
        return false;
    };
    for (int index : {1, 2, 3, 4, 5, 6, 7, 9}) {
        SCOPED_TRACE(index);
        viewerui::CImgviewDoc fax, withTwin, page;
        ASSERT_TRUE(fax.OnOpenDocument(fax3));
        ASSERT_TRUE(withTwin.OnOpenDocument(annotated));
        ASSERT_TRUE(page.OnOpenDocument(colour));
        ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(page.image()), ANN_TYPE_RECT, 2, 2, 20, 20));
        const std::string faxBytes = bytesOf(fax3), imageBytes = bytesOf(annotated), twinBytes = bytesOf(twin);
        EXPECT_EQ(fax.exportTo(fax3, index, true), R::OwnPath);
        EXPECT_EQ(fax.exportTo(box.path("link.tif"), index, true), R::OwnPath);
        EXPECT_EQ(withTwin.exportTo(annotated, index, true), R::OwnPath);
        EXPECT_EQ(withTwin.exportTo(twin, index, true), index == 6 ? R::OwnPath : R::AnnotationName);
        EXPECT_EQ(bytesOf(fax3), faxBytes);
        EXPECT_EQ(bytesOf(annotated), imageBytes);
        EXPECT_EQ(bytesOf(twin), twinBytes);

        // Another file: replaced whole, never read on from its old bytes.
        const std::string other = box.path("other" + std::to_string(index) + ".tif");
        const std::string old(4096, 'x');
        ASSERT_TRUE(ulvtest::writeFile(other, old));
        ASSERT_EQ(fax.exportTo(other, index, true), R::Written);
        EXPECT_FALSE(leftOver());
        const std::string now = bytesOf(other);
        EXPECT_NE(now.substr(0, 16), old.substr(0, 16));
        if (index == 6) {
            char name[QQ_NAME_BUFFER] = {};
            std::strcpy(name, other.c_str());
            const std::int16_t again = qq_AnnOpenFile(0, name, 0, 1);
            EXPECT_GE(again, 0) << "an annotation file over the fax";
            if (again >= 0) {
                EXPECT_EQ(qq_GetNumberOfPages(again), 3);
                qq_AnnCloseFile(again, 0);
            }
        } else if (index == 7) {
            EXPECT_EQ(now[0], '\x0A') << "a PCX image, the first page";
        } else {
            // One file per page: the first page here, the next ones after it.
            EXPECT_EQ(pagesOf(other), index == 5 ? 1 : 3);
        }

        // A colour page cannot be burnt in: the other file stays.
        const std::string kept = box.path("kept" + std::to_string(index) + ".tif");
        ASSERT_TRUE(ulvtest::writeFile(kept, old));
        if (index != 6) {
            EXPECT_EQ(page.exportTo(kept, index, true), R::Failed);
            EXPECT_EQ(bytesOf(kept), old);
        }
        EXPECT_FALSE(leftOver());
    }

    // One file per page: a later page's name that is the document's own file.
    const std::string second = box.path("pages01.tif");
    ASSERT_TRUE(writeFax(second, 3));
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(second));
    const std::string before = bytesOf(second);
    EXPECT_EQ(doc.exportTo(box.path("pages.tif"), 5, true), R::OwnPath);
    EXPECT_EQ(bytesOf(second), before);
    EXPECT_FALSE(fs::exists(box.path("pages.tif")));
    EXPECT_FALSE(leftOver());
}

// The uncompressed TIFF and the PCX exports hold the pages with their
// annotations burnt in, pixel for pixel as the fax export: read back with
// libtiff and with Pillow. PCX holds one image, so each page is a file of
// its own (out.pcx, out01.pcx, out02.pcx), one plane of one bit at the
// page's resolution.
TEST_F(ViewerTest, UncompressedTiffAndPcxExportsHoldTheBurntInPages) {
    using R = viewerui::CImgviewDoc::ExportResult;
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(fax3));
    const std::int16_t session = qq_AnnGetHandle(doc.image());
    ASSERT_TRUE(qqtest::addrect(session, ANN_TYPE_RECT, 100, 100, 600, 400, 0, 8));
    ASSERT_TRUE(qqtest::addrect(session, ANN_TYPE_RECT, 300, 900, 1500, 2000, 2, 20));
    ASSERT_EQ(doc.exportTo(box.path("reference.fax"), 1, true), R::Written);
    const std::vector<Bilevel> reference = tiffPagesOf(box.path("reference.fax"));
    ASSERT_EQ(reference.size(), 3u);
    EXPECT_GT(reference[0].blacks(), 1000);
    EXPECT_EQ(reference[1].blacks(), 0);
    EXPECT_GT(reference[2].blacks(), reference[0].blacks());

    ASSERT_EQ(doc.exportTo(box.path("plain.tif"), 3, true), R::Written);
    std::vector<int> compressions;
    const std::vector<Bilevel> plain = tiffPagesOf(box.path("plain.tif"), &compressions);
    EXPECT_EQ(compressions, std::vector<int>(3, COMPRESSION_NONE));
    ASSERT_EQ(plain.size(), 3u);
    for (std::size_t p = 0; p < plain.size(); ++p) {
        EXPECT_EQ(plain[p].width, 1728) << p;
        EXPECT_EQ(plain[p].height, 2200) << p;
        EXPECT_TRUE(plain[p] == reference[p]) << "page " << p + 1;
    }

    ASSERT_EQ(doc.exportTo(box.path("out.pcx"), 7, true), R::Written);
    const char* names[] = {"out.pcx", "out01.pcx", "out02.pcx"};
    for (std::size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(names[p]);
        const ulvtest::PillowImage page = ulvtest::readWithPillow(box.path(names[p]), box.dir());
        EXPECT_EQ(page.facts, "PCX 1 1728 2200 204 196");
        EXPECT_TRUE((Bilevel{page.width, page.height, page.black}) == reference[p]);
    }
    EXPECT_FALSE(fs::exists(box.path("out03.pcx")));
}

TEST_F(ViewerTest, PrintingARangeGivesTheKitThosePagesAndDeletesTheCopy) {
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(fax3));
    ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(doc.image()), ANN_TYPE_RECT, 100, 100, 600, 400, 1, 8));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(box.path("range.pdf")));
    viewerui::PrintOutcome out = viewerui::printDocument(doc, printer, 2, 3);
    EXPECT_TRUE(out.printed);
    EXPECT_FALSE(out.annotationsLeftOut);
    EXPECT_EQ(pdfPages(box.path("range.pdf")), 2);
    EXPECT_EQ(anoCopies(), 0);
}

TEST_F(ViewerTest, APageThatCannotBeBurntInPrintsPlainAndSaysSo) {
    const std::string colour = box.path("colour.tif");
    ASSERT_TRUE(writeColourTiff(colour));
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(colour));
    ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(doc.image()), ANN_TYPE_RECT, 2, 2, 20, 20));
    EXPECT_TRUE(viewerui::printHeadless(doc, "file:" + box.path("plain.pdf")));
    EXPECT_EQ(pdfPages(box.path("plain.pdf")), 1);
    EXPECT_EQ(anoCopies(), 0);
}

TEST_F(ViewerTest, TheProgramPrintsEveryPageHeadless) {
    const std::string pdf = box.path("out.pdf");
    box.setEnv("ULV_VIEWER_PRINTER", "file:" + pdf);
    box.setEnv("QT_QPA_PLATFORM", "offscreen");
    EXPECT_EQ(ulvtest::runProgram(std::string(VIEWER_BIN_DIR) + "/viewer", {"-p", fax3}, {}, 60000), 0);
    EXPECT_EQ(pdfPages(pdf), 3);
    EXPECT_EQ(anoCopies(), 0);
    // A file that does not open prints nothing, and the status says so.
    const std::string junk = box.path("junk.tif");
    std::ofstream(junk) << "no image at all";
    EXPECT_EQ(ulvtest::runProgram(std::string(VIEWER_BIN_DIR) + "/viewer", {"-p", junk}, {}, 60000), 1);
    // A queue that is not there: nothing printed, and the status says so.
    box.setEnv("ULV_VIEWER_PRINTER", "no-such-queue");
    box.setEnv("CUPS_SERVER", box.path("no-cupsd.sock"));
    EXPECT_EQ(ulvtest::runProgram(std::string(VIEWER_BIN_DIR) + "/viewer", {"-p", fax3}, {}, 60000), 1);
}

// A start loads neither the printers (Qt's print support, libcups and what
// they need) nor the text bands' Pango and Cairo: the dynamic loader's list
// of what the program loads when it starts. The headless prints above load
// them when they print.
TEST(ViewerStart, LoadsNoPrinterOrTextLibraries) {
    const std::string command = "/lib64/ld-linux-x86-64.so.2 --list '" + std::string(VIEWER_BIN_DIR) + "/viewer'";
    FILE* list = ::popen(command.c_str(), "r");
    ASSERT_NE(list, nullptr);
    std::string loaded;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, list)) > 0;) loaded.append(buffer, n);
    ASSERT_EQ(::pclose(list), 0) << loaded;
    ASSERT_NE(loaded.find("libvad32qq.so"), std::string::npos) << loaded;
    for (const char* library : {"libQt6PrintSupport", "libcups", "libgnutls", "libpango", "libcairo"})
        EXPECT_EQ(loaded.find(library), std::string::npos) << library;
}

// A printers' module that cannot be loaded (a FIFO in its place, a file
// another user may change) fails the print at once and names the module:
// a child loads a copy of the imaging kit from a folder of its own, where
// the module beside it is such a thing.
TEST(ViewerPrintModule, OneThatCannotBeLoadedFailsAtOnceAndIsNamed) {
    if (const char* folder = std::getenv("VIEWER_PRINTMODULE_CHILD")) {
        const std::string module = std::string(folder) + "/viewerprint.so";
        Dl_info info{};
        ASSERT_NE(dladdr(reinterpret_cast<const void*>(&qq_PrintToDC), &info), 0);
        ASSERT_EQ(fs::path(info.dli_fname).parent_path(), fs::path(folder)) << "not the copy";
        const viewerprint::Functions* table = nullptr;
        std::string why;
        EXPECT_TRUE(ulvtest::returnsWithoutPeer(module, [&] { table = viewerprint::functions(&why); }));
        EXPECT_EQ(table, nullptr);
        EXPECT_NE(why.find(module + " cannot be loaded"), std::string::npos) << why;
        return;
    }
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&qq_PrintToDC), &info), 0);
    const fs::path kit = info.dli_fname;
    for (const std::string kind : {"fifo", "others may write"}) {
        SCOPED_TRACE(kind);
        ulvtest::Sandbox box;
        const std::string folder = box.path("lib"), module = folder + "/viewerprint.so";
        fs::create_directory(folder);
        fs::copy_file(kit, folder + "/" + kit.filename().string());
        if (kind == "fifo") {
            ASSERT_EQ(mkfifo(module.c_str(), 0600), 0);
        } else {
            fs::copy_file(kit.parent_path() / "viewerprint.so", module);
            ASSERT_EQ(chmod(module.c_str(), 0757), 0);
        }
        box.setEnv("VIEWER_PRINTMODULE_CHILD", folder);
        box.setEnv("LD_LIBRARY_PATH", folder);
        EXPECT_EQ(ulvtest::runProgram("/proc/self/exe",
                                      {"--gtest_filter=ViewerPrintModule.OneThatCannotBeLoadedFailsAtOnceAndIsNamed"},
                                      {}, 90000),
                  0);
    }
}

// A print to a file goes where every file the user names goes: never onto
// the document's own file (by its name, a link or another spelling), a
// FIFO that nobody reads is given up on in bounded time; the run ends 1
// naming the file and why, and every file stays as it was. A print to a
// plain name beside still works.
TEST_F(ViewerTest, APrintToAFileNeverReplacesTheDocumentAndGivesUpOnAFifo) {
    const std::string viewer = std::string(VIEWER_BIN_DIR) + "/viewer", said = box.path("said.txt");
    const std::string link = box.path("printed.pdf"), fifo = box.path("fifo.pdf");
    fs::create_symlink(fax3, link);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    box.setEnv("QT_QPA_PLATFORM", "offscreen");
    const std::string faxBytes = bytesOf(fax3);
    const struct {
        std::string target;
        const char* why;
    } rows[] = {
        {fax3, "one of the document's own files"},
        {link, "one of the document's own files"},
        {box.dir() + "/./" + fs::path(fax3).filename().string(), "one of the document's own files"},
        {fifo, "reader"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        const int code = ulvtest::runProgram(
            "/bin/sh", {"-c", "ULV_VIEWER_PRINTER=\"file:$3\" exec \"$0\" -p \"$1\" 2>\"$2\"", viewer, fax3, said,
                        row.target},
            {}, 90000);
        EXPECT_EQ(code, 1);
        const std::string message = ulvtest::readFile(said);
        EXPECT_NE(message.find("viewer: cannot write " + row.target), std::string::npos) << message;
        EXPECT_NE(message.find(row.why), std::string::npos) << message;
        EXPECT_TRUE(bytesOf(fax3) == faxBytes);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), fax3);
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
    EXPECT_EQ(anoCopies(), 0);
    // In the program's own process too, with the same refusal; a stamp's
    // image is the document's too.
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(fax3));
    EXPECT_FALSE(viewerui::printHeadless(doc, "file:" + link));
    EXPECT_TRUE(bytesOf(fax3) == faxBytes);
    const std::string seal = box.path("seal.png");
    QImage picture(40, 40, QImage::Format_Mono);
    picture.fill(0);
    ASSERT_TRUE(picture.save(QString::fromStdString(seal), "PNG"));
    const std::string sealBytes = bytesOf(seal);
    _ann_base_record_struct base{};
    base.type = ANN_TYPE_BITMAP;
    base.left = 300;
    base.top = 20;
    base.right = 400;
    base.bottom = 80;
    _ann_bmp_record_struct stamp{};
    stamp.size = sizeof stamp;
    stamp.fitMode = 1;
    std::strcpy(stamp.reference, seal.c_str());
    ASSERT_NE(an_AddBmpObj(qq_AnnGetHandle(doc.image()), 0, &base, &stamp), 0u);
    EXPECT_FALSE(viewerui::printHeadless(doc, "file:" + seal));
    EXPECT_TRUE(bytesOf(seal) == sealBytes);
    EXPECT_TRUE(viewerui::printHeadless(doc, "file:" + box.path("beside.pdf")));
    EXPECT_EQ(pdfPages(box.path("beside.pdf")), 3);
}

// A print to a file onto every kind of name, as every writer of the suite
// writes it: a link's file gets the PDF and the link stays, a file with
// other names keeps them, a device or a FIFO's reader takes the PDF, a
// socket or folder is refused and stays.
TEST_F(ViewerTest, APrintToAFileTreatsEveryKindOfNameByWhatItIs) {
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(fax3));
    for (ulvtest::TargetKind kind : ulvtest::allTargetKinds()) {
        SCOPED_TRACE(ulvtest::targetKindName(kind));
        const std::string folder = box.path(std::string("k-") + ulvtest::targetKindName(kind));
        ASSERT_TRUE(fs::create_directory(folder));
        ulvtest::TargetRig rig(folder, kind, "out.pdf");
        if (!rig.available()) continue;
        const bool printed = viewerui::printHeadless(doc, "file:" + rig.name());
        if (kind == ulvtest::TargetKind::fifo || rig.holdsContent()) EXPECT_EQ(rig.received().rfind("%PDF-", 0), 0u);
        EXPECT_TRUE(rig.check(printed));
        // A FIFO that is never read may take a small content or refuse a
        // large one: a PDF of three pages does not fit its pipe.
        if (kind == ulvtest::TargetKind::neverread) EXPECT_FALSE(printed);
        else EXPECT_EQ(printed, !rig.refused());
    }
    EXPECT_EQ(anoCopies(), 0);
}

// A fax prints as one-bit images: lossless (the samples tiff2pdf writes from
// the same fax) and about as small as tiff2pdf's PDF. A colour page stays colour.
TEST_F(ViewerTest, PrintedFaxPagesStayOneBit) {
    const std::string fax = box.path("text.tif"), pdf = box.path("fax.pdf"), reference = box.path("tiff2pdf.pdf");
    ASSERT_TRUE(writeTextFax(fax, box.dir()));
    box.setEnv("ULV_VIEWER_PRINTER", "file:" + pdf);
    box.setEnv("QT_QPA_PLATFORM", "offscreen");
    ASSERT_EQ(ulvtest::runProgram(std::string(VIEWER_BIN_DIR) + "/viewer", {"-p", fax}, {}, 60000), 0);
    EXPECT_EQ(pdfImageKinds(pdf), std::vector<std::string>(3, "image gray 1 image"));
    ASSERT_EQ(std::system(("tiff2pdf -o '" + reference + "' '" + fax + "'").c_str()), 0);
    ASSERT_EQ(std::system(("pdfimages -f 2 -l 2 '" + pdf + "' '" + box.path("printed") + "' && pdfimages -f 2 -l 2 '" +
                           reference + "' '" + box.path("reference") + "'").c_str()),
              0);
    const std::string printed = bytesOf(box.path("printed-000.pbm"));
    EXPECT_FALSE(printed.empty());
    EXPECT_TRUE(printed == bytesOf(box.path("reference-000.pbm")));
    const double ratio = double(fs::file_size(pdf)) / double(fs::file_size(reference));
    std::printf("printed PDF %ju bytes, tiff2pdf's %ju bytes: %.2f x\n", std::uintmax_t(fs::file_size(pdf)),
                std::uintmax_t(fs::file_size(reference)), ratio);
    EXPECT_LT(ratio, 2.0);

    const std::string colour = box.path("colour.tif");
    ASSERT_TRUE(writeColourTiff(colour));
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(colour));
    ASSERT_TRUE(viewerui::printHeadless(doc, "file:" + box.path("colour.pdf")));
    const auto kinds = pdfImageKinds(box.path("colour.pdf"));
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0].substr(0, 12), "image rgb 8 ");
}

// `viewer -p` beside a running viewer. With ULV_VIEWER_PRINTER (the
// child's alone) it prints in its own process and the running window gets
// nothing; without it the running viewer's print dialog decides, and a
// print cancelled there is no success.
TEST_F(ViewerTest, APrintStartBesideARunningViewer) {
    start();
    box.setEnv("QT_QPA_PLATFORM", "offscreen");
    box.setEnv("CUPS_SERVER", box.path("no-cupsd.sock"));
    // The running window's print dialogs are cancelled, as a user would.
    int dialogs = 0;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            dialog->reject();
        }
    });
    cancel.start(20);
    const std::string viewer = std::string(VIEWER_BIN_DIR) + "/viewer", pdf = box.path("beside.pdf");
    auto pump = [] { QApplication::processEvents(QEventLoop::AllEvents, 20); };
    EXPECT_EQ(ulvtest::runProgram("/usr/bin/env", {"ULV_VIEWER_PRINTER=file:" + pdf, viewer, "-p", fax3}, pump, 60000),
              0);
    EXPECT_EQ(pdfPages(pdf), 3);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(frame->documentCount(), 0);
    EXPECT_EQ(ulvtest::runProgram(viewer, {"-p", fax3}, pump, 60000), 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(frame->documentCount(), 0);  // the handed-over document closed again
}

// `viewer -p` of a file that is not there, beside a running viewer: the
// start ends with 1 at once, naming the file as a file that cannot be
// opened; the running viewer is asked nothing and shows no dialog.
TEST_F(ViewerTest, APrintStartOfAMissingFileBesideARunningViewerEndsAtOnce) {
    start();
    box.setEnv("QT_QPA_PLATFORM", "offscreen");
    // Any dialog of the running window is noted and closed.
    int dialogs = 0;
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            ++dialogs;
            dialog->close();
        }
    });
    close.start(20);
    const std::string missing = box.path("missing.tif"), said = box.path("stderr.txt");
    const int code = ulvtest::runProgram(
        "/bin/sh", {"-c", "exec \"$0\" -p \"$1\" 2>\"$2\"", std::string(VIEWER_BIN_DIR) + "/viewer", missing, said},
        [] { QApplication::processEvents(QEventLoop::AllEvents, 20); }, 60000);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(bytesOf(said), "viewer: The file " + missing + " cannot be opened.\n");
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(frame->documentCount(), 0);
}

TEST_F(ViewerTest, ASecondStartOpensInTheRunningWindow) {
    start();
    box.setEnv("QT_QPA_PLATFORM", "offscreen");
    const std::string other = box.path("other.tif");
    ASSERT_TRUE(writeFax(other, 2));
    int code = ulvtest::runProgram(std::string(VIEWER_BIN_DIR) + "/viewer", {other},
                                   [] { QApplication::processEvents(); }, 60000);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->documentCount() == 1; }, 10000));
    EXPECT_EQ(frame->activeView()->pageCount(), 2);
}

}  // namespace

namespace {

// Drags with the left button across the kit view's window, as a user draws.
void drag(QWidget* kit, QPoint from, QPoint to) {
    QTest::mousePress(kit, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        QMouseEvent move(QEvent::MouseMove, at, kit->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(kit, &move);
    }
    QTest::mouseRelease(kit, Qt::LeftButton, {}, to);
}

// The annotation kinds of a view, in order, with the first note's text.
struct Annotations {
    std::vector<int> types;
    std::string noteText;
};
Annotations annotationsOf(std::int16_t view) {
    Annotations a;
    _ann_base_record_struct base{};
    for (std::uint32_t o = qq_ViewAnnGetFirstBase(view, &base); o; o = qq_ViewAnnGetNextBase(view, &base)) {
        a.types.push_back(base.type);
        if (base.type == ANN_TYPE_POSTIT && a.noteText.empty()) {
            char text[256] = {};
            qq_ViewAnnGetPostStringProperty(view, o, text, sizeof text);
            a.noteText = text;
        }
    }
    std::sort(a.types.begin(), a.types.end());
    return a;
}

// Answers the next modal question with the button `button`.
void answerNextQuestion(QMessageBox::StandardButton button) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            box->button(button)->click();
        }
    });
    timer->start();
}

}  // namespace

// What could not be written is named: a Save that cannot burn a colour page
// in, and an Export of it (through the export dialog) to another file.
TEST_F(ViewerTest, TheFileThatCouldNotBeWrittenIsNamed) {
    start();
    const std::string colour = box.path("colour.tif"), target = box.path("kept.fax");
    ASSERT_TRUE(writeColourTiff(colour));
    struct Case {
        const char* name;
        int command;
        std::function<void()> answer;  // the dialog the command shows
        std::string named;
    } cases[] = {
        {"save", 57603, [] { answerNextQuestion(QMessageBox::Yes); }, colour},
        {"export", 35267,
         [&] {
             auto* timer = new QTimer;
             timer->setInterval(10);
             QObject::connect(timer, &QTimer::timeout, [timer, &target] {
                 auto* d = qobject_cast<viewerui::CMyFileDialog*>(QApplication::activeModalWidget());
                 if (!d) return;
                 timer->stop();
                 timer->deleteLater();
                 // A shown file dialog keeps the name its focused name field
                 // holds: the field gives up its focus first.
                 if (QWidget* focused = d->focusWidget()) focused->clearFocus();
                 d->selectFile(QString::fromStdString(target));
                 d->accept();
             });
             timer->start();
         },
         target},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(frame->openDocument(colour), 0);
        ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(frame->activeView()->document().image()), ANN_TYPE_RECT, 2, 2, 20, 20));
        c.answer();
        testing::internal::CaptureStderr();
        frame->OnCommand(c.command);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("viewer: The file " + c.named + " could not be written.\n"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(target));
        frame->activeView()->document().discardChanges();
        frame->closeDocument(0);
    }
}

// A user's road through the shown frame: open a fax, page, zoom from the
// menu, the tool bar and the zoom box, rotate, draw with the palette's
// tools on the kit view, save, and find the annotations on reopening.
TEST_F(ViewerTest, TheUsersRoadOpenPageZoomRotateAnnotateSaveReopen) {
    start();
    const auto text = [&](int id) { return QString::fromStdU16String(core->LoadViewerString(w32::UINT(id))); };
    frame->resize(1000, 800);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    ASSERT_GT(frame->openDocument(fax3), 0);
    auto* view = frame->activeView();
    ASSERT_NE(view, nullptr);
    QWidget* kit = vad32qq::windowwidget(qq_ViewGetWindow(view->viewHandle()));
    ASSERT_NE(kit, nullptr);
    QApplication::processEvents();
    // The kit view covers the view, and the fit is made for that size: the
    // page's width fills the window (no page shown at a stale size).
    EXPECT_EQ(kit->size(), view->size());
    EXPECT_GT(qq_GetScale(view->image()) * 1728 / 100, view->width() * 3 / 4);

    // Pages: the menu's next page, then the page bar's first page.
    frame->OnCommand(32779);
    EXPECT_EQ(view->currentPage(), 2);
    frame->OnCommand(32803);
    EXPECT_EQ(view->currentPage(), 1);

    // Zoom: the menu, the tool bar's zoom in, the zoom box typed.
    frame->OnCommand(32788);
    EXPECT_EQ(view->zoom(), 100);
    auto& bars = frame->palette()->bars();
    ASSERT_NE(bars.action(34001), nullptr);
    bars.action(34001)->trigger();
    EXPECT_EQ(view->zoom(), 110);
    bars.zoomBox()->enterTyped(text(40));  // the named 1:1 mode, as the user reads it in the list
    EXPECT_EQ(view->zoom(), -1);
    EXPECT_EQ(bars.zoomBox()->currentText(), text(40));
    bars.zoomBox()->enterTyped(QStringLiteral("137"));
    EXPECT_EQ(view->zoom(), 137);
    frame->OnCommand(32774);  // back to the fit that the drawing below relies on

    // Rotate a quarter and back.
    frame->OnCommand(32782);
    EXPECT_EQ(view->rotation(), 90);
    frame->OnCommand(32783);
    EXPECT_EQ(view->rotation(), 0);

    // Annotate with the palette's tools and the mouse.
    frame->OnCommand(35010);  // rectangle
    drag(kit, {60, 60}, {200, 140});
    frame->OnCommand(35002);  // note, then its text typed
    drag(kit, {260, 60}, {420, 160});
    QTest::keyClicks(view, QStringLiteral("Call back"));
    QApplication::processEvents();
    frame->OnCommand(35004);  // arrow
    drag(kit, {60, 220}, {300, 300});
    frame->OnCommand(35006);  // highlight
    drag(kit, {320, 220}, {500, 260});
    frame->OnCommand(35001);
    const std::vector<int> drawn = {ANN_TYPE_RECT, ANN_TYPE_POSTIT, ANN_TYPE_ARROW, ANN_TYPE_HILITE};
    Annotations made = annotationsOf(view->viewHandle());
    EXPECT_EQ(made.types, drawn);
    EXPECT_EQ(made.noteText, "Call back");
    EXPECT_TRUE(view->document().isDirty());

    // Save, keeping the annotations apart from the pages (No), then reopen.
    answerNextQuestion(QMessageBox::No);
    frame->OnCommand(57603);
    EXPECT_FALSE(view->document().isDirty());
    frame->OnCommand(57602);
    EXPECT_EQ(frame->documentCount(), 0);
    ASSERT_GT(frame->openDocument(fax3), 0);
    view = frame->activeView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pageCount(), 3);
    Annotations reopened = annotationsOf(view->viewHandle());
    EXPECT_EQ(reopened.types, drawn);
    EXPECT_EQ(reopened.noteText, "Call back");
}

// Closing one of two documents leaves the other shown over the whole area.
TEST_F(ViewerTest, ClosingADocumentLeavesTheOtherMaximised) {
    start();
    frame->resize(900, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    const std::string other = box.path("other.tif");
    ASSERT_TRUE(writeFax(other, 2));
    ASSERT_GT(frame->openDocument(fax3), 0);
    auto* first = frame->activeView();
    const int second = frame->openDocument(other);
    ASSERT_GT(second, 0);
    frame->closeDocument(second);
    QApplication::processEvents();
    ASSERT_EQ(frame->activeView(), first);
    auto* sub = qobject_cast<QMdiSubWindow*>(first->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_TRUE(first->isVisible());
    EXPECT_GT(first->height(), 400);
}

// The application's menu commands: a new blank page, About, the grid step that
// snapping takes, the start-up zoom and enhancement of new views, and the
// tool-bar mode a new view starts in.
TEST_F(ViewerTest, NewPageAboutGridStepStartupValuesAndToolBarMode) {
    start();
    frame->OnCommand(57600);
    ASSERT_EQ(frame->documentCount(), 1);
    EXPECT_EQ(frame->activeView()->pageCount(), 1);
    EXPECT_EQ(qq_GetTrueImgWidth(frame->activeView()->image()), 1728);

    // About: shown, and its OK closes it.
    QString about;
    auto* closer = new QTimer;
    closer->setInterval(10);
    QObject::connect(closer, &QTimer::timeout, [closer, &about] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            closer->stop();
            closer->deleteLater();
            about = d->windowTitle();
            if (auto* ok = d->findChild<QPushButton*>()) ok->click();
        }
    });
    closer->start();
    frame->OnCommand(57664);
    EXPECT_EQ(about, QStringLiteral("About Brevonix Viewer"));

    // The grid step from its dialog, then snapping switched on with it.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (auto* d = qobject_cast<viewerui::CInitSnapValDlg*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            d->get<QLineEdit>(157)->setText(QStringLiteral("40"));
            d->accept();
        }
    });
    timer->start();
    frame->OnCommand(34003);
    EXPECT_EQ(core->settings.snapValue, 40);
    frame->OnCommand(34002);
    EXPECT_EQ(qq_ViewAnnGetSnapToGrid(frame->activeView()->viewHandle()), 40);

    // Start-up values reach the views opened after them, checked in the menu.
    frame->OnCommand(35239);  // zoom 25
    frame->OnCommand(35257);  // enhancement 2
    EXPECT_TRUE(frame->isCommandChecked(35239));
    EXPECT_FALSE(frame->isCommandChecked(35240));
    EXPECT_EQ(frame->activeView()->zoom(), -3);  // the open view keeps its own
    ASSERT_GT(frame->openDocument(fax3), 0);
    EXPECT_EQ(frame->activeView()->zoom(), 25);
    EXPECT_EQ(qq_GetCompressionOptions(frame->activeView()->image()), 2);

    // The tool-bar mode a view opens in: the hand tool without the palette,
    // else the palette in the pick mode (0 becomes 1).
    struct Case {
        int mode, viewMode, after;
        bool palette;
    } cases[] = {{3, 3, 3, false}, {0, 5, 1, true}, {1, 5, 1, true}};
    for (const Case& c : cases) {
        core->settings.toolBarMode = std::int16_t(c.mode);
        ASSERT_GT(frame->openDocument(fax3), 0);
        EXPECT_EQ(qq_ViewGetMode(frame->activeView()->viewHandle()), c.viewMode) << c.mode;
        EXPECT_EQ(core->settings.toolBarMode, c.after) << c.mode;
        EXPECT_EQ(frame->isCommandChecked(32794), c.palette) << c.mode;
    }
}

// The menus' shortcuts work while the page has the keyboard focus.
TEST_F(ViewerTest, ShortcutsReachTheMenusFromThePage) {
    start();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    ASSERT_GT(frame->openDocument(fax3), 0);
    auto* view = frame->activeView();
    QApplication::setActiveWindow(frame.get());
    view->setFocus();
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_PageDown);
    EXPECT_EQ(view->currentPage(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(view->rotation(), 90);
}

// A thumbnail picked with the mouse shows its page and ends the thumbnails
// in the frame too (panes, bars and commands back).
TEST_F(ViewerTest, AThumbnailPickedWithTheMouseShowsItsPage) {
    start();
    frame->resize(1000, 800);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    ASSERT_GT(frame->openDocument(fax3), 0);
    auto* view = frame->activeView();
    QWidget* kit = vad32qq::windowwidget(qq_ViewGetWindow(view->viewHandle()));
    ASSERT_NE(kit, nullptr);
    frame->OnCommand(32771);
    ASSERT_TRUE(frame->thumbnailFlag());
    QApplication::processEvents();
    // The second thumbnail of the grid's first row.
    QTest::mouseClick(kit, Qt::LeftButton, {}, QPoint(215, 90));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->thumbnails(); }, 5000));
    EXPECT_EQ(view->currentPage(), 2);
    EXPECT_FALSE(frame->thumbnailFlag());
    EXPECT_EQ(frame->statusPageText(), QStringLiteral("Page 2 of 3"));
    EXPECT_TRUE(frame->isCommandEnabled(32779));
}
