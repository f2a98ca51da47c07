// The view annotation operations over a real session: bad views refused by
// every call, reads answering as the engine does for the view's session,
// writes and adds reaching that session, deleting the selection, rectangle
// translation and the annotation display mode.
#include <functional>

#include "ulvimaging/imaging.h"
#include "viewfixture.h"

using namespace viewtest;

namespace {

struct call {
    const char* name;
    std::function<std::int64_t(std::int16_t)> run;
    std::int64_t bad;  // the answer for a bad view
};

std::vector<call> everycall() {
    static _ann_base_record_struct b{};
    static _ann_rect_record_struct r{};
    static _ann_circ_record_struct c{};
    static _ann_arow_record_struct a{};
    static _ann_bmp_record_struct m{};
    static _ann_post_record_struct p{};
    static char buf[64];
    static std::int32_t rc[4];
    return {
        {"GetCreatedAnnProperties", [](std::int16_t v) { return qq_ViewGetCreatedAnnProperties(v, &b); }, 0},
        {"SetCreatedAnnProperties", [](std::int16_t v) { return qq_ViewSetCreatedAnnProperties(v, 1, &b, &r, ""); }, -1},
        {"GetPostItDefaultProperties", [](std::int16_t v) { return qq_ViewGetPostItDefaultProperties(v, &b, &p); }, -1},
        {"GetPostItDefaultStringProperty", [](std::int16_t v) { return qq_ViewGetPostItDefaultStringProperty(v, buf, 64); }, -1},
        {"SetPostItDefaultProperties", [](std::int16_t v) { return qq_ViewSetPostItDefaultProperties(v, &b, &p, ""); }, -1},
        {"GetArowDefaultProperties", [](std::int16_t v) { return qq_ViewGetArowDefaultProperties(v, &b, &a); }, -1},
        {"SetArowDefaultProperties", [](std::int16_t v) { return qq_ViewSetArowDefaultProperties(v, &b, &a); }, -1},
        {"GetBmpDefaultProperties", [](std::int16_t v) { return qq_ViewGetBmpDefaultProperties(v, &b, &m); }, -1},
        {"SetBmpDefaultProperties", [](std::int16_t v) { return qq_ViewSetBmpDefaultProperties(v, &b, &m); }, -1},
        {"GetCircDefaultProperties", [](std::int16_t v) { return qq_ViewGetCircDefaultProperties(v, &b, &c); }, -1},
        {"SetCircDefaultProperties", [](std::int16_t v) { return qq_ViewSetCircDefaultProperties(v, &b, &c); }, -1},
        {"GetFirstSelectedBase", [](std::int16_t v) { return qq_ViewAnnGetFirstSelectedBase(v, &b); }, 0},
        {"GetNextSelectedBase", [](std::int16_t v) { return qq_ViewAnnGetNextSelectedBase(v, &b); }, 0},
        {"GetPrevSelectedBase", [](std::int16_t v) { return qq_ViewAnnGetPrevSelectedBase(v, &b); }, 0},
        {"GetLastSelectedBase", [](std::int16_t v) { return qq_ViewAnnGetLastSelectedBase(v, &b); }, 0},
        {"GetFirstBase", [](std::int16_t v) { return qq_ViewAnnGetFirstBase(v, &b); }, 0},
        {"GetLastBase", [](std::int16_t v) { return qq_ViewAnnGetLastBase(v, &b); }, 0},
        {"GetNextBase", [](std::int16_t v) { return qq_ViewAnnGetNextBase(v, &b); }, 0},
        {"GetPrevBase", [](std::int16_t v) { return qq_ViewAnnGetPrevBase(v, &b); }, 0},
        {"GetIndexBase", [](std::int16_t v) { return qq_ViewAnnGetIndexBase(v, 1, &b); }, 0},
        {"GetCurrentProcess", [](std::int16_t v) { return qq_ViewAnnGetCurrentProcess(v); }, -1},
        {"GetArowObj", [](std::int16_t v) { return qq_ViewAnnGetArowObj(v, 1, &a); }, -1},
        {"GetPostObj", [](std::int16_t v) { return qq_ViewAnnGetPostObj(v, 1, &p); }, -1},
        {"GetPostStringProperty", [](std::int16_t v) { return qq_ViewAnnGetPostStringProperty(v, 1, buf, 64); }, -1},
        {"GetHiliteObj", [](std::int16_t v) { return qq_ViewAnnGetHiliteObj(v, 1, &r); }, -1},
        {"GetCircObj", [](std::int16_t v) { return qq_ViewAnnGetCircObj(v, 1, &c); }, -1},
        {"GetRectObj", [](std::int16_t v) { return qq_ViewAnnGetRectObj(v, 1, &r); }, -1},
        {"GetBmpObj", [](std::int16_t v) { return qq_ViewAnnGetBmpObj(v, 1, &m); }, -1},
        {"SetArowObj", [](std::int16_t v) { return qq_ViewAnnSetArowObj(v, 1, &b, &a); }, -1},
        {"SetPostObj", [](std::int16_t v) { return qq_ViewAnnSetPostObj(v, 1, &b, &p, ""); }, -1},
        {"SetHiliteObj", [](std::int16_t v) { return qq_ViewAnnSetHiliteObj(v, 1, &b, &r); }, -1},
        {"SetCircObj", [](std::int16_t v) { return qq_ViewAnnSetCircObj(v, 1, &b, &c); }, -1},
        {"SetRectObj", [](std::int16_t v) { return qq_ViewAnnSetRectObj(v, 1, &b, &r); }, -1},
        {"SetBmpObj", [](std::int16_t v) { return qq_ViewAnnSetBmpObj(v, 1, &b, &m); }, -1},
        {"CopySelectedNoteText", [](std::int16_t v) { return qq_ViewAnnCopySelectedNoteText(v); }, -1},
        {"IsNoteTextSelected", [](std::int16_t v) { return qq_ViewAnnIsNoteTextSelected(v); }, -1},
        {"CutSelectedNoteText", [](std::int16_t v) { return qq_ViewAnnCutSelectedNoteText(v); }, -1},
        {"PasteNoteText", [](std::int16_t v) { return qq_ViewAnnPasteNoteText(v); }, -1},
        {"AddCircObj", [](std::int16_t v) { return qq_ViewAnnAddCircObj(v, &b, &c); }, 0},
        {"AddRectObj", [](std::int16_t v) { return qq_ViewAnnAddRectObj(v, &b, &r); }, 0},
        {"AddArowObj", [](std::int16_t v) { return qq_ViewAnnAddArowObj(v, &b, &a); }, 0},
        {"AddBmpObj", [](std::int16_t v) { return qq_ViewAnnAddBmpObj(v, &b, &m); }, 0},
        {"AddPostObj", [](std::int16_t v) { return qq_ViewAnnAddPostObj(v, &b, &p, ""); }, 0},
        {"AddHiliteObj", [](std::int16_t v) { return qq_ViewAnnAddHiliteObj(v, &b, &r); }, 0},
        {"TranslateRect", [](std::int16_t v) { return qq_ViewAnnTranslateRect(v, 0, 0, 1, 1, rc, 1); }, -1},
        {"DeleteAnnotation", [](std::int16_t v) { return qq_ViewAnnDeleteAnnotation(v, 1); }, -1},
        {"DeleteSelected", [](std::int16_t v) { return qq_ViewAnnDeleteSelected(v); }, -1},
        {"ChangeAnnotationViewMode", [](std::int16_t v) { return qq_ViewAnnChangeAnnotationViewMode(v, 1, 0); }, -1},
        {"GetAnnotationViewMode", [](std::int16_t v) { return qq_ViewGetAnnotationViewMode(v); }, -1},
        {"CopyAnnotations", [](std::int16_t v) { return qq_ViewCopyAnnotations(v); }, -1},
        {"CutAnnotations", [](std::int16_t v) { return qq_ViewCutAnnotations(v); }, -1},
        {"Paste", [](std::int16_t v) { return qq_ViewAnnPaste(v); }, 0},
    };
}

}  // namespace

