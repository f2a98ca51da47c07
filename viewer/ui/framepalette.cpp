/*
 * Turns the annotation palette's commands into changes of the image layer's records and shows the
 * result on the frame's bars. command() sorts a button or box event to its handler, which updates
 * state_ where the palette remembers the value and then writes the view's tool defaults or the
 * selected annotations. refresh() goes the other way: it reads the selection and the defaults
 * through a palette source (the open view, or the settings when there is none), fills the boxes
 * and ends in updateStates(). A record is read, altered in part and written back, so its other
 * fields survive. Some bars can be held back unbuilt, and asking for one builds it, so the code
 * asks held() first where it only wants to know or hide.
 */
#include "framepalette.h"

#include <QAction>
#include <QMainWindow>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "imgview.h"
#include "mainframe.h"
#include "viewannot.h"
#include "ulvhlps/resource.h"
#include "ulvimaging/imaging.h"
#include "vad32qq.h"
#include "vad32qq/view.h"
#include "viewer/app.h"
#include "viewer/coolmenu.h"
#include "viewer/settings.h"

#if __has_include("librarytools.h")
#include "librarytools.h"
#else
namespace viewerui {
// chooseTool() needs this type and chooseAndPlace() in either build. Being weak, the function
// below gives way to an ordinary definition at link time, and its 0 is what chooseTool() takes as
// cancelled.
enum class LibraryKind { Stamp, Field };
// Until the library dialogs exist: always cancelled.
[[gnu::weak]] int chooseAndPlace(QWidget*, viewer::CImgviewApp*, std::int16_t, LibraryKind, int, int) { return 0; }
}  // namespace viewerui
#endif

