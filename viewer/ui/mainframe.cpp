/*
 * Runs the viewer's main window, which holds the documents as tabs of an MDI area, and routes
 * commands between the palette, the settings, the frame itself and the active view. The
 * constructor makes only what needs no application; attach supplies it and builds the menus, tool
 * bars and page bar. openDocument files each document under a number in documents_, and its view's
 * signals refresh the panes, the page bar and the command states. viewActivated keeps activeView_
 * and the shared bars in step with the current tab. A BusyGuard covers printing and burn-ins.
 */
#include "mainframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include "busyguard.h"
#include "clipboardfacts.h"
#include "help.h"
#include "idlework.h"
#include "dialogs/filedialog.h"
#include "dialogs/numberdialogs.h"
#include "dialogs/pageinfo.h"
#include "framepalette.h"
#include "imgview.h"
#include "pagebar.h"
#include "printing.h"
#include "printmodule.h"
#include "uikit/resdialog.h"
#include "uikit/resmenu.h"
#include "ulvimaging/imaging.h"
#include "vad32qq/view.h"
#include "viewer/pagebar.h"
#include "viewer/statuspanes.h"
#include "viewer/wire.h"
#include "viewer/zoom.h"
#include "ulvhlps/registry.h"
#include "w32/text.h"

namespace viewerui {

namespace cmd {
// buildMenus passes the item ids of the menu resource to OnCommand unchanged, so a number here
// must equal the id in the resource.
enum : int {
    New = 57600, Open = 57601, SnapStep = 34003, About = 57664, Close = 57602, Save = 57603, SaveAs = 57604, Print = 57607, Exit = 57665, Export = 35267,
    PrintView = 35000, NextPage = 32779, PrevPage = 32780, ZoomIn = 34001, ZoomOut = 34000, RotateRight = 32782,
    PageBar = viewer::pagebar::kBarId,
};
}  // namespace cmd

namespace {
QString q(const std::u16string& s) { return QString::fromStdU16String(s); }

// ExportProperties/TIFReverseBits of the profile, 1 when not set.
bool tifReverseBits() {
    ulvhlps::registry_c key(ulvhlps::registry_c::currentuser);
    std::u16string path = std::u16string(viewer::kProfileKey) + u"\\ExportProperties";
    // Starts at 1, so a key that cannot be opened gives true.
    w32::DWORD value = 1;
    if (key.open(reinterpret_cast<const w32::WCHAR*>(path.c_str()), ulvhlps::registry_c::readaccess))
        key.getdword(reinterpret_cast<const w32::WCHAR*>(u"TIFReverseBits"), &value);
    return value != 0;
}
}  // namespace

// The three panes are made without a parent. attach hands them to the status bar, which owns them
// from then on; until then the destructor has to delete them.
CMainFrame::CMainFrame()
    : mdi_(new QMdiArea(this)), pagePane_(new QLabel), zoomPane_(new QLabel), clockPane_(new QLabel),
      clock_(new QTimer(this)) {
    setObjectName(QStringLiteral("BrevonixViewer"));
    mdi_->setViewMode(QMdiArea::TabbedView);
    mdi_->setDocumentMode(true);
    setCentralWidget(mdi_);
    // The status bar is built in attach: it is the frame's first text, and
    // by then the font database is read (runViewer).
    // The clock pane: a coarse timer stands in for the idle time.
    connect(clock_, &QTimer::timeout, this, [this] { clockPane_->setText(statusClockText()); });
    clock_->start(1000);
    startIdleWork(this);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { viewActivated(); });
    // The clipboard picture's command follows the clipboard.
    onClipboardChange(this, [this] { updateCommandStates(); });
    resize(900, 700);
}

CMainFrame::~CMainFrame() {
    // A frame never attached still owns its status panes.
    for (QLabel* pane : {pagePane_, zoomPane_, clockPane_})
        if (!pane->parent()) delete pane;
    // The documents close their images before the layer goes.
    auto documents = std::move(documents_);
    documents_.clear();
    for (auto& [id, sub] : documents) {
        // Disconnected first, since deleting the window would otherwise run its destroyed handler,
        // which calls viewActivated on a frame that is being torn down.
        disconnect(sub, nullptr, this, nullptr);
        delete sub;
    }
}

