/*
 * Shows one document's image in a kit view inside a Qt widget and turns commands, keys, the wheel
 * and the kit's notifications into kit calls. OnCommand offers a command to the annotation code
 * first, then checks its state here and runs it. Page, zoom, rotation and enhancement level are
 * kept in members and sent to the image, after which a reload or applyZoom makes the kit view show
 * them. A page change must read the page size before applyZoom, because the width factor comes
 * from it. activated and deactivated carry the tool defaults between the application's settings
 * and the kit view.
 */
#include "imgview.h"
#include "viewannot.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "clipboardfacts.h"
#include "tooldefaults.h"
#include "ulvimaging/drawahead.h"
#include "ulvimaging/imaging.h"
#include "vad32qq.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"
#include "viewer/app.h"
#include "viewer/pagebar.h"
#include "viewer/settings.h"
#include "viewer/zoom.h"

namespace viewerui {

namespace viewcmd {
enum : int {
    NextPage = 32779, PrevPage = 32780, GoToPage = 32781, ZoomIn = 34001, ZoomOut = 34000,
    FitPage = 32774, FitWidth = 32775, ActualSize = 32776, FitWidth2 = 32796, FitPage2 = 32797,
    Zoom25 = 32785, Zoom400 = 32792, ActualSize2 = 32793, Scale50 = 35236, Scale30 = 35237, Scale25 = 35238,
    RotateRight = 32782, RotateLeft = 32783, Rotate180 = 32784, Thumbnails = 32771, Background = 32777,
    PageInfo = 32778, SavePicture = 32254,
};
}  // namespace viewcmd

namespace {
// Percentages indexed by command minus Zoom25: 32785 gives 25, 32788 gives 100 and 32792 gives
// 400. The run of ids and this table must stay in step.
constexpr int kZoomCommands[] = {25, 50, 75, 100, 125, 150, 200, 400};
// The enhancement commands by level 0..5.
constexpr int kEnhancementCommands[] = {35219, 35220, 35221, 35222, 35224, 35223};
constexpr std::uint32_t kWmKeyDown = 0x0100, kWmChar = 0x0102, kWmCommand = 0x0111;
// Bit 24 of a key message's lParam, the Windows mark of an extended key.
constexpr std::intptr_t kExtendedKey = std::intptr_t(1) << 24;

// While this is empty, the page information command does nothing.
PageInfoDialog& pageInfoDialog() {
    static PageInfoDialog dialog;
    return dialog;
}
// While this is empty, goToPage asks with Qt's own number dialog.
GoToPageDialog& goToPageDialog() {
    static GoToPageDialog dialog;
    return dialog;
}

// Searches the table because the ids do not run with the levels: 35224 is level 4 and 35223 is
// level 5. Level 0 is a real level, so no match is -1 and callers must test for >= 0.
int enhancementOfCommand(int command) {
    for (int level = 0; level < 6; ++level)
        if (kEnhancementCommands[level] == command) return level;
    return -1;
}

// The zoom value of a fixed zoom command, 0 for another command.
int zoomOfCommand(int command) {
    // Callers test the result as true or false, so a zoom value returned from here must not be 0.
    switch (command) {
    case viewcmd::FitPage: case viewcmd::FitPage2: return viewer::zoom::kFitPage;
    case viewcmd::FitWidth: case viewcmd::FitWidth2: return viewer::zoom::kFitWidth;
    case viewcmd::ActualSize: case viewcmd::ActualSize2: return viewer::zoom::kActualSize;
    case viewcmd::Scale50: return viewer::zoom::kScale50;
    case viewcmd::Scale30: return viewer::zoom::kScale30;
    case viewcmd::Scale25: return viewer::zoom::kScale25;
    default: break;
    }
    if (command >= viewcmd::Zoom25 && command <= viewcmd::Zoom400) return kZoomCommands[command - viewcmd::Zoom25];
    return 0;
}

// Virtual keys of the keys a view forwards; extended: off the keypad.
struct VirtualKey {
    std::uint32_t code = 0;
    bool extended = false;
};
// Translates a Qt key to the Windows code that keyPressEvent posts to the kit's window, with the
// extended mark that tells twin keys apart.
VirtualKey virtualKey(const QKeyEvent& e) {
    const bool pad = e.modifiers() & Qt::KeypadModifier;
    const int k = e.key();
    // For letters and digits Qt's key values equal the Windows codes, so A is 0x41 in both and
    // needs no table.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return {std::uint32_t(k), false};
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return {std::uint32_t(k), false};
    // The function keys are consecutive in both sets, so F5 becomes 0x70 + 4 = 0x74.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return {std::uint32_t(0x70 + (k - Qt::Key_F1)), false};
    switch (k) {
    case Qt::Key_Backspace: return {0x08, false};
    case Qt::Key_Tab: return {0x09, false};
    case Qt::Key_Return: return {0x0D, false};
    // Qt's Key_Enter is the keypad's key, and Windows marks that one extended. The navigation keys
    // below work the other way round: Left is extended unless it comes from the keypad.
    case Qt::Key_Enter: return {0x0D, true};
    case Qt::Key_Shift: return {0x10, false};
    case Qt::Key_Control: return {0x11, false};
    case Qt::Key_Escape: return {0x1B, false};
    case Qt::Key_Space: return {0x20, false};
    case Qt::Key_PageUp: return {0x21, !pad};
    case Qt::Key_PageDown: return {0x22, !pad};
    case Qt::Key_End: return {0x23, !pad};
    case Qt::Key_Home: return {0x24, !pad};
    case Qt::Key_Left: return {0x25, !pad};
    case Qt::Key_Up: return {0x26, !pad};
    case Qt::Key_Right: return {0x27, !pad};
    case Qt::Key_Down: return {0x28, !pad};
    case Qt::Key_Insert: return {0x2D, !pad};
    case Qt::Key_Delete: return {0x2E, !pad};
    // Code 0 makes keyPressEvent post no key-down; the text of such a key is still posted as
    // characters.
    default: return {};
    }
}

// Under the offscreen platform nobody can answer a message box, so saveClipboardPicture prints its
// error instead.
bool headless() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }
}  // namespace

