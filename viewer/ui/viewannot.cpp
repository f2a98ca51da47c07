/*
 * Gives a view its annotation commands, context menu, property dialogs and palette tracking,
 * through a helper object attached to the view as a child. A command is checked against a snapshot
 * of the view's facts, then carried out by kit calls or by a tool-bar mode rule, which calls back
 * into the helper as its host. In the other direction, kit notifications reach the helper through
 * an event filter and update the palette or open the menu. attachAnnotations() must run first;
 * until then the other entry points report nothing handled or do nothing.
 */
#include "viewannot.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <memory>

#include "clipboardfacts.h"
#include "dialogs/rezefield.h"
#include "dialogs/stampadd.h"
#include "framepalette.h"
#include "imgview.h"
#include "vad32qq.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"
#include "viewer/annotmodes.h"
#include "viewer/annotrules.h"
#include "ulvimaging/imaging.h"
#include "viewer/app.h"
#include "w32/folders.h"

namespace viewerui {

namespace {
using namespace viewer::annotcmd;

constexpr int kNoteTextEdited = 6;
constexpr std::uint32_t kViewWmCommand = 0x111;

// The annotation state of one view and its side of the mode rules.
class ViewAnnotations : public QObject, public viewer::IAnnotationHost {
public:
    // The view becomes the QObject parent, so it deletes this object and annotationsOf() can find
    // it among the children. The palette and the application are only referred to and must outlive
    // it; the application may be null.
    ViewAnnotations(CImgviewView& view, CFramePalette& palette, viewer::CImgviewApp* app)
        : QObject(&view), view_(view), palette_(palette), app_(app) {
        setObjectName(QStringLiteral("annotations"));
        view.installEventFilter(this);
    }

    // Asked of the view on each use and not stored, so a changed handle is picked up. facts()
    // treats a negative value as no kit view.
    std::int16_t handle() const { return view_.viewHandle(); }

    // Runs a rule of the tool-bar mode with the application's value.
    template <class Rule>
    void withModes(Rule rule) {
        // The rule works on a local copy of the mode, stored only after it returns. Meanwhile
        // toolBarMode() still gives the old value, and a nested withModes() would have its mode
        // overwritten by the outer one.
        int mode = app_ ? app_->settings.toolBarMode : fallbackMode_;
        viewer::CAnnotationModes modes(mode, state_, *this);
        rule(modes);
        if (app_) app_->settings.toolBarMode = std::int16_t(mode);
        else fallbackMode_ = mode;
    }
    int toolBarMode() const { return app_ ? app_->settings.toolBarMode : fallbackMode_; }

    // Takes a fresh snapshot for the command and menu rules. Without a kit view only the thumbnail
    // and bar facts are filled in; the rest keep their defaults.
    viewer::ViewFacts facts() {
        viewer::ViewFacts f;
        const std::int16_t v = handle();
        f.thumbnail = view_.thumbnails();
        f.paletteVisible = palette_.paletteBarVisible();
        f.colourBarVisible = palette_.barVisible(CFrameBars::kColourBar);
        f.textBarVisible = palette_.barVisible(CFrameBars::kTextBar);
        f.lineStyleBarVisible = palette_.barVisible(CFrameBars::kLineStyleBar);
        if (v < 0) return f;
        f.viewMode = qq_ViewGetMode(v);
        f.selectionBox = qq_ViewAnythingSelected(v, nullptr) >= 0;
        f.noteTextSelected = qq_ViewAnnIsNoteTextSelected(v) > 0;
        _ann_base_record_struct base{};
        std::uint32_t first = qq_ViewAnnGetFirstSelectedBase(v, &base);
        // The loop below reuses base for each further object, so the first one is kept aside for
        // the property test.
        const _ann_base_record_struct firstBase = base;
        for (std::uint32_t o = first; o; o = qq_ViewAnnGetNextSelectedBase(v, &base)) ++f.selectedCount;
        // Judged on the first selected object alone. The type and kind tests mirror the two
        // branches of properties(), so change them together.
        f.propertyTarget = first && (firstBase.type == ANN_TYPE_BITMAP ||
                                     (firstBase.type == ANN_TYPE_POSTIT &&
                                      (firstBase.field.kind == 3 || firstBase.field.kind == 5)));
        f.hasAnnotations = qq_ViewAnnGetFirstBase(v, &base) != 0;
        f.editingNote = qq_ViewAnnGetCurrentProcess(v) == kNoteTextEdited;
        const ClipboardFacts clipboard = clipboardFacts();
        f.clipboardText = clipboard.text;
        f.clipboardPasteable = clipboard.pasteable();
        f.snapStep = qq_ViewAnnGetSnapToGrid(v);
        f.displayMode = state_.displayMode;
        return f;
    }