// Must run once before the menus and bars can work. The order matters: text() gives empty strings
// until app_ is set, buildToolBar hands the actions made by buildMenus to the palette, and the
// page bar is inserted through the palette that buildToolBar creates.
void CMainFrame::attach(viewer::CImgviewApp* app) {
    app_ = app;
    statusBar()->addPermanentWidget(pagePane_);
    statusBar()->addPermanentWidget(zoomPane_);
    statusBar()->addPermanentWidget(clockPane_);
    clockPane_->setText(statusClockText());
    qq_SetLanguage(std::int16_t(app_->languageNumber()));
    applyPlacement(app_->settings.placement);
    // The views' page information and go-to-page dialogs, from the resource module.
    const w32::HMODULE module = app_->resources();
    setPageInfoDialog([module](QWidget* parent, const viewer::PageFacts& facts) { showPageInfo(parent, module, facts); });
    setGoToPageDialog(
        [module](QWidget* parent, int current, int count) { return askGotoPage(parent, module, count, current); });
    setWindowTitle(text(0xE000).isEmpty() ? QStringLiteral("Brevonix Viewer") : text(0xE000));
    buildMenus();
    buildToolBar();
    pageBar_ = new CPageBar(text(201).isEmpty() ? QStringLiteral("Page") : text(201), this);
    pageBar_->setCommandHandler([this](int command) { OnCommand(command); });
    palette_->bars().insertPageBar(*this, pageBar_);
    // Stays hidden until a view becomes active; viewActivated then fills and shows it.
    pageBar_->hide();
    if (auto* endpoint = app_->endpoint()) {
        // Requests to the endpoint are dispatched from this thread's event loop whenever its
        // descriptor becomes readable, so they never run in parallel with the frame's own code.
        notifier_ = new QSocketNotifier(endpoint->fd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            if (app_ && app_->endpoint()) app_->endpoint()->dispatch();
        });
    }
    updateStatus();
}

QString CMainFrame::text(int id) const { return app_ ? q(app_->LoadViewerString(w32::UINT(id))) : QString(); }

void CMainFrame::buildMenus() {
    auto module = ulvhlps::res::find(app_->resources());
    if (!module) return;
    auto menu = module->menus.find(128);
    if (menu == module->menus.end()) return;
    for (const auto& top : menu->second.items) {
        // Only popups become menus of the menu bar; a plain item at the top level is skipped.
        if (top.type != ulvhlps::res::menuitem::kind::popup) continue;
        QMenu* m = menuBar()->addMenu(q(top.text));
        uikit::fillMenu(m, top.children, [this](QMenu*, QAction* action, const ulvhlps::res::menuitem& it) {
            const int command = int(it.id);
            const std::u16string& t = it.text;
            // The part after a tab is the shortcut: an item text of Print, a tab and Ctrl+P gives
            // the action the shortcut Ctrl+P. A text without a tab gets none.
            if (auto tab = t.find(u'\t'); tab != std::u16string::npos)
                action->setShortcut(QKeySequence(q(t.substr(tab + 1))));
            connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
            // The action belongs to the frame as well as to its menu, so removing a command means
            // taking it off both.
            addAction(action);
            actions_[command] = action;
        });
    }
    removeRetiredCommands();
}

void CMainFrame::removeRetiredCommands() {
    // Commands a menu resource may still carry that this viewer never runs.
    static constexpr int kRetired[] = {35271, 35272, 35273, 35277, 35274, 35275, 35276};
    for (int command : kRetired) {
        auto it = actions_.find(command);
        if (it == actions_.end()) continue;
        QAction* action = it->second;
        // Dropped from the map before the action is deleted, so updateCommandStates cannot reach a
        // dying action. Later calls find nothing under the number and pass over it.
        actions_.erase(it);
        for (QObject* o : action->associatedObjects())
            if (auto* w = qobject_cast<QWidget*>(o)) w->removeAction(action);
        removeAction(action);
        action->deleteLater();
    }
}