void setPageInfoDialog(PageInfoDialog dialog) { pageInfoDialog() = std::move(dialog); }
void setGoToPageDialog(GoToPageDialog dialog) { goToPageDialog() = std::move(dialog); }

// Gathers the file's facts, sets the image's options, opens the kit view and only then gives it
// the image. With shownAtOnce the real zoom and level wait for showEvent; otherwise applyStartZoom
// runs here.
CImgviewView::CImgviewView(std::unique_ptr<CImgviewDoc> doc, viewer::CImgviewApp* app, int screenWidth,
                           QWidget* parent, bool shownAtOnce, QSize shownSize)
    : QWidget(parent), doc_(std::move(doc)), app_(app), screenWidth_(screenWidth) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // the kit view paints everything
    setFocusPolicy(Qt::StrongFocus);
    if (app_) {
        enhancement_ = app_->settings.enhancement;
        // A stored factor of 0 stands for fit page, the same reading setZoom gives to 0.
        zoom_ = app_->settings.scaleFactor == 0 ? viewer::zoom::kFitPage : app_->settings.scaleFactor;
    }
    // The error code keeps a failed lookup from throwing. If the time cannot be read, the current
    // time and size 0 are used; if only the size fails, the file's own time stays.
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(doc_->path(), ec);
    fileTime_ = ec ? std::time(nullptr)
                   : std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    const auto size = ec ? 0 : std::filesystem::file_size(doc_->path(), ec);
    fileSize_ = ec ? 0 : size;

    // The image's options, the zoom's among them, are set before the kit
    // view takes the image: it renders the page then (a fine page at 100 %
    // costs more than all the rest of the start). A view shown at once is
    // placed and resized while it is shown: it takes the image at the
    // smallest scale and the plainest level (its pixels are never shown),
    // which costs nothing, and its zoom and level when it shows.
    const std::int16_t img = image();
    count_ = doc_->pageCount();
    qq_SetCompressionOptions(img, std::int16_t(enhancement_));
    // page_ counts from 1 and the kit's pages from 0.
    qq_SetPage(img, std::int16_t(page_ - 1));
    qq_SetRotation(img, 0);
    qq_SetScalingOptions(img, 100, 100);
    // Sets widthFactor_, which both applyStartZoom and drawStartZoomAhead need below.
    readPageSize();
    view_ = qq_ViewOpen(vad32qq::windowid(this), 0, 0, 0, width(), std::max(0, height()), 0);
    qq_ViewSetScrollBars(view_, 1, 1);
    qq_ViewSetBackground(view_, 1);
    if (shownAtOnce) {
        if (!shownSize.isEmpty()) drawStartZoomAhead(shownSize);
        qq_SetCompressionOptions(img, 0);
        qq_SetScalingOptions(img, 1, 100);
        qq_ViewSetIdx(view_, img, 0);
        // From here until the first showEvent, resizeEvent only places the kit view and applies no
        // zoom.
        zoomPending_ = true;
    } else {
        applyStartZoom();
    }
    // Needs the open kit view, since it hands the stored tool defaults to it and reads back its
    // annotation and thumbnail modes.
    activated();
    // Set last, so that a resize arriving during construction does not reach the kit view.
    initialized_ = true;
}

