// The job stream's tags and the backend's check and joining of documents.
#include <gtest/gtest.h>

#include <string>

#include "bxprint/jobstream.h"
#include "bxprint/pagefit.h"

using namespace bxprint;

namespace {

// One full raster line: the tag gives the byte count, and 216 bytes hold 1728 pixels at one bit
// each.
std::string line(char fill = '\x0F') { return "<sl216>" + std::string(216, fill); }

// The header must already end in <sp>, since it opens the first page. Later pages are opened here,
// and the last is closed together with the document. Each page has two lines.
std::string document(const std::string& header, int pages) {
    std::string s = header;
    for (int p = 0; p < pages; ++p) {
        if (p) s += "<ep><sp>";
        s += line() + line();
    }
    return s + "<ep><ef>";
}

struct Joined {
    bool ok;
    std::string out;
    std::string error;
};

// Feeds the input in pieces, stops at the first refusal, and calls finish only if all pieces were
// accepted. The default of 7 bytes cuts through the 4-byte tags: the first piece of a header is
// "<sf><op".
Joined join(const std::string& in, std::size_t chunk = 7) {
    Joined j{true, {}, {}};
    StreamJoiner joiner([&](const void* d, std::size_t n) {
        j.out.append(static_cast<const char*>(d), n);
        return true;
    });
    for (std::size_t i = 0; i < in.size() && j.ok; i += chunk) j.ok = joiner.feed(in.data() + i, std::min(chunk, in.size() - i));
    if (j.ok) j.ok = joiner.finish();
    j.error = joiner.error();
    return j;
}

}  // namespace

TEST(JobStream, HeaderIsTwentyBytesAndFollowsTheFormat) {
    struct Case {
        PageFormat f;
        const char* header;
        int lines;
    };
    const Case cases[] = {
        {{Paper::A4, true, false}, "<sf><op><a4><fr><sp>", 2287},
        {{Paper::Letter, true, true}, "<sf><ol><lt><fr><sp>", 2148},
        {{Paper::Legal, false, false}, "<sf><op><lg><nr><sp>", 1366},
        {{Paper::A4, false, false}, "<sf><op><a4><nr><sp>", 1143},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(documentHeader(c.f), c.header);
        EXPECT_EQ(documentHeader(c.f).size(), 20u);
        EXPECT_EQ(pageLines(c.f), c.lines);
    }
    // Between pages of equal format the break carries no format tags. When paper and resolution
    // change, the new ones are named before the next page opens.
    EXPECT_EQ(pageBreak({}, {}), "<ep><sp>");
    EXPECT_EQ(pageBreak({Paper::A4, true, false}, {Paper::Letter, false, false}), "<ep><lt><nr><sp>");
}

TEST(JobStream, OneDocumentPassesUnchanged) {
    const std::string doc = document("<sf><op><a4><fr><sp>", 3);
    // The document is 1382 bytes long, so the pieces range from single bytes to the whole stream
    // in one call.
    for (std::size_t chunk : {1u, 7u, 4096u}) {
        Joined j = join(doc, chunk);
        ASSERT_TRUE(j.ok) << j.error;
        EXPECT_EQ(j.out, doc);
    }
}

TEST(JobStream, DocumentsJoinWithOneHeaderAndOneEnd) {
    const std::string a = document("<sf><op><a4><fr><sp>", 1), b = document("<sf><op><lt><fr><sp>", 2);
    Joined j = join(a + b);
    ASSERT_TRUE(j.ok) << j.error;
    // rfind returns the last match, so position 0 proves there is just one <sf>. In the same way,
    // the first <ef> standing at the very end proves the first document's end tag was dropped.
    EXPECT_EQ(j.out.rfind("<sf>"), 0u);
    EXPECT_EQ(j.out.find("<ef>"), j.out.size() - 4);
    // The second document keeps its format tags, placed after the <ep> of the page before it.
    EXPECT_NE(j.out.find("<ep><op><lt><fr><sp>"), std::string::npos);
}