// The palette knows the frame only through these callbacks. Its buttons therefore take the same
// path through OnCommand as the menus, and show the same enabled and checked states.
void CMainFrame::buildToolBar() {
    // The main bar with the zoom box and the palette bars.
    CFramePalette::Frame frame;
    frame.window = this;
    frame.command = [this](int command) { OnCommand(command); };
    frame.activeView = [this] { return activeView(); };
    frame.message = [this](int id) { messageBox(app_->LoadViewerString(w32::UINT(id)), u"", false); };
    frame.enabled = [this](int command) { return isCommandEnabled(command); };
    frame.checked = [this](int command) { return isCommandChecked(command); };
    frame.holdHiddenBars = holdBars_;
    // Bars that are held back are made only after the first paint (see event), so the busy guard
    // is told about them at that point.
    frame.heldBuilt = [this] { BusyGuard::coverBars(*this); };
    palette_ = std::make_unique<CFramePalette>(std::move(frame), app_);
    mainBar_ = palette_->bars().mainBar();
    palette_->applyMenuImages(actions_);
}

// When the area reports no active window, the last one in its list counts as active, so commands
// still have a target. Null only when there is no document or the window holds no such view.
CImgviewView* CMainFrame::activeView() const {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    if (!sub && !mdi_->subWindowList().isEmpty()) sub = mdi_->subWindowList().last();
    return sub ? qobject_cast<CImgviewView*>(sub->widget()) : nullptr;
}

int CMainFrame::documentCount() const { return int(documents_.size()); }

// Document 0 stands for the active view; a number that is no longer in the map gives null.
CImgviewView* CMainFrame::viewOf(int document) const {
    if (document == 0) return activeView();
    auto it = documents_.find(document);
    return it == documents_.end() ? nullptr : qobject_cast<CImgviewView*>(it->second->widget());
}

// Returns the new document's number, or 0 when it could not be opened. A failure is reported here,
// so callers need not tell the user again. The file is opened before any window is made, so a
// failed one leaves no empty tab.
int CMainFrame::openDocument(const std::string& path) {
    auto doc = std::make_unique<CImgviewDoc>();
    const bool blank = path == kBlankPage;
    if (!(blank ? doc->OnNewDocument() : doc->OnOpenDocument(path))) {
        messageBox(app_ ? app_->cannotOpenText(blank ? text(49).toStdString() : path)
                        : u"The file " + QString::fromStdString(path).toStdU16String() + u" cannot be opened.",
                   u"", true);
        return 0;
    }
    const int screenWidth = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().width() : 1728;
    // In a shown frame the view shows at once (maximised below), as wide as
    // the tabbed area's viewport (its tabs, shown with the first view, take
    // some of the height).
    auto* view = new CImgviewView(std::move(doc), app_, screenWidth, nullptr, isVisible(),
                                  isVisible() ? mdi_->viewport()->size() : QSize());
    if (palette_) palette_->viewCreated(view);
    // This and the next three handlers ignore a view that is not the active one; a change in a
    // background tab would otherwise overwrite the panes and bars of the document in front.
    connect(view, &CImgviewView::statusChanged, this, [this, view] {
        if (view == activeView()) updateStatus();
    });
    connect(view, &CImgviewView::pageBarChanged, this, [this, view] {
        if (view == activeView()) fillPageBar();
    });
    connect(view, &CImgviewView::commandsChanged, this, [this, view] {
        if (view == activeView()) updateCommandStates();
    });
    connect(view, &CImgviewView::thumbnailsChanged, this, [this, view](bool on) {
        if (view == activeView()) setThumbnailFlag(on);
    });
    QMdiSubWindow* sub = mdi_->addSubWindow(view);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(blank ? text(49) : QString::fromStdString(std::filesystem::path(path).filename().string()));
    // Numbers count upwards and are not given out again after a document closes, so an old number
    // cannot reach a newer document.
    const int id = ++lastDocument_;
    documents_[id] = sub;
    // Covers windows that go by themselves, as WA_DeleteOnClose makes them do when closed. When
    // closeDocument deletes one, its entry is already gone and the erase does nothing.
    connect(sub, &QObject::destroyed, this, [this, id] {
        documents_.erase(id);
        viewActivated();
    });
    sub->showMaximized();
    mdi_->setActiveSubWindow(sub);
    updateStatus();
    return id;
}

