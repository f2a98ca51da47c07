// The annotation clipboard of a view: the block copy places, the paste
// cascade, what paste takes first, pictures saved as side files, text as a
// note, blocks of other processes and hostile blocks.
#include <sys/stat.h>
#include <unistd.h>

#include "qqlibs/clipblock.h"
#include "viewfixture.h"

using namespace viewtest;
namespace clip = qqlibs::clip;

namespace {

struct askinghost : vad32qq::Host {
    int asked = 0;
    vad32qq::answer reply = vad32qq::answer::no;
    vad32qq::answer ask(std::uint32_t, const std::string&, const std::string&, vad32qq::buttons,
                        vad32qq::icon) override {
        ++asked;
        return reply;
    }
};

struct hostguard {
    explicit hostguard(vad32qq::Host* h) { vad32qq::sethost(h); }
    ~hostguard() { vad32qq::sethost(nullptr); }
};

std::uint32_t word(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

void setword(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A block of rectangles as another copy would have made it.
std::vector<std::uint8_t> rectblock(const std::vector<std::array<std::int32_t, 4>>& boxes) {
    std::vector<clip::ClipObject> objects;
    for (const auto& r : boxes) {
        clip::ClipObject o;
        o.base.type = ANN_TYPE_RECT;
        o.base.left = r[0];
        o.base.top = r[1];
        o.base.right = r[2];
        o.base.bottom = r[3];
        o.base.opaque = 1;
        _ann_rect_record_struct rec{};
        rec.size = sizeof rec;
        rec.width = 1;
        rec.dwRop = ANN_SRCAND;
        const auto* p = reinterpret_cast<const std::uint8_t*>(&rec);
        o.typeRecord.assign(p, p + sizeof rec);
        objects.push_back(o);
    }
    return clip::encode(objects);
}

std::array<std::int32_t, 4> boxof(const _ann_base_record_struct& b) { return {b.left, b.top, b.right, b.bottom}; }

}  // namespace

class ViewClip : public ViewFixture {};

TEST_F(ViewClip, CopyPlacesOneBlockOfTheSelection) {
    // Nothing selected: the clipboard is emptied.
    clip.plain = "old";
    clip.hasplain = true;
    EXPECT_EQ(qq_ViewCopyAnnotations(0), 0);
    EXPECT_EQ(clip.clears, 1);
    EXPECT_FALSE(clip.hastext());

    const std::uint32_t rect = addrect(ANN_TYPE_RECT, 10, 10, 100, 100);
    ASSERT_NE(rect, 0u);
    ASSERT_EQ(selectall(), 1);
    EXPECT_EQ(qq_ViewCopyAnnotations(0), 1);
    std::vector<std::uint8_t> block = clip.items.at(clip::kMimeType);
    EXPECT_EQ(block.size(), 210u);
    EXPECT_EQ(word(block, 0), static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(word(block, 4), 1u);
    EXPECT_EQ(word(block, 8), 200u);
    EXPECT_EQ(word(block, 12), 108u);

    // A note of two characters: L 183, S 275.
    an_UnselectAll(session, 0, 0);
    for (const auto& b : objects()) an_DeleteAnnotation(session, 0, b.hObject);
    ASSERT_NE(addnote("ab", 100, 100), 0u);
    ASSERT_EQ(selectall(), 1);
    EXPECT_EQ(qq_ViewCopyAnnotations(0), 1);
    block = clip.items.at(clip::kMimeType);
    EXPECT_EQ(word(block, 12), 183u);
    EXPECT_EQ(word(block, 8), 275u);
    EXPECT_EQ(block.size(), 285u);
    const clip::Decoded d = clip::decode(block.data(), block.size());
    ASSERT_EQ(d.error, clip::DecodeError::None);
    EXPECT_EQ(d.block.objects.at(0).text, "ab");
    EXPECT_EQ(d.block.objects.at(0).base.viewMode, 0);
}

TEST_F(ViewClip, CopyAndCutThatCannotPlaceTheBlockChangeNothing) {
    addrect(ANN_TYPE_RECT, 10, 10, 100, 100);
    addrect(ANN_TYPE_RECT, 200, 10, 300, 100);
    ASSERT_EQ(selectall(), 2);
    clip.opens = false;
    EXPECT_EQ(qq_ViewCopyAnnotations(0), 0);
    EXPECT_EQ(qq_ViewCutAnnotations(0), 0);
    EXPECT_EQ(objects().size(), 2u) << "a cut whose copy failed deletes nothing";
    EXPECT_TRUE(notifications().empty());
    clip.opens = true;
    EXPECT_EQ(qq_ViewCutAnnotations(0), 2);
    EXPECT_TRUE(objects().empty());
    ASSERT_FALSE(notifications().empty());
    EXPECT_EQ(notifications().back(), (posted{kOwner, QQN_SELCOUNT, 0, 0}));
    EXPECT_EQ(word(clip.items.at(clip::kMimeType), 4), 2u);
}

TEST_F(ViewClip, PastedBlocksCascadeAndStayOnThePage) {
    addrect(ANN_TYPE_RECT, 100, 200, 300, 400);
    ASSERT_EQ(selectall(), 1);
    ASSERT_EQ(qq_ViewCopyAnnotations(0), 1);
    an_UnselectAll(session, 0, 0);

    EXPECT_EQ(qq_ViewAnnPaste(0), 0u) << "a block paste answers 0";
    EXPECT_EQ(qq_ViewAnnPaste(0), 0u);
    auto all = objects();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(boxof(all[1]), (std::array<std::int32_t, 4>{110, 210, 310, 410}));
    EXPECT_EQ(boxof(all[2]), (std::array<std::int32_t, 4>{120, 220, 320, 420})) << "the second paste lands further";
    EXPECT_EQ(word(clip.items.at(clip::kMimeType), 0), static_cast<std::uint32_t>(getpid()))
        << "the shifted block keeps its writer";

    // Objects pushed past the page's far edges go to its top-left corner,
    // one after the other, keeping their size.
    clip.items[clip::kMimeType] = rectblock({{kWidth - 100, kHeight - 60, kWidth - 5, kHeight - 20},
                                             {kWidth - 200, 500, kWidth - 8, 700},
                                             {50, 50, 60, 60}});
    EXPECT_EQ(qq_ViewAnnPaste(0), 0u);
    all = objects();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(boxof(all[3]), (std::array<std::int32_t, 4>{0, 0, 95, 40}));
    EXPECT_EQ(boxof(all[4]), (std::array<std::int32_t, 4>{10, 10, 202, 210}));
    EXPECT_EQ(boxof(all[5]), (std::array<std::int32_t, 4>{60, 60, 70, 70}));

    // Another program's block put back shifted under its own writer.
    std::vector<std::uint8_t> foreign = rectblock({{10, 10, 20, 20}});
    setword(foreign, 0, 0xABCD1234u);
    clip.items[clip::kMimeType] = foreign;
    qq_ViewAnnPaste(0);
    EXPECT_EQ(word(clip.items.at(clip::kMimeType), 0), 0xABCD1234u);
    EXPECT_EQ(word(clip.items.at(clip::kMimeType), 12 + 4 + 8), 20u);
}

TEST_F(ViewClip, HostileBlocksAddNothing) {
    const std::vector<std::uint8_t> good = rectblock({{10, 10, 20, 20}, {30, 30, 40, 40}});
    struct hostile {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<hostile> cases;
    auto with = [&](const char* what, auto change) {
        std::vector<std::uint8_t> b = good;
        change(b);
        cases.push_back({what, b});
    };
    with("n = 1000", [](auto& b) { setword(b, 4, 1000); });
    with("L past S", [](auto& b) { setword(b, 12, 5000); });
    with("L not a rectangle's", [](auto& b) { setword(b, 12, 120); });
    with("S past the data", [](auto& b) { setword(b, 8, word(b, 8) + 20); });
    with("cut short", [](auto& b) { b.resize(b.size() - 11); });
    with("header only", [](auto& b) { b.resize(8); });
    {
        clip::ClipObject note;
        note.base.type = ANN_TYPE_POSTIT;
        note.typeRecord.assign(sizeof(_ann_post_record_struct), 0);
        note.text = "abc";
        std::vector<std::uint8_t> b = clip::encode({note});
        b[12 + 4 + 76 + 104 + 3] = 'x';  // the text's zero byte
        cases.push_back({"note without its zero byte", b});
    }
    for (const hostile& h : cases) {
        clip.items[clip::kMimeType] = h.bytes;
        EXPECT_EQ(qq_ViewAnnPaste(0), 0u) << h.what;
        EXPECT_TRUE(objects().empty()) << h.what;
        EXPECT_EQ(clip.items.at(clip::kMimeType), h.bytes) << h.what << ": left as it was";
    }
}

TEST_F(ViewClip, PasteTakesAPictureThenTextThenABlock) {
    clip.items[clip::kMimeType] = rectblock({{10, 10, 20, 20}});
    clip.plain = "first\nsecond";
    clip.hasplain = true;
    clip.picture = QImage(40, 30, QImage::Format_RGB32);
    clip.picture.fill(Qt::white);

    const std::uint32_t stamp = qq_ViewAnnPaste(0);
    ASSERT_NE(stamp, 0u);
    _ann_base_record_struct b{};
    an_GetIndexBase(session, stamp, &b);
    EXPECT_EQ(b.type, ANN_TYPE_BITMAP);
    EXPECT_EQ(vad32qq::views()[0].mode, QQ_MODE_PICK);
    ASSERT_FALSE(notifications().empty());
    EXPECT_EQ(notifications().back(), (posted{kOwner, QQN_SELCOUNT, 0, 1}));

    clip.picture = QImage();
    const std::uint32_t note = qq_ViewAnnPaste(0);
    ASSERT_NE(note, 0u);
    an_GetIndexBase(session, note, &b);
    EXPECT_EQ(b.type, ANN_TYPE_POSTIT);
    EXPECT_EQ(boxof(b), (std::array<std::int32_t, 4>{25, 25, kWidth / 3, kHeight / 3}));
    char text[64] = {};
    an_GetPostStringProperty(session, note, text, sizeof text);
    EXPECT_STREQ(text, "first\r\nsecond") << "clipboard text as the note holds it";

    clip.hasplain = false;
    vad32qq::views()[0].mode = QQ_MODE_RECT;
    EXPECT_EQ(qq_ViewAnnPaste(0), 0u);
    EXPECT_EQ(vad32qq::views()[0].mode, QQ_MODE_RECT) << "a block paste leaves the tool alone";
    EXPECT_EQ(objects().size(), 3u);
    EXPECT_EQ(objects().back().type, ANN_TYPE_RECT);
}

TEST_F(ViewClip, PicturesBecomeStampsBesideTheDocument) {
    struct picture {
        int w, h;
        std::array<std::int32_t, 4> box;
    };
    // Limits 576 x 733 on a 1728 x 2200 page.
    const std::vector<picture> cases = {
        {3000, 1000, {25, 25, 25 + 576, 25 + 192}},
        {100, 80, {25, 25, 125, 105}},
        {500, 2000, {25, 25, 25 + 500 * 100 / 272, 25 + 733}},
    };
    ASSERT_TRUE(faxtest::writefile(box.path("LETT0000.STP"), "taken"));
    int number = 1;
    for (const picture& c : cases) {
        clip.picture = QImage(c.w, c.h, QImage::Format_Mono);
        clip.picture.fill(1);
        const std::uint32_t stamp = qq_ViewAnnPaste(0);
        ASSERT_NE(stamp, 0u) << c.w << " x " << c.h;
        _ann_base_record_struct b{};
        an_GetIndexBase(session, stamp, &b);
        EXPECT_EQ(boxof(b), c.box) << c.w << " x " << c.h;
        _ann_bmp_record_struct bmp{};
        ASSERT_EQ(an_GetBmpObj(session, stamp, &bmp), 0);
        char name[16];
        std::snprintf(name, sizeof name, "LETT%04d.STP", number++);
        EXPECT_EQ(std::string(bmp.reference), box.path(name));
        EXPECT_EQ(faxtest::readfile(box.path(name)).substr(0, 2), "BM");
    }
    EXPECT_EQ(faxtest::readfile(box.path("LETT0000.STP")), "taken") << "an existing side file is never reused";

    // A folder where no side file can be made: nothing is added.
    const std::size_t before = objects().size();
    vad32qq::views()[0].mode = QQ_MODE_NONE;
    chmod(box.dir().c_str(), 0555);
    if (access(box.dir().c_str(), W_OK) != 0) {  // not when permissions are not enforced
        EXPECT_EQ(qq_ViewAnnPaste(0), 0u);
        EXPECT_EQ(objects().size(), before);
    }
    chmod(box.dir().c_str(), 0755);
}

TEST_F(ViewClip, FlushAsksAboutThisProcesssBlocksOnly) {
    askinghost asking;
    hostguard guard(&asking);
    EXPECT_EQ(qq_FlushClipboard(), 0) << "an empty clipboard";
    clip.plain = "someone's text";
    clip.hasplain = true;
    EXPECT_EQ(qq_FlushClipboard(), 0);

    std::vector<std::uint8_t> foreign = rectblock({{10, 10, 20, 20}});
    setword(foreign, 0, static_cast<std::uint32_t>(getpid()) + 1);
    clip.items[clip::kMimeType] = foreign;
    EXPECT_EQ(qq_FlushClipboard(), 0);
    EXPECT_EQ(asking.asked, 0) << "another process's block is not asked about";

    clip.items[clip::kMimeType] = rectblock({{10, 10, 20, 20}});
    asking.reply = vad32qq::answer::yes;
    EXPECT_EQ(qq_FlushClipboard(), 2);
    EXPECT_TRUE(clip.hasformat(clip::kMimeType));
    asking.reply = vad32qq::answer::no;
    EXPECT_EQ(qq_FlushClipboard(), 1);
    EXPECT_FALSE(clip.hasformat(clip::kMimeType));
    EXPECT_EQ(asking.asked, 2);
}
