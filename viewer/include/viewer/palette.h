// The annotation palette without a display: the palette tools and their view
// tool modes, the colour tables of the colour commands, the palette state
// behind the colour, text and line-style bars (recomputed from the tool
// defaults or the selected annotations), and what a tool or colour command
// asks of the window layer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vad32an.h"
#include "viewer/settings.h"

namespace viewer {

namespace palette {
// Palette tool numbers; tool command = kToolCommand + number.
enum Tool : int {
    None = 0,
    Select = 1,
    Note = 2,
    Unavailable = 3,
    Arrow = 4,
    Stamp = 5,
    Highlight = 6,
    Hand = 7,
    SelectionBox = 8,
    TemplateField = 9,
    Rectangle = 10,
    Circle = 11,
    WhiteOut = 12,
};
inline constexpr int kToolCommand = 35000;  // 35001..35012
inline constexpr int kColourFirst = 35050;  // ..35058
inline constexpr int kColourLast = 35058;
inline constexpr int kFontFace = 35100;
inline constexpr int kFontSize = 35101;
inline constexpr int kBold = 35102, kItalic = 35103, kUnderline = 35104, kStrikeOut = 35105;
inline constexpr int kJustifyLeft = 35106, kJustifyCentre = 35107, kJustifyRight = 35108;
inline constexpr int kLineWidth = 35150;
inline constexpr int kArrowStyleFirst = 35151;  // ..35155
inline constexpr int kArrowStyleLast = 35155;
inline constexpr int kToggleBar59406 = 35352;
inline constexpr int kZoomBox = 35200;
}  // namespace palette

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};
// Position 1 first.
const std::array<Rgb, 9>& drawingColours();
const std::array<Rgb, 9>& highlightColours();
// The highlight table serves the highlight tool, and the select tool while
// highlights are selected.
bool usesHighlightTable(int tool, int selectedKind);
// The colour of a colour command (35050..35058) for that tool and kind.
std::optional<Rgb> colourOfCommand(int command, int tool, int selectedKind);
// The position 1..9 of a colour word (bytes blue, green, red) in a table,
// 0 when it matches none.
int colourPosition(std::uint32_t colour, bool highlightTable);
inline std::uint32_t colourWord(Rgb c) { return rgbQuad(c.red, c.green, c.blue); }

// View tool modes and palette tools.
int paletteOfViewMode(int viewMode);        // 5 gives 1 (the selection decides the kind)
int paletteOfAnnotationType(int type);      // the engine's object types; 0 for others
int viewModeOfTool(int tool);               // the mode a chosen tool sets
// The selected kind of a selection: the palette number of its one type, 0
// for none or mixed types.
int selectedKindOf(const std::vector<int>& types);

// The palette state the frame's command-state handlers read.
class CPaletteBar {
public:
    virtual ~CPaletteBar() = default;

    int tool = palette::Select;
    int colourIndex = 0;
    int selectedKind = 0;
    int bold = 0, italic = 0, underline = 0, strikeOut = 0;
    int justification = 0;
    int arrowStyle = 0;

    // A tool other than select clears the selected kind.
    void setTool(int t);
    // The tool or the selected kind is it.
    bool counts(int t) const { return tool == t || selectedKind == t; }
    // The colour bar applies: note, arrow, highlight, rectangle or circle.
    bool applies() const;
};

// One selected annotation as the palette reads it: its base record and the
// record of its type (only the one of `base.type` is meaningful).
struct PaletteObject {
    _ann_base_record_struct base{};
    ViewerPostRecord note{};
    _ann_arow_record_struct arrow{};
    _ann_rect_record_struct rect{};  // rectangle and highlight
    _ann_circ_record_struct circle{};
};

// Where the palette reads from: the view's tool defaults and selection.
class IPaletteSource {
public:
    virtual ~IPaletteSource() = default;
    virtual std::vector<PaletteObject> selected() = 0;
    virtual void noteDefaults(_ann_base_record_struct&, ViewerPostRecord&) = 0;
    virtual void arrowDefaults(_ann_base_record_struct&, _ann_arow_record_struct&) = 0;
    virtual void hiliteDefaults(_ann_base_record_struct&, _ann_rect_record_struct&) = 0;
    virtual void rectDefaults(_ann_base_record_struct&, _ann_rect_record_struct&) = 0;
    virtual void circleDefaults(_ann_base_record_struct&, _ann_circ_record_struct&) = 0;
};

// What a refresh asks of the bars' boxes. An unset `set*` leaves the box
// alone; a set one with no value clears the box's selection.
struct PaletteBoxes {
    bool setFace = false;
    std::optional<std::string> face;
    bool setSize = false;
    std::optional<int> size;
    bool setWidth = false;
    std::optional<int> width;
};
// Recomputes every attribute of the palette from the source.
PaletteBoxes refreshPalette(CPaletteBar& bar, IPaletteSource& source);

// What choosing a tool (35001..35012) asks of the window layer, after the
// palette state has changed.
struct ToolChoice {
    enum class Dialog { None, Stamp, Field };
    int viewMode = 0;          // 0: leave the view's mode
    bool refused = false;      // the unavailable tool: box with text 33 first
    Dialog dialog = Dialog::None;
};
ToolChoice chooseTool(CPaletteBar& bar, int command);
// The library dialog was cancelled: tool 1, colour cleared; the view mode.
int cancelToolChoice(CPaletteBar& bar);

// What a colour, text-attribute, font, line-width or arrow-style command
// acts on, by the current tool and then the selected kind.
enum class AttributeTarget { Nothing, NoteDefaults, ArrowDefaults, HiliteDefaults, RectDefaults, CircleDefaults,
                             SelectedNotes, SelectedArrows, SelectedHilites, SelectedRects, SelectedCircles,
                             ClearColour };
AttributeTarget colourTarget(int tool, int selectedKind);
// Line width: arrow, rectangle or circle defaults, else the selection of
// that kind.
AttributeTarget lineWidthTarget(int tool, int selectedKind);

// Enabled and checked state of a command.
struct CommandState {
    bool enabled = false;
    bool checked = false;
    bool radio = false;
};
// The frame's palette commands (tools, colours, font, attributes, line
// width, arrow styles, 35352); all disabled while thumbnails show. nullopt
// for a command that is not one of them.
std::optional<CommandState> paletteCommandState(int command, const CPaletteBar& bar, bool thumbnail,
                                                bool bar59406Visible);

}  // namespace viewer
