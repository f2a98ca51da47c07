// CImgviewView: one document's window content. It does not draw the page
// itself: a view of the imaging kit covers its whole client area and shows
// the document's image with its annotations; this class drives it (pages,
// zoom, rotation, enhancement, thumbnails, scrolling, keys) and answers the
// view commands with their enabled and checked states.
#pragma once

#include <QWidget>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "document.h"
#include "viewer/dialogrules.h"

namespace viewer {
class CImgviewApp;
}

namespace viewerui {

// The enabled and checked state of a command (the menus and bars show it).
struct CommandState {
    bool enabled = true;
    bool checked = false;
};

class CImgviewView : public QWidget {
    Q_OBJECT
public:
    // Takes the opened document; the start-up zoom and enhancement, the
    // tool defaults and the texts come from the core (none: built-in
    // defaults, no texts). shownAtOnce: the view is shown right away, at a
    // size it does not have yet, so its page is rendered then, once; with
    // the size it will have (shownSize), that rendering begins at once, on
    // other threads, while the window lays the view out.
    CImgviewView(std::unique_ptr<CImgviewDoc> doc, viewer::CImgviewApp* app, int screenWidth,
                 QWidget* parent = nullptr, bool shownAtOnce = false, QSize shownSize = {});
    ~CImgviewView() override;

    CImgviewDoc& document() { return *doc_; }
    // The kit view (-1 before it exists) and the image it shows.
    std::int16_t viewHandle() const { return view_; }
    std::int16_t image() const { return doc_->image(); }

    // A view command; false when it is not one of this view's. A command
    // disabled now is taken (true) and does nothing.
    bool OnCommand(int command);
    // One of the commands a view answers.
    static bool isViewCommand(int command);
    // The state of a view command; none when it is not one of them.
    std::optional<CommandState> commandState(int command) const;

    int currentPage() const { return page_; }  // 1-based
    int pageCount() const { return count_; }
    int zoom() const { return zoom_; }
    int rotation() const { return rotation_; }
    int enhancement() const { return enhancement_; }
    double widthFactor() const { return widthFactor_; }
    bool thumbnails() const { return thumbnails_; }
    bool background() const { return background_; }
    // The first page of the page bar (1-based).
    int pageBarFirst() const { return pageBarFirst_; }

    // false when the kit refused the page (the current one stays).
    bool showPage(int page);
    bool nextPage() { return page_ < count_ && showPage(page_ + 1); }
    bool previousPage() { return page_ > 1 && showPage(page_ - 1); }
    // The value, kept only when the kit can display it.
    void setZoom(int value, bool skipIfSame = true);
    void zoomIn();
    void zoomOut();
    void rotate(int degrees);
    // With undo, a level the kit cannot show beeps and returns.
    void setEnhancement(int level, bool undo = true);
    void setThumbnails(bool on);
    // Opens the document again after a save (the image handle is new).
    void rebind();

    // What the page information shows (the resolutions 200 when unknown).
    viewer::PageFacts pageFacts() const;

    // The view became active or stopped being: the tool defaults go to the
    // kit view and come back, the annotation display mode is applied again.
    void activated();
    void deactivated();

signals:
    // Page, zoom, rotation or enhancement changed (panes, zoom box, states).
    void statusChanged();
    // The page bar's first page or the current page changed.
    void pageBarChanged();
    // The view entered or left the thumbnails.
    void thumbnailsChanged(bool on);
    // The annotations' selection changed or an annotation command ran: the
    // commands' states (and so the menus' shortcuts) follow.
    void commandsChanged();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The kit call of the current zoom; nonzero when the view cannot show it.
    int applyZoom();
    // The start-up zoom on the newly bound page; one the kit cannot show
    // gives the page at 100 %.
    void applyStartZoom();
    void drawStartZoomAhead(QSize size);
    void readPageSize();
    void shiftPageBar(int shift);
    void keepPageOnBar();
    bool isViewCommandEnabled(int command) const;
    void saveClipboardPicture();
    void goToPage();

    std::unique_ptr<CImgviewDoc> doc_;
    viewer::CImgviewApp* app_;
    std::int16_t view_ = -1;
    bool initialized_ = false;
    bool zoomPending_ = false;  // the start-up zoom waits for the view to show
    int page_ = 1;
    int count_ = 0;
    int pageBarFirst_ = 1;
    int zoom_ = -3;
    int rotation_ = 0;
    int enhancement_ = 1;
    int screenWidth_;
    int trueWidth_ = 0, trueHeight_ = 0;
    double widthFactor_ = 1.0;
    bool thumbnails_ = false;
    bool background_ = false;
    int annotationMode_ = 0;
    std::time_t fileTime_ = 0;
    std::uint64_t fileSize_ = 0;
};

// The page information dialog, which another module installs; without one
// the command does nothing.
using PageInfoDialog = std::function<void(QWidget* parent, const viewer::PageFacts& facts)>;
void setPageInfoDialog(PageInfoDialog dialog);
// The go-to-page dialog (pages 1..count): the chosen page, 0 when cancelled.
// Without one a plain number entry asks.
using GoToPageDialog = std::function<int(QWidget* parent, int currentPage, int pageCount)>;
void setGoToPageDialog(GoToPageDialog dialog);

}  // namespace viewerui
