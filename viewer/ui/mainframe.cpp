#include "mainframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>

#include "dialogs/filedialog.h"
#include "dialogs/numberdialogs.h"
#include "imgview.h"
#include "printing.h"
#include "uikit/resdialog.h"
#include "uikit/resmenu.h"
#include "ulvimaging/imaging.h"
#include "viewer/wire.h"
#include "viewer/zoom.h"
#include "ulvhlps/registry.h"
#include "w32/text.h"

namespace viewerui {

namespace cmd {
enum : int {
    Open = 57601, Close = 57602, Save = 57603, SaveAs = 57604, Print = 57607, Exit = 57665, Export = 35267,
    PrintView = 35000, NextPage = 32779, PrevPage = 32780, GoToPage = 32781, ZoomIn = 34001, ZoomOut = 34000,
    FitPage = 32774, FitWidth = 32775, ActualSize = 32776, FitWidth2 = 32796, FitPage2 = 32797,
    Zoom25 = 32785, Zoom400 = 32792, ActualSize2 = 32793, Scale50 = 35236, Scale30 = 35237, Scale25 = 35238,
    RotateRight = 32782, RotateLeft = 32783, Rotate180 = 32784,
};
}  // namespace cmd

namespace {
QString q(const std::u16string& s) { return QString::fromStdU16String(s); }

// ExportProperties/TIFReverseBits of the profile, 1 when not set.
bool tifReverseBits() {
    ulvhlps::registry_c key(ulvhlps::registry_c::currentuser);
    std::u16string path = std::u16string(viewer::kProfileKey) + u"\\ExportProperties";
    w32::DWORD value = 1;
    if (key.open(reinterpret_cast<const w32::WCHAR*>(path.c_str()), ulvhlps::registry_c::readaccess))
        key.getdword(reinterpret_cast<const w32::WCHAR*>(u"TIFReverseBits"), &value);
    return value != 0;
}
constexpr int kZoomCommands[] = {25, 50, 75, 100, 125, 150, 200, 400};
// The enhancement commands by level 0..5.
constexpr int kEnhancementCommands[] = {35219, 35220, 35221, 35222, 35224, 35223};
}  // namespace

CMainFrame::CMainFrame() : mdi_(new QMdiArea(this)), pagePane_(new QLabel), zoomPane_(new QLabel) {
    setObjectName(QStringLiteral("BrevonixViewer"));
    mdi_->setViewMode(QMdiArea::TabbedView);
    mdi_->setDocumentMode(true);
    setCentralWidget(mdi_);
    statusBar()->addPermanentWidget(pagePane_);
    statusBar()->addPermanentWidget(zoomPane_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { updateStatus(); });
    resize(900, 700);
}

CMainFrame::~CMainFrame() {
    // The documents close their images before the layer goes.
    auto documents = std::move(documents_);
    documents_.clear();
    for (auto& [id, sub] : documents) {
        disconnect(sub, nullptr, this, nullptr);
        delete sub;
    }
}

void CMainFrame::attach(viewer::CImgviewApp* app) {
    app_ = app;
    setWindowTitle(text(0xE000).isEmpty() ? QStringLiteral("Brevonix Viewer") : text(0xE000));
    buildMenus();
    buildToolBar();
    if (auto* endpoint = app_->endpoint()) {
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
        if (top.type != ulvhlps::res::menuitem::kind::popup) continue;
        QMenu* m = menuBar()->addMenu(q(top.text));
        uikit::fillMenu(m, top.children, [this](QMenu*, QAction* action, const ulvhlps::res::menuitem& it) {
            const int command = int(it.id);
            const std::u16string& t = it.text;
            if (auto tab = t.find(u'\t'); tab != std::u16string::npos)
                action->setShortcut(QKeySequence(q(t.substr(tab + 1))));
            connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
            addAction(action);
            actions_[command] = action;
        });
    }
}

void CMainFrame::buildToolBar() {
    QToolBar* bar = addToolBar(text(200).isEmpty() ? QStringLiteral("Main") : text(200));
    bar->setObjectName(QStringLiteral("bar59392"));
    const std::pair<int, QStyle::StandardPixmap> buttons[] = {
        {cmd::Open, QStyle::SP_DialogOpenButton}, {cmd::Save, QStyle::SP_DialogSaveButton},
        {cmd::Print, QStyle::SP_FileIcon},        {cmd::PrevPage, QStyle::SP_ArrowBack},
        {cmd::NextPage, QStyle::SP_ArrowForward}, {cmd::ZoomIn, QStyle::SP_ArrowUp},
        {cmd::ZoomOut, QStyle::SP_ArrowDown},     {cmd::RotateRight, QStyle::SP_BrowserReload},
    };
    for (auto [command, icon] : buttons) {
        auto it = actions_.find(command);
        if (it == actions_.end()) continue;
        it->second->setIcon(style()->standardIcon(icon));
        bar->addAction(it->second);
    }
}

CImgviewView* CMainFrame::activeView() const {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    if (!sub && !mdi_->subWindowList().isEmpty()) sub = mdi_->subWindowList().last();
    return sub ? qobject_cast<CImgviewView*>(sub->widget()) : nullptr;
}

int CMainFrame::documentCount() const { return int(documents_.size()); }

CImgviewView* CMainFrame::viewOf(int document) const {
    if (document == 0) return activeView();
    auto it = documents_.find(document);
    return it == documents_.end() ? nullptr : qobject_cast<CImgviewView*>(it->second->widget());
}

int CMainFrame::openDocument(const std::string& path) {
    auto doc = std::make_unique<CImgviewDoc>();
    if (!doc->OnOpenDocument(path)) {
        messageBox(app_ ? app_->LoadViewerString(14) : u"The file cannot be opened.", u"", true);
        return 0;
    }
    const int screenWidth = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().width() : 1728;
    int startZoom = viewer::zoom::kFitPage, startEnhancement = 1;
    auto* view = new CImgviewView(std::move(doc), startZoom, startEnhancement, screenWidth);
    connect(view, &CImgviewView::statusChanged, this, [this] { updateStatus(); });
    QMdiSubWindow* sub = mdi_->addSubWindow(view);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(QString::fromStdString(std::filesystem::path(path).filename().string()));
    const int id = ++lastDocument_;
    documents_[id] = sub;
    connect(sub, &QObject::destroyed, this, [this, id] {
        documents_.erase(id);
        updateStatus();
    });
    sub->showMaximized();
    mdi_->setActiveSubWindow(sub);
    updateStatus();
    return id;
}

void CMainFrame::printDocument(int document) {
    if (CImgviewView* view = viewOf(document)) print(view);
}

void CMainFrame::closeDocument(int document) {
    auto it = document == 0 ? documents_.end() : documents_.find(document);
    QMdiSubWindow* sub = document == 0 ? mdi_->activeSubWindow() : (it == documents_.end() ? nullptr : it->second);
    if (!sub) return;
    if (auto* view = qobject_cast<CImgviewView*>(sub->widget()); view && !saveModified(view)) return;
    for (auto d = documents_.begin(); d != documents_.end(); ++d)
        if (d->second == sub) {
            documents_.erase(d);
            break;
        }
    delete sub;
    updateStatus();
}

void CMainFrame::exitViewer() {
    exitRequested_ = true;
    QTimer::singleShot(0, this, [this] { close(); });
}

void CMainFrame::showOpenDialog() {
    QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                QStringLiteral("Fax documents (*.tif *.fax *.ano *.cvr);;All files (*)"));
    if (!file.isEmpty()) openDocument(file.toStdString());
}

