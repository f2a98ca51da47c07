// The shared library as programs see it: the exports by name, nothing else
// visible, one conversion and read-back through them, and what its readers
// do with a fax that is no file.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "faxfiles.h"
#include "faxtiff/bitmap.h"
#include "faxtiff/bxpagecut.h"
#include "faxtiff/bxpages.h"
#include "faxtiff/process.h"
#include "faxtiff/repair.h"
#include "faxtiff/sff.h"
#include "faxtiff/tiffpage.h"
#include "childprogram.h"
#include "fifoguard.h"
#include "sandbox.h"
#include "targetrig.h"

namespace {

TEST(Exports, ByNameAndNothingElse) {
    const std::string lib = std::string(ULV_PROGRAM_DIR) + "/libbxpages.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    for (const char* name :
         {"tiffOpenFile", "tiffCreateFile", "tiffCloseFile", "tiffFindFirstPage", "tiffFindNextPage", "tiffAppendPage",
          "tiffRewindPage", "tiffReadData", "tiffWriteData", "tiffGetFileHandle", "tiffCopyData", "tiffCountPages",
          "tiffReadDataFast", "tiffInvertPage", "tiffIsColourTiff", "tiffIsGroup4Tiff", "EncodeLine", "tiffEncodeLine",
          "tiffReadLine", "tiffReadLineEx", "tiffAppendPageFromBitmap", "tiffDisplayPage", "tiffConvertBxk",
          "tiffConvertBxkW"})
        EXPECT_NE(dlsym(h, name), nullptr) << name;
    for (const char* name : {"tiffProcessEx", "tiffProcess", "_ZN11Bitmap_1bppC1Ev", "_ZN6BitmapC1Ev",
                             "_ZN10tiffpage_cC1Ev", "_ZN12PixelsBufferC1EiiPh"})
        EXPECT_NE(dlsym(h, name), nullptr) << name;
    EXPECT_EQ(dlsym(h, "_ZN7bxpages14T4LineEncoderEPKhiPhiii"), nullptr);
    EXPECT_EQ(dlsym(h, "_ZN7bxpages4slotEi"), nullptr);
    dlclose(h);
}

TEST(Exports, ConversionThroughTheLinkedLibrary) {
    ulvtest::Sandbox box;
    const std::string job = box.path("job.bxk"), out = box.path("job.tif");
    ASSERT_TRUE(faxtest::writefile(job, "<sf><op><a4><nr><sp><sl216>" + std::string(216, '\xF0') + "<ep><ef>"));
    ASSERT_EQ(tiffConvertBxk(job.c_str(), out.c_str()), 0);
    EXPECT_EQ(tiffCountPages(out.c_str()), 1);
    int h = -1;
    ASSERT_EQ(tiffOpenFile(out.c_str(), &h), 0);
    tiffpageinfo_s d{};
    ASSERT_EQ(tiffFindFirstPage(h, &d), 0);
    EXPECT_EQ(d.length, 1143);
    EXPECT_EQ(d.yres, 98);
    unsigned char line[2048];
    EXPECT_GT(tiffReadLine(h, line, sizeof line, 0), 0);
    EXPECT_EQ(tiffCloseFile(h), 0);
}

