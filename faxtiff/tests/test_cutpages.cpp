// Truncation and long-page cutting: pages kept and cut as libtiff and its
// tools see them, the cut percentage from the environment, and outputs that
// never replace anything unless complete.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cutplan.h"
#include "faxfiles.h"
#include "faxtiff/bxpagecut.h"
#include "sandbox.h"

namespace {

using faxtest::Line;
using faxtest::Page;

// The callback gets a text and no pointer of the caller's, so the place to store texts has to be
// global. While it is null, record() drops what it is given.
std::vector<std::string>* g_texts = nullptr;
void record(const char* text) {
    if (g_texts) g_texts->push_back(text);
}

// Collects the callback's texts for as long as it lives. Two must not overlap: the second takes
// over the texts, and the end of either one stops the recording.
struct Recorder {
    std::vector<std::string> texts;
    Recorder() { g_texts = &texts; }
    ~Recorder() { g_texts = nullptr; }
    int count(const std::string& t) const { return static_cast<int>(std::count(texts.begin(), texts.end(), t)); }
};

// A page whose dark lines are the half-open ranges given (a black bar of 40
// pixels at a column that tells the page apart).
Page barpage(int lines, const std::vector<std::pair<int, int>>& dark, int column = 100, int yres = 196) {
    Page p;
    p.width = 1728;
    p.height = lines;
    p.yres = yres;
    p.lines.assign(static_cast<std::size_t>(lines), faxtest::whiteline());
    // The 40 pixels are well above the six from which darkline() calls a line dark, so the cutting
    // sees exactly the ranges given.
    for (auto [a, b] : dark)
        for (int y = a; y < b; ++y) p.lines[static_cast<std::size_t>(y)] = faxtest::blackruns({{column, column + 40}});
    return p;
}

std::vector<Page> fivepages() {
    std::vector<Page> pages;
    // Height, bar length and bar column all change with k: page 1 has 60 lines with the bar at
    // 100, page 5 has 100 lines with the bar at 900. A wrong page in the output cannot pass for
    // the right one.
    for (int k = 0; k < 5; ++k) pages.push_back(barpage(60 + 10 * k, {{5, 15 + k}}, 100 + 200 * k));
    return pages;
}

// The tests expect this list to be empty after successful and failed calls alike. Subdirectories
// are not searched.
std::vector<std::string> partfiles(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".part") found.push_back(e.path().string());
    return found;
}

void expectclean(const std::string& path) {
    std::string info;
    EXPECT_EQ(faxtest::run("tiffinfo -D '" + path + "'", &info), 0) << info;
    // Leaving out the first letter finds the word with a capital and without.
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    EXPECT_EQ(info.find("arning"), std::string::npos) << info;
    EXPECT_NE(info.find("FillOrder: lsb-to-msb"), std::string::npos) << info;
}

void expectsame(const Page& got, const Page& want, const std::string& what) {
    EXPECT_EQ(got.yres, want.yres) << what;
    // The line counts must agree before the loop indexes both pages.
    ASSERT_EQ(got.lines.size(), want.lines.size()) << what;
    for (std::size_t y = 0; y < got.lines.size(); ++y) ASSERT_EQ(got.lines[y], want.lines[y]) << what << " line " << y;
}

class CutPages : public ::testing::Test {
protected:
    // Has to stay ahead of in and out: members are initialised in the order of their declaration,
    // and both paths are built from it.
    ulvtest::Sandbox box;
    std::string in = box.path("in.tif"), out = box.path("out.tif");
};

