/*
 * Shows one annotated document in a Qt window, and turns menu choices, key presses and messages
 * from other programs into calls on the imaging layer. The constructor opens the document, then a
 * view on it, and then builds the menus; a failure on the way leaves the view handle at -1 and a
 * text for the caller to print. Numbered commands from the menus, the tool bar and the endpoint
 * meet in run(), which calls the layer, beeps when nothing was done and refreshes the status line.
 * Page, fit and scale are kept here and pushed to the view by applyzoom(), which also follows a
 * save or a burn. News from the view comes back as Qt events through the host widget.
 */
#include "annotview.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QResizeEvent>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstring>

#include "qqlibs/binding.h"
#include "qqlibs/dropbox.h"
#include "qqlibs/libraryfile.h"
#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"
#include "w32/userfile.h"
#include "w32/window.h"

namespace annotview {

namespace {

constexpr std::uint32_t wm_command = 0x0111;
constexpr std::uint16_t ano_link_base_embed_stamps = 0x12;

// Indexed by mode number, so the order must follow the QQ_MODE_ values: the name at index 3,
// "Hand", labels the menu item with command 103 and shows in the status line while mode 3 is on.
const char* const kModeNames[QQ_MODE_COUNT] = {
    "No tool",       "Select",          "Move",          "Hand",          "Magnify",        "Pick",
    "Arrow",         "Highlight",       "Stamp",         "Note",          "Pick (quiet)",   "Line",
    "Template field", "Note text",      "Circle",        "Rectangle",     "White-out",      "Size NW-SE",
    "Size NE-SW",    "Size N-S",        "Size W-E",      "Click",         "Select view",
};

// The modes the tool bar offers besides the menu.
constexpr std::int16_t kToolBarModes[] = {QQ_MODE_PICK, QQ_MODE_SELECT, QQ_MODE_HAND,   QQ_MODE_RECT,
                                         QQ_MODE_HIGHLITE, QQ_MODE_CIRC, QQ_MODE_CIRC_ARROW, QQ_MODE_TEXT};

// The case is ignored, so "FAX.ANO" and "fax.ano" both count; a name shorter than four characters
// is turned away before substr could be given a wrapped-round start.
bool endswithano(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    // tolower is undefined for negative values, which bytes above 127 are where char is signed,
    // hence the cast first.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ano";
}

template <std::size_t N>
void copytext(char (&to)[N], const char* from, std::size_t room) {
    // Two limits apply: `room` stops the read at the end of a source field that has no terminator,
    // and N - 1 leaves a place for the one written below. With N = 8, a 12 character text is cut
    // to 7 characters and a zero.
    const std::size_t n = std::min(N - 1, strnlen(from, room));
    std::memcpy(to, from, n);
    to[n] = 0;
}

// Every record of a library file, in list order; none for a missing file.
template <class Record>
std::vector<Record> records(const std::string& path, std::int16_t (*open)(const char*),
                            std::int16_t (*first)(std::int16_t, Record*), std::int16_t (*next)(std::int16_t, Record*),
                            std::int16_t (*close)(std::int16_t)) {
    std::vector<Record> out;
    const std::int16_t library = open(path.c_str());
    // A library that cannot be opened looks the same to the callers as an empty one.
    if (library < 0) return out;
    Record r{};
    // An index of zero or less from first or next ends the list. The size limit ends the loop even
    // if next keeps returning positive indexes. The same `r` is filled again on each round, so a
    // copy goes into the vector.
    for (std::int16_t i = first(library, &r); i > 0 && out.size() < qqlibs::kMaxLibraryRecords; i = next(library, &r))
        out.push_back(r);
    close(library);
    return out;
}

// The position in this list is what a stamp command carries: fillitems() numbers the menu by it
// and place() looks the record up by it in a fresh read.
std::vector<_stamp_record_struct> stamprecords() {
    return records<_stamp_record_struct>(qqlibs::defaultStampLibraryPath(), qq_StampOpenLibrary, qq_StampGetFirst,
                                         qq_StampGetNext, qq_StampCloseLibrary);
}

std::vector<_reze_record_struct> fieldrecords() {
    return records<_reze_record_struct>(qqlibs::defaultTemplateFieldLibraryPath(), qq_RezeOpenLibrary,
                                        qq_RezeGetFirst, qq_RezeGetNext, qq_RezeCloseLibrary);
}

// The objects of the session a view shows (every page).
int objectcount(std::int16_t view) {
    int n = 0;
    _ann_base_record_struct base{};
    // An object handle of 0 ends the walk; the limit of a million ends it if the layer keeps
    // returning handles. The count is taken before and after a paste to find how many objects were
    // added.
    for (std::uint32_t o = qq_ViewAnnGetFirstBase(view, &base); o && n < 1000000; o = qq_ViewAnnGetNextBase(view, &base))
        ++n;
    return n;
}

}  // namespace

// Works from any scale, not just from a listed step: 110 goes in to 150 and out to 100, while 100
// goes in to 150 and out to 75.
int zoomstep(int scale, bool in) {
    if (in) {
        for (int s : kZoomSteps)
            if (s > scale) return s;
        // No step is larger, so the scale stays: 400 remains 400, and max keeps a scale of 500
        // from dropping to 400 on a zoom in.
        return std::max(scale, kZoomSteps[std::size(kZoomSteps) - 1]);
    }
    // Walks the ascending table from its end, so the first smaller step found is the nearest one
    // below.
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < scale) return *it;
    // The mirror case at the small end: 12 stays 12, and min keeps a scale of 10 from growing to
    // 12 on a zoom out.
    return std::min(scale, kZoomSteps[0]);
}