// Gives the kit view its image at the zoom in zoom_. A percentage must be on the image before
// qq_ViewSetIdx, which renders with it; a fit goes along as that call's option instead. A non-zero
// result is a failure.
void CImgviewView::applyStartZoom() {
    const std::int16_t img = image();
    const viewer::KitZoom k = viewer::kitZoom(zoom_, widthFactor_);
    if (!k.fitOption) qq_SetScalingOptions(img, std::int16_t(k.scale), 100);
    if (qq_ViewSetIdx(view_, img, std::int16_t(k.fitOption)) != 0) {
        // A zoom the kit cannot show: the page at 100 %.
        QApplication::beep();
        qq_SetScalingOptions(img, 100, 100);
        qq_ViewSetIdx(view_, img, 0);
    }
}

// Has the page drawn in advance at the level and scale it will need when shown, then puts the
// image back to the plain level and smallest scale that the constructor relies on while the view
// is being placed.
void CImgviewView::drawStartZoomAhead(QSize size) {
    // The options applyStartZoom gives the image once the view shows at that
    // size, for the drawing only.
    const std::int16_t img = image();
    const viewer::KitZoom k = viewer::kitZoom(zoom_, widthFactor_);
    // A fit has to be worked out for the coming size, because the kit view still has the size it
    // was opened with. A percentage does not depend on the window and is used as it is.
    const int scale =
        k.fitOption ? vad32qq::fitscalefor(view_, img, std::int16_t(k.fitOption), size.width(), size.height()) : k.scale;
    // Outside 1 to 1000 nothing is drawn ahead and the options stay untouched; the page is then
    // simply rendered when the view shows.
    if (scale < 1 || scale > 1000) return;
    qq_SetCompressionOptions(img, std::int16_t(enhancement_));
    qq_SetScalingOptions(img, std::int16_t(scale), 100);
    ulvimaging::drawahead(img);
    qq_SetCompressionOptions(img, 0);
    qq_SetScalingOptions(img, 1, 100);
}

CImgviewView::~CImgviewView() {
    if (view_ >= 0) {
        // This reads from the kit view, so it must come before qq_ViewClose. doc_ is a member and
        // outlives this body, so the image can still be used here.
        deactivated();  // the tool defaults go back before the image closes
        qq_ViewClose(view_);
    }
}

// Reads the current page's size and derives widthFactor_ from it and the screen width. Pages can
// differ in size, so this has to follow every qq_SetPage and precede applyZoom.
void CImgviewView::readPageSize() {
    trueWidth_ = qq_GetTrueImgWidth(image());
    trueHeight_ = qq_GetTrueImgHeight(image());
    widthFactor_ = viewer::widthFactor(screenWidth_, trueWidth_);
}