void CMainFrame::bringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void CMainFrame::messageBox(const std::u16string& message, const std::u16string& caption, bool error) {
    const QString title = caption.empty() ? windowTitle() : q(caption);
    if (std::getenv("ULV_VIEWER_PRINTER") || QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // No one to answer a box: the text goes to stderr.
        std::fprintf(stderr, "viewer: %s\n", q(message).toLocal8Bit().constData());
        return;
    }
    if (error) QMessageBox::critical(this, title, q(message));
    else QMessageBox::information(this, title, q(message));
}

bool CMainFrame::saveModified(CImgviewView* view) {
    CImgviewDoc& doc = view->document();
    if (!doc.isDirty()) return true;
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

bool CMainFrame::save(CImgviewView* view, bool reopen) {
    CImgviewDoc& doc = view->document();
    auto result = doc.save([this] {
        return QMessageBox::question(this, windowTitle(), text(62), QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }, reopen);
    switch (result) {
    case CImgviewDoc::SaveResult::NoFile: exportDocument(view); return !doc.isDirty();
    case CImgviewDoc::SaveResult::Failed: messageBox(app_->LoadViewerString(23), u"", true); return false;
    default: break;
    }
    // The document was opened again: show it anew.
    if (reopen && doc.isOpen()) view->rebind();
    return true;
}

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
        if (app_ && index != 3 && index < 4) app_->settings.reverseBitOrder = std::int16_t(reverse ? 1 : 0);
        auto r = view->document().exportTo(file.toStdString(), index, reverse);
        if (r == CImgviewDoc::ExportResult::AnnotationName) { messageBox(app_->LoadViewerString(51), u"", true); continue; }
        if (r == CImgviewDoc::ExportResult::OwnPath) { messageBox(app_->LoadViewerString(73), u"", true); continue; }
        if (r == CImgviewDoc::ExportResult::Failed) messageBox(app_->LoadViewerString(23), u"", true);
        return;
    }
}