TEST(Exports, MergeBitmapAndPageThroughTheLinkedLibrary) {
    ulvtest::Sandbox box;
    const std::string a = box.path("a.tif"), out = box.path("out.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(a, {{1728, 300, 196, faxtest::randompage(300, 9)}}));
    const char* list[] = {a.c_str(), a.c_str(), nullptr};
    const rendertext_s rt{u"<page>/<totalpages>", "Arial", 12, 0};
    const tiffop_s ops[] = {{TIFFOP_HEADER, reinterpret_cast<std::intptr_t>(&rt)}, {TIFFOP_END, 0}};
    ASSERT_EQ(tiffProcessEx(list, out.c_str(), ops, 1, nullptr), 1);
    EXPECT_EQ(tiffCountPages(out.c_str()), 2);
    Bitmap_1bpp b;
    ASSERT_TRUE(b.CreateBitmapFromTiff(out.c_str()));
    EXPECT_EQ(b.InfoHeader().height, 300);
    tiffpage_c page;
    ASSERT_EQ(page.load(out.c_str(), 2), 1);
    EXPECT_EQ(page.getheight(), 300);
}

// Pango, Cairo and what they need are loaded at the library's first text,
// from its module beside it, not at every start of a program that links the
// library. Checked in a child of its own, which has drawn no text before.
bool loaded(const std::string& library) {
    return ulvtest::readFile("/proc/self/maps").find(library) != std::string::npos;
}

TEST(Exports, TextLibrariesLoadAtTheFirstText) {
    if (!std::getenv("FAXTIFF_TEXT_CHILD")) {
        ::setenv("FAXTIFF_TEXT_CHILD", "1", 1);
        const int rc = ulvtest::runProgram("/proc/self/exe", {"--gtest_filter=Exports.TextLibrariesLoadAtTheFirstText"},
                                           {}, 60000);
        ::unsetenv("FAXTIFF_TEXT_CHILD");
        EXPECT_EQ(rc, 0);
        return;
    }
    EXPECT_FALSE(loaded("libpango")) << "loaded at the start";
    EXPECT_FALSE(loaded("libcairo"));
    Bitmap_1bpp b;
    const rendertext_s rt{u"Header line", "Arial", 12, 1};
    ASSERT_TRUE(b.RenderText(&rt, 0, 0)) << b.GetErrorMsg();
    EXPECT_TRUE(loaded("bxpagestext.so"));
    EXPECT_TRUE(loaded("libpango"));
    // Set bits are black in the bitmap's rows (1728 pixels, no padding).
    int black = 0;
    for (std::size_t i = 0; i < std::size_t(b.InfoHeader().height) * 216; ++i) black += __builtin_popcount(b.Pixels()[i]);
    EXPECT_GT(black, 40);
}

// A library whose text module cannot be loaded (missing from a copy of the
// program folder or an installation that stopped, a FIFO in its place, a
// file another user may change) fails every text it is asked for, at once,
// and names the module and why: a fax with a header or footer is not
// written without it, on any road. Each case in a child that loads a copy of
// the library from a folder of its own; a copy of the module kept as the
// build made it draws, so the folder itself is no reason.
std::vector<std::string> g_progress;
void collectprogress(const char* text) { g_progress.emplace_back(text ? text : ""); }

bool anynames(const std::vector<std::string>& texts, const std::string& module) {
    for (const std::string& t : texts)
        if (t.find(module) != std::string::npos && t.find("cannot be loaded") != std::string::npos) return true;
    return false;
}

void headeredfaxes(const std::string& folder, bool draws) {
    const std::string module = folder + "/bxpagestext.so";
    const rendertext_s rt{u"Header <page>", "Arial", 12, 1};
    Bitmap_1bpp b;
    EXPECT_EQ(b.RenderText(&rt, 0, 0), draws);
    if (!draws) EXPECT_TRUE(anynames({b.GetErrorMsg()}, module)) << b.GetErrorMsg();
    // One-dimensional pages take the fax road, two-dimensional ones the
    // mixed road, Group 4 pages their own.
    for (int t4options : {4, 5, -1}) {
        const std::string in = folder + "/in" + std::to_string(t4options) + ".tif";
        if (t4options < 0) {
            ASSERT_TRUE(faxtest::writeimage(in, {faxtest::group4page(1728, 400, 0, 3)}));
        } else {
            faxtest::FaxSpec spec;
            spec.t4options = t4options;
            ASSERT_TRUE(faxtest::writefax(in, std::vector<faxtest::Line>(400, faxtest::whiteline()), spec));
        }
        for (int op : {TIFFOP_HEADER, TIFFOP_FOOTER}) {
            SCOPED_TRACE(std::to_string(t4options) + " " + std::to_string(op));
            const tiffop_s ops[] = {{op, reinterpret_cast<std::intptr_t>(&rt)}, {TIFFOP_END, 0}};
            const std::string out = in + ".out" + std::to_string(op) + ".tif";
            const char* inputs[] = {in.c_str(), nullptr};
            g_progress.clear();
            const int result = t4options < 0 ? tiffProcess(in.c_str(), out.c_str(), ops, 0, collectprogress)
                                             : tiffProcessEx(inputs, out.c_str(), ops, 0, collectprogress);
            EXPECT_EQ(result, draws ? 1 : 0);
            EXPECT_EQ(std::filesystem::exists(out), draws);
            if (!draws) EXPECT_TRUE(anynames(g_progress, module));
        }
    }
}

TEST(Exports, TextModuleThatCannotBeLoadedFailsTheHeaderedFaxAndSaysWhy) {
    if (const char* folder = std::getenv("FAXTIFF_NOTEXT_CHILD")) {
        ASSERT_TRUE(loaded(std::string(folder) + "/libbxpages.so")) << "not the copy";
        const std::string kind = std::getenv("FAXTIFF_NOTEXT_KIND");
        if (kind == "fifo")
            EXPECT_TRUE(ulvtest::returnsWithoutPeer(std::string(folder) + "/bxpagestext.so",
                                                    [&] { headeredfaxes(folder, false); }));
        else
            headeredfaxes(folder, kind == "own");
        return;
    }
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&tiffProcessEx), &info), 0);
    const std::string built = std::filesystem::path(info.dli_fname).parent_path() / "bxpagestext.so";
    for (const std::string kind : {"missing", "fifo", "others may write", "own"}) {
        SCOPED_TRACE(kind);
        ulvtest::Sandbox box;
        const std::string folder = box.path("lib"), module = folder + "/bxpagestext.so";
        std::filesystem::create_directory(folder);
        std::filesystem::copy_file(info.dli_fname, folder + "/libbxpages.so");
        if (kind == "fifo") ASSERT_EQ(mkfifo(module.c_str(), 0600), 0);
        if (kind == "others may write" || kind == "own") std::filesystem::copy_file(built, module);
        if (kind == "others may write") ASSERT_EQ(chmod(module.c_str(), 0757), 0);
        box.setEnv("FAXTIFF_NOTEXT_CHILD", folder);
        box.setEnv("FAXTIFF_NOTEXT_KIND", kind);
        box.setEnv("LD_LIBRARY_PATH", folder);
        EXPECT_EQ(ulvtest::runProgram(
                      "/proc/self/exe",
                      {"--gtest_filter=Exports.TextModuleThatCannotBeLoadedFailsTheHeaderedFaxAndSaysWhy"}, {}, 90000),
                  0);
    }
}