// Connects the view to the document's image again and sends it everything the view remembers:
// page, rotation, level, thumbnail mode and zoom. The thumbnail mode is set before applyZoom,
// which acts on the thumbnails or the page accordingly.
void CImgviewView::rebind() {
    const std::int16_t img = image();
    count_ = doc_->pageCount();
    // If the document now has fewer pages, the view starts over: page 5 of a document that has 3
    // becomes page 1.
    if (page_ > count_ || page_ < 1) page_ = 1;
    qq_SetScalingOptions(img, 100, 100);
    qq_SetPage(img, std::int16_t(page_ - 1));
    readPageSize();
    qq_SetRotation(img, std::int16_t(viewer::rotationCode(rotation_)));
    qq_SetCompressionOptions(img, std::int16_t(enhancement_));
    qq_ViewSetIdx(view_, img, 0);
    if (thumbnails_) qq_ViewSetThumbnailMode(view_, 1);
    applyZoom();
    pageBarFirst_ = viewer::pageBarFirstFor(count_, pageBarFirst_, page_);
    emit statusChanged();
    emit pageBarChanged();
}

// Shows the image at zoom_ and returns 0 on success, non-zero on failure; setZoom relies on this
// to undo a zoom. A fit is an option of qq_ViewSetIdx, while a percentage is set on the image and
// needs a reload to appear.
int CImgviewView::applyZoom() {
    const std::int16_t img = image();
    const viewer::KitZoom k = viewer::kitZoom(zoom_, widthFactor_);
    if (thumbnails_) {
        // The thumbnails show at scale 100; the fits fit the thumbnail image.
        if (k.fitOption) return qq_ViewSetIdx(view_, qq_ViewGetThumbnailIdx(view_), 4) ? 1 : 0;
        qq_SetScalingOptions(img, 100, 100);
        return qq_ViewReload(view_);
    }
    if (k.fitOption) return qq_ViewSetIdx(view_, img, std::int16_t(k.fitOption)) ? 1 : 0;
    qq_SetScalingOptions(img, std::int16_t(k.scale), 100);
    return qq_ViewReload(view_);
}

// Changes to a page counted from 1. A false result leaves page_, the zoom and the page bar as they
// were and emits nothing, so a caller that has already moved the bar must announce that itself.
bool CImgviewView::showPage(int page) {
    if (page < 1 || page > count_) return false;
    if (qq_SetPage(image(), std::int16_t(page - 1)) == -1) return false;
    page_ = page;
    // Must come before applyZoom, which would otherwise convert the zoom with the previous page's
    // width factor.
    readPageSize();
    applyZoom();
    keepPageOnBar();
    emit statusChanged();
    return true;
}

void CImgviewView::keepPageOnBar() {
    pageBarFirst_ = viewer::pageBarFirstFor(count_, pageBarFirst_, page_);
    emit pageBarChanged();
}

// Moves only the numbers on the page bar; the page shown stays, and may then lie outside the bar.
void CImgviewView::shiftPageBar(int shift) {
    pageBarFirst_ = viewer::fillPageBar(count_, pageBarFirst_, shift).first;
    emit pageBarChanged();
}

// Applies a zoom and goes back to the old one, with a beep, if the kit refuses it. zoom_ is set
// first because applyZoom reads it, and the second applyZoom puts the old picture back.
void CImgviewView::setZoom(int value, bool skipIfSame) {
    // The two fits are applied again even when already current, because what they amount to
    // depends on the window and the page. An equal percentage would only cost a reload.
    if (skipIfSame && value == zoom_ && value != viewer::zoom::kFitPage && value != viewer::zoom::kFitWidth) return;
    if (value == 0) value = viewer::zoom::kFitPage;
    const int old = zoom_;
    zoom_ = value;
    if (applyZoom() != 0) {
        QApplication::beep();
        zoom_ = old;
        applyZoom();
    }
    emit statusChanged();
}