    // False means the rules do not know the command, so a caller can try elsewhere. A known but
    // disabled command returns true with nothing done.
    bool command(int command) {
        auto s = viewer::viewCommandState(command, facts());
        if (!s) return false;
        if (!s->enabled) return true;
        const std::int16_t v = handle();
        switch (command) {
        case kPalette: withModes([](auto& m) { m.togglePalette(); }); break;
        case kColourBar:
        case kTextBar:
        case kLineStyleBar: {
            const int bar = command == kColourBar ? CFrameBars::kColourBar
                            : command == kTextBar ? CFrameBars::kTextBar
                                                  : CFrameBars::kLineStyleBar;
            // A single bar is toggled only while the palette is up; otherwise the command runs the
            // palette toggle and leaves the bar choice alone.
            if (palette_.paletteBarVisible()) palette_.toggleBar(bar);
            else withModes([](auto& m) { m.togglePalette(); });
            break;
        }
        case kHand: withModes([](auto& m) { m.toggleHand(); }); break;
        case kClearSelection:
            qq_AnnUnselectAll(v);
            qq_ViewSetMode(v, 1);
            // The kind is cleared directly in the state, before the tool is set. A selection count
            // of 0 arriving later then finds it already 0, and selectionChanged() leaves the
            // palette alone.
            palette_.state().selectedKind = 0;
            palette_.setTool(viewer::palette::SelectionBox);
            qq_ViewSetSelection(v, nullptr);
            view_.setFocus();
            break;
        case kCut:
            if (qq_ViewAnnIsNoteTextSelected(v) > 0) qq_ViewAnnCutSelectedNoteText(v);
            else qq_ViewCutAnnotations(v);
            break;
        case kCopy:
            // A selection box wins over selected annotations, and note text comes last. Cut has no
            // box case and tries note text first.
            if (qq_ViewAnythingSelected(v, nullptr) >= 0) qq_ViewCopyToClipboard(v, nullptr);
            else if (facts().selectedCount > 0) qq_ViewCopyAnnotations(v);
            else qq_ViewAnnCopySelectedNoteText(v);
            break;
        case kPaste: paste(); break;
        case kSelectAll:
            qq_ViewRemoveSelectionBox(v);
            // Mode 1 is established before the selection is made. The test matters because the
            // rule is a toggle: run in mode 1, it would switch away from it.
            if (toolBarMode() != 1) withModes([](auto& m) { m.togglePalette(); });
            qq_AnnSelectRegion(v, nullptr);
            break;
        case kToFront: qq_AnnBringSelectedToFront(v); break;
        case kToBack: qq_AnnSendSelectedToBack(v); break;
        case kSnapToGrid:
            // Any nonzero step counts as on and is set to 0. Switching on takes the step from the
            // settings, or 20 without an application.
            if (qq_ViewAnnGetSnapToGrid(v) != 0) qq_ViewAnnSetSnapToGrid(v, 0);
            else qq_ViewAnnSetSnapToGrid(v, app_ ? app_->settings.snapValue : std::int16_t(20));
            break;
        case kDisplayNormal: withModes([](auto& m) { m.setDisplayMode(0); }); break;
        case kDisplayHidden: withModes([](auto& m) { m.setDisplayMode(1); }); break;
        case kDisplayMonochrome: withModes([](auto& m) { m.setDisplayMode(2); }); break;
        case kProperties: properties(); break;
        case kBoxZoomIn: postToView(QQ_CMD_ZOOM_IN); break;
        case kBoxZoomOut: postToView(QQ_CMD_ZOOM_OUT); break;
        case kBoxSelectAll: postToView(QQ_CMD_SELECT_ALL); break;
        case kBoxWhiteOut: postToView(1729); break;
        case kBoxBlackOut: postToView(1730); break;
        default:
            // Alignments are numbered from 1 in command order: kAlignFirst gives 1 and kAlignFirst
            // + 2 gives 3. Any other command without a case changes nothing but still counts as
            // handled.
            if (command >= kAlignFirst && command <= kAlignLast)
                qq_ViewAnnAlignSelected(v, std::int16_t(command - kAlignFirst + 1));
            break;
        }
        // Reached by every enabled command, including those without effect, so palette and menus
        // are brought up to date in one place.
        palette_.updateStates();
        emit view_.commandsChanged();
        return true;
    }

