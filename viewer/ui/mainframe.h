// CMainFrame: the viewer's main window. Documents are sub-windows of an MDI
// area; menus come from the resource module, the tool bar carries the page,
// zoom, rotation and print commands, the status bar the page and zoom
// panes. It is the window layer of the core (IViewerActions) and watches
// the core's window endpoint.
#pragma once

#include <QMainWindow>

#include <map>
#include <memory>
#include <string>

#include "viewer/app.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QSocketNotifier;

namespace viewerui {

class CImgviewView;

class CMainFrame : public QMainWindow, public viewer::IViewerActions {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Binds the core once it exists; builds the menus from its texts.
    void attach(viewer::CImgviewApp* app);

    // IViewerActions
    int openDocument(const std::string& path) override;
    void printDocument(int document) override;
    void closeDocument(int document) override;
    void exitViewer() override;
    void showOpenDialog() override;
    void bringToFront() override;
    void messageBox(const std::u16string& text, const std::u16string& caption, bool error) override;
    w32::LRESULT saveRequest(w32::ULONG_PTR request, const std::string& path) override;

    // A command by its number (menus, tool bar, tests).
    void OnCommand(int command);
    CImgviewView* activeView() const;
    int documentCount() const;
    bool exitRequested() const { return exitRequested_; }
    // A print of this session failed (the print road's exit status).
    bool printFailed() const { return printFailed_; }
    QString statusPageText() const;
    QString statusZoomText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString text(int id) const;
    void buildMenus();
    void buildToolBar();
    void updateStatus();
    bool saveModified(CImgviewView* view);
    // false when the annotations are still unsaved.
    bool save(CImgviewView* view, bool reopen);
    void exportDocument(CImgviewView* view);
    void print(CImgviewView* view);
    CImgviewView* viewOf(int document) const;
    // MAINWNDPOS: the placement start-up gives the window, and the one its close writes.
    void applyPlacement(const viewer::WindowPlacement& p);
    viewer::WindowPlacement currentPlacement() const;

    viewer::CImgviewApp* app_ = nullptr;
    QMdiArea* mdi_;
    QLabel* pagePane_;
    QLabel* zoomPane_;
    QSocketNotifier* notifier_ = nullptr;
    std::map<int, QAction*> actions_;
    std::map<int, QMdiSubWindow*> documents_;
    int lastDocument_ = 0;
    bool exitRequested_ = false;
    bool printFailed_ = false;
};

}  // namespace viewerui