// With something selected in the kit view, the kit gets its own zoom command, posted to its
// window, and zoom_ is not touched here. Otherwise zoomStep finds the next zoom from zoom_ and the
// scale the image has now.
void CImgviewView::zoomIn() {
    if (qq_ViewAnythingSelected(view_, nullptr) != -1) {
        vad32qq::postmessage(qq_ViewGetWindow(view_), kWmCommand, QQ_CMD_ZOOM_IN, 0);
        return;
    }
    setZoom(viewer::zoomStep(zoom_, true, qq_GetScale(image()), widthFactor_));
}

void CImgviewView::zoomOut() {
    if (qq_ViewAnythingSelected(view_, nullptr) != -1) {
        vad32qq::postmessage(qq_ViewGetWindow(view_), kWmCommand, QQ_CMD_ZOOM_OUT, 0);
        return;
    }
    // Without a positive scale there is nothing to step down from.
    if (qq_GetScale(image()) <= 0) return;
    setZoom(viewer::zoomStep(zoom_, false, qq_GetScale(image()), widthFactor_));
}

// Adds a clockwise turn in degrees, so a left turn arrives as 270. rotation_ keeps degrees, and
// rotationCode converts them to the kit's own value.
void CImgviewView::rotate(int degrees) {
    rotation_ = viewer::addRotation(rotation_, degrees);
    qq_SetRotation(image(), std::int16_t(viewer::rotationCode(rotation_)));
    // A quarter turn swaps the page's width and height, so a fit has to be worked out again; for a
    // percentage this reloads the view.
    applyZoom();
    emit statusChanged();
}

// Sets the level on the image and reloads. If the reload fails and undo is set, the old level is
// put back and shown; without undo the new level stays in force even then.
void CImgviewView::setEnhancement(int level, bool undo) {
    const int old = enhancement_;
    enhancement_ = level;
    qq_SetCompressionOptions(image(), std::int16_t(level));
    if (qq_ViewReload(view_) != 0 && undo) {
        QApplication::beep();
        enhancement_ = old;
        qq_SetCompressionOptions(image(), std::int16_t(old));
        qq_ViewReload(view_);
    }
    emit statusChanged();
}

// Switches between thumbnails and page. An unchanged state returns early and emits nothing, so the
// notice cannot loop through a listener that calls back with the same value.
void CImgviewView::setThumbnails(bool on) {
    if (on == thumbnails_) return;
    thumbnails_ = on;
    emit thumbnailsChanged(on);
    qq_ViewSetThumbnailMode(view_, on ? 1 : 0);
    // applyZoom may have put the image at scale 100 for the thumbnails, so the page's own zoom is
    // set again. thumbnails_ is already false here, which makes applyZoom take its page branch.
    if (!on) applyZoom();
    emit statusChanged();
}

// Collects the values for the page information dialog, with limits that keep negative or missing
// kit results out of the unsigned fields.
viewer::PageFacts CImgviewView::pageFacts() const {
    viewer::PageFacts f;
    const std::int16_t img = doc_->image();
    f.fileName = doc_->path();
    f.page = unsigned(std::max(1, page_));
    f.pageCount = unsigned(std::max(0, count_));
    // The field has 32 bits, so a larger size is capped instead of wrapping: 5,000,000,000 bytes
    // are given as 4,294,967,295.
    f.fileSize = std::uint32_t(std::min<std::uint64_t>(fileSize_, UINT32_MAX));
    f.fileTime = fileTime_;
    f.widthPixels = unsigned(std::max(0, trueWidth_));
    f.heightPixels = unsigned(std::max(0, trueHeight_));
    const int hz = qq_GetHzDPI(img), vert = qq_GetVertDPI(img);
    // A missing resolution counts as 200 dpi, which also keeps the divisions below from dividing
    // by zero: 1700 pixels then give 8.5 inches.
    f.xResolution = unsigned(hz < 1 ? 200 : hz);
    f.yResolution = unsigned(vert < 1 ? 200 : vert);
    f.widthInches = float(f.widthPixels) / float(f.xResolution);
    f.heightInches = float(f.heightPixels) / float(f.yResolution);
    f.bitsPerPixel = unsigned(std::max<int>(1, qq_GetBitsPerPel(img)));
    // A positive zoom_ is taken as the percentage itself. For any other value the scale the kit is
    // using is converted back through the width factor.
    f.scalePercent = unsigned(std::max(0, zoom_ > 0 ? zoom_ : viewer::zoomFromKitScale(qq_GetScale(img), widthFactor_)));
    return f;
}