    // The property dialog of the one selected stamp or template field.
    void properties() {
        const std::int16_t v = handle();
        const std::int16_t img = view_.image();
        int hz = qq_GetHzDPI(img), vert = qq_GetVertDPI(img);
        _ann_base_record_struct base{};
        const std::uint32_t object = qq_ViewAnnGetFirstSelectedBase(v, &base);
        if (!object) return;
        const int width = viewer::hundredthsOfInch(base.right - base.left, hz, 204);
        const int height = viewer::hundredthsOfInch(base.bottom - base.top, vert, 196);
        LibraryContext context;
        context.module = app_ ? app_->resources() : nullptr;
        context.programFolder = w32::folders::programFolder();
        bool changed = false;
        if (base.type == ANN_TYPE_POSTIT && (base.field.kind == 3 || base.field.kind == 5)) {
            const bool bitmap = base.field.kind == 5;
            _ann_post_record_struct post{};
            if (qq_ViewAnnGetPostObj(v, object, &post) < 0) return;
            // One byte more than the text, zero-filled, so the string stays terminated. The size
            // passed on is capped at 0x7FFF because a larger one would not fit the 16-bit
            // parameter.
            std::vector<char> text(std::size_t(post.textLength) + 1, '\0');
            qq_ViewAnnGetPostStringProperty(v, object, text.data(), std::int16_t(std::min<std::size_t>(text.size(), 0x7FFF)));
            text.back() = '\0';
            _reze_record_struct record{};
            record.kind = bitmap ? 1 : 0;
            record.width = std::int16_t(width);
            record.height = std::int16_t(height);
            record.number = std::int16_t(base.field.number);
            std::memcpy(record.name, base.field.name, strnlen(base.field.name, sizeof base.field.name));
            record.letter = std::uint16_t(viewer::fieldLetter(post.Just));
            if (bitmap) {
                // The record was zeroed and at most size - 1 bytes are copied, so a longer path is
                // cut but still terminated. The text field below relies on the same.
                std::strncpy(record.bitmapField.path, text.data(), sizeof record.bitmapField.path - 1);
            } else {
                std::strncpy(record.textField.text, text.data(), sizeof record.textField.text - 1);
                std::memcpy(record.textField.faceName, post.font.lfFaceName, sizeof record.textField.faceName);
                record.textField.faceName[sizeof record.textField.faceName - 1] = '\0';
                record.textField.pointSize = std::int16_t(post.font.lfHeight);
            }
            context.resolvedPath = app_ ? app_->templateLibraryPath : std::string();
            int result = 0;
            if (bitmap) {
                CRezeAddStampDlg dialog(context, &record, &view_);
                result = dialog.exec();
            } else {
                CRezeAddTextDlg dialog(context, &record, &view_);
                result = dialog.exec();
            }
            // 1 is QDialog's Accepted; on any other result the object is not written. The name and
            // the letter are taken over from the record, while the text goes back as it was read.
            if (result == 1) {
                std::memset(base.field.name, 0, sizeof base.field.name);
                std::memcpy(base.field.name, record.name, strnlen(record.name, sizeof base.field.name - 1));
                post.Just = std::uint16_t(viewer::fieldCodeOfLetter(char(record.letter), bitmap));
                qq_ViewAnnSetPostObj(v, object, &base, &post, text.data());
                changed = true;
            }
        } else if (base.type == ANN_TYPE_BITMAP) {
            _ann_bmp_record_struct bmp{};
            if (qq_ViewAnnGetBmpObj(v, object, &bmp) < 0) return;
            PlacedStampBlock block{};
            // This copy is sized by the block's array and the one back by the bitmap record's, so
            // the two reference arrays must have equal sizes. The last byte is forced to zero
            // because the source may fill the whole array.
            std::memcpy(block.reference, bmp.reference, sizeof block.reference);
            block.reference[sizeof block.reference - 1] = '\0';
            block.width = std::int16_t(width);
            block.height = std::int16_t(height);
            block.rotation = std::uint16_t(bmp.rotation);
            block.fitMode = bmp.fitMode;
            std::memcpy(block.description, bmp.extra, sizeof block.description);
            block.description[sizeof block.description - 1] = '\0';
            context.resolvedPath = app_ ? app_->stampLibraryPath : std::string();
            CStampAddDlg dialog(context, &block, &view_);
            if (dialog.exec() == 1) {
                std::memcpy(bmp.reference, block.reference, sizeof bmp.reference);
                bmp.fitMode = block.fitMode;
                std::memcpy(bmp.extra, block.description, sizeof block.description);
                // The new size, back in pixels from the top left corner.
                if (hz <= 0) hz = 204;
                if (vert <= 0) vert = 196;
                // The top left corner stays put and the other edges move. A width of 200 at 204
                // dpi gives 200 * 204 / 100 = 408 pixels; fractions are cut off. The wider type
                // keeps the product from overflowing.
                base.right = base.left + int(static_cast<long long>(block.width) * hz / 100);
                base.bottom = base.top + int(static_cast<long long>(block.height) * vert / 100);
                qq_ViewAnnSetBmpObj(v, object, &base, &bmp);
                changed = true;
            }
        }
        if (changed) palette_.refresh();
    }