class ViewOps : public ViewFixture {};

TEST_F(ViewOps, EveryCallRefusesABadView) {
    addrect(ANN_TYPE_RECT, 10, 10, 100, 100);
    const std::size_t before = objects().size();
    for (const call& c : everycall())
        for (std::int16_t v : {-1, 1, 29, 30, 31}) EXPECT_EQ(c.run(v), c.bad) << c.name << " on view " << v;
    EXPECT_EQ(objects().size(), before) << "nothing reached the session";
}

// Reads through the view give what the engine gives for the view's session.
TEST_F(ViewOps, ReadsAnswerAsTheEngineDoes) {
    const std::uint32_t rect = addrect(ANN_TYPE_RECT, 10, 20, 110, 220);
    const std::uint32_t hilite = addrect(ANN_TYPE_HILITE, 300, 20, 400, 220);
    const std::uint32_t note = addnote("hi there", 500, 500);
    ASSERT_TRUE(rect && hilite && note);

    // The iterators walk the session's list (they share the engine's cursor).
    _ann_base_record_struct vb{}, eb{};
    const std::uint32_t first = qq_ViewAnnGetFirstBase(0, &vb);
    EXPECT_EQ(first, an_GetFirstBase(session, &eb));
    EXPECT_EQ(std::memcmp(&vb, &eb, sizeof vb), 0);
    EXPECT_EQ(first, rect);
    EXPECT_EQ(qq_ViewAnnGetNextBase(0, &vb), hilite);
    EXPECT_EQ(qq_ViewAnnGetNextBase(0, &vb), note);
    EXPECT_EQ(qq_ViewAnnGetNextBase(0, &vb), 0u);
    EXPECT_EQ(qq_ViewAnnGetLastBase(0, &vb), note);
    EXPECT_EQ(qq_ViewAnnGetPrevBase(0, &vb), hilite);
    EXPECT_EQ(qq_ViewAnnGetIndexBase(0, rect, &vb), rect);
    EXPECT_EQ(vb.left, 10);
    EXPECT_EQ(vb.bottom, 220);
    EXPECT_EQ(qq_ViewAnnGetCurrentProcess(0), an_GetCurrentProcess(session));
    EXPECT_EQ(qq_ViewGetCreatedAnnProperties(0, &vb), an_GetCreatedBase(session, &eb));

    // A highlight read under either name is the rectangle-family record.
    _ann_rect_record_struct byhilite{}, byrect{}, engine{};
    EXPECT_EQ(qq_ViewAnnGetHiliteObj(0, rect, &byhilite), 0);
    EXPECT_EQ(qq_ViewAnnGetRectObj(0, rect, &byrect), 0);
    EXPECT_EQ(an_GetRectObj(session, rect, &engine), 0);
    EXPECT_EQ(byhilite.width, 3);
    EXPECT_EQ(std::memcmp(&byhilite, &engine, sizeof engine), 0);
    EXPECT_EQ(std::memcmp(&byrect, &engine, sizeof engine), 0);

    char text[32] = {};
    EXPECT_EQ(qq_ViewAnnGetPostStringProperty(0, note, text, sizeof text), 8);
    EXPECT_STREQ(text, "hi there");
    _ann_post_record_struct vp{}, ep{};
    EXPECT_EQ(qq_ViewAnnGetPostObj(0, note, &vp), 0);
    an_GetPostObj(session, note, &ep);
    EXPECT_EQ(std::memcmp(&vp, &ep, sizeof ep), 0);

    // Defaults of the engine's own tools.
    _ann_circ_record_struct vc{}, ec{};
    _ann_base_record_struct veb{};
    EXPECT_EQ(qq_ViewGetCircDefaultProperties(0, &veb, &vc), an_GetCircDefaultObj(session, &eb, &ec));
    EXPECT_EQ(std::memcmp(&vc, &ec, sizeof ec), 0);
    EXPECT_EQ(std::memcmp(&veb, &eb, sizeof eb), 0);
    // No note is being edited: the engine's own answers come back.
    EXPECT_EQ(qq_ViewAnnIsNoteTextSelected(0), static_cast<std::int16_t>(an_IsNoteTextSelected(session)));
    EXPECT_EQ(qq_ViewAnnPasteNoteText(0), an_PasteNoteText(session, 0));
}