// Hands the application's tool defaults to this view, the counterpart of deactivated, which
// fetches them back. Calling the two in turn as views change lets the defaults follow the user
// from one view to the next.
void CImgviewView::activated() {
    if (view_ < 0) return;
    if (app_) {
        ToolDefaultsOfView target(view_);
        app_->settings.PushToolDefaults(view_, image(), target);
    }
    // The annotation display mode is the view's, applied again.
    annotationMode_ = qq_ViewGetAnnotationViewMode(view_);
    // A negative mode is not sent back to the kit.
    if (annotationMode_ >= 0) qq_ViewAnnChangeAnnotationViewMode(view_, std::uint16_t(annotationMode_), 0);
    // The kit's mode is taken as the truth here, and the signal goes out even when nothing
    // changed, so listeners match the view that is now active.
    thumbnails_ = qq_ViewGetThumbnailMode(view_) == 1;
    emit thumbnailsChanged(thumbnails_);
}

// Stores the view's tool defaults in the application's settings. Without a kit view or an
// application there is nothing to read from or write to.
void CImgviewView::deactivated() {
    if (view_ < 0 || !app_) return;
    ToolDefaultsOfView source(view_);
    app_->settings.PullToolDefaults(view_, image(), source);
}

// Answers for ids it does not know as well, so commandState first filters with isViewCommand. On
// the only page of a document both next and previous are off.
bool CImgviewView::isViewCommandEnabled(int command) const {
    if (command == viewcmd::NextPage) return !thumbnails_ && page_ < count_;
    if (command == viewcmd::PrevPage) return !thumbnails_ && page_ > 1;
    if (command == viewer::pagebar::kBack) return !thumbnails_ && viewer::canShiftBack(pageBarFirst_);
    if (command == viewer::pagebar::kForward) return !thumbnails_ && viewer::canShiftForward(count_, pageBarFirst_);
    // Depends on the clipboard alone, so it can be on while the thumbnails show.
    if (command == viewcmd::SavePicture) return clipboardFacts().image;
    if (command == viewcmd::GoToPage || command == viewcmd::ActualSize || command == viewcmd::FitWidth2 || command == viewcmd::FitPage2 ||
        command == viewcmd::Thumbnails || command == viewcmd::Background || command == viewcmd::PageInfo)
        return true;
    // Every other view command: enabled unless the thumbnails show.
    return !thumbnails_;
}

bool CImgviewView::isViewCommand(int command) {
    return (command >= viewer::pagebar::kFirstPage && command <= viewer::pagebar::kLastPage) ||
           zoomOfCommand(command) || enhancementOfCommand(command) >= 0 || command == viewcmd::NextPage ||
           command == viewcmd::PrevPage || command == viewcmd::GoToPage || command == viewcmd::ZoomIn || command == viewcmd::ZoomOut ||
           command == viewcmd::RotateRight || command == viewcmd::RotateLeft || command == viewcmd::Rotate180 ||
           command == viewcmd::Thumbnails || command == viewcmd::Background || command == viewcmd::PageInfo ||
           command == viewcmd::SavePicture || command == viewer::pagebar::kBack || command == viewer::pagebar::kForward;
}

// An empty result means the command is not one of this view's, which differs from a disabled one:
// OnCommand passes on the first and consumes the second.
std::optional<CommandState> CImgviewView::commandState(int command) const {
    const bool page = command >= viewer::pagebar::kFirstPage && command <= viewer::pagebar::kLastPage;
    const int zoomValue = zoomOfCommand(command);
    const int level = enhancementOfCommand(command);
    const bool known = isViewCommand(command);
    if (!known) return std::nullopt;
    CommandState s;
    s.enabled = isViewCommandEnabled(command);
    // A page button has no fixed page. With the bar moved, the same command stands for another
    // page, so the check is made on the page it maps to now.
    if (page) s.checked = viewer::pageOfCommand(command, count_, pageBarFirst_) == page_;
    // The fit and fixed zooms of the menu are checked when current; the
    // second fit commands of the bar are not.
    else if (zoomValue && command != viewcmd::FitWidth2 && command != viewcmd::FitPage2 && command != viewcmd::ActualSize)
        s.checked = zoomValue == zoom_;
    else if (level >= 0) s.checked = level == enhancement_;
    else if (command == viewcmd::Thumbnails) s.checked = thumbnails_;
    return s;
}