namespace viewerui {

namespace {
using namespace viewer::palette;
using viewer::AttributeTarget;

// KitPaletteSource copies one record over the other with memcpy, so a size difference would
// overrun or leave a part unset. Only the size is checked here; the order of the fields has to be
// kept equal by hand.
static_assert(sizeof(viewer::ViewerPostRecord) == sizeof(_ann_post_record_struct));

// The value of qq_ViewAnnGetCurrentProcess() that editingNote() takes for a note open for typing.
constexpr int kEditingNote = 6;

// The handles of the selected annotations (collected before any change).
std::vector<std::uint32_t> selectedObjects(std::int16_t view, int type = -1, bool* firstMatches = nullptr) {
    // A type of -1 collects the whole selection. With nothing selected firstMatches is not written
    // at all, so callers set it to false beforehand.
    std::vector<std::uint32_t> objects;
    _ann_base_record_struct base{};
    bool first = true;
    for (std::uint32_t o = qq_ViewAnnGetFirstSelectedBase(view, &base); o;
         o = qq_ViewAnnGetNextSelectedBase(view, &base)) {
        // This tests the first selected annotation of whatever type, not the first one collected.
        // For an arrow followed by two notes, asking for notes returns both notes but sets
        // firstMatches to false.
        if (first && firstMatches) *firstMatches = type < 0 || base.type == type;
        first = false;
        if (type < 0 || base.type == type) objects.push_back(o);
    }
    return objects;
}

// A note's text, read into memory of its length + 1; none when that memory
// cannot be had.
std::optional<std::vector<char>> noteText(std::int16_t view, std::uint32_t object, const _ann_post_record_struct& post) {
    try {
        std::vector<char> text(std::size_t(post.textLength) + 1, '\0');
        // The layer takes the size as a signed 16-bit number, so it is capped at 32767. A note of
        // 40000 characters gets a buffer of 40001 bytes of which at most 32767 are offered; the
        // rest stays zero.
        const auto size = std::int16_t(std::min<std::size_t>(text.size(), 0x7FFF));
        qq_ViewAnnGetPostStringProperty(view, object, text.data(), size);
        // Terminates the text even if the call filled the buffer to its last byte.
        text.back() = '\0';
        return text;
    } catch (const std::bad_alloc&) {
        // changeNote() passes this on as false, which its callers report as message 32.
        return std::nullopt;
    }
}

// Reads the note, lets `change` alter its record, writes it back with its
// text; false when the text could not be held.
template <class Change>
bool changeNote(std::int16_t view, std::uint32_t object, Change change) {
    // False means only that memory ran out. An annotation that cannot be read, or a change that
    // declines by returning false, leaves the note as it was and still gives true, so no message
    // appears.
    _ann_base_record_struct base{};
    _ann_post_record_struct post{};
    if (!qq_ViewAnnGetIndexBase(view, object, &base) || qq_ViewAnnGetPostObj(view, object, &post) < 0) return true;
    if (!change(post)) return true;
    // The set call takes the text together with the record, so the present text is fetched and
    // handed back. It is sized by post.textLength, which `change` must therefore leave alone.
    auto text = noteText(view, object, post);
    if (!text) return false;
    qq_ViewAnnSetPostObj(view, object, &base, &post, text->data());
    return true;
}

// The note defaults with their default text.
template <class Change>
void changeNoteDefaults(std::int16_t view, Change change) {
    // Unlike changeNote(), this ignores what `change` returns and writes the defaults back in any
    // case, so a callable returning nothing will do as well.
    _ann_base_record_struct base{};
    _ann_post_record_struct post{};
    if (qq_ViewGetPostItDefaultProperties(view, &base, &post) < 0) return;
    char text[256] = {};
    qq_ViewGetPostItDefaultStringProperty(view, text, std::int16_t(sizeof text));
    change(post);
    qq_ViewSetPostItDefaultProperties(view, &base, &post, text);
}

// What the palette reads from a kit view.
class KitPaletteSource : public viewer::IPaletteSource {
public:
    explicit KitPaletteSource(std::int16_t view) : view_(view) {}
    std::vector<viewer::PaletteObject> selected() override {
        std::vector<viewer::PaletteObject> out;
        // Only this method tests the handle. The defaults methods below pass it straight on, so
        // the source must be built on an open view, as refresh() does.
        if (view_ < 0) return out;
        for (std::uint32_t o : selectedObjects(view_)) {
            viewer::PaletteObject p;
            qq_ViewAnnGetIndexBase(view_, o, &p.base);
            // The type in the base record decides which further record is read; highlights and
            // rectangles share p.rect. An annotation of another type still goes into the list with
            // its base alone, so it counts as selected.
            switch (p.base.type) {
            case ANN_TYPE_POSTIT: {
                _ann_post_record_struct post{};
                qq_ViewAnnGetPostObj(view_, o, &post);
                std::memcpy(&p.note, &post, sizeof post);
                break;
            }
            case ANN_TYPE_ARROW: qq_ViewAnnGetArowObj(view_, o, &p.arrow); break;
            case ANN_TYPE_HILITE: qq_ViewAnnGetHiliteObj(view_, o, &p.rect); break;
            case ANN_TYPE_RECT: qq_ViewAnnGetRectObj(view_, o, &p.rect); break;
            case ANN_TYPE_CIRCLE: qq_ViewAnnGetCircObj(view_, o, &p.circle); break;
            default: break;
            }
            out.push_back(p);
        }
        return out;
    }
    void noteDefaults(_ann_base_record_struct& b, viewer::ViewerPostRecord& r) override {
        _ann_post_record_struct post{};
        qq_ViewGetPostItDefaultProperties(view_, &b, &post);
        std::memcpy(&r, &post, sizeof post);
    }
    void arrowDefaults(_ann_base_record_struct& b, _ann_arow_record_struct& r) override {
        qq_ViewGetArowDefaultProperties(view_, &b, &r);
    }
    void hiliteDefaults(_ann_base_record_struct& b, _ann_rect_record_struct& r) override {
        qq_ViewGetHiliteDefaultProperties(view_, &b, &r);
    }
    void rectDefaults(_ann_base_record_struct& b, _ann_rect_record_struct& r) override {
        qq_ViewGetRectDefaultProperties(view_, &b, &r);
    }
    void circleDefaults(_ann_base_record_struct& b, _ann_circ_record_struct& r) override {
        qq_ViewGetCircDefaultProperties(view_, &b, &r);
    }

private:
    std::int16_t view_;
};

// The application's tool defaults while no view is open.
class SettingsPaletteSource : public viewer::IPaletteSource {
public:
    // Keeps a copy, since refresh() may pass a temporary that ends with the declaration of the
    // source.
    explicit SettingsPaletteSource(const viewer::ToolDefaults& d) : d_(d) {}
    std::vector<viewer::PaletteObject> selected() override { return {}; }
    void noteDefaults(_ann_base_record_struct& b, viewer::ViewerPostRecord& r) override { b = d_.noteBase, r = d_.note; }
    void arrowDefaults(_ann_base_record_struct& b, _ann_arow_record_struct& r) override { b = d_.arrowBase, r = d_.arrow; }
    void hiliteDefaults(_ann_base_record_struct& b, _ann_rect_record_struct& r) override { b = d_.hiliteBase, r = d_.hilite; }
    void rectDefaults(_ann_base_record_struct& b, _ann_rect_record_struct& r) override { b = d_.rectBase, r = d_.rect; }
    void circleDefaults(_ann_base_record_struct& b, _ann_circ_record_struct& r) override { b = d_.circleBase, r = d_.circle; }

private:
    viewer::ToolDefaults d_;
};

// The line-family records by target: read, change, write.
template <class Change>
void changeLineDefaults(std::int16_t view, AttributeTarget target, Change change) {
    // `change` receives the base and three pointers, of which exactly one is set: the record that
    // fits the target. The callables in colour(), lineWidth() and arrowStyle() test the pointer
    // before they use it. If the layer refuses the read, nothing is written, so zeroed records
    // never replace the defaults.
    _ann_base_record_struct base{};
    switch (target) {
    case AttributeTarget::ArrowDefaults: {
        _ann_arow_record_struct r{};
        if (qq_ViewGetArowDefaultProperties(view, &base, &r) < 0) return;
        change(base, &r, nullptr, nullptr);
        qq_ViewSetArowDefaultProperties(view, &base, &r);
        break;
    }
    case AttributeTarget::RectDefaults: {
        _ann_rect_record_struct r{};
        if (qq_ViewGetRectDefaultProperties(view, &base, &r) < 0) return;
        change(base, nullptr, &r, nullptr);
        qq_ViewSetRectDefaultProperties(view, &base, &r);
        break;
    }
    case AttributeTarget::HiliteDefaults: {
        // Highlights use the rectangle's record type, so only the pair of get and set calls tells
        // the two cases apart.
        _ann_rect_record_struct r{};
        if (qq_ViewGetHiliteDefaultProperties(view, &base, &r) < 0) return;
        change(base, nullptr, &r, nullptr);
        qq_ViewSetHiliteDefaultProperties(view, &base, &r);
        break;
    }
    case AttributeTarget::CircleDefaults: {
        _ann_circ_record_struct r{};
        if (qq_ViewGetCircDefaultProperties(view, &base, &r) < 0) return;
        change(base, nullptr, nullptr, &r);
        qq_ViewSetCircDefaultProperties(view, &base, &r);
        break;
    }
    default: break;
    }
}

// The -1 for other targets is also selectedObjects()' value for any type. changeSelectedLines()
// would then collect the whole selection, but none of its branches fits -1 and nothing is written.
int typeOfTarget(AttributeTarget target) {
    switch (target) {
    case AttributeTarget::SelectedArrows: return ANN_TYPE_ARROW;
    case AttributeTarget::SelectedRects: return ANN_TYPE_RECT;
    case AttributeTarget::SelectedHilites: return ANN_TYPE_HILITE;
    case AttributeTarget::SelectedCircles: return ANN_TYPE_CIRCLE;
    case AttributeTarget::SelectedNotes: return ANN_TYPE_POSTIT;
    default: return -1;
    }
}

// Every selected annotation of the target's type, when the first selected
// one has that type.
template <class Change>
void changeSelectedLines(std::int16_t view, AttributeTarget target, Change change) {
    const int type = typeOfTarget(target);
    bool firstMatches = false;
    const auto objects = selectedObjects(view, type, &firstMatches);
    // With an arrow, a rectangle and another arrow selected in that order, SelectedArrows changes
    // both arrows; with the rectangle first it changes nothing.
    if (!firstMatches) return;
    for (std::uint32_t o : objects) {
        // Both records start afresh for every annotation, and one that cannot be read is passed
        // over without stopping the rest. As in changeLineDefaults(), just one of the three
        // pointers is set.
        _ann_base_record_struct base{};
        if (!qq_ViewAnnGetIndexBase(view, o, &base)) continue;
        if (type == ANN_TYPE_ARROW) {
            _ann_arow_record_struct r{};
            if (qq_ViewAnnGetArowObj(view, o, &r) < 0) continue;
            change(base, &r, nullptr, nullptr);
            qq_ViewAnnSetArowObj(view, o, &base, &r);
        } else if (type == ANN_TYPE_RECT || type == ANN_TYPE_HILITE) {
            _ann_rect_record_struct r{};
            if ((type == ANN_TYPE_RECT ? qq_ViewAnnGetRectObj(view, o, &r) : qq_ViewAnnGetHiliteObj(view, o, &r)) < 0)
                continue;
            change(base, nullptr, &r, nullptr);
            if (type == ANN_TYPE_RECT) qq_ViewAnnSetRectObj(view, o, &base, &r);
            else qq_ViewAnnSetHiliteObj(view, o, &base, &r);
        } else if (type == ANN_TYPE_CIRCLE) {
            _ann_circ_record_struct r{};
            if (qq_ViewAnnGetCircObj(view, o, &r) < 0) continue;
            change(base, nullptr, nullptr, &r);
            qq_ViewAnnSetCircObj(view, o, &base, &r);
        }
    }
}

// NoteDefaults is not among them: changeLineDefaults() has no case for it, and notes go through
// changeNoteDefaults(), which also carries their text.
bool isDefaults(AttributeTarget t) {
    return t == AttributeTarget::ArrowDefaults || t == AttributeTarget::RectDefaults ||
           t == AttributeTarget::HiliteDefaults || t == AttributeTarget::CircleDefaults;
}
}  // namespace

// frame.window and frame.command must be set, as they are used without a test; message, heldBuilt,
// activeView, enabled and checked may be empty. Without an application there is no resource module
// and the bar texts are empty.
CFramePalette::CFramePalette(Frame frame, viewer::CImgviewApp* app) : frame_(std::move(frame)), app_(app) {
    module_ = app_ ? ulvhlps::res::find(app_->resources()) : nullptr;
    auto text = [this](int id) {
        return app_ ? QString::fromStdU16String(app_->LoadViewerString(w32::UINT(id))) : QString();
    };
    bars_ = std::make_unique<CFrameBars>(*frame_.window, module_.get(), text, frame_.command, frame_.holdHiddenBars);
    auto message = [this](int id) {
        if (frame_.message) frame_.message(id);
    };
    bars_->zoomBox()->onMessage = message;
    // The value handed over is dropped, because command() reads the zoom from the box itself when
    // kZoomBox arrives.
    bars_->zoomBox()->onApply = [this](int) { frame_.command(kZoomBox); };
    if (bars_->held()) {
        // While bars are held back the font size box does not exist yet, so its message hook waits
        // for this callback. It runs after the constructor may have returned, hence `message` is
        // captured by value.
        bars_->onHeldBuilt([this, message] {
            bars_->fontSizeBox()->onMessage = message;
            refresh();  // the new buttons' and boxes' states
            if (frame_.heldBuilt) frame_.heldBuilt();
        });
    } else {
        bars_->fontSizeBox()->onMessage = message;
    }
    // The flags are only remembered here; showPaletteBars(true) applies them.
    const viewer::PaletteBarPos pos = viewer::readPaletteBarPos();
    showText_ = pos.showTextBar != 0;
    showColour_ = pos.showColorBar != 0;
    showLine_ = pos.showLineStyleBar != 0;
}

CFramePalette::~CFramePalette() = default;

// The callers take a negative handle as no active view. A handle of 0 or more also proves that
// frame_.activeView is set and returned a view, which chooseTool() relies on when it calls it
// untested.
std::int16_t CFramePalette::viewHandle() const {
    CImgviewView* view = frame_.activeView ? frame_.activeView() : nullptr;
    return view ? view->viewHandle() : std::int16_t(-1);
}

bool CFramePalette::editingNote() const {
    const std::int16_t view = viewHandle();
    return view >= 0 && qq_ViewAnnGetCurrentProcess(view) == kEditingNote;
}

bool CFramePalette::command(int command) {
    // paletteCommandState() serves only as a test of membership here, so its thumbnail and bar
    // arguments are fixed. The result of command() says whether the command belongs to the
    // palette, not whether anything changed.
    const bool ours = viewer::paletteCommandState(command, state_, false, false).has_value() || command == kZoomBox;
    if (!ours) return false;
    // With thumbnails showing, the palette's commands are claimed but have no effect.
    if (thumbnail_) return true;
    if (command == kZoomBox) {
        if (CImgviewView* view = frame_.activeView ? frame_.activeView() : nullptr)
            view->setZoom(bars_->zoomBox()->GetValue(), false);
        return true;
    }
    if (command > kToolCommand && command <= kToolCommand + WhiteOut) chooseTool(command);
    else if (command >= kColourFirst && command <= kColourLast) colour(command);
    else if (command == kFontFace) fontFace();
    else if (command == kFontSize) fontSize();
    else if (command >= kBold && command <= kJustifyRight) textAttribute(command);
    else if (command == kLineWidth) lineWidth();
    else if (command >= kArrowStyleFirst && command <= kArrowStyleLast) arrowStyle(command - kArrowStyleFirst + 1);
    else if (command == kToggleBar59406) {
        QToolBar* bar = bars_->bar(CFrameBars::kFurtherBar);
        bar->setVisible(!bar->isVisible());
    }
    // Qt flips a checkable action's mark on a click by itself, so the marks are set again from
    // state_ even when the handler changed nothing.
    updateStates();
    return true;
}

void CFramePalette::chooseTool(int command) {
    // The rules for tools live in viewer::chooseTool(), which updates state_ and returns what is
    // left to do: a refusal to report, a view mode to set (0 leaves the mode alone) and a library
    // dialog to run.
    const viewer::ToolChoice choice = viewer::chooseTool(state_, command);
    const std::int16_t view = viewHandle();
    if (choice.refused && frame_.message) frame_.message(33);
    if (choice.viewMode && view >= 0) qq_ViewSetMode(view, std::int16_t(choice.viewMode));
    // Comes before the dialog, so the bars already show the new tool while the user chooses.
    refresh();
    if (choice.dialog == viewer::ToolChoice::Dialog::None || view < 0) return;
    CImgviewView* v = frame_.activeView();
    // Only stamps need the page size; for a field both stay 0.
    int width = 0, height = 0;
    LibraryKind kind = LibraryKind::Field;
    if (choice.dialog == viewer::ToolChoice::Dialog::Stamp) {
        kind = LibraryKind::Stamp;
        // The displayed page in hundredths of an inch.
        const std::int16_t img = v->image();
        int hz = qq_GetHzDPI(img), vert = qq_GetVertDPI(img);
        // An image without a usable resolution is measured at 196 dpi, which also avoids dividing
        // by zero.
        if (hz <= 0) hz = 196;
        if (vert <= 0) vert = 196;
        // A page 1728 pixels wide at 204 dpi gives 172800 / 204 = 847, and 2200 rows at 196 dpi
        // give 1122; turned by 90 or 270 degrees it is passed as 1122 by 847. The product is
        // formed in long long because a width times 100 could exceed an int.
        width = int(static_cast<long long>(qq_GetTrueImgWidth(img)) * 100 / hz);
        height = int(static_cast<long long>(qq_GetTrueImgHeight(img)) * 100 / vert);
        if (v->rotation() == 90 || v->rotation() == 270) std::swap(width, height);
    }
    const int chosen = chooseAndPlace(frame_.window, app_, view, kind, width, height);
    // The mode was set before the dialog opened, so a cancelled choice has to be taken back both
    // in the view and on the bars.
    if (chosen == 0) {
        qq_ViewSetMode(view, std::int16_t(viewer::cancelToolChoice(state_)));
        refresh();
    }
}

void CFramePalette::colour(int command) {
    // Kept for noteTextColour(), which puts the old index back when the colour picked is the one
    // already in use.
    const int previous = state_.colourIndex;
    state_.colourIndex = command - kColourFirst + 1;
    // The optional result is used without a test, so this method must get only commands from
    // kColourFirst to kColourLast, as command() ensures.
    const auto rgb = viewer::colourOfCommand(command, state_.tool, state_.selectedKind);
    const std::uint32_t word = viewer::colourWord(*rgb);
    const AttributeTarget target = viewer::colourTarget(state_.tool, state_.selectedKind);
    const std::int16_t view = viewHandle();
    if (target == AttributeTarget::ClearColour) {
        // The colour buttons count from 1, so 0 leaves none of them chosen. No annotation or
        // default is written for this target.
        state_.colourIndex = 0;
        return;
    }
    if (view < 0 || target == AttributeTarget::Nothing) return;
    auto set = [word, target](_ann_base_record_struct& base, _ann_arow_record_struct*, _ann_rect_record_struct* rect,
                              _ann_circ_record_struct*) {
        // A highlight's colour is its fill; the other line types carry theirs in the base record.
        const bool fill = target == AttributeTarget::HiliteDefaults || target == AttributeTarget::SelectedHilites;
        if (fill && rect) rect->fillColour = word;
        else base.colour = word;
    };
    // Notes go another way because their text colour lies in the note record, which must be
    // written together with the text.
    if (target == AttributeTarget::NoteDefaults || target == AttributeTarget::SelectedNotes)
        noteTextColour(word, previous);
    else if (isDefaults(target)) changeLineDefaults(view, target, set);
    else changeSelectedLines(view, target, set);
}

void CFramePalette::noteTextColour(std::uint32_t colour, int previousIndex) {
    const std::int16_t view = viewHandle();
    // A note being edited takes the colour itself, through the selection below, and the defaults
    // then stay as they are.
    if (!editingNote() && state_.tool == Note) {
        changeNoteDefaults(view, [&](_ann_post_record_struct& post) {
            // Only the low 24 bits are compared, so the top byte of the stored colour does not
            // count. Picking the colour the defaults already have restores the previous button.
            if ((post.textColour & 0xFFFFFF) == colour) state_.colourIndex = previousIndex;
            else post.textColour = colour;
        });
        return;
    }
    bool firstMatches = false;
    for (std::uint32_t o : selectedObjects(view, ANN_TYPE_POSTIT, &firstMatches)) {
        const bool ok = changeNote(view, o, [colour](_ann_post_record_struct& post) {
            // Returning false skips the write for a note that already has the colour, and
            // changeNote() still reports success.
            if ((post.textColour & 0xFFFFFF) == colour) return false;
            post.textColour = colour;
            return true;
        });
        if (!ok && frame_.message) frame_.message(32);
    }
}

void CFramePalette::textAttribute(int command) {
    // The state changes before the view is looked up, so the buttons also work with no document
    // open. Commands past the four toggles are justifications, counted from 0 at kJustifyLeft.
    switch (command) {
    case kBold: state_.bold = !state_.bold; break;
    case kItalic: state_.italic = !state_.italic; break;
    case kUnderline: state_.underline = !state_.underline; break;
    case kStrikeOut: state_.strikeOut = !state_.strikeOut; break;
    default: state_.justification = command - kJustifyLeft; break;
    }
    const std::int16_t view = viewHandle();
    if (view < 0) return;
    // The defaults, and a note being edited, take over the whole state of the buttons. Weights 700
    // and 400 are the Windows values for bold and normal.
    auto all = [this](_ann_post_record_struct& post) {
        post.font.lfWeight = state_.bold ? 700 : 400;
        post.font.lfItalic = std::uint8_t(state_.italic);
        post.font.lfUnderline = std::uint8_t(state_.underline);
        post.font.lfStrikeOut = std::uint8_t(state_.strikeOut);
        post.Just = std::uint16_t(state_.justification);
        return true;
    };
    if (state_.tool == Note || state_.tool == TemplateField) {
        if (editingNote()) {
            bool firstIsNote = false;
            const auto notes = selectedObjects(view, ANN_TYPE_POSTIT, &firstIsNote);
            // The note being edited is taken to be the first selected annotation; if that is of
            // another type, only the defaults change.
            if (firstIsNote && !notes.empty() && !changeNote(view, notes.front(), all) && frame_.message)
                frame_.message(32);
        }
        changeNoteDefaults(view, all);
        return;
    }
    // Selected notes get only the attribute whose button was pressed. With one italic and one
    // plain note selected, Bold makes both bold and leaves the italics of each as they were.
    auto one = [this, command](_ann_post_record_struct& post) {
        switch (command) {
        case kBold: post.font.lfWeight = state_.bold ? 700 : 400; break;
        case kItalic: post.font.lfItalic = std::uint8_t(state_.italic); break;
        case kUnderline: post.font.lfUnderline = std::uint8_t(state_.underline); break;
        case kStrikeOut: post.font.lfStrikeOut = std::uint8_t(state_.strikeOut); break;
        default: post.Just = std::uint16_t(state_.justification); break;
        }
        return true;
    };
    for (std::uint32_t o : selectedObjects(view, ANN_TYPE_POSTIT))
        if (!changeNote(view, o, one) && frame_.message) frame_.message(32);
}

namespace {
// The note defaults (note tool; also an edited note) or every selected note.
template <class Change>
void changeNotesForTool(std::int16_t view, bool noteTool, bool editing, Change change, const std::function<void()>& noMemory) {
    // noMemory runs once for every note whose text could not be held, and the loop still goes on
    // to the remaining notes.
    if (noteTool) {
        if (editing) {
            bool firstIsNote = false;
            const auto notes = selectedObjects(view, ANN_TYPE_POSTIT, &firstIsNote);
            if (firstIsNote && !notes.empty() && !changeNote(view, notes.front(), change)) noMemory();
        }
        changeNoteDefaults(view, change);
        return;
    }
    for (std::uint32_t o : selectedObjects(view, ANN_TYPE_POSTIT))
        if (!changeNote(view, o, change)) noMemory();
}
}  // namespace

void CFramePalette::fontFace() {
    const std::int16_t view = viewHandle();
    QComboBox* box = bars_->fontNameBox();
    // An index of -1 means that no face is chosen, which is how refresh() leaves the box when
    // there is no single face to show.
    if (view < 0 || !box || box->currentIndex() < 0) return;
    // The face as ANSI text of at most 32 characters with its NUL.
    const QByteArray face = box->currentText().toLatin1().left(31);
    changeNotesForTool(view, state_.tool == Note, editingNote(), [&face](_ann_post_record_struct& post) {
        // The copy brings no NUL, so the field is cleared first. Otherwise "Arial" written over
        // "Times New Roman" would read "Arial New Roman".
        std::memset(post.font.lfFaceName, 0, sizeof post.font.lfFaceName);
        std::memcpy(post.font.lfFaceName, face.constData(), std::size_t(face.size()));
        post.font.lfCharSet = 0;  // ANSI
        return true;
    }, [this] { if (frame_.message) frame_.message(32); });
}

void CFramePalette::fontSize() {
    const std::int16_t view = viewHandle();
    // A box that is not built yet counts as size 0, which is ignored like an unusable entry.
    const int size = bars_->fontSizeBox() ? bars_->fontSizeBox()->GetSize() : 0;
    if (view < 0 || size <= 0) return;
    changeNotesForTool(view, state_.tool == Note, editingNote(), [size](_ann_post_record_struct& post) {
        post.font.lfHeight = size;
        return true;
    }, [this] { if (frame_.message) frame_.message(32); });
}

void CFramePalette::lineWidth() {
    const std::int16_t view = viewHandle();
    if (view < 0 || !bars_->lineBox()) return;
    const int width = bars_->lineBox()->GetWidth();
    const AttributeTarget target = viewer::lineWidthTarget(state_.tool, state_.selectedKind);
    // Exactly one pointer is set per call, so the three tests pick the record at hand and one
    // callable serves all the line types.
    auto set = [width](_ann_base_record_struct&, _ann_arow_record_struct* arrow, _ann_rect_record_struct* rect,
                       _ann_circ_record_struct* circle) {
        if (arrow) arrow->width = std::uint16_t(width);
        if (rect) rect->width = std::uint16_t(width);
        if (circle) circle->width = std::uint16_t(width);
    };
    if (isDefaults(target)) changeLineDefaults(view, target, set);
    else if (target != AttributeTarget::Nothing) changeSelectedLines(view, target, set);
}

void CFramePalette::arrowStyle(int style) {
    // Stored before the view is looked up, so the chosen style also shows on the buttons with no
    // document open.
    state_.arrowStyle = style;
    const std::int16_t view = viewHandle();
    if (view < 0) return;
    auto set = [style](_ann_base_record_struct&, _ann_arow_record_struct* arrow, _ann_rect_record_struct*,
                       _ann_circ_record_struct*) {
        if (arrow) arrow->type = std::uint16_t(style);
    };
    if (state_.tool == Arrow) changeLineDefaults(view, AttributeTarget::ArrowDefaults, set);
    else changeSelectedLines(view, AttributeTarget::SelectedArrows, set);
}

void CFramePalette::setTool(int tool) {
    state_.setTool(tool);
    refresh();
}

void CFramePalette::setSelectedKind(int kind) {
    // colourTarget() and lineWidthTarget() decide by this kind, so it has to follow the selection
    // or a change goes to the wrong annotations.
    state_.selectedKind = kind;
    refresh();
}

void CFramePalette::refresh() {
    const std::int16_t view = viewHandle();
    viewer::PaletteBoxes boxes;
    if (view >= 0) {
        KitPaletteSource source(view);
        boxes = viewer::refreshPalette(state_, source);
    } else {
        SettingsPaletteSource source(app_ ? app_->settings.tools : viewer::firstRunToolDefaults());
        boxes = viewer::refreshPalette(state_, source);
    }
    // A box has three cases: flag off leaves it alone, flag on without a value empties it, and
    // flag on with a value selects that value.
    if (boxes.setFace && bars_->fontNameBox()) {
        QComboBox* box = bars_->fontNameBox();
        if (!boxes.face) {
            box->setCurrentIndex(-1);
        } else {
            const QString face = QString::fromLatin1(boxes.face->c_str());
            int at = box->findText(face);
            // A face that is not in the list, such as one from another computer's document, is
            // added at the top so that it can be shown. findText() finds it the next time, so it
            // is added once.
            if (at < 0) {
                box->insertItem(0, face);
                at = 0;
            }
            box->setCurrentIndex(at);
        }
    }
    if (boxes.setSize && bars_->fontSizeBox()) {
        if (boxes.size) bars_->fontSizeBox()->SetSize(*boxes.size);
        else bars_->fontSizeBox()->ClearSize();
    }
    if (boxes.setWidth && bars_->lineBox()) bars_->lineBox()->SelectWidth(boxes.width.value_or(-1));
    updateStates();
}

// isHidden() tells whether the bar itself was hidden; isVisible() would also be false while the
// main window is not on screen yet.
bool CFramePalette::paletteBarVisible() const { return !bars_->bar(CFrameBars::kPaletteBar)->isHidden(); }

void CFramePalette::showPaletteBars(bool show) {
    QToolBar* palette = bars_->bar(CFrameBars::kPaletteBar);
    // A bar held back is filled only to be shown; held back, it is hidden.
    auto shown = [this](int id, bool visible) {
        // bar() builds a bar that is held back, so hiding is skipped for those: they are hidden
        // already and stay unbuilt.
        if (visible || !bars_->held()) bars_->bar(id)->setVisible(visible);
    };
    if (show) {
        const bool wasHidden = palette->isHidden();
        palette->show();
        shown(CFrameBars::kTextBar, showText_);
        shown(CFrameBars::kColourBar, showColour_);
        shown(CFrameBars::kLineStyleBar, showLine_);
        if (wasHidden) refresh();
    } else {
        // The flags are taken only while the palette is still showing. A second hide would find
        // the three bars hidden and overwrite the remembered flags with false, so the next show
        // would bring none of them back.
        if (!palette->isHidden()) {
            showText_ = barVisible(CFrameBars::kTextBar);
            showColour_ = barVisible(CFrameBars::kColourBar);
            showLine_ = barVisible(CFrameBars::kLineStyleBar);
        }
        palette->hide();
        for (int id : {CFrameBars::kTextBar, CFrameBars::kColourBar, CFrameBars::kLineStyleBar}) shown(id, false);
    }
    updateStates();
}

void CFramePalette::toggleBar(int id) {
    QToolBar* bar = bars_->bar(id);
    if (!bar) return;
    const bool show = bar->isHidden();
    bar->setVisible(show);
    // The flags follow the toggle, so a later showPaletteBars(true) restores what the user last
    // chose.
    if (id == CFrameBars::kTextBar) showText_ = show;
    else if (id == CFrameBars::kColourBar) showColour_ = show;
    else if (id == CFrameBars::kLineStyleBar) showLine_ = show;
    updateStates();
}

bool CFramePalette::barVisible(int id) const {
    // A bar held back is hidden (and left unfilled by the asking).
    if (bars_->held() && id != CFrameBars::kMainBar && id != CFrameBars::kPaletteBar) return false;
    QToolBar* bar = bars_->bar(id);
    return bar && !bar->isHidden();
}

void CFramePalette::viewCreated(CImgviewView* view) {
    attachAnnotations(*view, *this, app_);
    bars_->zoomBox()->setEnabled(!thumbnail_);
    bars_->zoomBox()->SetValue(view->zoom());
    // The zoom box follows only the active view, so a status change in another one does not
    // overwrite it. Qt drops the connection when the view or the box is destroyed, so the captured
    // view is not used after its end.
    QObject::connect(view, &CImgviewView::statusChanged, bars_->zoomBox(), [this, view] {
        if (frame_.activeView && frame_.activeView() == view) bars_->zoomBox()->SetValue(view->zoom());
    });
}

void CFramePalette::viewActivated(CImgviewView* view) {
    // view is null when no view is active; the box is then disabled and refresh() falls back to
    // the settings.
    bars_->zoomBox()->setEnabled(view && !thumbnail_);
    if (view) {
        bars_->zoomBox()->SetValue(view->zoom());
        annotationsActivated(*view);
    }
    refresh();
}

void CFramePalette::setThumbnailFlag(bool on) {
    thumbnail_ = on;
    const bool hasView = frame_.activeView && frame_.activeView();
    bars_->mainBar()->setEnabled(!on);
    bars_->zoomBox()->setEnabled(!on && hasView);
    if (bars_->fontNameBox()) bars_->fontNameBox()->setEnabled(!on);
    if (bars_->fontSizeBox()) bars_->fontSizeBox()->setEnabled(!on);
    if (bars_->lineBox()) bars_->lineBox()->setEnabled(!on);
    // Must come last: updateStates() sets the font and line boxes again, then also by whether the
    // tool or selection has any use for them.
    updateStates();
}

std::optional<viewer::CommandState> CFramePalette::commandState(int command) const {
    // The palette's own commands are answered first and need no view; others are asked of the
    // active view's annotations. An empty result makes updateStates() turn to the frame's
    // callbacks.
    if (auto s = viewer::paletteCommandState(command, state_, thumbnail_, barVisible(CFrameBars::kFurtherBar)))
        return s;
    CImgviewView* view = frame_.activeView ? frame_.activeView() : nullptr;
    if (!view) return std::nullopt;
    return annotationCommandState(*view, command);
}

void CFramePalette::updateStates() {
    for (auto& [command, action] : bars_->actions()) {
        bool enabled = true, checked = false, checkable = false;
        if (auto s = commandState(command)) {
            enabled = s->enabled;
            checked = s->checked;
            checkable = true;
        } else {
            enabled = frame_.enabled ? frame_.enabled(command) : true;
            checked = frame_.checked ? frame_.checked(command) : false;
            // The frame's callback only tells whether a command is checked. An action becomes
            // checkable the first time it is, and stays so afterwards, so that its mark can be
            // cleared.
            checkable = checked || action->isCheckable();
        }
        action->setEnabled(enabled);
        // Only a checkable action can show a mark, so this goes before setChecked().
        action->setCheckable(checkable);
        action->setChecked(checked);
    }
    const bool notes = !thumbnail_ && state_.counts(Note);
    if (bars_->fontNameBox()) bars_->fontNameBox()->setEnabled(notes);
    if (bars_->fontSizeBox()) bars_->fontSizeBox()->setEnabled(notes);
    if (bars_->lineBox()) bars_->lineBox()->setEnabled(!thumbnail_ && state_.counts(Arrow));
}

void CFramePalette::applyMenuImages(const std::map<int, QAction*>& actions) const {
    if (!module_) return;
    viewer::CCoolMenuManager images;
    for (std::uint16_t bar : {128, 140, 167, 175, 173, 177, 179}) images.AddToolbarImages(*module_, bar);
    // Holds one loaded bitmap per toolbar. A bitmap that is absent or fails to load is kept as a
    // null pixmap, so it is not tried again for the next command.
    std::map<std::uint16_t, QPixmap> strips;
    for (auto& [command, action] : actions) {
        const int image = images.imageOf(std::uint16_t(command));
        if (image < 0) continue;
        const auto source = images.sourceOf(image);
        auto strip = strips.find(source.toolbar);
        if (strip == strips.end()) {
            QPixmap pixmap;
            if (auto bmp = module_->bitmaps.find(source.toolbar); bmp != module_->bitmaps.end())
                pixmap.load(QString::fromStdString(bmp->second.path));
            strip = strips.emplace(source.toolbar, pixmap).first;
        }
        const int w = images.imageWidth(), h = images.imageHeight();
        // Skips a cell that lies beyond the bitmap. With images 16 wide in a strip of 320,
        // position 19 ends at 320 and fits, while position 20 would end at 336.
        if (strip->second.isNull() || (source.position + 1) * w > strip->second.width()) continue;
        action->setIcon(QIcon(strip->second.copy(source.position * w, 0, w, h)));
    }
}

void CFramePalette::saveBarPositions() {
    viewer::PaletteBarPos pos;
    // Hiding the palette hides the three bars too, so asking them then would store them as
    // switched off; the remembered flags are written instead.
    const bool visible = paletteBarVisible();
    // While the palette shows, the bars' own visibility is what is remembered.
    pos.showTextBar = visible ? barVisible(CFrameBars::kTextBar) : showText_;
    pos.showColorBar = visible ? barVisible(CFrameBars::kColourBar) : showColour_;
    pos.showLineStyleBar = visible ? barVisible(CFrameBars::kLineStyleBar) : showLine_;
    pos.visible = visible ? 1 : 0;
    viewer::writePaletteBarPos(pos);
}

// ---- the frame's side ------------------------------------------------------------

bool CMainFrame::paletteCommand(int command) { return palette_ && palette_->command(command); }

}  // namespace viewerui