TEST_F(ViewOps, WritesAndAddsReachTheViewsSession) {
    _ann_base_record_struct base{};
    base.type = ANN_TYPE_CIRCLE;
    base.left = 100;
    base.top = 100;
    base.right = 300;
    base.bottom = 250;
    base.opaque = 1;
    _ann_circ_record_struct circ{};
    circ.size = sizeof circ;
    circ.width = 2;
    circ.dwRop = ANN_SRCAND;
    const std::uint32_t c = qq_ViewAnnAddCircObj(0, &base, &circ);
    ASSERT_NE(c, 0u);
    base.type = ANN_TYPE_HILITE;
    _ann_rect_record_struct rect{};
    rect.size = sizeof rect;
    rect.width = 1;
    rect.dwRop = ANN_SRCAND;
    const std::uint32_t h = qq_ViewAnnAddHiliteObj(0, &base, &rect);
    ASSERT_NE(h, 0u);
    _ann_base_record_struct read{};
    an_GetIndexBase(session, h, &read);
    EXPECT_EQ(read.type, ANN_TYPE_HILITE) << "the engine tells highlights apart by the base's type";

    circ.width = 7;
    base = {};
    an_GetIndexBase(session, c, &base);
    base.colour = 0x00FF0000;
    EXPECT_EQ(qq_ViewAnnSetCircObj(0, c, &base, &circ), 0);
    _ann_circ_record_struct back{};
    an_GetCircObj(session, c, &back);
    EXPECT_EQ(back.width, 7);
    an_GetIndexBase(session, c, &read);
    EXPECT_EQ(read.colour, 0x00FF0000u);

    // Tool defaults set through the view are the session's.
    _ann_arow_record_struct arow{};
    _ann_base_record_struct abase{};
    an_GetArowDefaultObj(session, &abase, &arow);
    arow.width = 9;
    EXPECT_EQ(qq_ViewSetArowDefaultProperties(0, &abase, &arow), 0);
    _ann_arow_record_struct now{};
    an_GetArowDefaultObj(session, &abase, &now);
    EXPECT_EQ(now.width, 9);

    _ann_post_record_struct post{};
    an_GetPostDefaultObj(session, &abase, &post);
    EXPECT_EQ(qq_ViewSetPostItDefaultProperties(0, &abase, &post, "default words"), 0);
    char text[32] = {};
    EXPECT_GT(qq_ViewGetPostItDefaultStringProperty(0, text, sizeof text), 0);
    EXPECT_STREQ(text, "default words");
}