// Returns true when the command belongs to this view, even if it did nothing, and false when the
// caller should look elsewhere.
bool CImgviewView::OnCommand(int command) {
    if (annotationCommand(*this, command)) return true;
    const auto state = commandState(command);
    if (!state) return false;
    // A disabled command is consumed here, so it is neither run nor offered to anyone else.
    if (!state->enabled) return true;
    if (command >= viewer::pagebar::kFirstPage && command <= viewer::pagebar::kLastPage) {
        const int page = viewer::pageOfCommand(command, count_, pageBarFirst_);
        // The current page's button does nothing, which spares a new rendering.
        if (page != page_) showPage(page);
        return true;
    }
    if (const int z = zoomOfCommand(command)) {
        setZoom(z);
        return true;
    }
    if (const int level = enhancementOfCommand(command); level >= 0) {
        setEnhancement(level);
        return true;
    }
    switch (command) {
    case viewcmd::NextPage: nextPage(); break;
    case viewcmd::PrevPage: previousPage(); break;
    case viewcmd::GoToPage: goToPage(); break;
    // The bar moves by a whole set of its buttons at a time.
    case viewer::pagebar::kBack: shiftPageBar(-viewer::pagebar::kPages); break;
    case viewer::pagebar::kForward: shiftPageBar(viewer::pagebar::kPages); break;
    case viewcmd::ZoomIn: zoomIn(); break;
    case viewcmd::ZoomOut: zoomOut(); break;
    case viewcmd::RotateRight: rotate(90); break;
    case viewcmd::RotateLeft: rotate(270); break;
    case viewcmd::Rotate180: rotate(180); break;
    case viewcmd::Thumbnails: setThumbnails(!thumbnails_); break;
    case viewcmd::Background:
        background_ = !background_;
        // This setting belongs to the image, so the kit view has to be reloaded to show it.
        qq_SetBackground(image(), background_ ? 1 : 0);
        qq_ViewReload(view_);
        break;
    case viewcmd::PageInfo:
        if (pageInfoDialog()) pageInfoDialog()(this, pageFacts());
        break;
    case viewcmd::SavePicture: saveClipboardPicture(); break;
    default: break;
    }
    return true;
}

// Asks for a page, by the replaceable dialog if there is one. Page 0 stands for cancelled, and the
// check at the end also drops the current page and numbers out of range that the dialog returns.
void CImgviewView::goToPage() {
    int page = 0;
    if (goToPageDialog()) {
        page = goToPageDialog()(this, page_, count_);
    } else {
        bool ok = false;
        // The upper limit is at least 1, so the range stays valid when the document reports no
        // pages.
        page = QInputDialog::getInt(this, window()->windowTitle(), QString(), page_, 1, std::max(1, count_), 1, &ok);
        if (!ok) page = 0;
    }
    if (page >= 1 && page <= count_ && page != page_) showPage(page);
}

// Has the kit write the clipboard's picture to a file the user picks. Cancelling ends quietly, and
// so does success; only a failed write is reported.
void CImgviewView::saveClipboardPicture() {
    const auto text = [this](int id) { return app_ ? QString::fromStdU16String(app_->LoadViewerString(w32::UINT(id))) : QString(); };
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    QString filter = text(22);
    // A Windows filter "Name|*.bmp|" becomes "Name (*.bmp)".
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    // Names and patterns are taken in pairs, and a last part without a partner is dropped. With no
    // application the text is empty, no pair is found and the fixed bitmap filter below is used.
    for (int i = 0; i + 1 < parts.size(); i += 2) filters << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    if (filters.isEmpty()) filters << QStringLiteral("Bitmap (*.bmp)");
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().first();
    // The kit returns 0 for success.
    if (qq_PasteToFile(file.toLocal8Bit().constData(), 0) != 0) return;
    const QString failed = app_ ? QString::fromStdU16String(app_->cannotWriteText(file.toStdString())) : QString();
    if (headless()) std::fprintf(stderr, "viewer: %s\n", failed.toLocal8Bit().constData());
    else QMessageBox::critical(this, window()->windowTitle(), failed);
}