// A fax that is no file (a FIFO, a link to one, a device) fails at once in
// every export that reads a fax or a printed job by its path, never waiting
// for a writer at the other end; nothing is written in its place.
TEST(Exports, FaxesThatAreNoFilesFailAtOnce) {
    ulvtest::Sandbox box;
    const std::string fifo = box.path("fax.tif"), link = box.path("link.tif");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    const std::string out = box.path("out.tif"), sff = box.path("out.sff");
    const tiffop_s none[] = {{TIFFOP_END, 0}};
    std::vector<unsigned char> bits(64 * 8);
    faxbitmap_s target{64, 64, 8, bits.data()};
    struct Case {
        const char* what;
        std::function<bool(const char* path)> fails;
    } cases[] = {
        {"tiffOpenFile", [](const char* p) { int h = -1; return tiffOpenFile(p, &h) != 0; }},
        {"tiffCountPages", [](const char* p) { return tiffCountPages(p) == 0; }},
        {"tiffIsColourTiff", [](const char* p) { return tiffIsColourTiff(p) == 0; }},
        {"tiffIsGroup4Tiff", [](const char* p) { return tiffIsGroup4Tiff(p) == 0; }},
        {"tiffDisplayPage", [&](const char* p) { return tiffDisplayPage(p, 1, &target, 0, 0, 64, 64) == 0; }},
        {"tiffProcess", [&](const char* p) { return tiffProcess(p, out.c_str(), none, 0, nullptr) == 0; }},
        {"tiffProcessEx", [&](const char* p) {
             const char* list[] = {p, nullptr};
             return tiffProcessEx(list, out.c_str(), none, 0, nullptr) == 0;
         }},
        {"tiffTruncate", [&](const char* p) { return tiffTruncate(p, out.c_str(), 1, 1, nullptr) == 0; }},
        {"tiffCutLongPages", [&](const char* p) { return tiffCutLongPages(p, out.c_str(), 1000, nullptr) == 0; }},
        {"tiffRecoverFaxEx", [&](const char* p) { return tiffRecoverFaxEx(p, out.c_str(), 0) == 0; }},
        {"tiffUnstripify", [](const char* p) { return tiffUnstripify(p) == 0; }},
        {"tiffAnalyze", [](const char* p) { unsigned g = 0, b = 0; return tiffAnalyze(p, &g, &b, nullptr) == 0; }},
        {"tiffConvertTiff2Sff", [&](const char* p) { return tiffConvertTiff2Sff(p, sff.c_str(), 1, -1) == -1; }},
        {"tiffConvertSff2Tiff", [&](const char* p) { return tiffConvertSff2Tiff(p, out.c_str()) == -1; }},
        {"tiffConvertBxk", [&](const char* p) { return tiffConvertBxk(p, out.c_str()) != 0; }},
        {"CreateBitmapFromTiff", [](const char* p) { Bitmap_1bpp b; return !b.CreateBitmapFromTiff(p); }},
        {"PrintBitmapInfo", [](const char* p) { Bitmap_1bpp b; return !b.PrintBitmapInfo(p); }},
        {"tiffpage_c::load", [](const char* p) { tiffpage_c page; return page.load(p, 1) == 0; }},
    };
    for (const Case& c : cases) {
        for (const std::string& path : {fifo, link}) {
            SCOPED_TRACE(std::string(c.what) + " " + path);
            bool failed = false;
            EXPECT_TRUE(ulvtest::returnsWithoutPeer(fifo, [&] { failed = c.fails(path.c_str()); }));
            EXPECT_TRUE(failed);
            EXPECT_FALSE(std::filesystem::exists(out));
            EXPECT_FALSE(std::filesystem::exists(sff));
        }
    }
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace

namespace {

mode_t modeof(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

}  // namespace

// Every converter onto every kind of output name, under a tight and a usual
// umask: a link's file gets the output and the link stays, a file with other
// names keeps them, a device or a FIFO's reader takes the bytes and stays
// what it was, a socket or folder is refused; a new output takes its
// input's mode (0640) within the umask. A name that is not UTF-8 names that
// very file.
TEST(Exports, EveryConverterWritesEveryKindOfOutputAsItIs) {
    ulvtest::Sandbox box;
    const std::string fax = box.path("in/fax.tif"), sff = box.path("in/fax.sff"), job = box.path("in/job.bxk");
    std::filesystem::create_directories(box.path("in"));
    std::filesystem::create_directories(box.path("reference"));
    ASSERT_TRUE(faxtest::writewithlibtiff(fax, {{1728, 40, 196, faxtest::randompage(40, 3)}}));
    ASSERT_TRUE(faxtest::writefile(job, "<sf><op><a4><nr><sp><sl216>" + std::string(216, '\xF0') + "<ep><ef>"));
    ASSERT_EQ(tiffConvertTiff2Sff(fax.c_str(), sff.c_str(), 1, -1), 0);
    for (const std::string& f : {fax, sff, job}) ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
    const tiffop_s none[] = {{TIFFOP_END, 0}};
    struct Case {
        const char* what;
        std::function<bool(const char* out)> run;
        bool fromsource;  // a new output takes the input's mode
    } cases[] = {
        {"tiffProcess", [&](const char* o) { return tiffProcess(fax.c_str(), o, none, 0, nullptr) == 1; }, true},
        {"tiffProcessEx", [&](const char* o) {
             const char* list[] = {fax.c_str(), nullptr};
             return tiffProcessEx(list, o, none, 0, nullptr) == 1;
         }, true},
        {"tiffTruncate", [&](const char* o) { return tiffTruncate(fax.c_str(), o, 1, 1, nullptr) == 1; }, true},
        {"tiffCutLongPages", [&](const char* o) { return tiffCutLongPages(fax.c_str(), o, 1000, nullptr) == 1; }, true},
        {"tiffRecoverFaxEx", [&](const char* o) { return tiffRecoverFaxEx(fax.c_str(), o, 0) == 1; }, true},
        {"tiffConvertTiff2Sff", [&](const char* o) { return tiffConvertTiff2Sff(fax.c_str(), o, 1, -1) == 0; }, true},
        {"tiffConvertSff2Tiff", [&](const char* o) { return tiffConvertSff2Tiff(sff.c_str(), o) == 0; }, true},
        {"tiffConvertBxk", [&](const char* o) { return tiffConvertBxk(job.c_str(), o) == 0; }, true},
        {"tiffAnalyze report", [&](const char* o) {
             unsigned good = 0, bad = 0;
             return tiffAnalyze(fax.c_str(), &good, &bad, o) == 1;
         }, false},
        {"Bitmap::Save", [&](const char* o) {
             Bitmap_1bpp b;
             return b.CreateBitmapFromTiff(fax.c_str()) && b.Save(o);
         }, false},
    };
    for (const Case& c : cases) {
        const std::string reference = box.path(std::string("reference/") + c.what);
        ASSERT_TRUE(faxtest::writefile(reference, ""));
        ASSERT_TRUE(c.run(reference.c_str())) << c.what;
        const std::string bytes = faxtest::readfile(reference);
        ASSERT_FALSE(bytes.empty()) << c.what;
        for (mode_t mask : {mode_t(077), mode_t(022)}) {
            for (ulvtest::TargetKind kind : ulvtest::allTargetKinds()) {
                const std::string folder = box.path(std::string("out/") + c.what + std::to_string(mask) +
                                                    ulvtest::targetKindName(kind));
                std::filesystem::create_directories(folder);
                ulvtest::TargetRig rig(folder, kind, "out.tif");
                if (!rig.available()) continue;
                SCOPED_TRACE(testing::Message() << c.what << " " << ulvtest::targetKindName(kind) << " umask "
                                                << std::oct << mask);
                const mode_t old = ::umask(mask);
                const bool ok = c.run(rig.name().c_str());
                ::umask(old);
                if (kind == ulvtest::TargetKind::fifo || rig.holdsContent()) {
                    EXPECT_EQ(rig.received(), bytes);
                }
                EXPECT_TRUE(rig.check(ok));
                if (kind == ulvtest::TargetKind::absent || kind == ulvtest::TargetKind::danglinglink) {
                    EXPECT_EQ(modeof(rig.file()), (c.fromsource ? 0640u : 0666u) & ~mask);
                }
            }
        }
        // A name that is not UTF-8 (Latin-1) is that very file, new or replaced.
        for (ulvtest::TargetKind kind : {ulvtest::TargetKind::absent, ulvtest::TargetKind::regular}) {
            const std::string folder = box.path(std::string("out/") + c.what + "latin1" + ulvtest::targetKindName(kind));
            std::filesystem::create_directories(folder);
            ulvtest::TargetRig rig(folder, kind, "r\xe9sum\xe9.tif");
            SCOPED_TRACE(testing::Message() << c.what << " Latin-1 " << ulvtest::targetKindName(kind));
            const bool ok = c.run(rig.name().c_str());
            EXPECT_EQ(rig.received(), bytes);
            EXPECT_TRUE(rig.check(ok));
        }
    }
}

// The converters that read an input refuse it as their output by any name
// (itself, a link to it, another of its names) and leave it as it was; the
// repairs in place keep a linked fax's link and a hard-linked fax's names.
TEST(Exports, OwnInputsAreRefusedAndRepairsInPlaceKeepLinks) {
    ulvtest::Sandbox box;
    const std::string fax = box.path("fax.tif"), sff = box.path("fax.sff");
    ASSERT_TRUE(faxtest::writewithlibtiff(fax, {{1728, 40, 196, faxtest::randompage(40, 5)}}, 8));
    ASSERT_EQ(tiffConvertTiff2Sff(fax.c_str(), sff.c_str(), 1, -1), 0);
    struct Own {
        const char* what;
        std::string input;
        std::function<bool(const char* out)> refused;
    } own[] = {
        {"tiffRecoverFaxEx", fax, [&](const char* o) { return tiffRecoverFaxEx(fax.c_str(), o, 0) == 0; }},
        {"tiffConvertTiff2Sff", fax, [&](const char* o) { return tiffConvertTiff2Sff(fax.c_str(), o, 1, -1) == -1; }},
        {"tiffConvertSff2Tiff", sff, [&](const char* o) { return tiffConvertSff2Tiff(sff.c_str(), o) == -1; }},
    };
    for (const Own& c : own) {
        const std::string bytes = faxtest::readfile(c.input);
        const std::string link = box.path("link"), other = box.path("other");
        ASSERT_EQ(::symlink(c.input.c_str(), link.c_str()), 0);
        ASSERT_EQ(::link(c.input.c_str(), other.c_str()), 0);
        for (const std::string& name : {c.input, link, other}) {
            SCOPED_TRACE(std::string(c.what) + " onto " + name);
            EXPECT_TRUE(c.refused(name.c_str()));
            EXPECT_EQ(faxtest::readfile(c.input), bytes);
        }
        ::unlink(link.c_str());
        ::unlink(other.c_str());
    }

    struct InPlace {
        const char* what;
        std::function<bool(const char* path)> run;
    } inplace[] = {
        {"tiffRecoverFax", [](const char* p) { return tiffRecoverFax(p) == kRecoverRepaired; }},
        {"tiffUnstripify", [](const char* p) { return tiffUnstripify(p) == 1; }},
        {"tiffTruncate", [](const char* p) { return tiffTruncate(p, p, 1, 1, nullptr) == 1; }},
        {"tiffCutLongPages", [](const char* p) { return tiffCutLongPages(p, p, 1000, nullptr) == 1; }},
    };
    const std::string original = faxtest::readfile(fax);
    for (const InPlace& c : inplace) {
        const std::string reference = box.path(std::string("reference-") + c.what);
        ASSERT_TRUE(faxtest::writefile(reference, original));
        ASSERT_TRUE(c.run(reference.c_str())) << c.what;
        const std::string bytes = faxtest::readfile(reference);
        for (ulvtest::TargetKind kind : {ulvtest::TargetKind::regular, ulvtest::TargetKind::symlink,
                                         ulvtest::TargetKind::hardlink}) {
            const std::string folder = box.path(std::string("inplace/") + c.what + ulvtest::targetKindName(kind));
            std::filesystem::create_directories(folder);
            ulvtest::TargetRig rig(folder, kind, "fax.tif", original);
            SCOPED_TRACE(std::string(c.what) + " " + ulvtest::targetKindName(kind));
            if (kind != ulvtest::TargetKind::hardlink) ::chmod(rig.file().c_str(), 0640);
            const bool ok = c.run(rig.name().c_str());
            EXPECT_EQ(rig.received(), bytes);
            EXPECT_TRUE(rig.check(ok));
        }
    }
}