// The view's parent and owner: keeps the view the size of the client area
// and takes its notifications.
class Window::Host : public QWidget {
public:
    explicit Host(Window* w) : QWidget(w), window_(w) {}

protected:
    // The view's messages arrive as a Qt event of a type registered at run time, so they are told
    // apart here by eventType() before the cast. Returning true marks them as handled; the rest
    // must go on to QWidget, which also calls resizeEvent() from there.
    bool event(QEvent* e) override {
        if (e->type() == vad32qq::ViewMessage::eventType()) {
            const auto* m = static_cast<vad32qq::ViewMessage*>(e);
            window_->viewmessage(m->message, m->wparam, m->lparam);
            return true;
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        // The host exists before the view does, and stays without one if opening fails; view_ is
        // -1 then and there is nothing to resize.
        if (window_->view_ >= 0)
            qq_ViewSetPosition(window_->view_, 0, 0, 0, e->size().width(), e->size().height(), 0);
        QWidget::resizeEvent(e);
    }

private:
    // Not owned: the window is this widget's parent and deletes it.
    Window* window_;
};

Window::Window(const std::string& file, QWidget* parent) : QMainWindow(parent) {
    host_ = new Host(this);
    setCentralWidget(host_);
    state_ = new QLabel(this);
    statusBar()->addWidget(state_, 1);
    resize(760, 560);
    setWindowTitle(QStringLiteral("bxannotview - %1").arg(QFileInfo(QString::fromStdString(file)).fileName()));

    // The name needs room for its terminating zero, so a name of exactly QQ_NAME_BUFFER bytes is
    // already too long.
    char name[QQ_NAME_BUFFER] = {};
    if (file.size() >= sizeof name) {
        failure_ = QStringLiteral("The name is too long: %1").arg(QString::fromStdString(file));
        return;
    }
    std::memcpy(name, file.data(), file.size());
    // As the viewer opens a document: the .ANO beside an image is taken without asking.
    const std::int16_t image = qq_AnnOpenFile(0, name, 0, 2);
    if (image < 0) {
        failure_ = QStringLiteral("Cannot open %1 (error %2)").arg(QString::fromStdString(file)).arg(qq_GetLastError());
        return;
    }
    // Taken from the buffer after the call, not from `file`; the annotation file and the suggested
    // name for a burn are derived from it.
    opened_ = name;
    // An annotation file is saved back to itself. For an existing image /x/fax.tif the target is
    // /x/fax.ANO, and only the last suffix is replaced, so a.b.tif gives a.b.ANO. A name that
    // starts with '&' or is not on disk leaves the target empty, which disables Save.
    if (endswithano(opened_))
        annotation_ = opened_;
    else if (!opened_.empty() && opened_[0] != '&' && QFileInfo::exists(name))
        annotation_ = (QFileInfo(name).path() + "/" + QFileInfo(name).completeBaseName()).toStdString() + ".ANO";
    // Stored before the view is opened, so that the destructor closes the document even when the
    // view fails.
    image_ = image;
    // At least one page, so that page 0 passes the range check in showpage().
    pages_ = std::max<int>(1, an_NumberOfPages(qq_AnnGetHandle(image)));

    // The window has not been shown and laid out yet, so the host is given a size by hand for the
    // view to start with.
    host_->resize(size());
    view_ = qq_ViewOpen(vad32qq::windowid(host_), 0, 0, 0, std::max(1, host_->width()),
                        std::max(1, host_->height()), 0);
    if (view_ < 0) {
        failure_ = QStringLiteral("No view could be opened");
        return;
    }
    qq_ViewSetScrollBars(view_, 1, 1);
    // The menus come first because status() checks an entry of modes_, which buildmenus() fills.
    buildmenus();
    showpage(0);
    status();

    // The views' idle work (stamps drawn after their placeholders): at once
    // while some remains, else now and then.
    auto* idle = new QTimer(this);
    // An interval of 0 runs the work whenever the event loop has nothing else to do, so large
    // pages fill in without blocking input; with nothing left, it looks again every 100 ms.
    connect(idle, &QTimer::timeout, this, [idle] { idle->setInterval(qq_ViewDoBackground() ? 0 : 100); });
    idle->start(0);

    endpoint_ = std::make_unique<w32::WindowEndpoint>();
    const std::u16string title = QString::fromStdString(file).toStdU16String();
    if (endpoint_->create(kWindowClass, title, [this](w32::HWND, w32::UINT msg, w32::WPARAM wp, w32::LPARAM) -> w32::LRESULT {
            // The command number is the low 16 bits of wParam, and run()'s result goes back to the
            // sender as the message's result.
            if (msg == wm_command) return run(static_cast<int>(wp & 0xFFFF));
            if (msg == w32::WM_CLOSE) {
                // Queued, so that the sender has its answer before close() runs; closing may put
                // up the save question, which would otherwise hold the reply until the user
                // answers.
                QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
                return 0;
            }
            return 0;
        })) {
        // Ties the endpoint to Qt's event loop: when its descriptor has input, dispatch() runs the
        // handler above on the window's own thread. If the endpoint cannot be created, the window
        // works on without remote commands.
        auto* notifier = new QSocketNotifier(endpoint_->fd(), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { endpoint_->dispatch(); });
    } else {
        endpoint_.reset();
    }
}

Window::~Window() {
    // The order matters: first the endpoint, so that no command comes in for a closing window,
    // then the view, then the document it shows. The checks cover a constructor that gave up half
    // way.
    endpoint_.reset();
    if (view_ >= 0) qq_ViewClose(view_);
    if (image_ >= 0) qq_AnnCloseFile(image_, 0);
}

// The layer gives a negative number when no note's text is being edited.
bool Window::editingnote() const { return qq_ViewAnnIsNoteTextSelected(view_) >= 0; }

QWidget* Window::viewwidget() const { return vad32qq::windowwidget(qq_ViewGetWindow(view_)); }

void Window::buildmenus() {
    // Gives a menu item its command number and shortcut and sends it through run(), so a click, a
    // key and a remote message with the same number act alike.
    auto add = [this](QMenu* menu, const QString& text, int command, QKeySequence key = {}) {
        QAction* a = menu->addAction(text);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, command] { run(command); });
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("&Save annotations"), cmd_save, QKeySequence::Save)->setEnabled(!annotation_.empty());
    add(file, QStringLiteral("&Burn into a fax file..."), cmd_burn);
    file->addSeparator();
    connect(file->addAction(QStringLiteral("&Quit")), &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    add(edit, QStringLiteral("Cu&t"), cmd_cut, QKeySequence::Cut);
    add(edit, QStringLiteral("&Copy"), cmd_copy, QKeySequence::Copy);
    add(edit, QStringLiteral("&Paste"), cmd_paste, QKeySequence::Paste);
    add(edit, QStringLiteral("Select &all"), cmd_select_all, QKeySequence::SelectAll);

    QMenu* mode = menuBar()->addMenu(QStringLiteral("&Mode"));
    // The group is exclusive: checking one mode unchecks the one before. The actions are appended
    // in mode order, so modes_[m] belongs to mode m, which the tool bar and status() rely on.
    auto* group = new QActionGroup(this);
    for (int m = 0; m < QQ_MODE_COUNT; ++m) {
        QAction* a = add(mode, QString::fromLatin1(kModeNames[m]), cmd_mode + m);
        a->setCheckable(true);
        group->addAction(a);
        modes_.push_back(a);
    }

    QMenu* zoom = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* in = add(zoom, QStringLiteral("Zoom &in"), cmd_zoom_in, QKeySequence::ZoomIn);
    QAction* out = add(zoom, QStringLiteral("Zoom &out"), cmd_zoom_out, QKeySequence::ZoomOut);
    add(zoom, QStringLiteral("Fit &width"), cmd_fit_width);
    add(zoom, QStringLiteral("Fit &page"), cmd_fit_page);
    zoom->addSeparator();
    QAction* previous = add(zoom, QStringLiteral("P&revious page"), cmd_previous_page, Qt::CTRL | Qt::Key_PageUp);
    QAction* next = add(zoom, QStringLiteral("&Next page"), cmd_next_page, Qt::CTRL | Qt::Key_PageDown);

    QMenu* library = menuBar()->addMenu(QStringLiteral("&Library"));
    QMenu* stamps = library->addMenu(QStringLiteral("&Stamps"));
    QMenu* fields = library->addMenu(QStringLiteral("Template &fields"));
    // Filled each time the submenu opens, so items added to the library meanwhile show up without
    // a restart.
    connect(stamps, &QMenu::aboutToShow, this, [this, stamps] { fillitems(stamps, true); });
    connect(fields, &QMenu::aboutToShow, this, [this, fields] { fillitems(fields, false); });

    QToolBar* bar = addToolBar(QStringLiteral("Tools"));
    // The tool bar shares the menu's actions, so the check mark of the current mode shows in both
    // places.
    for (std::int16_t m : kToolBarModes) bar->addAction(modes_[static_cast<std::size_t>(m)]);
    bar->addSeparator();
    for (QAction* a : {in, out, previous, next}) bar->addAction(a);
}