bool CMainFrame::printDocument(int document, const std::function<bool()>& dropped) {
    CImgviewView* view = viewOf(document);
    return view && print(view, dropped);
}

void CMainFrame::closeDocument(int document) {
    auto it = document == 0 ? documents_.end() : documents_.find(document);
    QMdiSubWindow* sub = document == 0 ? mdi_->activeSubWindow() : (it == documents_.end() ? nullptr : it->second);
    if (!sub) return;
    // Cancel at the question, or a save that failed, leaves the document open.
    if (auto* view = qobject_cast<CImgviewView*>(sub->widget()); view && !saveModified(view)) return;
    // Searched by window, because document 0 means the active one and then no map position is
    // known.
    for (auto d = documents_.begin(); d != documents_.end(); ++d)
        if (d->second == sub) {
            documents_.erase(d);
            break;
        }
    // Deleted directly rather than closed, so the view and its document are gone before the next
    // window is chosen.
    delete sub;
    // The area shows the next document restored, not over the whole area:
    // it is maximised again, as every document is.
    QMdiSubWindow* next = mdi_->activeSubWindow();
    if (!next && !mdi_->subWindowList().isEmpty()) next = mdi_->subWindowList().last();
    if (next) next->showMaximized();
    viewActivated();
}

void CMainFrame::exitViewer() {
    // Lets closeEvent through even while a print or burn-in runs. It is set back when the user
    // cancels at a modified document.
    exitRequested_ = true;
    // Queued, so the caller gets its return before dialogs are cancelled and the window closes.
    QTimer::singleShot(0, this, [this] {
        // A dialog that shows (the open dialog of a start, a print dialog)
        // is cancelled first: its loop would otherwise keep the viewer
        // running after the exit was confirmed.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !w->isModal()) continue;
            if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
            else w->close();
        }
        close();
    });
}

// 0 both when the dialog was cancelled and when the chosen file could not be opened.
int CMainFrame::showOpenDialog() {
    QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                QStringLiteral("Fax documents (*.tif *.fax *.ano *.cvr);;All files (*)"));
    return file.isEmpty() ? 0 : openDocument(file.toStdString());
}

void CMainFrame::bringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void CMainFrame::messageBox(const std::u16string& message, const std::u16string& caption, bool error) {
    const QString title = caption.empty() ? windowTitle() : q(caption);
    // The variable counts here as soon as it exists, even when empty, whereas printOnce needs a
    // value in it to print without a dialog.
    if (std::getenv("ULV_VIEWER_PRINTER") || QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // No one to answer a box: the text goes to stderr.
        std::fprintf(stderr, "viewer: %s\n", q(message).toLocal8Bit().constData());
        return;
    }
    if (error) QMessageBox::critical(this, title, q(message));
    else QMessageBox::information(this, title, q(message));
}

// True when closing may go on: nothing was modified, the changes were discarded, or the save
// succeeded. False stops closeDocument and closeEvent alike.
bool CMainFrame::saveModified(CImgviewView* view) {
    CImgviewDoc& doc = view->document();
    if (!doc.isDirty()) return true;
    // With no one to ask, closing goes on without saving.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return true;
    QString name = QString::fromStdString(doc.path());
    QString question = text(21);
    question.replace(QStringLiteral("%s"), name);
    auto answer = QMessageBox::question(this, windowTitle(), question,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::No) {
        doc.discardChanges();
        return true;
    }
    // The document is closing: it is saved, not opened again.
    return save(view, false);
}

