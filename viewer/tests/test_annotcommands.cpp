/*
 * Pins down the rules behind the annotation toolbar: reading the combo boxes, field codes and
 * sizes, which commands are enabled, and how the palette, hand tool and display modes change one
 * another. The box and command tests call plain functions with values or a ViewFacts record. The
 * mode tests drive CAnnotationModes through a fake host that keeps the view mode and records
 * requests. Several tests build up state step by step, so the order of their statements matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/annotmodes.h"
#include "viewer/annotrules.h"
#include "viewer/barboxes.h"

using namespace viewer;

// Covers three outcomes: an accepted value, error 11 for text that gives no usable value, and
// error 12 for text that is too long. Ten characters still pass, as 2147483647 shows, while eleven
// fail even when they are all digits. Empty text gives error 11 but, unlike the other cases with
// that error, also asks for the old text back.
TEST(ZoomBox, TypedInput) {
    const std::array<std::u16string, 7> names = {u"100%", u"Actual", u"50% scale", u"30% scale",
                                                 u"25% scale", u"Fit width", u"Fit page"};
    struct Case {
        std::u16string text;
        int value;  // 0: refused
        int error;
        bool restore;
    } cases[] = {
        {u"137", 137, 0, false},
        {u"137%", 137, 0, false},
        {u"-50", 50, 0, false},
        {u"  75 pct", 75, 0, false},
        {u"Actual", -1, 0, false},
        {u"actual", 0, 11, false},  // names match with case only
        {u"Actual size", 0, 12, true},  // 11 characters
        {u"Fit page", -3, 0, false},
        {u"Fit width", -2, 0, false},
        {u"100%", 100, 0, false},  // a number before the names
        {u"0", 0, 11, false},
        {u"abc", 0, 11, false},
        {u"", 0, 11, true},
        {u"12345678901", 0, 12, true},
        {u"2147483647", 2147483647, 0, false},
        {u"2147483648", 0, 11, false},  // beyond int: refused, never wrapped
        {u"9999999999", 0, 11, false},
    };
    for (const auto& c : cases) {
        ZoomBoxEntry e = zoomBoxEnter(c.text, names);
        const std::string label(c.text.begin(), c.text.end());
        // A refused entry has no value and is read as 0 here. The two cannot be mixed up, because
        // a typed 0 is itself refused.
        EXPECT_EQ(e.value.value_or(0), c.value) << label;
        EXPECT_EQ(e.errorText, c.error) << label;
        EXPECT_EQ(e.restore, c.restore) << label;
    }
}

TEST(ZoomBox, ItemsOfValues) {
    EXPECT_EQ(zoomBoxItems().size(), 14u);
    EXPECT_EQ(zoomBoxItemOf(25), 0);
    EXPECT_EQ(zoomBoxItemOf(100), 3);
    EXPECT_EQ(zoomBoxItems()[3].textId, 46);
    // The argument -1 is a zoom value, the mode named Actual above, and sits at item 8. The result
    // -1 further down means that no item matches.
    EXPECT_EQ(zoomBoxItemOf(-1), 8);
    EXPECT_EQ(zoomBoxItemOf(-3), 13);
    EXPECT_EQ(zoomBoxItemOf(137), -1);
    EXPECT_EQ(zoomBoxValueText(137), u"137%");
}

TEST(BarBoxes, FontSizeAndLineWidth) {
    EXPECT_EQ(fontSizeItemOf(8), 0);
    EXPECT_EQ(fontSizeItemOf(72), 15);
    EXPECT_EQ(fontSizeItemOf(13), -1);
    EXPECT_EQ(fontSizeOf(-1, u"13"), 13);
    // A selected item wins over the text: item 4 is size 12 although 13 is typed. Only item -1
    // makes the text count.
    EXPECT_EQ(fontSizeOf(4, u"13"), 12);
    EXPECT_EQ(fontSizeOf(-1, u"-20pt"), 20);
    EXPECT_EQ(fontSizeEnter(u"13").value_or(0), 13);
    EXPECT_FALSE(fontSizeEnter(u""));
    EXPECT_FALSE(fontSizeEnter(u"0"));
    EXPECT_FALSE(fontSizeEnter(u"x"));
    EXPECT_FALSE(fontSizeEnter(u"99999999999"));

    EXPECT_EQ(lineWidthItemOf(1), 0);
    EXPECT_EQ(lineWidthItemOf(17), 4);
    EXPECT_EQ(lineWidthItemOf(5), -1);
    EXPECT_EQ(lineWidthOf(-1), 1);
    EXPECT_EQ(lineWidthOf(0), 1);
    EXPECT_EQ(lineWidthOf(2), 7);
    EXPECT_EQ(lineWidthOf(5), 25);
    // Items run from 0 to 5, and an index outside that range falls back to width 1, like -1 above.
    EXPECT_EQ(lineWidthOf(6), 1);
}

// Codes without a letter of their own show as L, and L goes back to 0. N belongs to bitmap fields
// only, so a text field turns it into 0.
TEST(FieldCodes, LettersAndBack) {
    const std::pair<int, char> letters[] = {{1, 'C'}, {2, 'R'}, {3, 'F'}, {4, 'N'}, {5, 'W'},
                                            {6, 'H'}, {7, 'F'}, {8, 'S'}, {0, 'L'}, {9, 'L'}};
    for (auto [code, letter] : letters) EXPECT_EQ(fieldLetter(code), letter) << code;
    // Code 3 shows as F: a text field keeps 3, a bitmap field gets 7.
    EXPECT_EQ(fieldCodeOfLetter(fieldLetter(3), false), 3);
    EXPECT_EQ(fieldCodeOfLetter(fieldLetter(3), true), 7);
    // Code 3 is left out because it shares the letter F with 7 and comes back as 7 in a bitmap
    // field.
    for (int code : {1, 2, 4, 5, 6, 7, 8}) EXPECT_EQ(fieldCodeOfLetter(fieldLetter(code), true), code) << code;
    EXPECT_EQ(fieldCodeOfLetter('N', false), 0);
    EXPECT_EQ(fieldCodeOfLetter('L', true), 0);
}

// Results come in steps of ten: 212 / 204 is about 1.04 inch, 104 hundredths, and becomes 100,
// while 215 / 204 gives 105 and becomes 110. With a zero resolution in the second argument the
// third still yields 100.
TEST(FieldSizes, HundredthsOfAnInch) {
    EXPECT_EQ(hundredthsOfInch(212, 204, 204), 100);   // 1.04 inch
    EXPECT_EQ(hundredthsOfInch(212, 0, 204), 100);
    EXPECT_EQ(hundredthsOfInch(196, 196, 196), 100);
    EXPECT_EQ(hundredthsOfInch(215, 204, 204), 110);   // 105: rounds up
    EXPECT_EQ(hundredthsOfInch(0, 204, 204), 0);
}

TEST(ViewCommands, StatesFromTheFacts) {
    using namespace annotcmd;
    // The same facts are changed step by step below, so each check also depends on what was set
    // before it.
    ViewFacts f;
    EXPECT_TRUE(viewCommandState(kPalette, f)->enabled);
    EXPECT_FALSE(viewCommandState(kCut, f)->enabled);
    EXPECT_FALSE(viewCommandState(kCopy, f)->enabled);
    EXPECT_FALSE(viewCommandState(kSelectAll, f)->enabled);
    EXPECT_FALSE(viewCommandState(kBoxZoomIn, f)->enabled);
    EXPECT_TRUE(viewCommandState(kDisplayNormal, f)->checked);

    f.selectedCount = 1;
    f.propertyTarget = true;
    f.hasAnnotations = true;
    EXPECT_TRUE(viewCommandState(kCut, f)->enabled);
    EXPECT_TRUE(viewCommandState(kToFront, f)->enabled);
    EXPECT_FALSE(viewCommandState(kAlignFirst, f)->enabled);
    EXPECT_TRUE(viewCommandState(kProperties, f)->enabled);
    f.selectedCount = 2;
    EXPECT_TRUE(viewCommandState(kAlignLast, f)->enabled);
    // The property target is still set, so it is the second selected annotation that turns the
    // properties command off.
    EXPECT_FALSE(viewCommandState(kProperties, f)->enabled);

    // Paste while a note is edited needs text.
    f.editingNote = true;
    f.clipboardPasteable = true;
    EXPECT_FALSE(viewCommandState(kPaste, f)->enabled);
    f.clipboardText = true;
    EXPECT_TRUE(viewCommandState(kPaste, f)->enabled);

    // Thumbnails: copy of selected annotations stays, the rest goes.
    f.thumbnail = true;
    // A selection box, two selected annotations and a pasteable clipboard are all present, so the
    // refusals below come from the thumbnail and not from something lacking.
    f.selectionBox = true;
    EXPECT_TRUE(viewCommandState(kCopy, f)->enabled);
    for (int c : {kPalette, kHand, kCut, kPaste, kSelectAll, kToFront, kDisplayHidden, kBoxBlackOut})
        EXPECT_FALSE(viewCommandState(c, f)->enabled) << c;

    f = {};
    f.viewMode = 3;
    // The snap command shows as checked for a step other than zero; the step itself is not a flag.
    f.snapStep = 20;
    f.displayMode = 2;
    EXPECT_TRUE(viewCommandState(kHand, f)->checked);
    EXPECT_TRUE(viewCommandState(kSnapToGrid, f)->checked);
    EXPECT_TRUE(viewCommandState(kDisplayMonochrome, f)->checked);
    // An unknown command gives no state at all, which is different from a state that is disabled.
    EXPECT_FALSE(viewCommandState(42, f));
}

TEST(ViewCommands, ContextMenu) {
    ViewFacts f;
    f.selectedCount = 1;
    auto items = contextMenuItems(f);
    // The size is asserted, not just expected, because the lines below index into the list and
    // must not run if it is shorter.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].command, annotcmd::kCut);
    EXPECT_EQ(items[1].textId, 66);
    f.propertyTarget = true;
    items = contextMenuItems(f);
    ASSERT_EQ(items.size(), 4u);
    // Command 0 is the separator that sets the properties entry apart from the two above it.
    EXPECT_EQ(items[2].command, 0);
    EXPECT_EQ(items[3].textId, 68);

    f = {};
    EXPECT_TRUE(contextMenuItems(f).empty());
    f.clipboardPasteable = true;
    ASSERT_EQ(contextMenuItems(f).size(), 1u);
    EXPECT_EQ(contextMenuItems(f)[0].textId, 67);
    f.editingNote = true;
    EXPECT_TRUE(contextMenuItems(f).empty());
    f = {};
    f.selectedCount = 2;
    f.clipboardPasteable = true;
    // Paste is offered only with nothing selected, and two selected annotations bring no entries
    // of their own, so the menu is empty.
    EXPECT_TRUE(contextMenuItems(f).empty());
    f.selectedCount = 1;
    f.thumbnail = true;
    EXPECT_TRUE(contextMenuItems(f).empty());
}

namespace {
// Records what the mode rules ask, over a view mode it keeps.
struct FakeHost : IAnnotationHost {
    int mode = 5;
    bool bars = false;
    // The -1 in display means that no display mode has been asked for yet. The counters are not
    // reset, so they cover a whole test.
    int tool = 1, kind = 0, display = -1, updates = 0, boxRemoved = 0;
    int viewMode() override { return mode; }
    void setViewMode(int m) override { mode = m; }
    void showPaletteBars(bool show) override { bars = show; }
    bool paletteBarVisible() override { return bars; }
    void setPaletteTool(int t) override {
        tool = t;
        // Any tool other than 1 drops the selected kind, so a kind that was set before such a tool
        // change is lost.
        if (t != 1) kind = 0;
    }
    void setSelectedKind(int k) override { kind = k; }
    void selectionUpdate() override { ++updates; }
    void removeSelectionBox() override { ++boxRemoved; }
    void changeDisplayMode(int m) override { display = m; }
};
}  // namespace

TEST(AnnotationModes, InitialToolByToolBarMode) {
    struct Case {
        int stored, toolBarMode, viewMode;
        bool bars;
    } cases[] = {{0, 1, 5, true}, {1, 1, 5, true}, {2, 2, 5, true}, {3, 3, 3, false}, {7, 1, 5, true}};
    // Modes 0 and 7 both end up as 1, so the stored number is corrected and not only read. The
    // variable is passed by reference, which is how the test sees that.
    for (const auto& c : cases) {
        int toolBarMode = c.stored;
        ViewAnnotationState view;
        FakeHost host;
        // Zero is none of the expected view modes, so the value checked below must have come from
        // initialTool.
        host.mode = 0;
        CAnnotationModes(toolBarMode, view, host).initialTool();
        EXPECT_EQ(toolBarMode, c.toolBarMode) << c.stored;
        EXPECT_EQ(host.mode, c.viewMode) << c.stored;
        EXPECT_EQ(host.bars, c.bars) << c.stored;
    }
}

TEST(AnnotationModes, PaletteOffAndOnRestoresTheTool) {
    int toolBarMode = 1;
    ViewAnnotationState view;
    FakeHost host;
    host.mode = 7;  // highlight
    host.bars = true;
    CAnnotationModes modes(toolBarMode, view, host);
    // Turning the palette off moves the view to mode 21. The tool in use has to be remembered
    // before that, or the second call could not bring back 7.
    modes.togglePalette();
    EXPECT_EQ(toolBarMode, 0);
    EXPECT_EQ(host.mode, 21);
    EXPECT_FALSE(host.bars);
    modes.togglePalette();
    EXPECT_EQ(toolBarMode, 1);
    EXPECT_EQ(host.mode, 7);
    EXPECT_EQ(host.tool, 6);
    EXPECT_TRUE(host.bars);

    // The pick tool comes back as the select tool with a selection update.
    host.mode = 5;
    modes.togglePalette();
    modes.togglePalette();
    EXPECT_EQ(host.tool, 1);
    // The count covers the whole test, so restoring the highlight tool earlier caused no update
    // and only the select tool did.
    EXPECT_EQ(host.updates, 1);

    // The circle-arrow mode shows the circle tool.
    host.mode = 6;
    modes.togglePalette();
    modes.togglePalette();
    EXPECT_EQ(host.tool, 11);
}

TEST(AnnotationModes, HandToolAndDisplayModes) {
    int toolBarMode = 1;
    ViewAnnotationState view;
    FakeHost host;
    host.mode = 15;
    host.bars = true;
    CAnnotationModes modes(toolBarMode, view, host);
    modes.toggleHand();
    EXPECT_EQ(toolBarMode, 3);
    EXPECT_EQ(host.mode, 3);
    EXPECT_FALSE(host.bars);
    EXPECT_EQ(view.rememberedMode, 15);
    // Leaving the hand tool does not return to mode 15; it ends with the palette off, in mode 21.
    modes.toggleHand();
    EXPECT_EQ(toolBarMode, 0);
    EXPECT_EQ(host.mode, 21);

    // Hidden annotations take the hand tool; turning the palette on shows
    // them again and brings back the remembered tool.
    toolBarMode = 1;
    host.mode = 11;
    modes.setDisplayMode(1);
    EXPECT_EQ(view.displayMode, 1);
    EXPECT_EQ(host.display, 1);
    EXPECT_EQ(host.mode, 3);
    // One removal in the whole test, so hiding the annotations removed the box and the two hand
    // toggles before it did not.
    EXPECT_EQ(host.boxRemoved, 1);
    modes.togglePalette();
    EXPECT_EQ(view.displayMode, 0);
    EXPECT_EQ(host.display, 0);
    EXPECT_EQ(toolBarMode, 1);
    EXPECT_EQ(host.mode, 11);
    EXPECT_EQ(host.tool, 4);
}

TEST(AnnotationModes, PaletteFollowsTheView) {
    int toolBarMode = 2;
    ViewAnnotationState view;
    FakeHost host;
    CAnnotationModes modes(toolBarMode, view, host);
    modes.followView();
    // The toolbar mode decides here: the view starts in mode 5, and toolbar mode 2 moves it to 22.
    // With toolbar mode 1 below, the palette takes its tool from the view instead.
    EXPECT_EQ(host.mode, 22);
    EXPECT_EQ(host.tool, 8);

    toolBarMode = 1;
    host.mode = 9;
    modes.followView();
    EXPECT_TRUE(host.bars);
    EXPECT_EQ(host.tool, 2);

    // A display mode other than 0 overrides the toolbar mode: the palette was on a moment ago, yet
    // followView switches to the hand tool and hides the bars.
    view.displayMode = 2;
    modes.followView();
    EXPECT_EQ(toolBarMode, 3);
    EXPECT_EQ(host.mode, 3);
    EXPECT_EQ(host.tool, 7);
    EXPECT_FALSE(host.bars);
}