void Window::fillitems(QMenu* menu, bool stamp) {
    menu->clear();
    const std::vector<libraryitem> items = stamp ? stamps() : fields();
    // Stamps own the numbers 1000 to 1999 and fields 2000 to 2999; a stamp at position 1000 would
    // get number 2000, the first field's.
    for (std::size_t i = 0; i < items.size() && i < 1000; ++i) {
        const int command = (stamp ? cmd_stamp : cmd_field) + static_cast<int>(i);
        connect(menu->addAction(items[i].text), &QAction::triggered, this, [this, command] { run(command); });
    }
    if (items.empty()) menu->addAction(QStringLiteral("(the library is empty)"))->setEnabled(false);
}

std::vector<libraryitem> Window::stamps() {
    std::vector<libraryitem> out;
    for (const auto& r : stamprecords()) {
        // The length is bounded by the field's size because a full field may have no terminator. A
        // stamp without a description is listed by its file name instead.
        QString text = QString::fromUtf8(r.description, static_cast<int>(strnlen(r.description, sizeof r.description)));
        if (text.isEmpty()) text = QFileInfo(QString::fromUtf8(r.path, static_cast<int>(strnlen(r.path, sizeof r.path)))).fileName();
        out.push_back({r.index, text});
    }
    return out;
}