// With reopen the document is opened again after the save and the view takes its new image handle;
// a document that is closing skips both.
bool CMainFrame::save(CImgviewView* view, bool reopen) {
    CImgviewDoc& doc = view->document();
    std::string target;
    auto result = doc.save([this] {
        return QMessageBox::question(this, windowTitle(), text(62), QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }, reopen, &target);
    switch (result) {
    // exportDocument returns no result, so the dirty flag tells how it went: after a cancelled
    // export it is still set, the result is false and the document stays open.
    case CImgviewDoc::SaveResult::NoFile: exportDocument(view); return !doc.isDirty();
    case CImgviewDoc::SaveResult::Failed: messageBox(app_->cannotWriteText(target, doc.writeError()), u"", true); return false;
    default: break;
    }
    // The document was opened again: show it anew.
    if (reopen && doc.isOpen()) view->rebind();
    return true;
}

// Asks again for as long as the chosen name is one the document refuses (an annotation name or its
// own path). Cancelling, success and a failed write all end the loop.
void CMainFrame::exportDocument(CImgviewView* view) {
    for (;;) {
        CMyFileDialog dialog(false, QStringLiteral("fax"), text(49), text(47), this);
        dialog.setTemplate(uikit::findDialogTemplate(app_ ? app_->resources() : nullptr, 102).get());
        dialog.setWindowTitle(text(50));
        dialog.setFilterIndex(1);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        const QString file = dialog.selectedFiles().front();
        const int index = dialog.filterIndex();
        const bool reverse = tifReverseBits();
        // The bit order is remembered for filters 1 and 2; filter 3 and those from 4 up leave the
        // setting alone.
        if (app_ && index != 3 && index < 4) app_->settings.reverseBitOrder = std::int16_t(reverse ? 1 : 0);
        // The option box: the annotations' display mode 0 while exporting when set, else 1.
        const std::int16_t kitView = view->viewHandle();
        // Read before the export changes it, so that it can be put back. -1 means there is no kit
        // view and nothing to restore.
        const std::int16_t shownMode = kitView >= 0 ? qq_ViewGetAnnotationViewMode(kitView) : -1;
        const std::uint16_t exportMode = dialog.flag ? 0 : 1;
        if (kitView >= 0) qq_ViewAnnChangeAnnotationViewMode(kitView, exportMode, 0);
        CImgviewDoc::ExportResult r;
        {
            std::optional<BusyGuard> busy;
            if (index != 6) busy.emplace(*this);  // a burn-in
            r = view->document().exportTo(file.toStdString(), index, reverse);
        }
        // With mode 2 shown and the option box off, the export runs in mode 1 and the view returns
        // to 2. With mode 1 shown nothing changed, and the second call is left out.
        if (shownMode >= 0 && shownMode != exportMode)
            qq_ViewAnnChangeAnnotationViewMode(kitView, static_cast<std::uint16_t>(shownMode), 0);
        if (r == CImgviewDoc::ExportResult::AnnotationName) { messageBox(app_->LoadViewerString(51), u"", true); continue; }
        if (r == CImgviewDoc::ExportResult::OwnPath) { messageBox(app_->LoadViewerString(73), u"", true); continue; }
        if (r == CImgviewDoc::ExportResult::Failed)
            messageBox(app_->cannotWriteText(file.toStdString(), view->document().writeError()), u"", true);
        return;
    }
}

// Both results are recorded for the whole run. A cancelled dialog counts as missed just as a
// failed print does, and a later success does not clear printMissed_.
bool CMainFrame::print(CImgviewView* view, const std::function<bool()>& dropped) {
    const bool printed = printOnce(view, dropped);
    if (printed) ++printsMade_;
    else printMissed_ = true;
    return printed;
}

bool CMainFrame::printOnce(CImgviewView* view, const std::function<bool()>& dropped) {
    CImgviewDoc& doc = view->document();
    // dropped is optional and tells whether the print is no longer wanted; an empty function means
    // it still is. It is asked before the bars go off, and the dialog gets it too.
    auto isDropped = [&] { return dropped && dropped(); };
    if (isDropped()) return false;
    // Menus, tool bars and the window's Close stay off while the kit prints.
    BusyGuard busy(*this);
    // A printer named in the environment prints without any dialog.
    if (const char* target = std::getenv("ULV_VIEWER_PRINTER"); target && *target) return printHeadless(doc, target);
    std::string why;
    const viewerprint::Functions* printers = viewerprint::functions(&why);
    if (!printers) {
        messageBox(w32::text::utf8ToUtf16("No printing: " + why), u"", true);
        return false;
    }
    // The dialog's print to a file goes through the writer as every file
    // the user names does.
    PrintOutcome out;
    std::string file, error;
    // The dialog is given the printing itself as a callback. Its results come back through the
    // captured out, file and error, which are looked at only after the dialog has returned true.
    const bool chosen = printers->dialog(this, doc.pageCount(), dropped, [&](const viewerprint::Choice& c) {
        file = c.file;
        // A choice without a printer is a print to a file, the one case that can fill error.
        out = c.printer ? viewerui::printDocument(doc, *c.printer, c.first, c.last)
                        : viewerui::printToFile(doc, c.layout, c.resolution, c.file, c.first, c.last, &error);
    });
    if (!chosen) return false;
    if (out.annotationsLeftOut) messageBox(app_->LoadViewerString(74), u"", false);
    if (!error.empty()) messageBox(app_->cannotWriteText(file, error), u"", true);
    return out.printed;
}

// Gives the page count of the written document, or -1 when no document is open or the write
// failed. The bars go off only for a request that burns annotations in.
w32::LRESULT CMainFrame::saveRequest(w32::ULONG_PTR request, const std::string& path) {
    CImgviewView* view = activeView();
    if (!view || !view->document().isOpen()) return -1;
    std::optional<BusyGuard> busy;
    if (CImgviewDoc::isBurnInRequest(request)) busy.emplace(*this);
    return view->document().writeForRequest(request, path) ? view->pageCount() : -1;
}

// The first taker wins, in this order: palette, start-up settings, the frame's own commands, the
// view, then saving, exporting and printing. A view also takes its commands while they are
// disabled, so these do not fall through to the last switch.
void CMainFrame::OnCommand(int command) {
    if (paletteCommand(command)) return;
    // The start-up zoom and enhancement: what new views get.
    if (app_ && app_->settings.onCommand(command)) {
        updateCommandStates();
        return;
    }
    CImgviewView* view = activeView();
    switch (command) {
    case cmd::New: openDocument(kBlankPage); return;
    case cmd::Open: showOpenDialog(); return;
    case cmd::About:
        if (app_) {
            uikit::CResourceDialog dialog(uikit::findDialogTemplate(app_->resources(), 100).get(), this);
            if (auto* ok = dialog.get<QPushButton>(1)) connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
            dialog.exec();
        }
        return;
    case cmd::SnapStep:
        if (app_) {
            // The step new snapping takes; the views keep what they snap to.
            CInitSnapValDlg dialog(app_->resources(), this);
            dialog.step = app_->settings.snapValue;
            if (dialog.exec() == QDialog::Accepted) app_->settings.setSnapValue(dialog.step);
        }
        return;
    case viewer::kCmdHelpIndex:
        if (app_) openHelp(app_->programFolder());
        return;
    // Unlike exitViewer this does not set exitRequested_, so closeEvent still ignores it while a
    // print or burn-in runs.
    case cmd::Exit: close(); return;
    case cmd::Close: closeDocument(0); return;
    case cmd::PageBar:
        if (!pageBar_) return;
        if (pageBar_->isVisible()) pageBar_->hide();
        else fillPageBar(true);
        updateCommandStates();
        return;
    default: break;
    }
    // Everything below needs a document and is dropped without one.
    if (!view) return;
    if (view->OnCommand(command)) return;
    switch (command) {
    case cmd::Save: save(view, true); return;
    case cmd::SaveAs:
    case cmd::Export: exportDocument(view); return;
    case cmd::Print:
    case cmd::PrintView: print(view); return;
    default: break;
    }
}

// The palette's answer comes first. A view's command needs an active view and is disabled without
// one; a number that none of the checks knows counts as enabled.
bool CMainFrame::isCommandEnabled(int command) const {
    if (auto s = palette_ ? palette_->commandState(command) : std::nullopt) return s->enabled;
    if (command == cmd::PageBar) return true;
    CImgviewView* view = activeView();
    if (CImgviewView::isViewCommand(command)) {
        auto state = view ? view->commandState(command) : std::nullopt;
        return state && state->enabled;
    }
    return true;
}

bool CMainFrame::isCommandChecked(int command) const {
    if (auto s = palette_ ? palette_->commandState(command) : std::nullopt) return s->checked;
    if (command == cmd::PageBar) return pageBar_ && pageBar_->isVisible();
    // The frame's own flag, kept by setThumbnailFlag, answers here rather than the view.
    if (command == 32771) return thumbnails_;
    // These commands set what new views start with, so their check marks come from the settings
    // and not from the active view's present zoom or enhancement.
    if (viewer::CViewerSettings::enhancementOfCommand(command) || viewer::CViewerSettings::zoomOfCommand(command))
        return app_ && app_->settings.isChecked(command);
    CImgviewView* view = activeView();
    auto state = view ? view->commandState(command) : std::nullopt;
    return state && state->checked;
}

// While the states are held, any number of calls leaves just one update to be made, which
// releaseCommandStates runs.
void CMainFrame::updateCommandStates() {
    if (statesHeld_) {
        statesPending_ = true;
        return;
    }
    for (auto& [command, action] : actions_) {
        action->setEnabled(isCommandEnabled(command));
        const bool checked = isCommandChecked(command);
        // An action becomes checkable the first time it is checked and stays so. One that never
        // was checked remains a plain item. setChecked does not emit triggered, so no command runs
        // from here.
        if (checked || action->isCheckable()) {
            action->setCheckable(true);
            action->setChecked(checked);
        }
    }
    if (palette_) palette_->updateStates();
    if (pageBar_)
        pageBar_->updateStates([this](int command) { return std::pair{isCommandEnabled(command), isCommandChecked(command)}; });
}

void CMainFrame::releaseCommandStates() {
    statesHeld_ = false;
    if (!statesPending_) return;
    statesPending_ = false;
    updateCommandStates();
}

// The flag follows the active view: it is set by that view's signal and again on each change of
// tab. The main bar is off for as long as the thumbnails show.
void CMainFrame::setThumbnailFlag(bool on) {
    thumbnails_ = on;
    if (palette_) palette_->setThumbnailFlag(on);
    if (mainBar_) mainBar_->setEnabled(!on);
    if (on) {
        if (CImgviewView* view = activeView(); view && app_ && (app_->settings.toolBarMode == 1 || app_->settings.toolBarMode == 2))
            view->setFocus();
    }
    updateCommandStates();
}

// Without show the contents change but not the visibility, so a bar the user has hidden stays
// hidden when the page turns.
void CMainFrame::fillPageBar(bool show) {
    CImgviewView* view = activeView();
    if (!pageBar_) return;
    if (!view) {
        pageBar_->clearPages();
        if (show) pageBar_->show();
        return;
    }
    pageBar_->fill(view->pageCount(), view->pageBarFirst(), view->currentPage());
    if (show) pageBar_->show();
    updateCommandStates();
}

// Called when the area activates a window, after a close and when a window is destroyed, so it may
// run several times for one change. A view that is already the active one gets just a status
// refresh.
void CMainFrame::viewActivated() {
    CImgviewView* view = activeView();
    if (view && view == activeView_) {
        updateStatus();
        return;
    }
    // The old view goes first: the tool defaults come back from it before the next view receives
    // them.
    if (activeView_) activeView_->deactivated();
    activeView_ = view;
    if (view && !isMinimized()) {
        view->activated();  // tells its thumbnail flag
        setThumbnailFlag(view->thumbnails());
        fillPageBar(true);
    } else if (!view) {
        if (pageBar_ && pageBar_->isVisible()) pageBar_->hide();
        // With no view this empties the bar and does not show it.
        fillPageBar();
        setThumbnailFlag(false);
    }
    if (palette_) palette_->viewActivated(view);
    removeRetiredCommands();
    updateStatus();
}

// A missing text falls back to the English pattern, which for the second of five pages gives Page
// 2 of 5.
QString CMainFrame::statusPageText() const {
    CImgviewView* view = activeView();
    if (!view) return {};
    std::u16string format = app_ ? app_->LoadViewerString(19) : std::u16string();
    if (format.empty()) format = u"Page %d of %d";
    return q(viewer::pageText(format, view->currentPage(), view->pageCount()));
}

QString CMainFrame::statusClockText() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return QString::fromStdString(viewer::clockText(local));
}

