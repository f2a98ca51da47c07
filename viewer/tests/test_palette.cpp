/*
 * Checks the state behind a drawing palette: which tool is active, which attributes it shows and
 * which commands are enabled or checked. A CPaletteBar holds that state and is passed through the
 * functions under test: choosing a tool changes it, a refresh fills it from tool defaults or
 * selected objects, and the command states are derived from it. FakeSource stands in for the
 * document side of the refresh. A test sets the tool or the selected kind before it refreshes,
 * because these decide what is read. The last test stores and reloads the bar's visibility
 * settings.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "viewer/palette.h"
#include "viewer/settings.h"
#include "viewer/wire.h"
#include "viewerfixture.h"

using namespace viewer;

namespace {

// Tool defaults and a selection built by the test.
struct FakeSource : IPaletteSource {
    // The tests change this copy directly before a refresh; whatever they leave alone keeps its
    // first-run value, and several expectations rest on that.
    ToolDefaults d = firstRunToolDefaults();
    std::vector<PaletteObject> objects;
    std::vector<PaletteObject> selected() override { return objects; }
    // Assignment binds tighter than the comma, so both records are copied, one after the other.
    void noteDefaults(_ann_base_record_struct& b, ViewerPostRecord& r) override { b = d.noteBase, r = d.note; }
    void arrowDefaults(_ann_base_record_struct& b, _ann_arow_record_struct& r) override { b = d.arrowBase, r = d.arrow; }
    void hiliteDefaults(_ann_base_record_struct& b, _ann_rect_record_struct& r) override { b = d.hiliteBase, r = d.hilite; }
    void rectDefaults(_ann_base_record_struct& b, _ann_rect_record_struct& r) override { b = d.rectBase, r = d.rect; }
    void circleDefaults(_ann_base_record_struct& b, _ann_circ_record_struct& r) override { b = d.circleBase, r = d.circle; }
};

PaletteObject note(const char* face, int size, int weight, std::uint32_t colour = 0, int just = 0) {
    PaletteObject o;
    o.base.type = ANN_TYPE_POSTIT;
    // At most size - 1 characters are copied. The last byte is not written, so the end of a long
    // name rests on the object's initial value.
    std::strncpy(o.note.font.faceName, face, sizeof o.note.font.faceName - 1);
    o.note.font.height = size;
    o.note.font.weight = weight;
    // A note's colour is taken from its own record, while arrows keep theirs in the base record.
    o.note.textColour = colour;
    o.note.just = std::uint16_t(just);
    return o;
}

PaletteObject arrow(std::uint32_t colour, int width, int style) {
    PaletteObject o;
    o.base.type = ANN_TYPE_ARROW;
    o.base.colour = colour;
    o.arrow.width = std::uint16_t(width);
    // The style goes into arrow.type; base.type already holds the kind of annotation.
    o.arrow.type = std::uint16_t(style);
    return o;
}

// Gives an object with only its type set, for selections where the mix of types matters and the
// attributes do not.
PaletteObject ofType(int type) {
    PaletteObject o;
    o.base.type = std::uint16_t(type);
    return o;
}

}  // namespace

TEST(PaletteTables, ViewModesAndAnnotationTypes) {
    const std::pair<int, int> modes[] = {{1, 8},  {22, 8}, {3, 7},   {5, 1},   {7, 6},   {8, 5},  {9, 2}, {10, 3},
                                         {11, 4}, {12, 9}, {14, 11}, {15, 10}, {16, 12}, {21, 1}, {6, 1}, {0, 1}};
    // Several modes can share a tool, such as 1 and 22 for tool 8, so the table cannot be reversed
    // mode by mode. Modes 0 and 6 give tool 1.
    for (auto [mode, tool] : modes) EXPECT_EQ(paletteOfViewMode(mode), tool) << "mode " << mode;
    // Every tool that has a mode comes back to itself through the table.
    for (int tool : {2, 4, 5, 6, 7, 8, 9, 10, 11, 12})
        EXPECT_EQ(paletteOfViewMode(viewModeOfTool(tool)), tool) << "tool " << tool;

    EXPECT_EQ(selectedKindOf({ANN_TYPE_RECT}), 10);
    // Several objects of one type still have a kind; only a mixture or an empty selection gives 0.
    EXPECT_EQ(selectedKindOf({ANN_TYPE_POSTIT, ANN_TYPE_POSTIT}), 2);
    EXPECT_EQ(selectedKindOf({ANN_TYPE_BITMAP}), 5);
    EXPECT_EQ(selectedKindOf({ANN_TYPE_HILITE}), 6);
    EXPECT_EQ(selectedKindOf({ANN_TYPE_WHITEOUT}), 12);
    EXPECT_EQ(selectedKindOf({ANN_TYPE_CIRCLE}), 11);
    // An arrow and a circle together: no kind.
    EXPECT_EQ(selectedKindOf({ANN_TYPE_ARROW, ANN_TYPE_CIRCLE}), 0);
    EXPECT_EQ(selectedKindOf({}), 0);
}

TEST(PaletteTables, ColourOfCommandByToolAndKind) {
    struct Case {
        // One command can mean two colours, as highlights have a table of their own. 35057 is
        // (255, 255, 194) for them and (255, 255, 0) for the rest. The kind counts only while the
        // select tool is active.
        int command, tool, kind;
        Rgb expected;
    } cases[] = {
        {35057, palette::Highlight, 0, {255, 255, 194}},
        {35057, palette::Arrow, 0, {255, 255, 0}},
        {35057, palette::Select, palette::Highlight, {255, 255, 194}},
        {35057, palette::Select, palette::Rectangle, {255, 255, 0}},
        {35051, palette::Highlight, 0, {192, 192, 192}},
        {35051, palette::Note, 0, {127, 127, 127}},
        {35050, palette::Circle, 0, {0, 0, 0}},
        {35058, palette::Highlight, 0, {226, 226, 226}},
        {35058, palette::Rectangle, 0, {192, 192, 192}},
    };
    for (const auto& c : cases) {
        auto colour = colourOfCommand(c.command, c.tool, c.kind);
        // Stops the test before the next line dereferences an empty result.
        ASSERT_TRUE(colour) << c.command;
        EXPECT_EQ(*colour, c.expected) << c.command << " tool " << c.tool << " kind " << c.kind;
    }
    // The colour commands run from 35050 to 35058, so this one is just past the end and gives no
    // colour.
    EXPECT_FALSE(colourOfCommand(35059, palette::Arrow, 0));
    // Positions read the colour word (blue, green, red) on all three bytes.
    EXPECT_EQ(colourPosition(rgbQuad(255, 255, 194), true), 8);
    // Position 0 means the colour is not in the table; the pale yellow is only in the highlight
    // one. Positions start at 1, so 8 belongs to command 35049 + 8 = 35057.
    EXPECT_EQ(colourPosition(rgbQuad(255, 255, 194), false), 0);
    // The top byte does not take part in the comparison, so this is still plain blue.
    EXPECT_EQ(colourPosition(rgbQuad(0, 0, 255) | 0xFF000000u, false), 3);
    // One step off in a single channel is no match; the nearest colour is not taken.
    EXPECT_EQ(colourPosition(rgbQuad(1, 0, 255), false), 0);
}

TEST(PaletteTools, ChoosingToolsSetsModesAndDialogs) {
    CPaletteBar bar;
    bar.selectedKind = palette::Rectangle;
    bar.colourIndex = 4;
    // Tool commands are 35000 plus the tool number: 35004 is tool 4, the arrow, which has view
    // mode 11. The kind left over from a selection must be cleared with the change.
    ToolChoice c = chooseTool(bar, 35004);
    EXPECT_EQ(c.viewMode, 11);
    EXPECT_EQ(bar.tool, palette::Arrow);
    EXPECT_EQ(bar.selectedKind, 0);
    EXPECT_EQ(c.dialog, ToolChoice::Dialog::None);
    // The same tool again changes nothing.
    EXPECT_EQ(chooseTool(bar, 35004).viewMode, 0);

    // The unavailable tool is refused: select tool, pick mode.
    c = chooseTool(bar, 35003);
    EXPECT_TRUE(c.refused);
    EXPECT_EQ(c.viewMode, 5);
    EXPECT_EQ(bar.tool, palette::Select);
    EXPECT_EQ(bar.colourIndex, 0);

    // The stamp tool opens its dialog each time it is chosen.
    for (int i = 0; i < 2; ++i) {
        // Unlike the arrow, a repeated stamp choice still returns its mode and dialog, so that the
        // user can pick another stamp.
        c = chooseTool(bar, 35005);
        EXPECT_EQ(c.viewMode, 8) << i;
        EXPECT_EQ(c.dialog, ToolChoice::Dialog::Stamp) << i;
    }
    c = chooseTool(bar, 35009);
    EXPECT_EQ(c.viewMode, 12);
    EXPECT_EQ(c.dialog, ToolChoice::Dialog::Field);
    EXPECT_EQ(chooseTool(bar, 35009).dialog, ToolChoice::Dialog::Field);
    // Cancelling puts the bar back on the select tool and returns mode 5, the pick mode a refused
    // tool gives too.
    EXPECT_EQ(cancelToolChoice(bar), 5);
    EXPECT_EQ(bar.tool, palette::Select);

    // 35000 and 35013 lie just outside tools 1 to 12 and must leave the current tool as it is.
    EXPECT_EQ(chooseTool(bar, 35000).viewMode, 0);
    EXPECT_EQ(chooseTool(bar, 35013).viewMode, 0);
    EXPECT_EQ(bar.tool, palette::Select);
}

TEST(PaletteTools, AttributeTargets) {
    EXPECT_EQ(colourTarget(palette::Note, 0), AttributeTarget::NoteDefaults);
    EXPECT_EQ(colourTarget(palette::TemplateField, 0), AttributeTarget::NoteDefaults);
    // With a drawing tool active the second argument is ignored, so a selected rectangle does not
    // divert the change from the highlight defaults.
    EXPECT_EQ(colourTarget(palette::Highlight, palette::Rectangle), AttributeTarget::HiliteDefaults);
    EXPECT_EQ(colourTarget(palette::Stamp, 0), AttributeTarget::ClearColour);
    EXPECT_EQ(colourTarget(palette::Select, palette::Circle), AttributeTarget::SelectedCircles);
    // Stamps have no colour to set, whether as the tool or as the selection; the bar's colour is
    // cleared. With nothing selected no target exists at all.
    EXPECT_EQ(colourTarget(palette::Select, palette::Stamp), AttributeTarget::ClearColour);
    EXPECT_EQ(colourTarget(palette::Select, 0), AttributeTarget::Nothing);
    EXPECT_EQ(lineWidthTarget(palette::Rectangle, 0), AttributeTarget::RectDefaults);
    EXPECT_EQ(lineWidthTarget(palette::Select, palette::Arrow), AttributeTarget::SelectedArrows);
    // Notes accept a colour but have no line width.
    EXPECT_EQ(lineWidthTarget(palette::Select, palette::Note), AttributeTarget::Nothing);
}

TEST(PaletteState, CommandStates) {
    CPaletteBar bar;
    bar.tool = palette::Arrow;
    bar.arrowStyle = 3;
    bar.colourIndex = 4;
    auto s = paletteCommandState(35004, bar, false, false);
    // The result is empty for a command that is not the palette's, as 35200 shows below, so it is
    // tested before its members are read.
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->enabled && s->checked && s->radio);
    EXPECT_FALSE(paletteCommandState(35002, bar, false, false)->checked);
    // A checked colour or style follows from the index: 35049 + 4 = 35053, and below it 35150 + 3
    // = 35153.
    EXPECT_TRUE(paletteCommandState(35053, bar, false, false)->checked);
    EXPECT_TRUE(paletteCommandState(35150, bar, false, false)->enabled);
    EXPECT_TRUE(paletteCommandState(35153, bar, false, false)->checked);
    // An arrow has no text attributes, so the text bar's commands are disabled.
    EXPECT_FALSE(paletteCommandState(35100, bar, false, false)->enabled);
    EXPECT_FALSE(paletteCommandState(35102, bar, false, false)->enabled);
    // This check mark comes from the last argument and not from the bar.
    EXPECT_TRUE(paletteCommandState(35352, bar, false, true)->checked);
    EXPECT_FALSE(paletteCommandState(35200, bar, false, false));

    // Stamps have no colours; notes enable the text bar.
    bar.setTool(palette::Stamp);
    EXPECT_FALSE(paletteCommandState(35050, bar, false, false)->enabled);
    bar.setTool(palette::Select);
    // Under the select tool it is the selected kind that enables the text and colour commands.
    bar.selectedKind = palette::Note;
    bar.bold = 1;
    bar.justification = 2;
    EXPECT_TRUE(paletteCommandState(35101, bar, false, false)->enabled);
    EXPECT_TRUE(paletteCommandState(35102, bar, false, false)->checked);
    EXPECT_FALSE(paletteCommandState(35103, bar, false, false)->checked);
    EXPECT_TRUE(paletteCommandState(35108, bar, false, false)->checked);
    EXPECT_TRUE(paletteCommandState(35055, bar, false, false)->enabled);

    // Every one of them is disabled while thumbnails show.
    for (int command : {35001, 35012, 35050, 35058, 35100, 35101, 35102, 35108, 35150, 35151, 35155, 35352})
        EXPECT_FALSE(paletteCommandState(command, bar, true, true)->enabled) << command;
}

TEST(PaletteRefresh, NoteToolReadsTheDefaults) {
    FakeSource src;
    // Weight 700 must show as bold = 1, and the blue text colour as position 3.
    src.d.note.font.weight = 700;
    src.d.note.font.italic = 1;
    src.d.note.just = 1;
    src.d.note.textColour = rgbQuad(0, 0, 255);
    CPaletteBar bar;
    bar.setTool(palette::Note);
    PaletteBoxes boxes = refreshPalette(bar, src);
    EXPECT_EQ(bar.bold, 1);
    EXPECT_EQ(bar.italic, 1);
    EXPECT_EQ(bar.underline, 0);
    EXPECT_EQ(bar.justification, 1);
    EXPECT_EQ(bar.colourIndex, 3);
    // The set flag says the box is to be written, and the optional holds the value. Face and size
    // were not changed above, so Arial and 10 are the first-run defaults.
    ASSERT_TRUE(boxes.setFace && boxes.face);
    EXPECT_EQ(*boxes.face, "Arial");
    ASSERT_TRUE(boxes.setSize && boxes.size);
    EXPECT_EQ(*boxes.size, 10);
    // A note has no line width, so that box is left alone.
    EXPECT_FALSE(boxes.setWidth);
}

TEST(PaletteRefresh, SelectionsOfNotes) {
    FakeSource src;
    CPaletteBar bar;
    bar.selectedKind = palette::Note;
    // Two notes of different faces and the same size.
    src.objects = {note("Arial", 12, 700, rgbQuad(255, 0, 0)), note("Courier", 12, 700, rgbQuad(255, 0, 0))};
    PaletteBoxes boxes = refreshPalette(bar, src);
    // The flag with no value means the box is to be shown blank, because the two faces differ. The
    // shared size is still shown.
    EXPECT_TRUE(boxes.setFace);
    EXPECT_FALSE(boxes.face);
    ASSERT_TRUE(boxes.size);
    EXPECT_EQ(*boxes.size, 12);
    EXPECT_EQ(bar.bold, 1);
    EXPECT_EQ(bar.colourIndex, 4);

    // Different weights: not bold; different colours: no colour.
    src.objects = {note("Arial", 12, 700, 0, 2), note("Arial", 14, 400, rgbQuad(255, 0, 0), 2)};
    boxes = refreshPalette(bar, src);
    EXPECT_EQ(bar.bold, 0);
    // Each attribute is compared by itself: both notes have justification 2, so it survives
    // although weight, size and colour differ.
    EXPECT_EQ(bar.justification, 2);
    EXPECT_EQ(bar.colourIndex, 0);
    EXPECT_TRUE(boxes.setSize);
    EXPECT_FALSE(boxes.size);

    // A note and a rectangle: kind 0, notes do not count, no attributes.
    src.objects = {note("Arial", 12, 700), ofType(ANN_TYPE_RECT)};
    bar.selectedKind = selectedKindOf({ANN_TYPE_POSTIT, ANN_TYPE_RECT});
    // Stale values are planted so that the refresh has to clear them, not merely leave them unset.
    bar.bold = bar.justification = 1;
    boxes = refreshPalette(bar, src);
    EXPECT_EQ(bar.bold, 0);
    EXPECT_EQ(bar.justification, 0);
    // For a mixed selection the boxes are not written at all, unlike the blank face of two
    // differing notes.
    EXPECT_FALSE(boxes.setFace);
    EXPECT_FALSE(paletteCommandState(35100, bar, false, false)->enabled);
}

TEST(PaletteRefresh, ArrowsHighlightsAndShapes) {
    FakeSource src;
    CPaletteBar bar;
    bar.setTool(palette::Arrow);
    PaletteBoxes boxes = refreshPalette(bar, src);
    EXPECT_EQ(bar.colourIndex, 4);  // red defaults
    EXPECT_EQ(bar.arrowStyle, 2);  // an open head, the first run's
    ASSERT_TRUE(boxes.width);
    EXPECT_EQ(*boxes.width, 4);

    // Selected arrows with different widths and the same colour and style.
    bar.setTool(palette::Select);
    bar.selectedKind = palette::Arrow;
    src.objects = {arrow(rgbQuad(0, 255, 0), 3, 5), arrow(rgbQuad(0, 255, 0), 7, 5)};
    boxes = refreshPalette(bar, src);
    // Green is position 6. Colour and style agree and are shown, while widths 3 and 7 differ and
    // leave the width box blank.
    EXPECT_EQ(bar.colourIndex, 6);
    EXPECT_EQ(bar.arrowStyle, 5);
    EXPECT_TRUE(boxes.setWidth);
    EXPECT_FALSE(boxes.width);
    // A style outside 1..5 shows none.
    src.objects = {arrow(0, 3, 9)};
    refreshPalette(bar, src);
    EXPECT_EQ(bar.arrowStyle, 0);

    // The highlight tool reads the highlight table.
    bar.setTool(palette::Highlight);
    refreshPalette(bar, src);
    EXPECT_EQ(bar.colourIndex, 5);  // (255, 194, 255)
    EXPECT_EQ(bar.arrowStyle, 0);

    bar.setTool(palette::Circle);
    // The colour sits in the base record and the width in the circle's own. This grey is position
    // 9 here; in the highlight table it would be position 2.
    src.d.circleBase.colour = rgbQuad(192, 192, 192);
    src.d.circle.width = 11;
    boxes = refreshPalette(bar, src);
    EXPECT_EQ(bar.colourIndex, 9);
    // An absent width turns into 0 and fails the comparison, where dereferencing it would be
    // undefined.
    EXPECT_EQ(boxes.width.value_or(0), 11);

    // An arrow and a circle selected together: nothing counts.
    bar.setTool(palette::Select);
    // The refresh goes by the kind, so it has to be worked out from the same types as the objects
    // below.
    bar.selectedKind = selectedKindOf({ANN_TYPE_ARROW, ANN_TYPE_CIRCLE});
    src.objects = {arrow(0, 3, 1), ofType(ANN_TYPE_CIRCLE)};
    boxes = refreshPalette(bar, src);
    EXPECT_EQ(bar.colourIndex, 0);
    EXPECT_FALSE(boxes.setWidth);
    EXPECT_FALSE(paletteCommandState(35151, bar, false, false)->enabled);
    EXPECT_FALSE(paletteCommandState(35101, bar, false, false)->enabled);

    // Stamps clear the colour.
    bar.setTool(palette::Stamp);
    // A leftover colour from another tool must not stay marked once stamps are active.
    bar.colourIndex = 3;
    refreshPalette(bar, src);
    EXPECT_EQ(bar.colourIndex, 0);
}

TEST(PaletteBarPosition, ReadDefaultsAndWriteBack) {
    ulvtest::Sandbox box;
    PaletteBarPos p = readPaletteBarPos();
    // With nothing stored, the three part bars are off and the palette itself is visible.
    EXPECT_EQ(p.showTextBar, 0);
    EXPECT_EQ(p.showColorBar, 0);
    EXPECT_EQ(p.showLineStyleBar, 0);
    EXPECT_EQ(p.visible, 1);
    writePaletteBarPos({1, 0, 1, 0});
    const std::u16string key = std::u16string(kProfileKey) + u"\\PALETTEBARPOS";
    // The fallback -1 keeps a missing value apart from a stored 0, which matters for Visible just
    // below.
    EXPECT_EQ(viewertest::getDword(key.c_str(), u"ShowTextBar", -1), 1);
    EXPECT_EQ(viewertest::getDword(key.c_str(), u"Visible", -1), 0);
    p = readPaletteBarPos();
    EXPECT_EQ(p.showTextBar, 1);
    EXPECT_EQ(p.showColorBar, 0);
    EXPECT_EQ(p.showLineStyleBar, 1);
    // The stored 0 must win over the default of 1.
    EXPECT_EQ(p.visible, 0);
}