void CMainFrame::print(CImgviewView* view) {
    CImgviewDoc& doc = view->document();
    if (const char* target = std::getenv("ULV_VIEWER_PRINTER"); target && *target) {
        if (!printHeadless(doc, target)) printFailed_ = true;
        return;
    }
    // Menus and tool bars stay disabled while the kit prints.
    menuBar()->setEnabled(false);
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, std::max(1, doc.pageCount()));
    dialog.setFromTo(1, std::max(1, doc.pageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() == QDialog::Accepted) {
        int first = 1, last = doc.pageCount();
        if (printer.printRange() == QPrinter::PageRange) {
            first = printer.fromPage();
            last = printer.toPage();
        }
        PrintOutcome out = viewerui::printDocument(doc, printer, first, last);
        if (!out.printed) printFailed_ = true;
        if (out.annotationsLeftOut) messageBox(app_->LoadViewerString(74), u"", false);
    }
    menuBar()->setEnabled(true);
}

void CMainFrame::OnCommand(int command) {
    CImgviewView* view = activeView();
    switch (command) {
    case cmd::Open: showOpenDialog(); return;
    case cmd::Exit: close(); return;
    case cmd::Close: closeDocument(0); return;
    default: break;
    }
    if (!view) return;
    switch (command) {
    case cmd::Save: save(view, true); return;
    case cmd::SaveAs:
    case cmd::Export: exportDocument(view); return;
    case cmd::Print:
    case cmd::PrintView: print(view); return;
    case cmd::NextPage: view->nextPage(); return;
    case cmd::PrevPage: view->previousPage(); return;
    case cmd::GoToPage: {
        const int page = askGotoPage(this, app_ ? app_->resources() : nullptr, view->pageCount(), view->currentPage());
        if (page > 0 && page != view->currentPage()) view->showPage(page);
        return;
    }
    case cmd::ZoomIn: view->zoomIn(); return;
    case cmd::ZoomOut: view->zoomOut(); return;
    case cmd::FitPage:
    case cmd::FitPage2: view->setZoom(viewer::zoom::kFitPage); return;
    case cmd::FitWidth:
    case cmd::FitWidth2: view->setZoom(viewer::zoom::kFitWidth); return;
    case cmd::ActualSize:
    case cmd::ActualSize2: view->setZoom(viewer::zoom::kActualSize); return;
    case cmd::Scale50: view->setZoom(viewer::zoom::kScale50); return;
    case cmd::Scale30: view->setZoom(viewer::zoom::kScale30); return;
    case cmd::Scale25: view->setZoom(viewer::zoom::kScale25); return;
    case cmd::RotateRight: view->rotate(90); return;
    case cmd::RotateLeft: view->rotate(270); return;
    case cmd::Rotate180: view->rotate(180); return;
    default: break;
    }
    if (command >= cmd::Zoom25 && command <= cmd::Zoom400) {
        view->setZoom(kZoomCommands[command - cmd::Zoom25]);
        return;
    }
    for (int level = 0; level < 6; ++level)
        if (kEnhancementCommands[level] == command) view->setEnhancement(level);
}

QString CMainFrame::statusPageText() const {
    CImgviewView* view = activeView();
    if (!view) return {};
    QString t = text(19);
    if (t.isEmpty()) t = QStringLiteral("Page %d of %d");
    return t.replace(t.indexOf(QStringLiteral("%d")), 2, QString::number(view->currentPage()))
        .replace(QStringLiteral("%d"), QString::number(view->pageCount()));
}

QString CMainFrame::statusZoomText() const {
    CImgviewView* view = activeView();
    if (!view) return {};
    viewer::ZoomText z = viewer::zoomText(view->zoom());
    return z.textId ? text(z.textId) : QStringLiteral("%1%").arg(z.percent);
}

void CMainFrame::updateStatus() {
    pagePane_->setText(statusPageText());
    zoomPane_->setText(statusZoomText());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        auto* view = qobject_cast<CImgviewView*>(sub->widget());
        if (view && !saveModified(view)) {
            event->ignore();
            exitRequested_ = false;
            return;
        }
    }
    event->accept();
    QTimer::singleShot(0, qApp, [] { qApp->quit(); });
}

}  // namespace viewerui