std::vector<libraryitem> Window::fields() {
    std::vector<libraryitem> out;
    for (const auto& r : fieldrecords())
        out.push_back({r.index, QStringLiteral("%1 (%2)")
                                    .arg(QString::fromUtf8(r.name, static_cast<int>(strnlen(r.name, sizeof r.name))))
                                    .arg(r.number)});
    return out;
}

bool Window::place(bool stamp, int position) {
    drop_box_props box{};
    if (stamp) {
        const auto all = stamprecords();
        // A remote command can carry any position, and the library may have shrunk since the menu
        // was filled, so the range is checked before the tool mode is touched.
        if (position < 0 || static_cast<std::size_t>(position) >= all.size()) return false;
        const _stamp_record_struct& r = all[static_cast<std::size_t>(position)];
        box.stamp.size = qqlibs::kDropBoxStampSize;
        box.stamp.kind = qqlibs::kDropBoxStamp;
        copytext(box.stamp.path, r.path, sizeof r.path);
        box.stamp.width = static_cast<std::uint16_t>(r.width);
        box.stamp.height = static_cast<std::uint16_t>(r.height);
        copytext(box.stamp.description, r.description, sizeof r.description);
    } else {
        const auto all = fieldrecords();
        if (position < 0 || static_cast<std::size_t>(position) >= all.size()) return false;
        const _reze_record_struct& r = all[static_cast<std::size_t>(position)];
        box.field.size = qqlibs::kDropBoxFieldSize;
        box.field.kind = qqlibs::kDropBoxField;
        box.field.bitmap = r.kind != 0;
        box.field.number = static_cast<std::uint16_t>(r.number);
        copytext(box.field.name, r.name, sizeof r.name);
        box.field.width = static_cast<std::uint16_t>(r.width);
        box.field.height = static_cast<std::uint16_t>(r.height);
        // Kind 0 is a text field and takes its text and font; any other kind takes the bitmap's
        // path.
        if (r.kind == 0) {
            copytext(box.field.text, r.textField.text, sizeof r.textField.text);
            copytext(box.field.faceName, r.textField.faceName, sizeof r.textField.faceName);
            box.field.pointSize = r.textField.pointSize;
        } else {
            copytext(box.field.bitmapText, r.bitmapField.path, sizeof r.bitmapField.path);
        }
        box.field.justification = static_cast<std::int16_t>(r.letter);
    }
    // The next click in the view places the item.
    qq_ViewSetMode(view_, stamp ? QQ_MODE_STAMP : QQ_MODE_COVERPG);
    return qq_ViewSetDropBoxProps(view_, &box) == 0;
}