    void postToView(std::uint32_t kitCommand) {
        vad32qq::postmessage(qq_ViewGetWindow(handle()), kViewWmCommand, kitCommand, 0);
    }

    void paste() {
        const std::int16_t v = handle();
        if (qq_ViewAnnGetCurrentProcess(v) == kNoteTextEdited) {
            // Plain text into the note, never an annotation.
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            // While a note is being edited the paste ends here even if the clipboard holds no
            // text, so the display mode, tool and palette stay as they are.
            if (data && data->hasText()) qq_ViewAnnPasteNoteText(v);
            return;
        }
        // Goes back to the normal display first; otherwise the pasted annotations would arrive in
        // a view still set to hidden or monochrome.
        if (state_.displayMode != 0) withModes([](auto& m) { m.setDisplayMode(0); });
        qq_ViewSetMode(v, QQ_MODE_PICK);
        qq_ViewAnnPaste(v);
        if (toolBarMode() != 1) withModes([](auto& m) { m.togglePalette(); });
        // Set after the mode rule, so that Select with no kind stands whatever tool the rule
        // chose.
        palette_.setTool(viewer::palette::Select);
        palette_.setSelectedKind(0);
        palette_.showPaletteBars(true);
    }

    // QQN_SELCOUNT
    void selectionChanged(int count) {
        // Reached from the kit's notification and from selectionUpdate(). The count only tells
        // empty from not empty; the types are read again from the view.
        const std::int16_t v = handle();
        if (count > 0) {
            std::vector<int> types;
            _ann_base_record_struct base{};
            for (std::uint32_t o = qq_ViewAnnGetFirstSelectedBase(v, &base); o;
                 o = qq_ViewAnnGetNextSelectedBase(v, &base))
                types.push_back(base.type);
            const int kind = viewer::selectedKindOf(types);
            // In pick mode the tool stays Select and the kind is shown beside it. In other modes
            // the kind itself becomes the palette's tool.
            if (qq_ViewGetMode(v) == QQ_MODE_PICK) {
                palette_.state().setTool(viewer::palette::Select);
                palette_.setSelectedKind(kind);
            } else {
                palette_.setTool(kind);
            }
        } else if (palette_.state().selectedKind != 0) {
            palette_.setSelectedKind(0);
        }
        emit view_.commandsChanged();
        view_.setFocus();
    }

    void contextMenu(QPoint at) {
        const auto items = viewer::contextMenuItems(facts());
        if (items.empty()) return;
        QMenu menu(&view_);
        for (const viewer::MenuItem& item : items) {
            if (item.command == 0) {
                menu.addSeparator();
                continue;
            }
            // An item whose text cannot be loaded shows its command number, so it can still be
            // chosen.
            const QString text = app_ ? QString::fromStdU16String(app_->LoadViewerString(w32::UINT(item.textId))) : QString();
            QAction* a = menu.addAction(text.isEmpty() ? QString::number(item.command) : text);
            a->setData(item.command);
        }
        QAction* chosen = menu.exec(view_.mapToGlobal(at));
        // Goes through the normal command path, which takes the facts again, so a command that
        // became disabled while the menu was open does nothing. A dismissed menu gives a null
        // action.
        if (chosen) annotationCommand(view_, chosen->data().toInt());
    }

