// CMainFrame: the viewer's main window. Documents are sub-windows of an MDI
// area; menus come from the resource module, the tool bar carries the page,
// zoom, rotation and print commands, the status bar the page and zoom
// panes. It is the window layer of the core (IViewerActions) and watches
// the core's window endpoint.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "viewer/app.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QSocketNotifier;
class QTimer;
class QToolBar;

namespace viewerui {

class CImgviewView;
class CPageBar;
class CFramePalette;

class CMainFrame : public QMainWindow, public viewer::IViewerActions {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Binds the core once it exists; builds the menus from its texts.
    void attach(viewer::CImgviewApp* app);
    // Before attach: the tool bars that start hidden are made once the
    // window is first on the screen (or when first asked for), not before.
    void holdHiddenBars() { holdBars_ = true; }
    // While a start builds the window and opens its document, the states of
    // the commands (menus, bars) are worked out once, when the start lets
    // them go or a modal window comes over the frame, not at every step.
    void holdCommandStates() { statesHeld_ = true; }
    void releaseCommandStates();

    // IViewerActions
    int openDocument(const std::string& path) override;
    bool printDocument(int document, const std::function<bool()>& dropped = {}) override;
    void closeDocument(int document) override;
    void exitViewer() override;
    int showOpenDialog() override;
    void bringToFront() override;
    void messageBox(const std::u16string& text, const std::u16string& caption, bool error) override;
    w32::LRESULT saveRequest(w32::ULONG_PTR request, const std::string& path) override;

    // A command by its number (menus, tool bar, tests): the active view
    // first, then the frame.
    void OnCommand(int command);
    CImgviewView* activeView() const;
    int documentCount() const;
    bool exitRequested() const { return exitRequested_; }
    // Every print of this session was made, and there was one: the print
    // road's exit status. A print that failed, or that the user cancelled,
    // was not made.
    bool printsMade() const { return printsMade_ > 0 && !printMissed_; }
    QString statusPageText() const;
    QString statusZoomText() const;
    QString statusClockText() const;
    // The page bar (tool bar 32772) and the thumbnail flag (the active view
    // shows thumbnails: the main tool bar is disabled).
    CPageBar* pageBar() const { return pageBar_; }
    bool thumbnailFlag() const { return thumbnails_; }
    void setThumbnailFlag(bool on);
    // The enabled and checked state of a menu command as the frame shows it.
    bool isCommandEnabled(int command) const;
    bool isCommandChecked(int command) const;
    // The annotation palette and its bars (after attach).
    CFramePalette* palette() const { return palette_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString text(int id) const;
    void buildMenus();
    // The commands 35271-35277 leave the menus (at build and on every activation).
    void removeRetiredCommands();
    void buildToolBar();
    void updateStatus();
    void updateCommandStates();
    // The page bar from the active view (emptied when none is active);
    // `show` shows it too.
    void fillPageBar(bool show = false);
    // The active view changed: the old one gives its tool defaults back.
    void viewActivated();
    bool saveModified(CImgviewView* view);
    // false when the annotations are still unsaved.
    bool save(CImgviewView* view, bool reopen);
    void exportDocument(CImgviewView* view);
    // true when it printed (not cancelled, not failed); noted for printsMade.
    bool print(CImgviewView* view, const std::function<bool()>& dropped = {});
    bool printOnce(CImgviewView* view, const std::function<bool()>& dropped);
    CImgviewView* viewOf(int document) const;
    // MAINWNDPOS: the placement start-up gives the window, and the one its close writes.
    void applyPlacement(const viewer::WindowPlacement& p);
    viewer::WindowPlacement currentPlacement() const;
    // The palette's commands (framepalette.cpp); false for any other.
    bool paletteCommand(int command);

    viewer::CImgviewApp* app_ = nullptr;
    QMdiArea* mdi_;
    QLabel* pagePane_;
    QLabel* zoomPane_;
    QLabel* clockPane_;
    QTimer* clock_;
    QToolBar* mainBar_ = nullptr;
    CPageBar* pageBar_ = nullptr;
    std::unique_ptr<CFramePalette> palette_;
    QPointer<CImgviewView> activeView_;
    bool thumbnails_ = false;
    QSocketNotifier* notifier_ = nullptr;
    std::map<int, QAction*> actions_;
    std::map<int, QMdiSubWindow*> documents_;
    int lastDocument_ = 0;
    bool exitRequested_ = false;
    bool painted_ = false;  // the window was first painted
    bool holdBars_ = false;
    bool statesHeld_ = false, statesPending_ = false;
    int printsMade_ = 0;
    bool printMissed_ = false;
};

}  // namespace viewerui