// Menu choices and remote commands both end here. The number's range picks the action: 103 sets
// mode 3, 1003 places the stamp at position 3 and 2003 the field at position 3. Without a view it
// returns before the beep and status(), which needs one.
std::intptr_t Window::run(int command) {
    if (view_ < 0) return -1;
    std::intptr_t result = 1;
    const std::int16_t h = image_;
    if (command >= cmd_mode && command < cmd_mode + QQ_MODE_COUNT) {
        result = qq_ViewSetMode(view_, static_cast<std::int16_t>(command - cmd_mode)) >= 0;
    } else if (command >= cmd_stamp && command < cmd_field) {
        result = place(true, command - cmd_stamp);
    } else if (command >= cmd_field && command < cmd_end) {
        result = place(false, command - cmd_field);
    } else {
        switch (command) {
        case cmd_zoom_in:
        // Steps from the scale the handle has now, so after a fit to width that came out at 110 %,
        // zooming in gives 150. zoomto() then leaves the fit.
        case cmd_zoom_out: zoomto(zoomstep(qq_GetScale(h), command == cmd_zoom_in)); break;
        case cmd_fit_width:
        case cmd_fit_page:
            fit_ = command == cmd_fit_width ? 1 : 2;
            applyzoom();
            break;
        case cmd_next_page: result = showpage(page_ + 1); break;
        case cmd_previous_page: result = showpage(page_ - 1); break;
        // While a note's text is edited the commands (and their keys, which
        // the view does not see) work on its text.
        case cmd_copy:
            result = editingnote() ? qq_ViewAnnCopySelectedNoteText(view_) : qq_ViewCopyAnnotations(view_);
            break;
        case cmd_cut:
            result = editingnote() ? qq_ViewAnnCutSelectedNoteText(view_) : qq_ViewCutAnnotations(view_);
            break;
        case cmd_paste: {
            if (editingnote()) {
                result = qq_ViewAnnPasteNoteText(view_) >= 0;
                break;
            }
            // The number pasted is the difference in objects: 5 before and 8 after gives 3, and no
            // difference gives 0, which beeps below.
            const int before = objectcount(view_);
            qq_ViewAnnPaste(view_);
            result = objectcount(view_) - before;
            break;
        }
        case cmd_select_all: result = qq_AnnSelectRegion(view_, nullptr) > 0; break;
        case cmd_save: result = save(); break;
        case cmd_burn: {
            const QFileInfo f(QString::fromStdString(opened_));
            const QString suggested = f.path() + "/" + f.completeBaseName() + "-burnt.tif";
            const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Burn into a fax file"), suggested,
                                                                QStringLiteral("Fax files (*.tif *.tiff *.fax)"));
            // A cancelled dialog returns an empty name; burn() is then skipped and the command
            // counts as not done.
            result = !target.isEmpty() && burn(target.toStdString());
            break;
        }
        default: result = -1;
        }
    }
    // Covers a failed action, an unknown number and a copy, cut or paste of nothing alike.
    if (result <= 0) QApplication::beep();
    status();
    return result;
}

bool Window::showpage(int page) {
    // Next page on the last page and previous page on the first end here: with 3 pages, page 3 is
    // refused and page 2 stays.
    if (page < 0 || page >= pages()) return false;
    // The handle's page brings its annotations along when the view reloads.
    if (page != page_ && qq_SetPage(image_, static_cast<std::int16_t>(page)) < 0) return false;
    page_ = page;
    applyzoom();
    return true;
}