TEST_F(CutPages, TruncateKeepsTheRange) {
    const auto pages = fivepages();
    ASSERT_TRUE(faxtest::writewithlibtiff(in, pages));
    // Pages count from 1 and both ends are included. A first page of 0 is taken as 1, and a last
    // page past the end stops at the last one, even at 0xFFFFFFFF. A range that starts after the
    // last page or runs backwards keeps nothing, which is a failure.
    struct Case {
        std::uint32_t first, last;
        std::vector<int> kept;  // page numbers from 1; none: the call fails
    } cases[] = {{2, 3, {2, 3}}, {1, 5, {1, 2, 3, 4, 5}}, {3, 3, {3}},  {0, 1, {1}},
                 {4, 100, {4, 5}}, {7, 9, {}},            {3, 2, {}}, {5, 0xFFFFFFFFu, {5}}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.first) + ".." + std::to_string(c.last);
        // Removed for each case, so that a file found afterwards was written by this call.
        std::filesystem::remove(out);
        Recorder r;
        const int result = tiffTruncate(in.c_str(), out.c_str(), c.first, c.last, record);
        EXPECT_TRUE(partfiles(box.dir()).empty()) << what;
        if (c.kept.empty()) {
            EXPECT_EQ(result, 0) << what;
            EXPECT_FALSE(std::filesystem::exists(out)) << what;
            continue;
        }
        ASSERT_EQ(result, 1) << what;
        // The callback hears of the kept pages alone: the range 2 to 3 gives two texts, not three
        // for the pages passed on the way.
        EXPECT_EQ(r.count("loading page..."), static_cast<int>(c.kept.size())) << what;
        EXPECT_EQ(r.count("ready..."), static_cast<int>(c.kept.size())) << what;
        expectclean(out);
        const auto got = faxtest::readwithlibtiff(out);
        ASSERT_EQ(got.size(), c.kept.size()) << what;
        for (std::size_t i = 0; i < got.size(); ++i)
            expectsame(got[i], pages[static_cast<std::size_t>(c.kept[i] - 1)], what);
    }
}

// tiffsplit and tiffcmp agree that the kept pages are the input's.
TEST_F(CutPages, TruncatedPagesMatchTheToolsSplit) {
    ASSERT_TRUE(faxtest::writewithlibtiff(in, fivepages()));
    ASSERT_EQ(tiffTruncate(in.c_str(), out.c_str(), 2, 4, nullptr), 1);
    ASSERT_EQ(faxtest::run("tiffsplit '" + in + "' '" + box.path("in-") + "'"), 0);
    ASSERT_EQ(faxtest::run("tiffsplit '" + out + "' '" + box.path("out-") + "'"), 0);
    // tiffsplit names its pages aaa, aab, aac and so on. Input page 2 is therefore in-aab and has
    // to equal the first output page, out-aaa.
    const char* pairs[][2] = {{"in-aab.tif", "out-aaa.tif"}, {"in-aac.tif", "out-aab.tif"}, {"in-aad.tif", "out-aac.tif"}};
    for (auto& p : pairs) {
        std::string diff;
        EXPECT_EQ(faxtest::run("tiffcmp '" + box.path(p[0]) + "' '" + box.path(p[1]) + "'", &diff), 0) << p[1] << diff;
    }
    // Three pages are kept, so a fourth file would mean one too many.
    EXPECT_FALSE(std::filesystem::exists(box.path("out-aad.tif")));
}