TEST(JobStream, InvalidStreamsAreRefused) {
    const std::string ok = document("<sf><op><a4><fr><sp>", 1);
    struct Case {
        const char* what;
        std::string in;
    };
    // The empty input never enters join's feed loop, so finish has to refuse it. The 217-byte line
    // carries as many bytes as its tag says, so its size is the only thing wrong with it.
    const Case cases[] = {
        {"a PDF sent raw", "%PDF-1.4\n1 0 obj\n"},
        {"empty", ""},
        {"no page", "<sf><op><a4><fr><ef>"},
        {"a line over 216 bytes", "<sf><op><a4><fr><sp><sl217>" + std::string(217, 'x') + "<ep><ef>"},
        {"cut inside a line", "<sf><op><a4><fr><sp><sl216>abc"},
        {"no end", "<sf><op><a4><fr><sp>" + line() + "<ep>"},
        {"unknown tag", "<sf><op><a4><fr><sp><xx><ep><ef>"},
        {"line outside a page", "<sf><op><a4><fr>" + line() + "<sp><ep><ef>"},
        {"junk after the end", ok + "garbage"},
        {"overlong tag", "<sf><abcdefghijk>"},
    };
    for (const auto& c : cases) {
        Joined j = join(c.in);
        EXPECT_FALSE(j.ok) << c.what;
        EXPECT_FALSE(j.error.empty()) << c.what;
    }
}

TEST(PageFit, CentresPadsAndCrops) {
    // A4 at 204x196: 1687 x 2291 pixels -> 20 white columns each side, 2 lines off the top.
    PageFit a4 = fitPage(1687, 2291, {Paper::A4, true, false});
    // 1728 - 1687 leaves 41 columns, and half of that rounded down is 20. The 4 surplus lines of
    // 2291 against 2287 are halved the same way.
    EXPECT_EQ(a4.padLeft, 20);
    EXPECT_EQ(a4.columns, 1687);
    EXPECT_EQ(a4.cropTop, 2);
    EXPECT_EQ(a4.rows, 2287);
    // Letter: 1734 wide -> 3 columns cut on the left.
    PageFit lt = fitPage(1734, 2156, {Paper::Letter, true, false});
    EXPECT_EQ(lt.cropLeft, 3);
    EXPECT_EQ(lt.columns, 1728);
    EXPECT_EQ(lt.padLeft, 0);
    // 2156 - 2148 = 8 surplus lines, half of them cut from the top.
    EXPECT_EQ(lt.cropTop, 4);
    // Standard A4, a short raster: padded top and bottom.
    PageFit st = fitPage(1687, 1000, {Paper::A4, false, false});
    EXPECT_EQ(st.lines, 1143);
    // 1143 - 1000 = 143 lines to fill, of which 71 go above the raster.
    EXPECT_EQ(st.padTop, 71);
    EXPECT_EQ(st.rows, 1000);
}

// With an empty or null name the paper comes from the size in points. 842 x 595 is still A4, so
// the sides may be swapped. A vertical resolution of 98 is not fine.
TEST(PageFit, FormatFromTheRaster) {
    EXPECT_EQ(formatOf("Letter", 612, 792, 196, false).paper, Paper::Letter);
    EXPECT_EQ(formatOf("", 612, 1008, 98, false).paper, Paper::Legal);
    EXPECT_FALSE(formatOf("", 612, 1008, 98, false).fine);
    EXPECT_EQ(formatOf(nullptr, 842, 595, 196, true).paper, Paper::A4);
    EXPECT_TRUE(optionsLandscape("landscape"));
    // In IPP, orientation-requested 4 is landscape and 3 is portrait.
    EXPECT_TRUE(optionsLandscape("media=A4 orientation-requested=4"));
    EXPECT_FALSE(optionsLandscape("media=A4 orientation-requested=3"));
    EXPECT_FALSE(optionsLandscape(""));
}