QString CMainFrame::statusZoomText() const {
    CImgviewView* view = activeView();
    if (!view) return {};
    viewer::ZoomText z = viewer::zoomText(view->zoom());
    // A zoom with a text id shows that text; one without shows its number, so 150 gives 150%.
    return z.textId ? text(z.textId) : QStringLiteral("%1%").arg(z.percent);
}

void CMainFrame::updateStatus() {
    pagePane_->setText(statusPageText());
    zoomPane_->setText(statusZoomText());
    updateCommandStates();
}

void CMainFrame::applyPlacement(const viewer::WindowPlacement& p) {
    // The stored right and bottom lie just outside the window, while QRect counts both corners as
    // inside, hence the minus 1: left 100 and right 1000 give a last column of 999 and a width of
    // 900. An all-zero rectangle comes out with width 0 and takes the screen's instead.
    QRect normal(QPoint(p.left, p.top), QPoint(p.right - 1, p.bottom - 1));
    // No rectangle stored (or none that makes sense): the screen's.
    if (normal.width() <= 0 || normal.height() <= 0) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) normal = screen->availableGeometry();
    }
    if (normal.isValid()) setGeometry(normal);
    // Set after the geometry, so that leaving the maximised state returns to the stored rectangle.
    if (p.maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

viewer::WindowPlacement CMainFrame::currentPlacement() const {
    viewer::WindowPlacement p;
    p.maximized = isMaximized() ? 1 : 0;
    p.iconic = isMinimized() ? 1 : 0;
    // A minimised window that comes back maximised.
    p.flags = isMinimized() && (windowState() & Qt::WindowMaximized) ? 2 : 0;
    // A maximised or minimised window stores the rectangle it would return to, not the one it has
    // now. Left plus width undoes the minus 1 of applyPlacement: 100 and 900 give 1000 again.
    const QRect normal = (isMaximized() || isMinimized()) && normalGeometry().isValid() ? normalGeometry() : geometry();
    p.left = normal.left();
    p.top = normal.top();
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    return p;
}

bool CMainFrame::event(QEvent* e) {
    // A modal window over the frame: the frame shows its commands' states.
    if (e->type() == QEvent::WindowBlocked) releaseCommandStates();
    // Once the paint that puts the window on the screen is done, the
    // clipboard's facts may be read and the bars held back are made.
    if (e->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        // Queued, since this paint is handled only by the base class call below.
        QTimer::singleShot(0, this, [this] {
            releaseClipboardFacts();
            if (palette_) palette_->bars().buildHeld();
        });
    }
    return QMainWindow::event(e);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // While a print or a burn-in runs only the exit command closes the
    // window; the user's Close (the title bar's, Alt+F4) is ignored.
    if (BusyGuard::isBusy(*this) && !exitRequested_) {
        event->ignore();
        return;
    }
    // Asks about each modified document in turn, and one refusal keeps the window open. Saves made
    // for earlier documents stay made.
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        auto* view = qobject_cast<CImgviewView*>(sub->widget());
        if (view && !saveModified(view)) {
            event->ignore();
            exitRequested_ = false;
            return;
        }
    }
    // Placement and bar positions are stored only once every document has agreed to close.
    if (app_) app_->settings.savePlacement(currentPlacement());
    if (palette_) palette_->saveBarPositions();
    event->accept();
    // Quitting is queued, so this close event is finished first.
    QTimer::singleShot(0, qApp, [] { qApp->quit(); });
}

}  // namespace viewerui
