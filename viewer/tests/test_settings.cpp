/*
 * Checks how CViewerSettings moves its values between memory, the stored profile and a view's
 * tools. The storage tests open a Sandbox, plant or read values with the viewertest helpers, load
 * and save through one object, and mostly read the result back through a second one. The command
 * and tool tests need no store, because a freshly constructed object already carries the first-run
 * values. The counts that save and savePlacement return show that only changed values are written.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "viewer/settings.h"
#include "viewer/wire.h"
#include "viewerfixture.h"
#include "w32/text.h"

namespace {

// The callers take c_str() of the returned temporary. It lives until the end of the full
// statement, so the pointer may go straight into a call but must not be kept; a test that needs
// the key for longer holds the string itself.
std::u16string section(const char16_t* name) { return std::u16string(viewer::kProfileKey) + u"\\" + name; }

}  // namespace

// With nothing stored, load has to supply every value checked here. The size passed in also
// counts: the width 1920 comes back as the right edge of the placement.
TEST(ViewerSettings, FirstRunDefaults) {
    ulvtest::Sandbox box;
    viewer::CViewerSettings s;
    s.load(1920, 1080);
    const auto& t = s.tools;
    EXPECT_EQ(s.scaleFactor, -3);
    EXPECT_EQ(s.enhancement, 4);
    EXPECT_EQ(s.snapValue, 20);
    EXPECT_EQ(s.placement.right, 1920);
    EXPECT_EQ(s.placement.maximized, 1);
    // Arrows red, 4 wide, style 2 (an open head at the end); the red byte is
    // the third of the colour word.
    EXPECT_EQ(t.arrowBase.colour, 0x00FF0000u);
    EXPECT_EQ(t.arrowBase.type, 6);
    EXPECT_EQ(t.arrow.width, 4);
    EXPECT_EQ(t.arrow.type, 2);
    EXPECT_EQ(t.arrow.direction, -12);
    EXPECT_EQ(t.hilite.fillColour, viewer::rgbQuad(255, 194, 255));
    EXPECT_EQ(t.hilite.filled, 1);
    EXPECT_EQ(t.rectBase.opaque, 1);
    EXPECT_EQ(t.rect.filled, 0);
    EXPECT_EQ(t.bmp.fitMode, 2);
    EXPECT_EQ(t.note.fillColour, viewer::rgbQuad(255, 255, 0));
    EXPECT_EQ(t.note.textColour, 0u);
    EXPECT_EQ(t.note.font.height, 10);
    EXPECT_EQ(t.note.font.weight, 400);
    EXPECT_EQ(t.note.borderWidth, 5);
    EXPECT_STREQ(t.note.font.faceName, "Arial");
    // The loop works on copies of the six values, so a failure shows the wrong number but not
    // which record held it.
    for (std::uint32_t rop : {t.arrow.dwRop, t.bmp.dwRop, t.hilite.dwRop, t.rect.dwRop, t.circle.dwRop, t.note.dwRop})
        EXPECT_EQ(rop, 0x8800C6u);
    // Nothing changed: nothing is written.
    EXPECT_EQ(s.save(), 0);
    // hasValue is also false when the whole key is absent, so this holds whether save left the key
    // out or only the value.
    EXPECT_FALSE(viewertest::hasValue(false, section(u"Startup").c_str(), u"Scale Factor"));
}

TEST(ViewerSettings, ChangesSurviveTheSessionAndOthersValuesStay) {
    ulvtest::Sandbox box;
    // Stored before load, so the session starts out knowing 0. The value changes behind its back
    // further down.
    viewertest::setDword(section(u"ExportProperties").c_str(), u"ReverseTIFBitOrder", 0);
    // Only the blue part is stored. Load has to join it with the first-run red 255 and green 0,
    // which gives (255, 0, 200) below.
    viewertest::setDword(section(u"ArrowProperties").c_str(), u"colorBlue", 200);
    {
        viewer::CViewerSettings s;
        s.load();
        EXPECT_EQ(s.tools.arrowBase.colour, viewer::rgbQuad(255, 0, 200));
        // The export stores its bit order meanwhile; the session never changed it.
        viewertest::setDword(section(u"ExportProperties").c_str(), u"ReverseTIFBitOrder", 1);
        // strcpy checks no length, so the name has to fit the record. These 11 characters do; the
        // record keeps up to 31.
        std::strcpy(s.tools.note.font.faceName, "DejaVu Sans");
        s.tools.note.font.height = 14;
        s.tools.noteBase.colour = viewer::rgbQuad(1, 2, 3);
        // The command sets the zoom to 150, as the second object shows after its load. The check
        // mark follows the current value, so the neighbouring command 35242 stays unchecked.
        ASSERT_TRUE(s.onCommand(35244));
        EXPECT_TRUE(s.isChecked(35244));
        EXPECT_FALSE(s.isChecked(35242));
        EXPECT_GT(s.save(), 0);
    }
    // Save writes what differs from the loaded state. Had it written everything, the 0 read at
    // load would have replaced the 1 stored meanwhile.
    EXPECT_EQ(viewertest::getDword(section(u"ExportProperties").c_str(), u"ReverseTIFBitOrder", -1), 1);
    EXPECT_EQ(viewertest::getString(section(u"StickyNoteProperties").c_str(), u"fontFaceName"), u"DejaVu Sans");
    EXPECT_FALSE(viewertest::hasValue(false, section(u"Language").c_str(), u"HelpFileName"));
    // A second object has none of the first one's memory, so what it shows can only have come
    // through the store.
    viewer::CViewerSettings next;
    next.load();
    EXPECT_STREQ(next.tools.note.font.faceName, "DejaVu Sans");
    EXPECT_EQ(next.tools.note.font.height, 14);
    EXPECT_EQ(next.tools.noteBase.colour, viewer::rgbQuad(1, 2, 3));
    EXPECT_EQ(next.scaleFactor, 150);
    EXPECT_EQ(next.reverseBitOrder, 1);
}

// 40 characters are stored and 31 arrive. The strlen below also relies on the cut name still
// ending in a terminator.
TEST(ViewerSettings, LongFaceNameIsCutToTheRecord) {
    ulvtest::Sandbox box;
    viewertest::setString(false, section(u"StickyNoteProperties").c_str(), u"fontFaceName",
                          std::u16string(40, u'x'));
    viewer::CViewerSettings s;
    s.load();
    EXPECT_EQ(std::strlen(s.tools.note.font.faceName), 31u);
}

TEST(ViewerSettings, StartupCommands) {
    // Each row gives both fields after the command, so a command that sets one must leave the
    // other at its first-run value: 35253 sets enhancement 0 and keeps zoom -3, 35239 sets zoom 25
    // and keeps enhancement 4. Rows 35260 and 35252 expect the starting pair itself, so there the
    // return value alone shows that the command was taken.
    struct Case {
        int command;
        int enhancement, zoom;
    } cases[] = {{35253, 0, -3}, {35259, 5, -3}, {35260, 4, -3}, {35239, 4, 25}, {35246, 4, 400},
                 {35247, 4, -1}, {35250, 4, -6}, {35252, 4, -3}};
    for (const Case& c : cases) {
        // A new object for each row keeps one command's result out of the next.
        viewer::CViewerSettings s;
        EXPECT_TRUE(s.onCommand(c.command));
        EXPECT_EQ(s.enhancement, c.enhancement) << c.command;
        EXPECT_EQ(s.scaleFactor, c.zoom) << c.command;
    }
    viewer::CViewerSettings s;
    // A command id that the settings do not handle is answered with false.
    EXPECT_FALSE(s.onCommand(34003));
    // The return value is the mode that was in force before the call: 0 at first, then the 2 just
    // set.
    EXPECT_EQ(s.SetToolBarMode(2), 0);
    EXPECT_EQ(s.SetToolBarMode(3), 2);
}

namespace {

// A view double for both directions. The setters note only a word and drop the records, so a push
// can be checked for its calls and their order; the getters hand out held, which a test changes to
// see what a pull brings in.
struct RecordingView : viewer::IToolDefaultsView {
    std::vector<std::string> calls;
    viewer::ToolDefaults held = viewer::firstRunToolDefaults();
    void setArrowDefaults(const _ann_base_record_struct&, const _ann_arow_record_struct&) override { calls.push_back("arrow"); }
    void setBmpDefaults(const _ann_base_record_struct&, const viewer::ViewerBmpRecord&) override { calls.push_back("bmp"); }
    void setCircleDefaults(const _ann_base_record_struct&, const _ann_circ_record_struct&) override { calls.push_back("circle"); }
    void setRectDefaults(const _ann_base_record_struct&, const _ann_rect_record_struct&) override { calls.push_back("rect"); }
    void setHiliteDefaults(const _ann_base_record_struct&, const _ann_rect_record_struct&) override { calls.push_back("hilite"); }
    void setNoteDefaults(const _ann_base_record_struct&, const viewer::ViewerPostRecord&) override { calls.push_back("note"); }
    void getArrowDefaults(_ann_base_record_struct& b, _ann_arow_record_struct& r) override { b = held.arrowBase; r = held.arrow; }
    void getBmpDefaults(_ann_base_record_struct& b, viewer::ViewerBmpRecord& r) override { b = held.bmpBase; r = held.bmp; }
    void getCircleDefaults(_ann_base_record_struct& b, _ann_circ_record_struct& r) override { b = held.circleBase; r = held.circle; }
    void getRectDefaults(_ann_base_record_struct& b, _ann_rect_record_struct& r) override { b = held.rectBase; r = held.rect; }
    void getHiliteDefaults(_ann_base_record_struct& b, _ann_rect_record_struct& r) override { b = held.hiliteBase; r = held.hilite; }
    void getNoteDefaults(_ann_base_record_struct& b, viewer::ViewerPostRecord& r) override { b = held.noteBase; r = held.note; }
};

}  // namespace

TEST(ViewerSettings, ToolDefaultsRoundTripThroughAView) {
    viewer::CViewerSettings s;
    RecordingView view;
    // Neither call may reach a setter: the first has -1 as its first argument, the second has
    // -32768 as its second, which is what 0x8000 becomes in a signed 16-bit value.
    s.PushToolDefaults(-1, 0, view);
    s.PushToolDefaults(0, static_cast<std::int16_t>(0x8000), view);
    EXPECT_TRUE(view.calls.empty());
    s.PushToolDefaults(0, 0, view);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"arrow", "bmp", "circle", "rect", "hilite", "note"}));
    // The setters never store into held, so a width of 9 in the settings can only have come from
    // the pull.
    view.held.arrow.width = 9;
    s.PullToolDefaults(0, 0, view);
    EXPECT_EQ(s.tools.arrow.width, 9);
}

// The frame's close writes the seven placement values; a later start reads
// them back, and a close that changed nothing writes nothing.
TEST(ViewerSettings, WindowPlacementRoundTrip) {
    ulvtest::Sandbox box;
    const std::u16string key = section(u"MAINWNDPOS");
    // The two fields left unset keep their defaults, which the table below expects to be stored as
    // 0.
    viewer::WindowPlacement now;
    now.maximized = 0;
    now.left = 40;
    now.top = 30;
    now.right = 840;
    now.bottom = 630;
    {
        viewer::CViewerSettings s;
        s.load(1920, 1080);
        EXPECT_EQ(s.savePlacement(now), 7);  // the first close: none was there
    }
    const std::pair<const char16_t*, int> written[] = {{u"bMax", 0},   {u"bIconic", 0}, {u"flags", 0},  {u"tNorm", 30},
                                                      {u"bNorm", 630}, {u"lNorm", 40},  {u"rNorm", 840}};
    // The fallback -1 is none of the expected values, so a missing value fails instead of passing
    // for a stored 0.
    for (auto [name, value] : written) EXPECT_EQ(viewertest::getDword(key.c_str(), name, -1), value) << w32::text::utf16ToUtf8(name);

    viewer::CViewerSettings s;
    // The same screen size as before is passed, yet the stored right edge 840 must win over the
    // 1920 it would supply.
    s.load(1920, 1080);
    EXPECT_EQ(s.placement, now);
    EXPECT_EQ(s.savePlacement(now), 0);
    // One changed field gives a count of exactly one, so savePlacement compares value by value and
    // does not rewrite the set.
    now.maximized = 1;
    EXPECT_EQ(s.savePlacement(now), 1);
    EXPECT_EQ(viewertest::getDword(key.c_str(), u"bMax", -1), 1);
}