TEST_F(ViewOps, DeleteSelectedTakesEveryObjectOfTheSelection) {
    EXPECT_EQ(qq_ViewAnnDeleteSelected(0), 0) << "nothing selected";
    addrect(ANN_TYPE_RECT, 10, 10, 100, 100);
    addrect(ANN_TYPE_RECT, 200, 10, 300, 100);
    addrect(ANN_TYPE_HILITE, 400, 10, 500, 100);
    const std::uint32_t kept = addrect(ANN_TYPE_RECT, 10, 1000, 100, 1100);
    an_EnterSelectMode(session, 0);
    const std::int32_t top[4] = {0, 0, kWidth - 1, 500};
    ASSERT_EQ(an_SelectRegion(session, 0, top), 3);
    ASSERT_EQ(an_NumSelected(session), 3);
    EXPECT_EQ(qq_ViewAnnDeleteSelected(0), 0);
    const auto left = objects();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].hObject, kept);
    EXPECT_EQ(an_NumSelected(session), 0);

    EXPECT_EQ(qq_ViewAnnDeleteAnnotation(0, kept), 0);
    EXPECT_TRUE(objects().empty());
}

TEST_F(ViewOps, TranslateRectAndImagesWithoutAnnotations) {
    std::int32_t byview[4] = {}, byengine[4] = {};
    EXPECT_EQ(qq_ViewAnnTranslateRect(0, 100, 200, 300, 400, byview, 1), 0);
    an_TranslateRect(session, 100, 200, 300, 400, byengine, 2);
    EXPECT_EQ(std::vector<std::int32_t>(byview, byview + 4), std::vector<std::int32_t>(byengine, byengine + 4));
    EXPECT_EQ(qq_ViewAnnTranslateRect(0, 100, 200, 300, 400, byview, 0), 0);
    an_TranslateRect(session, 100, 200, 300, 400, byengine, 1);
    EXPECT_EQ(std::vector<std::int32_t>(byview, byview + 4), std::vector<std::int32_t>(byengine, byengine + 4));

    // A view of an image the kit opened without this layer: no session.
    const std::int16_t plain = qq_OpenFile("&100x100x204x196x1x1x");
    ASSERT_GE(plain, 0);
    vad32qq::view& other = vad32qq::views()[1];
    other.inuse = true;
    other.index = 1;
    other.image = plain;
    EXPECT_EQ(qq_ViewAnnTranslateRect(1, 0, 0, 10, 10, byview, 1), -1);
    EXPECT_EQ(qq_ViewAnnDeleteAnnotation(1, 1), -1);
    EXPECT_EQ(qq_ViewAnnDeleteSelected(1), -1);
    EXPECT_EQ(qq_ViewAnnPaste(1), 0u);
    qq_CloseFile(plain);
}

TEST_F(ViewOps, AnnotationViewModeIsKeptByTheView) {
    EXPECT_EQ(qq_ViewGetAnnotationViewMode(0), 0) << "a new view shows annotations normally";
    EXPECT_EQ(qq_ViewAnnChangeAnnotationViewMode(0, ANN_VIEW_MONOCHROME, 1), 0);
    EXPECT_EQ(qq_ViewGetAnnotationViewMode(0), ANN_VIEW_MONOCHROME);
    // The engine refuses mode 7; the view keeps what it was asked.
    EXPECT_NE(qq_ViewAnnChangeAnnotationViewMode(0, 7, 0), 0);
    EXPECT_EQ(qq_ViewGetAnnotationViewMode(0), 7);

    vad32qq::views()[0].thumbnails = true;
    EXPECT_EQ(qq_ViewAnnChangeAnnotationViewMode(0, ANN_VIEW_HIDDEN, 1), 0);
    EXPECT_EQ(qq_ViewGetAnnotationViewMode(0), 7) << "no change while thumbnails are shown";
}