// Fill order 1 in, fill order 2 out, described as such; normal pages stay
// normal.
TEST_F(CutPages, TruncateDescribesWhatItWrites) {
    const std::vector<Page> pages = {barpage(80, {{10, 30}}, 300, 98), barpage(120, {{50, 70}}, 900, 196)};
    const std::string lsb = box.path("lsb.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(lsb, pages));
    ASSERT_EQ(faxtest::run("tiffcp -c g3:1d:fill -f msb2lsb '" + lsb + "' '" + in + "'"), 0);
    std::string info;
    ASSERT_EQ(faxtest::run("tiffinfo '" + in + "'", &info), 0);
    // Makes sure the input really has the other bit order; without that the check on the output
    // would prove nothing.
    ASSERT_NE(info.find("msb-to-lsb"), std::string::npos) << info;
    ASSERT_EQ(tiffTruncate(in.c_str(), out.c_str(), 1, 2, nullptr), 1);
    expectclean(out);
    const auto got = faxtest::readwithlibtiff(out);
    ASSERT_EQ(got.size(), 2u);
    expectsame(got[0], pages[0], "normal page");
    expectsame(got[1], pages[1], "fine page");
}

// An output that names the input replaces it only with a complete result.
TEST_F(CutPages, AnOutputNamingTheInputIsReplacedOnlyOnSuccess) {
    const auto pages = fivepages();
    ASSERT_TRUE(faxtest::writewithlibtiff(in, pages));
    const std::string before = faxtest::readfile(in);
    // The file has five pages, so page 9 does not exist and the call fails with input and output
    // being the same file.
    EXPECT_EQ(tiffTruncate(in.c_str(), in.c_str(), 9, 9, nullptr), 0);
    EXPECT_EQ(faxtest::readfile(in), before);
    const std::string white = box.path("white.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(white, {barpage(500, {})}));
    const std::string whitebefore = faxtest::readfile(white);
    EXPECT_EQ(tiffCutLongPages(white.c_str(), white.c_str(), 100, nullptr), 0) << "all its pieces are white";
    EXPECT_EQ(faxtest::readfile(white), whitebefore);
    // The same call with a range that exists does replace the input, which now holds the former
    // pages 2 and 3.
    ASSERT_EQ(tiffTruncate(in.c_str(), in.c_str(), 2, 3, nullptr), 1);
    const auto got = faxtest::readwithlibtiff(in);
    ASSERT_EQ(got.size(), 2u);
    expectsame(got[1], pages[2], "page 3");
    EXPECT_TRUE(partfiles(box.dir()).empty());
}

TEST_F(CutPages, FailuresLeaveAnEarlierOutputAlone) {
    ASSERT_TRUE(faxtest::writefile(out, "earlier"));
    ASSERT_TRUE(faxtest::writefile(in, "not a tiff"));
    const std::string missing = box.path("missing.tif");
    EXPECT_EQ(tiffTruncate(nullptr, out.c_str(), 1, 1, nullptr), 0);
    EXPECT_EQ(tiffTruncate(in.c_str(), nullptr, 1, 1, nullptr), 0);
    EXPECT_EQ(tiffTruncate(in.c_str(), out.c_str(), 1, 1, nullptr), 0);
    EXPECT_EQ(tiffTruncate(missing.c_str(), out.c_str(), 1, 1, nullptr), 0);
    EXPECT_EQ(tiffCutLongPages(missing.c_str(), out.c_str(), 100, nullptr), 0);
    EXPECT_EQ(tiffCutLongPages(in.c_str(), out.c_str(), 100, nullptr), 0);
    EXPECT_EQ(tiffCutLongPages(in.c_str(), out.c_str(), 20, nullptr), 0);
    // One check covers all the calls above, since none of them may have touched the output.
    EXPECT_EQ(faxtest::readfile(out), "earlier");
    EXPECT_TRUE(partfiles(box.dir()).empty());
}

TEST(CutPlan, PiecesOfALongPage) {
    // Builds one flag per line from half-open ranges, the form in which cutpieces() takes a page.
    auto dark = [](int lines, std::vector<std::pair<int, int>> runs) {
        std::vector<bool> d(static_cast<std::size_t>(lines));
        for (auto [a, b] : runs)
            for (int y = a; y < b; ++y) d[static_cast<std::size_t>(y)] = true;
        return d;
    };
    using Pieces = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // In the first case the limit for the piece from 0 is 100, which falls into the dark run 90 to
    // 130, so the cut goes back to 90. The next piece starts there and is again 100 lines long. A
    // run that fills more than a piece cannot be moved whole: with 0 to 250 dark the list opens
    // with the empty piece {0, 0}, and the cuts then fall at 100 and 200.
    struct Case {
        const char* name;
        std::vector<bool> dark;
        Pieces want;
    } cases[] = {
        // A dark run crossing the limit moves whole to the next piece.
        {"run across the limit", dark(400, {{10, 60}, {90, 130}}), {{0, 90}, {90, 190}, {190, 290}, {290, 390}, {390, 400}}},
        // A dark run longer than a piece, from the piece's start: cut at the limit.
        {"run longer than a piece", dark(300, {{0, 250}}), {{0, 0}, {0, 100}, {100, 200}, {200, 300}}},
        {"all white", dark(250, {}), {{0, 100}, {100, 200}, {200, 250}}},
        {"white then dark", dark(260, {{120, 260}}), {{0, 100}, {100, 200}, {200, 260}}},
    };
    for (const auto& c : cases) EXPECT_EQ(bxpages::cutpieces(c.dark, 100), c.want) << c.name;
    EXPECT_EQ(bxpages::fillbefore(90, 100), 5u);  // filler 10 < piece: half before
    // The sixteenth is rounded down: 90 / 16 is 5.6 and gives 5 lines.
    EXPECT_EQ(bxpages::fillbefore(10, 100), 5u);  // filler 90: a sixteenth before
    // Six black pixels make a line dark and five do not, so a few stray dots count as white.
    EXPECT_TRUE(bxpages::darkline(faxtest::blackruns({{0, 6}}).data()));
    EXPECT_FALSE(bxpages::darkline(faxtest::blackruns({{0, 5}}).data()));
}

// The pieces have exactly the length, filled with white before and after;
// the all-white ones are dropped with a text.
TEST_F(CutPages, LongPagesAreCutIntoPiecesOfTheLength) {
    // Set here so that the result does not depend on the environment the tests run in. At 50
    // percent a length of 100 gives a limit of 150 lines, and the page of 400 is cut.
    box.setEnv("CutPagesPercentage", "50");
    const Page page = barpage(400, {{10, 60}, {90, 130}});
    ASSERT_TRUE(faxtest::writewithlibtiff(in, {page}));
    Recorder r;
    ASSERT_EQ(tiffCutLongPages(in.c_str(), out.c_str(), 100, record), 1);
    EXPECT_EQ(r.count("white page found, will not save..."), 3);
    EXPECT_EQ(r.count("saving..."), 2);
    EXPECT_EQ(r.count("processing..."), 6);
    expectclean(out);
    ASSERT_EQ(faxtest::run("tiffsplit '" + out + "' '" + box.path("piece-") + "'"), 0);
    EXPECT_TRUE(std::filesystem::exists(box.path("piece-aab.tif")));
    EXPECT_FALSE(std::filesystem::exists(box.path("piece-aac.tif")));
    const auto got = faxtest::readwithlibtiff(out);
    ASSERT_EQ(got.size(), 2u);
    Page first = barpage(100, {}), second = barpage(100, {});
    for (int y = 0; y < 90; ++y) first.lines[static_cast<std::size_t>(5 + y)] = page.lines[static_cast<std::size_t>(y)];
    // The second piece already has the full 100 lines and gets no filler.
    for (int y = 0; y < 100; ++y) second.lines[static_cast<std::size_t>(y)] = page.lines[static_cast<std::size_t>(90 + y)];
    expectsame(got[0], first, "piece 1");
    expectsame(got[1], second, "piece 2");
}

TEST_F(CutPages, NormalPagesAreCutInPageBufferLines) {
    box.setEnv("CutPagesPercentage", "50");
    // 200 coded lines at normal resolution are 400 page-buffer lines.
    ASSERT_TRUE(faxtest::writewithlibtiff(in, {barpage(200, {{0, 200}}, 700, 98)}));
    ASSERT_EQ(tiffCutLongPages(in.c_str(), out.c_str(), 100, nullptr), 1);
    const auto got = faxtest::readwithlibtiff(out);
    // The 400 page-buffer lines give four pieces of 100. Each is written at normal resolution
    // again, where 100 page-buffer lines are 50 coded ones.
    ASSERT_EQ(got.size(), 4u);
    for (const auto& p : got) {
        EXPECT_EQ(p.yres, 98);
        EXPECT_EQ(p.lines.size(), 50u);
    }
}

// The limit is length x (100 + percentage) / 100 page-buffer lines.
TEST_F(CutPages, ThePercentageComesFromTheEnvironment) {
    // With a length of 100, 50 percent gives a limit of 150, so 150 lines stay whole and 151 are
    // cut. At 0 percent 101 lines are already too many, and at 100 percent 200 still fit. A value
    // without digits counts as 0, not as the default: under the default 101 lines would stay in
    // one piece.
    struct Case {
        const char* name;
        // No value stands for a variable that is not set at all.
        std::optional<std::string> value;
        int lines;            // of the one fine page, dark all through
        std::size_t pieces;   // pages written
        // A complaint about the variable arrives before the first page is loaded, so looking at
        // the first text is enough to tell the cases apart.
        std::string text;     // the first text to the callback
    } cases[] = {
        {"default limit", "50", 150, 1, "loading page..."},
        {"one line over", "50", 151, 2, "loading page..."},
        {"none", std::nullopt, 151, 2,
         "Error returning 'CutPagesPercentage' environment variable [err. 0x000000cb].  The default value (50%) will be "
         "used"},
        {"too long", "1000", 151, 2,
         "Error returning 'CutPagesPercentage' environment variable [err. 0x0000007a].  The default value (50%) will be "
         "used"},
        {"above 100", "150", 151, 2, "CutPagesPercentage's exceeded limits. The default value (50%%) will be used"},
        {"below 0", "-5", 151, 2, "CutPagesPercentage's exceeded limits. The default value (50%%) will be used"},
        {"zero", "0", 101, 2, "loading page..."},
        {"no digits", "x", 101, 2, "loading page..."},
        {"a hundred", "100", 200, 1, "loading page..."},
    };
    for (const auto& c : cases) {
        box.setEnv("CutPagesPercentage", c.value);
        ASSERT_TRUE(faxtest::writewithlibtiff(in, {barpage(c.lines, {{0, c.lines}})}));
        Recorder r;
        ASSERT_EQ(tiffCutLongPages(in.c_str(), out.c_str(), 100, record), 1) << c.name;
        ASSERT_FALSE(r.texts.empty());
        EXPECT_EQ(r.texts[0], c.text) << c.name;
        const auto got = faxtest::readwithlibtiff(out);
        ASSERT_EQ(got.size(), c.pieces) << c.name;
        // Pages that were cut are filled up to the full length, so the 51 lines left over from 151
        // come out as 100. A page within the limit is written with its own number of lines.
        if (c.pieces > 1)
            for (const auto& p : got) EXPECT_EQ(p.lines.size(), 100u) << c.name;
        else
            EXPECT_EQ(got[0].lines.size(), static_cast<std::size_t>(c.lines)) << c.name;
    }
}

TEST_F(CutPages, AResultWithoutPagesIsAFailure) {
    box.setEnv("CutPagesPercentage", "50");
    // 500 lines are over the limit of 150, so the page is cut, and every piece is white and
    // dropped. With nothing left to write the call must fail and create no file.
    ASSERT_TRUE(faxtest::writewithlibtiff(in, {barpage(500, {})}));
    EXPECT_EQ(tiffCutLongPages(in.c_str(), out.c_str(), 100, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(partfiles(box.dir()).empty());
}

// Looks the functions up in the built library by their plain names, which works only while they
// are exported with C linkage; a C++ name would be mangled and not found.
TEST(CutPagesExports, ByName) {
    const std::string lib = std::string(ULV_PROGRAM_DIR) + "/libbxpages.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    EXPECT_NE(dlsym(h, "tiffTruncate"), nullptr);
    EXPECT_NE(dlsym(h, "tiffCutLongPages"), nullptr);
    dlclose(h);
}

}  // namespace