void Window::applyzoom() {
    const std::int16_t h = image_;
    // A fixed scale has to be on the handle before the view takes it up in the next call; with a
    // fit, the view is given the fit instead. The scale is read back last, so scale_ holds what a
    // fit worked out.
    if (fit_ == 0) qq_SetScalingOptions(h, static_cast<std::int16_t>(scale_), qq_GetStretch(h));
    qq_ViewSetIdx(view_, h, static_cast<std::int16_t>(fit_));
    scale_ = qq_GetScale(h);
}

void Window::zoomto(int scale) {
    // Must be cleared first, or applyzoom() would fit again and ignore the new scale.
    fit_ = 0;
    scale_ = scale;
    applyzoom();
}

namespace {

// Why a save or burn onto `file` failed: the document's own file, or which
// file or folder could not be written and why.
QString writefailure(const QString& what, const std::string& file, int result) {
    QString why;
    // Reads the layer's last error, so callers build this text before applyzoom() makes further
    // calls to the layer.
    if (qq_GetLastError() == -23) why = QStringLiteral(": it is one of the document's own files");
    else if (const std::string text = w32::userfile::lastFailure(); !text.empty())
        why = QStringLiteral(": ") + QString::fromStdString(text);
    return QStringLiteral("%1 %2%3 (%4)").arg(what, QString::fromStdString(file), why).arg(result);
}

}  // namespace

bool Window::save() {
    if (annotation_.empty()) return false;
    const std::int16_t r = qq_AnnSaveImageEx(image_, annotation_.c_str(), ano_link_base_embed_stamps, 1);
    statusBar()->showMessage(r == 0 ? QStringLiteral("Saved %1").arg(QString::fromStdString(annotation_))
                                    : writefailure(QStringLiteral("Cannot save"), annotation_, r),
                             5000);
    // Saving reopens the base image: show the page again.
    applyzoom();
    return r == 0;
}

bool Window::burn(const std::string& output) {
    if (image_ < 0) return false;
    // Page numbers are zero-based and the last one is included: a document of 3 pages passes 0 and
    // 2.
    const std::int16_t r = qq_AnnMergeFile(image_, output.c_str(), 0, 0, static_cast<std::int16_t>(pages() - 1),
                                           0, 0, 0, 0, 0, 0);
    statusBar()->showMessage(r == 0 ? QStringLiteral("Burnt into %1").arg(QString::fromStdString(output))
                                    : writefailure(QStringLiteral("Cannot burn into"), output, r),
                             5000);
    applyzoom();
    return r == 0;
}

void Window::viewmessage(std::uint32_t message, std::uintptr_t, std::intptr_t lparam) {
    if (message == QQN_ZOOM) {
        // The band's zoom: the view asks for the scale and scrolls after.
        const std::int16_t h = image_;
        // Fit and scale are recorded as well as set on the handle, so that a later applyzoom(),
        // after a page change or a save, keeps the zoom the user drew.
        fit_ = 0;
        scale_ = static_cast<int>(lparam);
        qq_SetScalingOptions(h, static_cast<std::int16_t>(scale_), qq_GetStretch(h));
        qq_ViewReload(view_);
    }
    if (message == QQN_ZOOM || message == QQN_SELCOUNT || message == QQN_LBUTTONUP) status();
}

void Window::status() {
    const std::int16_t mode = qq_ViewGetMode(view_);
    // setChecked() does not emit triggered(), so following a mode change made by the view does not
    // run the mode's command again.
    if (mode >= 0 && mode < QQ_MODE_COUNT) modes_[static_cast<std::size_t>(mode)]->setChecked(true);
    state_->setText(QStringLiteral("Page %1 of %2   %3 %   %4   %5 selected")
                        .arg(page_ + 1)
                        .arg(pages())
                        .arg(qq_GetScale(image_))
                        .arg(mode >= 0 && mode < QQ_MODE_COUNT ? QString::fromLatin1(kModeNames[mode]) : QString())
                        .arg(qq_AnnNumSelected(view_)));
}

void Window::closeEvent(QCloseEvent* event) {
    if (image_ >= 0 && (qq_AnnIsViewDirty(image_) & 0xFFFF) && !annotation_.empty()) {
        const auto answer = QMessageBox::question(
            this, windowTitle(), QStringLiteral("Save the annotations in %1?").arg(QString::fromStdString(annotation_)),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        // A failed save keeps the window open like Cancel does, so the changes are not lost and
        // the reason can be read in the status bar.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !save())) {
            event->ignore();
            return;
        }
    }
    // A block of this program on the clipboard: the layer asks whether it stays.
    qq_FlushClipboard();
    event->accept();
}

}  // namespace annotview
