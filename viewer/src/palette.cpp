/*
 * Keeps a drawing tool palette in step with the chosen tool and the selected annotations, and
 * tells the caller where a changed colour or width belongs. Choosing a tool updates CPaletteBar
 * and returns the view mode and dialog to open. refreshPalette then reads either the tool's
 * defaults or the selected objects, writes the common attributes into the bar, and returns what
 * the face, size and width boxes should show. paletteCommandState derives each button's state from
 * that bar, so it reflects the last refresh. Colours are kept as positions counted from 1, with 0
 * meaning none.
 */
#include "viewer/palette.h"

#include <cstring>

namespace viewer {

namespace {
// Order matters: a colour command selects by position, and the bar stores that position plus one.
constexpr std::array<Rgb, 9> kDrawing = {{{0, 0, 0},
                                          {127, 127, 127},
                                          {0, 0, 255},
                                          {255, 0, 0},
                                          {255, 0, 255},
                                          {0, 255, 0},
                                          {0, 255, 255},
                                          {255, 255, 0},
                                          {192, 192, 192}}};
// Pale partners of the drawing colours, position for position, so one command picks red in either
// table.
constexpr std::array<Rgb, 9> kHighlight = {{{0, 0, 0},
                                            {192, 192, 192},
                                            {194, 194, 255},
                                            {255, 194, 194},
                                            {255, 194, 255},
                                            {194, 255, 194},
                                            {194, 255, 255},
                                            {255, 255, 194},
                                            {226, 226, 226}}};

std::string faceOf(const ViewerPostRecord& note) {
    // The face name may fill its array without a terminator, hence the bounded length.
    return std::string(note.font.faceName, strnlen(note.font.faceName, sizeof note.font.faceName));
}

// One attribute over a set of objects: the common value, or none.
template <class T>
struct Common {
    // Holds the first value added; later ones are only compared with it, so a single difference
    // makes the result none for good.
    T first{};
    bool seen = false;
    bool mixed = false;
    void add(const T& v) {
        if (!seen) {
            first = v;
            seen = true;
        } else if (!(first == v)) {
            mixed = true;
        }
    }
    // Forces the answer to none whatever is added before or after, since nothing resets mixed.
    void spoil() { seen = mixed = true; }
    std::optional<T> value() const { return seen && !mixed ? std::optional<T>(first) : std::nullopt; }
};

// Derives the text attributes from notes and writes them to the bar and boxes. The style flags are
// cleared even when notes do not count, so a former note's bold or italic does not linger on the
// bar.
void textStep(CPaletteBar& bar, IPaletteSource& source, const std::vector<PaletteObject>& selection,
              PaletteBoxes& boxes) {
    bar.bold = bar.italic = bar.underline = bar.strikeOut = bar.justification = 0;
    if (!bar.counts(palette::Note)) return;
    bar.colourIndex = 0;
    std::vector<ViewerPostRecord> notes;
    bool mixed = false;
    if (bar.tool == palette::Note) {
        // With the note tool and nothing selected the defaults are shown. Otherwise only the first
        // selected object is looked at, and if that is not a note the list stays empty.
        if (selection.empty()) {
            _ann_base_record_struct base{};
            ViewerPostRecord note{};
            source.noteDefaults(base, note);
            notes.push_back(note);
        } else if (selection.front().base.type == ANN_TYPE_POSTIT) {
            notes.push_back(selection.front().note);
        }
    } else {
        for (const PaletteObject& o : selection) {
            // One object of another type means there is no common text attribute, so the notes
            // collected so far are dropped.
            if (o.base.type != ANN_TYPE_POSTIT) {
                mixed = true;
                break;
            }
            notes.push_back(o.note);
        }
    }
    if (mixed) {
        // Set flags without values report that there is no common face or size. This differs from
        // the empty list below, which leaves the boxes as they were.
        boxes.setFace = boxes.setSize = true;
        return;
    }
    if (notes.empty()) return;
    Common<std::string> face;
    Common<int> size, weight, italic, underline, strike, just;
    Common<std::uint32_t> colour;
    for (const ViewerPostRecord& n : notes) {
        face.add(faceOf(n));
        size.add(n.font.height);
        weight.add(n.font.weight);
        italic.add(n.font.italic);
        underline.add(n.font.underline);
        strike.add(n.font.strikeOut);
        just.add(n.just);
        // Only the low 24 bits are colour here; without the mask, notes differing in the top byte
        // would count as mixed.
        colour.add(n.textColour & 0xFFFFFF);
    }
    boxes.setFace = true;
    boxes.face = face.value();
    boxes.setSize = true;
    boxes.size = size.value();
    // 400 is the normal weight, so 700 or any other common weight shows as bold. Mixed weights
    // give no value and show as not bold.
    bar.bold = weight.value() && *weight.value() != 400 ? 1 : 0;
    bar.italic = italic.value() && *italic.value() ? 1 : 0;
    bar.underline = underline.value() && *underline.value() ? 1 : 0;
    bar.strikeOut = strike.value() && *strike.value() ? 1 : 0;
    bar.justification = just.value().value_or(0);
    // A colour shared by the notes but absent from the table still leaves 0, because
    // colourPosition returns that for no match.
    if (colour.value()) bar.colourIndex = colourPosition(*colour.value(), false);
}

// The line family (arrows, rectangles, circles, highlights): colour and
// width over the tool defaults or the selected objects of that type.
struct LineFacts {
    Common<std::uint32_t> colour;
    Common<int> width;
    Common<int> style;
};

// Collects the facts of the selected objects through the caller's read function. One object of
// another type spoils all three facts and ends the loop; an empty selection leaves them unseen. In
// both cases every value comes out as none.
template <class Read>
LineFacts lineFacts(const std::vector<PaletteObject>& selection, int type, Read read) {
    LineFacts f;
    for (const PaletteObject& o : selection) {
        if (o.base.type != type) {
            f.colour.spoil();
            f.width.spoil();
            f.style.spoil();
            break;
        }
        read(o, f);
    }
    return f;
}
}  // namespace

const std::array<Rgb, 9>& drawingColours() { return kDrawing; }
const std::array<Rgb, 9>& highlightColours() { return kHighlight; }

bool usesHighlightTable(int tool, int selectedKind) {
    return tool == palette::Highlight || (tool == palette::Select && selectedKind == palette::Highlight);
}

// Counts from 1 and returns 0 for a colour not in the table; the drawing red {255, 0, 0} gives 4.
// The top byte is ignored on both sides.
int colourPosition(std::uint32_t colour, bool highlightTable) {
    const auto& table = highlightTable ? kHighlight : kDrawing;
    for (std::size_t i = 0; i < table.size(); ++i)
        if ((colourWord(table[i]) & 0xFFFFFF) == (colour & 0xFFFFFF)) return int(i) + 1;
    return 0;
}

std::optional<Rgb> colourOfCommand(int command, int tool, int selectedKind) {
    if (command < palette::kColourFirst || command > palette::kColourLast) return std::nullopt;
    const AttributeTarget target = colourTarget(tool, selectedKind);
    // The target is asked as well because a tool without defaults of its own, such as Hand, falls
    // through to the selected kind and may address selected highlights, which the first test does
    // not cover.
    const bool highlight = usesHighlightTable(tool, selectedKind) || target == AttributeTarget::HiliteDefaults ||
                           target == AttributeTarget::SelectedHilites;
    return (highlight ? kHighlight : kDrawing)[std::size_t(command - palette::kColourFirst)];
}

// Not an exact inverse of viewModeOfTool: modes 1 and 22 share the selection box, which maps back
// to 1, and mode 10 gives the unavailable tool, which maps back to 5.
int paletteOfViewMode(int viewMode) {
    switch (viewMode) {
    case 1:
    case 22: return palette::SelectionBox;
    case 3: return palette::Hand;
    case 7: return palette::Highlight;
    case 8: return palette::Stamp;
    case 9: return palette::Note;
    case 10: return palette::Unavailable;
    case 11: return palette::Arrow;
    case 12: return palette::TemplateField;
    case 14: return palette::Circle;
    case 15: return palette::Rectangle;
    case 16: return palette::WhiteOut;
    default: return palette::Select;
    }
}

int paletteOfAnnotationType(int type) {
    switch (type) {
    case ANN_TYPE_RECT: return palette::Rectangle;
    case ANN_TYPE_POSTIT: return palette::Note;
    case ANN_TYPE_BITMAP: return palette::Stamp;
    case ANN_TYPE_ARROW: return palette::Arrow;
    case ANN_TYPE_HILITE: return palette::Highlight;
    case ANN_TYPE_WHITEOUT: return palette::WhiteOut;
    case ANN_TYPE_CIRCLE: return palette::Circle;
    default: return 0;
    }
}

int viewModeOfTool(int tool) {
    switch (tool) {
    case palette::Note: return 9;
    case palette::Arrow: return 11;
    case palette::Stamp: return 8;
    case palette::Highlight: return 7;
    case palette::Hand: return 3;
    case palette::SelectionBox: return 1;
    case palette::TemplateField: return 12;
    case palette::Rectangle: return 15;
    case palette::Circle: return 14;
    case palette::WhiteOut: return 16;
    default: return 5;  // select and the unavailable tool
    }
}

// Gives 0 for an empty selection, for mixed types and for a type without a palette tool, so
// callers cannot tell these apart.
int selectedKindOf(const std::vector<int>& types) {
    if (types.empty()) return 0;
    for (int t : types)
        if (t != types.front()) return 0;
    return paletteOfAnnotationType(types.front());
}

void CPaletteBar::setTool(int t) {
    tool = t;
    // The selected kind has meaning only beside the select tool; a kind left over would steer
    // colourTarget and lineWidthTarget to old objects.
    if (t != palette::Select) selectedKind = 0;
}

// Decides whether the colour buttons are enabled in paletteCommandState.
bool CPaletteBar::applies() const {
    return counts(palette::Note) || counts(palette::Arrow) || counts(palette::Highlight) ||
           counts(palette::Rectangle) || counts(palette::Circle);
}

PaletteBoxes refreshPalette(CPaletteBar& bar, IPaletteSource& source) {
    PaletteBoxes boxes;
    // Fetched once, so that all steps judge the same set of objects.
    const std::vector<PaletteObject> selection = source.selected();
    textStep(bar, source, selection, boxes);

    // One step of the line family: the tool's defaults with its own tool,
    // else the selected objects of its type.
    auto step = [&](int tool, int type, auto defaults, auto read, bool highlightTable) {
        // Reset before reading, so that mixed colours leave no button marked instead of the
        // previous one.
        bar.colourIndex = 0;
        LineFacts f;
        // The tool's defaults pass through the same read function as selected objects, as a set of
        // one, so both paths yield their facts alike.
        if (bar.tool == tool) {
            PaletteObject d;
            defaults(d);
            read(d, f);
        } else {
            f = lineFacts(selection, type, read);
        }
        if (f.colour.value()) bar.colourIndex = colourPosition(*f.colour.value(), highlightTable);
        return f;
    };
    auto setWidth = [&boxes](const LineFacts& f) {
        boxes.setWidth = true;
        boxes.width = f.width.value();
    };

    bar.arrowStyle = 0;
    if (bar.counts(palette::Arrow)) {
        LineFacts f = step(
            palette::Arrow, ANN_TYPE_ARROW, [&source](PaletteObject& d) { source.arrowDefaults(d.base, d.arrow); },
            [](const PaletteObject& o, LineFacts& facts) {
                facts.colour.add(o.base.colour & 0xFFFFFF);
                facts.width.add(o.arrow.width);
                facts.style.add(o.arrow.type);
            },
            false);
        setWidth(f);
        const int style = f.style.value().value_or(0);
        // Styles 1 to 5 have buttons; mixed styles and other values become 0, which matches none
        // of them.
        bar.arrowStyle = style >= 1 && style <= 5 ? style : 0;
    }
    if (bar.counts(palette::Highlight)) {
        // Highlights take their colour from the rectangle's fill, not from the base record, and
        // look it up in the pale table. Their returned facts are ignored because no width is read.
        step(
            palette::Highlight, ANN_TYPE_HILITE, [&source](PaletteObject& d) { source.hiliteDefaults(d.base, d.rect); },
            [](const PaletteObject& o, LineFacts& facts) { facts.colour.add(o.rect.fillColour & 0xFFFFFF); }, true);
    }
    if (bar.counts(palette::Rectangle)) {
        setWidth(step(
            palette::Rectangle, ANN_TYPE_RECT, [&source](PaletteObject& d) { source.rectDefaults(d.base, d.rect); },
            [](const PaletteObject& o, LineFacts& facts) {
                facts.colour.add(o.base.colour & 0xFFFFFF);
                facts.width.add(o.rect.width);
            },
            false));
    }
    if (bar.counts(palette::Circle)) {
        setWidth(step(
            palette::Circle, ANN_TYPE_CIRCLE, [&source](PaletteObject& d) { source.circleDefaults(d.base, d.circle); },
            [](const PaletteObject& o, LineFacts& facts) {
                facts.colour.add(o.base.colour & 0xFFFFFF);
                facts.width.add(o.circle.width);
            },
            false));
    }

    // Must come last, as it overrides the steps above: a stamp, or the select tool without one
    // common kind, shows no colour.
    if (bar.counts(palette::Stamp) || (bar.tool == palette::Select && bar.selectedKind == 0)) bar.colourIndex = 0;
    return boxes;
}

// Applies a tool command to the bar and reports what the caller has to do next. A command outside
// the tool range returns the default choice and leaves the bar alone.
ToolChoice chooseTool(CPaletteBar& bar, int command) {
    ToolChoice choice;
    const int t = command - palette::kToolCommand;
    if (t < palette::Select || t > palette::WhiteOut) return choice;
    if (t != bar.tool) {
        bar.tool = t;
        bar.selectedKind = 0;
        choice.viewMode = viewModeOfTool(t);
        if (t == palette::Select) bar.colourIndex = 0;
        // The refused tool falls back to select. The view mode set above already fits, since
        // viewModeOfTool gives 5 for both.
        if (t == palette::Unavailable) {
            choice.refused = true;
            bar.tool = palette::Select;
            bar.colourIndex = 0;
        }
    }
    // The library tools open their dialog also when chosen again.
    if (t == palette::Stamp) {
        // Choosing the stamp again skips the block above, so its view mode is set here too; the
        // field tool chosen again only asks for its dialog.
        choice.viewMode = viewModeOfTool(t);
        choice.dialog = ToolChoice::Dialog::Stamp;
    } else if (t == palette::TemplateField) {
        choice.dialog = ToolChoice::Dialog::Field;
    }
    return choice;
}

int cancelToolChoice(CPaletteBar& bar) {
    bar.setTool(palette::Select);
    bar.colourIndex = 0;
    // The same view mode that viewModeOfTool gives for select.
    return 5;
}

// The tool decides first: one with defaults directs the colour there even while objects are
// selected. Only the remaining tools fall through to the selected kind. The template field shares
// the note defaults, and stamps take no colour but ask for it to be cleared.
AttributeTarget colourTarget(int tool, int selectedKind) {
    switch (tool) {
    case palette::Note:
    case palette::TemplateField: return AttributeTarget::NoteDefaults;
    case palette::Arrow: return AttributeTarget::ArrowDefaults;
    case palette::Rectangle: return AttributeTarget::RectDefaults;
    case palette::Circle: return AttributeTarget::CircleDefaults;
    case palette::Highlight: return AttributeTarget::HiliteDefaults;
    case palette::Stamp: return AttributeTarget::ClearColour;
    default: break;
    }
    switch (selectedKind) {
    case palette::Note: return AttributeTarget::SelectedNotes;
    case palette::Arrow: return AttributeTarget::SelectedArrows;
    case palette::Highlight: return AttributeTarget::SelectedHilites;
    case palette::Rectangle: return AttributeTarget::SelectedRects;
    case palette::Circle: return AttributeTarget::SelectedCircles;
    case palette::Stamp: return AttributeTarget::ClearColour;
    default: return AttributeTarget::Nothing;
    }
}

// Follows the same order as colourTarget, but only arrows, rectangles and circles have a line
// width; a note tool therefore falls through to the selected kind.
AttributeTarget lineWidthTarget(int tool, int selectedKind) {
    switch (tool) {
    case palette::Arrow: return AttributeTarget::ArrowDefaults;
    case palette::Rectangle: return AttributeTarget::RectDefaults;
    case palette::Circle: return AttributeTarget::CircleDefaults;
    default: break;
    }
    switch (selectedKind) {
    case palette::Arrow: return AttributeTarget::SelectedArrows;
    case palette::Rectangle: return AttributeTarget::SelectedRects;
    case palette::Circle: return AttributeTarget::SelectedCircles;
    default: return AttributeTarget::Nothing;
    }
}

// Returns no value for a command outside the palette, which leaves it to the caller.
std::optional<CommandState> paletteCommandState(int command, const CPaletteBar& bar, bool thumbnail,
                                                bool bar59406Visible) {
    CommandState s;
    using namespace palette;
    if (command > kToolCommand && command <= kToolCommand + WhiteOut) {
        s = {true, bar.tool == command - kToolCommand, true};
    } else if (command >= kColourFirst && command <= kColourLast) {
        // Colour positions count from 1, so the first colour command is checked at index 1 and
        // none is checked at 0.
        s = {bar.applies(), bar.colourIndex == command - kColourFirst + 1, true};
    } else if (command == kFontFace || command == kFontSize) {
        s = {bar.counts(Note), false, false};
    } else if (command >= kBold && command <= kStrikeOut) {
        // Indexed by the distance from kBold, so the four command numbers must stay consecutive
        // and in this order.
        const int flags[] = {bar.bold, bar.italic, bar.underline, bar.strikeOut};
        s = {bar.counts(Note), flags[command - kBold] != 0, false};
    } else if (command >= kJustifyLeft && command <= kJustifyRight) {
        // textStep stores 0 for mixed justification, so the left button is the one checked then.
        s = {bar.counts(Note), bar.justification == command - kJustifyLeft, true};
    } else if (command == kLineWidth) {
        s = {bar.counts(Arrow), false, false};
    } else if (command >= kArrowStyleFirst && command <= kArrowStyleLast) {
        s = {bar.counts(Arrow), bar.arrowStyle == command - kArrowStyleFirst + 1, true};
    } else if (command == kToggleBar59406) {
        s = {true, bar59406Visible, false};
    } else {
        return std::nullopt;
    }
    // Thumbnail view disables every palette command but keeps its checked state.
    if (thumbnail) s.enabled = false;
    return s;
}

}  // namespace viewer
