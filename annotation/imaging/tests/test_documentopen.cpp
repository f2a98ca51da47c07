// Documents whose pages come in turn from several faxes, or from a fax
// embedded in the annotation file, opened by bxannotate, the kit and the
// layer: each fax opened once a read (opens counted under strace), pages
// read in any order matching libtiff, a fax changed on disk read as it is
// now, an embedded fax opened in little more address space than the bare
// fax, and a fax that another reader holds read all the same (a missing one
// an error of the render, never a picture).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "addresslimit.h"
#include "faxfiles.h"
#include "sandbox.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "w32/file.h"

namespace {

const std::string kProgram = std::string(ULV_PROGRAM_DIR) + "/bxannotate";

// A fine fax: page p of fax `seed` has a black run from 0 to 40 + 8 p + 3
// seed on every line, and text-like lines below its first 20.
void writefax(const std::string& path, int pages, int lines, unsigned seed) {
    std::vector<faxtest::Page> out(static_cast<std::size_t>(pages));
    for (int p = 0; p < pages; ++p) {
        out[p].width = 1728;
        out[p].height = lines;
        out[p].yres = 196;
        out[p].lines = faxtest::randompage(lines, seed * 10007u + static_cast<unsigned>(p));
        for (int y = 0; y < std::min(lines, 20); ++y)
            out[p].lines[y] = faxtest::blackruns({{0, 40 + 8 * p + 3 * static_cast<int>(seed)}});
    }
    ASSERT_TRUE(faxtest::writewithlibtiff(path, out));
}

_ann_env_struct pageenv(int height) {
    _ann_env_struct e{};
    e.hBitmap = 1;
    e.imageWidth = e.scaledWidth = e.clientWidth = 1728;
    e.imageHeight = e.scaledHeight = e.clientHeight = static_cast<std::int16_t>(height);
    e.aspect = e.scale = 100;
    e.resolution = 204;
    return e;
}

// An annotation file of `count` pages, page i taken from faxes[i % n] page
// i / n (or, with `from` set, the page given), a rectangle on its first
// page; saved with `flags`.
std::string documentof(const std::string& ano, const std::vector<std::string>& faxes, int count, int height,
                       std::uint16_t flags = ANO_SAVE_LINK_BASE | ANO_SAVE_LINK_STAMPS) {
    _ann_env_struct e = pageenv(height);
    const std::int16_t s = an_AnnotationInit(&e);
    const std::string blank = "&1728x" + std::to_string(height) + "x204x196x1x" + std::to_string(count);
    EXPECT_EQ(an_AnnotationOpen(s, 0, blank.c_str(), 0, nullptr), 0);
    const std::size_t n = faxes.size();
    for (int i = 0; i < count; ++i) {
        const std::string ref = faxes[static_cast<std::size_t>(i) % n] + ";" + std::to_string(i / static_cast<int>(n));
        EXPECT_EQ(an_SetBasePage(ref.c_str(), s, static_cast<std::int16_t>(i)), 0);
    }
    _ann_base_record_struct b{};
    b.type = ANN_TYPE_RECT;
    b.left = 300, b.top = 30, b.right = 500, b.bottom = 60;
    _ann_rect_record_struct r{};
    r.size = sizeof r;
    r.width = 2;
    r.dwRop = ANN_SRCAND;
    EXPECT_NE(an_AddRectObj(s, 0, &b, &r), 0u);
    EXPECT_EQ(an_AnnotationSave(s, 0, ano.c_str(), flags), 0);
    an_AnnotationClose(s);
    an_AnnotationShutdown(s, 0);
    return ano;
}

// A shell command, bounded in time (and in address space: `kilobytes`, 0 none);
// its exit status, its output and standard error in *output.
// The bound is for a program that hangs: a document of thousands of pages
// takes a minute and more to save on a loaded machine.
int run(const std::string& command, std::string* output = nullptr, unsigned long kilobytes = 0) {
    const std::string cmd = (kilobytes ? ulvtest::addressLimitPrefix(kilobytes) : std::string()) + "timeout 600 " +
                            command + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = ::pclose(p);
    if (output) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool havestrace() { return run("strace -f -qq -e trace=openat -o /dev/null /bin/true") == 0; }

// How often a program's run opened each of the names (under strace).
std::map<std::string, int> opensof(const ulvtest::Sandbox& box, const std::string& args,
                                   const std::vector<std::string>& names, int* status) {
    const std::string log = box.path("strace.log");
    *status = run("strace -f -qq -e trace=openat,open -o '" + log + "' '" + kProgram + "' " + args);
    std::map<std::string, int> count;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        for (const std::string& n : names)
            if (line.find("\"" + n + "\"") != std::string::npos) ++count[n];
    return count;
}

TEST(DocumentOpen, PagesTakenInTurnFromSeveralFaxesOpenEachFaxOnce) {
    if (!havestrace()) GTEST_SKIP() << "strace cannot trace here";
    ulvtest::Sandbox box;
    const int each = 12;
    // How often the one-fax document opens its fax, by command: a document
    // whose pages come in turn from several faxes opens none of them more.
    std::map<int, int> once;
    for (int n : {1, 2, 4, 10}) {
        std::vector<std::string> faxes;
        for (int k = 0; k < n; ++k) {
            faxes.push_back(box.path("fax" + std::to_string(n) + "_" + std::to_string(k) + ".tif"));
            writefax(faxes.back(), each, 60, static_cast<unsigned>(k));
        }
        const std::string ano = documentof(box.path("doc" + std::to_string(n) + ".ano"), faxes, n * each, 120);
        const std::string png = box.path("page.png");
        // What reads the document: its pages listed, its objects listed, its
        // last page drawn.
        const std::vector<std::string> commands = {
            "info '" + ano + "'", "list '" + ano + "'",
            "render '" + ano + "' -o '" + png + "' --mono --page " + std::to_string(n * each)};
        for (int c = 0; c < static_cast<int>(commands.size()); ++c) {
            int status = -1;
            const auto opens = opensof(box, commands[c], faxes, &status);
            EXPECT_EQ(status, 0) << commands[c];
            for (const std::string& f : faxes) {
                const int count = opens.count(f) ? opens.at(f) : 0;
                if (n == 1) {
                    once[c] = count;
                    EXPECT_LE(count, 8) << commands[c];  // a few, not one a page
                } else {
                    EXPECT_LE(count, once[c]) << n << " faxes: " << commands[c] << ": " << f;
                }
            }
        }
    }
}

// The page decoded by the kit through a fresh open of the reference, in
// libtiff's set-bit-white lines.
std::vector<faxtest::Line> kitlines(const std::string& ref, int page) {
    const std::int16_t h = qq_OpenFile(ref.c_str());
    if (h < 0) return {};
    std::vector<faxtest::Line> lines;
    if (qq_SetPage(h, static_cast<std::int16_t>(page)) >= 0) {
        qq_palette_s palette{};
        palette.version = 0x300;
        palette.count = 2;
        palette.entries[1] = {255, 255, 255, 0};
        if (const std::uint32_t bmp = qq_LoadBitmap(h, &palette)) {
            const QImage img = ulvimaging::bitmapimage(bmp)->convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < img.height(); ++y) {
                faxtest::Line line(216, 0);
                for (int x = 0; x < 1728; ++x)
                    if (qGray(img.pixel(x, y)) >= 128) line[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
                lines.push_back(std::move(line));
            }
            qq_DeleteBitmap(bmp);
        }
    }
    qq_CloseFile(h);
    return lines;
}

// "" when the lines are alike, else where they first differ.
std::string differ(const std::vector<faxtest::Line>& a, const std::vector<faxtest::Line>& b) {
    if (a.size() != b.size()) return std::to_string(a.size()) + " lines against " + std::to_string(b.size());
    for (std::size_t y = 0; y < a.size(); ++y)
        if (a[y] != b[y]) return "line " + std::to_string(y) + " differs";
    return {};
}

TEST(DocumentOpen, PagesOfSeveralFilesReadInAnyOrderAreThePagesTheFilesHold) {
    ulvtest::Sandbox box;
    const std::string a = box.path("a.tif"), b = box.path("b.tif");
    writefax(a, 6, 40, 1);
    writefax(b, 6, 40, 2);
    const auto pa = faxtest::readwithlibtiff(a), pb = faxtest::readwithlibtiff(b);
    ASSERT_EQ(pa.size(), 6u);
    // In turn, backwards and jumping: each page is the one its file holds,
    // read by the fax library and by libtiff (the same file embedded).
    const std::string bytes = faxtest::readfile(b);
    const std::string outer = box.path("outer.bin");
    ASSERT_TRUE(faxtest::writefile(outer, std::string(1000, 'x') + bytes + std::string(100, 'y')));
    const std::string inside = outer + ";1000;" + std::to_string(bytes.size());
    for (int p : {0, 1, 5, 2, 4, 3, 0}) {
        EXPECT_EQ(differ(kitlines(a, p), pa[p].lines), "") << "a " << p;
        EXPECT_EQ(differ(kitlines(b, p), pb[p].lines), "") << "b " << p;
        EXPECT_EQ(differ(kitlines(inside, p), pb[p].lines), "") << "inside " << p;
    }
    // A file rewritten in place (same inode) or replaced is read as it is
    // now, never from what was known of it before.
    const std::string c = box.path("c.tif");
    writefax(c, 3, 40, 3);
    const std::string newer = faxtest::readfile(c);
    {
        std::ofstream out(a, std::ios::binary | std::ios::trunc);
        out << newer;
    }
    const auto pc = faxtest::readwithlibtiff(a);
    const std::int16_t h = qq_OpenFile(a.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(qq_GetNumberOfPages(h), 3);
    qq_CloseFile(h);
    for (int p : {2, 0, 1}) EXPECT_EQ(differ(kitlines(a, p), pc[p].lines), "") << "rewritten " << p;
    writefax(b + ".new", 2, 40, 4);
    ASSERT_EQ(std::rename((b + ".new").c_str(), b.c_str()), 0);
    const auto pd = faxtest::readwithlibtiff(b);
    for (int p : {1, 0}) EXPECT_EQ(differ(kitlines(b, p), pd[p].lines), "") << "replaced " << p;
}

// The least address space (in 16 MB steps) in which the command ends 0.
unsigned long leastspace(const std::string& args) {
    unsigned long low = 16 << 10, high = 4 << 20;  // kilobytes
    const std::string command = "'" + kProgram + "' " + args;
    if (run(command, nullptr, high) != 0) return 0;
    while (high - low > (16 << 10)) {
        const unsigned long mid = (low + high) / 2;
        if (run(command, nullptr, mid) == 0)
            high = mid;
        else
            low = mid;
    }
    return high;
}

TEST(DocumentOpen, AnEmbeddedFaxOpensInLittleMoreSpaceThanTheBareFax) {
    if (ulvtest::addressSanitizer()) GTEST_SKIP() << "no address-space cap under the address sanitizer";
    ulvtest::Sandbox box;
    const std::string fax = box.path("fax.tif");
    writefax(fax, 1000, 1100, 5);
    struct stat st {};
    ASSERT_EQ(::stat(fax.c_str(), &st), 0);
    ASSERT_GT(st.st_size, 60 << 20);  // far more than the margin below
    const std::string ano = documentof(box.path("embedded.ano"), {fax}, 1000, 2200,
                                       ANO_SAVE_EMBED_BASE | ANO_SAVE_EMBED_STAMPS);
    ASSERT_EQ(std::remove(fax.c_str()), 0);  // the pages are in the .ano alone
    const std::string bare = box.path("bare.tif");
    writefax(bare, 1000, 1100, 5);
    const unsigned long space = leastspace("info '" + bare + "'");
    ASSERT_GT(space, 0u);
    const unsigned long limit = space + (24 << 10);
    std::string out;
    EXPECT_EQ(run("'" + kProgram + "' info '" + ano + "'", &out, limit), 0) << out.substr(0, 300);
    EXPECT_NE(out.find("page 1000: 1728 x 1100"), std::string::npos) << out.substr(0, 300);
    EXPECT_EQ(run("'" + kProgram + "' render '" + ano + "' -o '" + box.path("p.png") + "' --mono --page 1000", &out,
                  limit), 0) << out;
}

TEST(DocumentOpen, ABurnOfPagesTakenInTurnFromSeveralFaxesWritesTheirPages) {
    ulvtest::Sandbox box;
    std::vector<std::string> faxes;
    std::vector<std::vector<faxtest::Page>> pages;
    for (unsigned k = 0; k < 3; ++k) {
        faxes.push_back(box.path("fax" + std::to_string(k) + ".tif"));
        writefax(faxes.back(), 4, 80, k);
        pages.push_back(faxtest::readwithlibtiff(faxes.back()));
    }
    const std::string ano = documentof(box.path("doc.ano"), faxes, 12, 80);
    char name[QQ_NAME_BUFFER];
    std::strcpy(name, ano.c_str());
    const std::int16_t h = qq_AnnOpenFile(0, name, 1, 2);
    ASSERT_GE(h, 0);
    const std::string out = box.path("burnt.tif");
    ASSERT_EQ(qq_AnnMergeFile(h, out.c_str(), 0, 0, 0x7FFF, 0, 0, 0, 0, 0, 0), 0);
    qq_AnnCloseFile(h, 0);
    const auto burnt = faxtest::readwithlibtiff(out);
    ASSERT_EQ(burnt.size(), 12u);
    for (std::size_t i = 0; i < burnt.size(); ++i) {
        const faxtest::Page& want = pages[i % 3][i / 3];
        if (i == 0) {
            // The rectangle's page: drawn in, the page as long as it was.
            EXPECT_EQ(burnt[i].lines.size(), want.lines.size());
            EXPECT_NE(burnt[i].lines, want.lines);
        } else {
            EXPECT_EQ(differ(burnt[i].lines, want.lines), "") << "page " << i;
        }
    }
}

// Holds a file as the fax library's readers do: read access, sharing nothing.
class Held {
public:
    explicit Held(const std::string& path)
        : h_(w32::CreateFileA(path.c_str(), w32::GENERIC_READ, 0, nullptr, w32::OPEN_EXISTING,
                              w32::FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Held() {
        if (ok()) w32::CloseHandle(h_);
    }
    bool ok() const { return h_ != w32::INVALID_HANDLE_VALUE; }

private:
    w32::HANDLE h_;
};

TEST(DocumentOpen, AFaxAnotherReaderHoldsIsDrawnAndAMissingOneIsAnError) {
    ulvtest::Sandbox box;
    const std::string fax = box.path("fax.tif");
    writefax(fax, 3, 200, 6);
    const std::string ano = documentof(box.path("doc.ano"), {fax}, 3, 400);
    const std::string free = box.path("free.png"), held = box.path("held.png");
    const std::string render = "'" + kProgram + "' render '" + ano + "' --mono -o ";
    ASSERT_EQ(run(render + "'" + free + "'"), 0);
    {
        Held hold(fax);
        ASSERT_TRUE(hold.ok());
        // Another open sharing reading is refused meanwhile: the hold is real.
        ASSERT_EQ(w32::CreateFileA(fax.c_str(), w32::GENERIC_READ, w32::FILE_SHARE_READ | w32::FILE_SHARE_WRITE,
                                   nullptr, w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL, nullptr),
                  w32::INVALID_HANDLE_VALUE);
        std::string out;
        EXPECT_EQ(run(render + "'" + held + "'", &out, 1 << 20), 0) << out;
    }
    const QImage a(QString::fromStdString(free)), b(QString::fromStdString(held));
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a, b);

    // A fax that is not there: an error of the render, nothing written.
    ASSERT_EQ(std::remove(fax.c_str()), 0);
    const std::string none = box.path("none.png");
    std::string out;
    EXPECT_EQ(run(render + "'" + none + "'", &out), 1) << out;
    EXPECT_NE(out.find(fax), std::string::npos) << out;
    EXPECT_NE(::access(none.c_str(), F_OK), 0);
}

TEST(DocumentOpen, StandInsForAMissingFaxCostLittleMemoryAPage) {
    ulvtest::Sandbox box;
    const std::string fax = box.path("fax.tif"), script = box.path("notes.txt"), ano = box.path("doc.ano");
    const int pages = 10000;
    writefax(fax, pages, 20, 8);
    std::string notes;
    for (int p = 1; p <= pages; ++p)
        notes += "note 100 2 900 18 text=\"note of page " + std::to_string(p) + "\" page=" + std::to_string(p) + "\n";
    ASSERT_TRUE(faxtest::writefile(script, notes));
    std::string out;
    ASSERT_EQ(run("'" + kProgram + "' save '" + fax + "' '" + ano + "' --objects '" + script + "'", &out), 0) << out;
    ASSERT_EQ(std::remove(fax.c_str()), 0);
    const std::string png = box.path("page.png");
    // Each page shows a stand-in; the render of one of them fails, and
    // neither it nor the list of the objects needs memory by the page.
    EXPECT_EQ(run("'" + kProgram + "' render '" + ano + "' --mono -o '" + png + "' --page 5000", &out, 1 << 20), 1)
        << out.substr(0, 300);
    EXPECT_NE(::access(png.c_str(), F_OK), 0);
    EXPECT_EQ(run("'" + kProgram + "' list '" + ano + "' >/dev/null", &out, 1 << 20), 0) << out.substr(0, 300);
}

TEST(DocumentOpen, TheLayerOpensAFaxAnotherReaderHoldsAndSavesItsReference) {
    // A document linking the fax, and the fax itself.
    ulvtest::Sandbox box;
    const std::string fax = box.path("fax.tif");
    writefax(fax, 2, 300, 7);
    const std::string ano = documentof(box.path("doc.ano"), {fax}, 2, 600);
    std::int16_t h = -1;
    {
        Held hold(fax);
        ASSERT_TRUE(hold.ok());
        char name[QQ_NAME_BUFFER];
        std::strcpy(name, ano.c_str());
        h = qq_AnnOpenFile(0, name, 1, 2);
        ASSERT_GE(h, 0);
        // The fax's page, not a stand-in.
        EXPECT_EQ(qq_GetTrueImgWidth(h), 1728);
        EXPECT_EQ(qq_GetTrueImgHeight(h), 300);
        char ref[256] = {};
        std::int16_t inpage = -1;
        ASSERT_EQ(qq_AnnGetBasePage(h, ref, sizeof ref, &inpage), 0);
        EXPECT_EQ(std::string(ref), fax);
        EXPECT_EQ(qq_AnnSaveImageEx(h, ano.c_str(), ANO_SAVE_LINK_BASE | ANO_SAVE_LINK_STAMPS, 1), 0);

        // The fax itself opens too, and burns to its own pages.
        std::strcpy(name, fax.c_str());
        const std::int16_t image = qq_AnnOpenFile(0, name, 1, 1);
        ASSERT_GE(image, 0);
        EXPECT_EQ(qq_GetNumberOfPages(image), 2);
        EXPECT_EQ(qq_GetTrueImgHeight(image), 300);
        const std::string out = box.path("burnt.tif");
        EXPECT_EQ(qq_AnnMergeFile(image, out.c_str(), 0, 0, 0x7FFF, 0, 0, 0, 0, 0, 0), 0);
        qq_AnnCloseFile(image, 0);
        const auto want = faxtest::readwithlibtiff(fax), burnt = faxtest::readwithlibtiff(out);
        ASSERT_EQ(burnt.size(), 2u);
        for (std::size_t p = 0; p < 2; ++p) EXPECT_EQ(differ(burnt[p].lines, want[p].lines), "") << p;
    }
    ASSERT_EQ(qq_AnnCloseFile(h, 0), 0);
    // Read back with the fax free: both pages still name it.
    _ann_env_struct e = pageenv(600);
    const std::int16_t s = an_AnnotationInit(&e);
    ASSERT_EQ(an_AnnotationOpen(s, 0, ano.c_str(), 0, nullptr), 0);
    for (std::int16_t p = 0; p < 2; ++p) {
        std::uint16_t inpage = 0;
        const std::uint32_t block = an_GetBasePage(s, p, &inpage);
        const auto* text = reinterpret_cast<const char*>(an_LockBlock(block));
        EXPECT_EQ(std::string(text ? text : ""), fax) << p;
        EXPECT_EQ(inpage, p);
        an_FreePropertyList(block);
    }
    an_AnnotationClose(s);
    an_AnnotationShutdown(s, 0);
}

}  // namespace