// Receives the kit view's notifications, which come as Qt events of their own type. All of that
// type end here, including those that call for no action.
bool CImgviewView::event(QEvent* e) {
    if (e->type() == vad32qq::ViewMessage::eventType()) {
        const auto* m = static_cast<vad32qq::ViewMessage*>(e);
        // The value is held at 1 or more because setZoom would read 0 as fit page. Passing false
        // for skipIfSame applies the zoom even if it equals zoom_.
        if (m->message == QQN_ZOOM) {
            // The kit's scale becomes the zoom; applied before the call returns.
            setZoom(std::max(1, viewer::zoomFromKitScale(int(m->lparam), widthFactor_)), false);
        } else if (m->message == QQN_THUMBPAGE) {
            // The thumbnails have to be off first, or applyZoom inside showPage would act on the
            // thumbnails instead of the page.
            setThumbnails(false);
            // The kit counts from 0, so a wparam of 4 opens page 5.
            const int page = int(m->wparam) + 1;
            pageBarFirst_ = viewer::pageBarFirstFor(count_, pageBarFirst_, page);
            // On success showPage announces the bar itself; only after a failure does the bar's
            // new start still need its signal.
            if (!showPage(page)) emit pageBarChanged();
        }
        return true;
    }
    return QWidget::event(e);
}

// Keeps the kit view the size of the widget, then applies the zoom again because a fit depends on
// that size.
void CImgviewView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (!initialized_ || view_ < 0) return;
    qq_ViewSetPosition(view_, 0, 0, 0, width(), std::max(0, height()), 28);
    if (zoomPending_) return;  // the sizes of its showing: the zoom comes when it shows
    applyZoom();
}

// Completes a start with shownAtOnce, at the first showing only; later showings find the flag
// cleared. The level goes to the image before applyStartZoom, since the kit renders when it takes
// the image.
void CImgviewView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!zoomPending_) return;
    zoomPending_ = false;
    qq_SetCompressionOptions(image(), std::int16_t(enhancement_));
    applyStartZoom();
    emit statusChanged();
}

// Scrolls by the wheel's angle, usually 120 a notch: turning it away from the user at y 300 gives
// 300 - 120 = 180, nearer the top. The event is accepted even if the position cannot be read, so
// parents do not scroll.
void CImgviewView::wheelEvent(QWheelEvent* e) {
    std::int32_t x = 0, y = 0;
    if (qq_ViewGetScrollPos(view_, &x, &y) == 0) qq_ViewSetScrollPos(view_, x, y - e->angleDelta().y());
    e->accept();
}

// Passes a key on to the kit's window in the two forms a Windows window expects, first the
// key-down and then its characters. Without a kit window Qt's own handling applies.
void CImgviewView::keyPressEvent(QKeyEvent* e) {
    const std::uint32_t window = qq_ViewGetWindow(view_);
    if (!window) return QWidget::keyPressEvent(e);
    const VirtualKey vk = virtualKey(*e);
    if (vk.code) vad32qq::postmessage(window, kWmKeyDown, vk.code, vk.extended ? kExtendedKey : 0);
    // Of the control characters only backspace, tab and return are sent. Ctrl+A, whose text is
    // 0x01, therefore arrives as key-down 0x41 without a character.
    for (const QChar c : e->text())
        if (c.unicode() >= 0x20 || c.unicode() == 0x08 || c.unicode() == 0x0D || c.unicode() == 0x09)
            vad32qq::postmessage(window, kWmChar, c.unicode(), 0);
    e->accept();
}

}  // namespace viewerui