    // Returning true consumes a notification. Selection counts, right-button releases and mouse
    // moves end here; everything else goes on to the default filter.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == &view_ && e->type() == vad32qq::ViewMessage::eventType()) {
            const auto* m = static_cast<vad32qq::ViewMessage*>(e);
            if (m->message == QQN_SELCOUNT) {
                selectionChanged(int(m->lparam));
                return true;
            }
            if (m->message == QQN_RBUTTONUP) {
                const auto l = std::uint32_t(m->lparam);
                // The position is packed as x in the low word and y in the high word, both signed:
                // 0xFFFE0010 gives x 16 and y -2. Without the 16-bit casts a negative coordinate
                // would become a large positive one. Thumbnails get no menu.
                if (!view_.thumbnails()) contextMenu(QPoint(std::int16_t(l & 0xFFFF), std::int16_t(l >> 16)));
                return true;
            }
            if (m->message == QQN_MOUSEMOVE) return true;
        }
        return QObject::eventFilter(watched, e);
    }

    // IAnnotationHost
    int viewMode() override { return qq_ViewGetMode(handle()); }
    void setViewMode(int mode) override { qq_ViewSetMode(handle(), std::int16_t(mode)); }
    void showPaletteBars(bool show) override { palette_.showPaletteBars(show); }
    bool paletteBarVisible() override { return palette_.paletteBarVisible(); }
    void setPaletteTool(int tool) override { palette_.setTool(tool); }
    void setSelectedKind(int kind) override { palette_.setSelectedKind(kind); }
    // Lets a mode rule bring the palette in line with the selection without waiting for a
    // notification, by counting the objects and taking the same path.
    void selectionUpdate() override {
        _ann_base_record_struct base{};
        int count = 0;
        for (std::uint32_t o = qq_ViewAnnGetFirstSelectedBase(handle(), &base); o;
             o = qq_ViewAnnGetNextSelectedBase(handle(), &base))
            ++count;
        selectionChanged(count);
    }
    void removeSelectionBox() override { qq_ViewRemoveSelectionBox(-1); }
    void changeDisplayMode(int mode) override {
        qq_ViewAnnChangeAnnotationViewMode(handle(), std::uint16_t(mode), 1);
    }

    // Handed to each mode rule and read by facts() and paste(). It is public so that
    // attachAnnotations() can set the starting display mode.
    viewer::ViewAnnotationState state_;

private:
    CImgviewView& view_;
    CFramePalette& palette_;
    viewer::CImgviewApp* app_;
    // Takes the place of the shared setting when there is no application, so the mode is then
    // separate for each view.
    int fallbackMode_ = 0;
};

// Looks through the direct children only and gives null for a view never attached. The class has
// no Q_OBJECT macro, hence dynamic_cast and not qobject_cast.
ViewAnnotations* annotationsOf(CImgviewView& view) {
    for (QObject* child : view.children())
        if (auto* a = dynamic_cast<ViewAnnotations*>(child)) return a;
    return nullptr;
}
}  // namespace

// A second call for the same view does nothing, which avoids a second event filter. The display
// mode is taken from the view before the first rule runs, since the rules receive that state; a
// negative result such as -1 becomes 0.
void attachAnnotations(CImgviewView& view, CFramePalette& palette, viewer::CImgviewApp* app) {
    if (annotationsOf(view)) return;
    auto* a = new ViewAnnotations(view, palette, app);
    a->state_.displayMode = std::max(0, int(qq_ViewGetAnnotationViewMode(view.viewHandle())));
    a->withModes([](auto& m) { m.initialTool(); });
}

bool annotationCommand(CImgviewView& view, int command) {
    ViewAnnotations* a = annotationsOf(view);
    return a && a->command(command);
}

// Empty both for a view without annotations and for a command the rules do not know, matching the
// cases where annotationCommand() returns false.
std::optional<viewer::CommandState> annotationCommandState(CImgviewView& view, int command) {
    ViewAnnotations* a = annotationsOf(view);
    if (!a) return std::nullopt;
    return viewer::viewCommandState(command, a->facts());
}

// With an application the tool-bar mode is shared, so it may have changed while another view was
// active; the rule runs here for the newly active one.
void annotationsActivated(CImgviewView& view) {
    if (ViewAnnotations* a = annotationsOf(view)) a->withModes([](auto& m) { m.followView(); });
}

}  // namespace viewerui
