/*
 * Runs the form's main window: it builds the controls, fills the toolbar and menus from the
 * resource module, and routes what the user picks through OnCommand. Recipients live in message_
 * and attachments in core_.data; the list boxes only show them, so code that changes either calls
 * refreshLists, which also lays the controls out again. Other programs reach the window through an
 * endpoint whose messages arrive in OnWindowMessage. OnFaxSend gathers the fields into message_,
 * hands it to the core and closes the window on success. Closing stores the window's place and
 * deletes the temporary attachments.
 */
#include "mainframe.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <functional>
#include <map>

#include "backgroundcall.h"
#include "bxform/commandstate.h"
#include "bxform/formtext.h"
#include "bxform/framelayout.h"
#include "bxform/recipientdialog.h"
#include "recipientdialog.h"
#include "editfont.h"
#include "bxform/startup.h"
#include "optionsheet.h"
#include "uikit/resmenu.h"
#include "ulvhlps/resource.h"

namespace bxformui {

namespace {
QString q(const std::u16string& s) { return QString::fromStdU16String(s); }

// A virtual-key accelerator as a Qt key sequence.
QKeySequence keySequence(std::uint8_t flags, std::uint16_t vk) {
    int key = 0;
    // Digits and capital letters have the same codes in Qt, so they pass unchanged. Function keys
    // are shifted by their distance from F1: 0x74 gives Key_F1 + 4, which is F5. A key outside
    // these cases returns an empty sequence, that is, no shortcut.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) key = vk;
    else if (vk >= 0x70 && vk <= 0x87) key = Qt::Key_F1 + (vk - 0x70);
    else if (vk == 0x0D) key = Qt::Key_Return;
    else if (vk == 0x2E) key = Qt::Key_Delete;
    else if (vk == 0x1B) key = Qt::Key_Escape;
    else return {};
    int mods = 0;
    if (flags & ulvhlps::res::accel_control) mods |= Qt::CTRL;
    if (flags & ulvhlps::res::accel_shift) mods |= Qt::SHIFT;
    if (flags & ulvhlps::res::accel_alt) mods |= Qt::ALT;
    return QKeySequence(key | mods);
}

// A file's small icon: the desktop theme's icon of its type, else the
// theme's generic one, else the style's file icon.
QIcon attachmentIcon(const QString& path) {
    static QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(path);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return icon;
}

// Fax and SMS mode have separate command ids for the same action, so both are tested.
bool isSendCommand(int c) { return c == bxform::cmd::kFaxSend || c == bxform::cmd::kSmsSend; }
bool isOptionsCommand(int c) { return c == bxform::cmd::kFaxOptions || c == bxform::cmd::kSmsOptions; }
}  // namespace

// Blocks until the user answers. The window handle is ignored; the box belongs to the
// application's active window, or stands alone when there is none. Yes/No boxes return IDYES or
// IDNO, and other styles return IDOK however the box was closed.
int QtMessageBoxUi::showMessageBox(w32::HWND, const std::u16string& text, const std::u16string& caption,
                                   w32::UINT style) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(q(caption));
    box.setText(q(text));
    // A style without an icon flag shows no icon.
    switch (style & 0xF0) {
    // The icon bits form one number rather than separate flags: in Win32 a warning, 0x30, holds
    // the bits of both error, 0x10, and question, 0x20. The masked value must therefore be
    // compared whole.
    case bxform::MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case bxform::MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case bxform::MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case bxform::MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if (style & bxform::MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? bxform::IDYES : bxform::IDNO;
    }
    box.exec();
    return bxform::IDOK;
}

// std::exit runs the exit handlers and static destructors but doesn't unwind the stack, so the
// callers' local objects are not destroyed.
void QtMessageBoxUi::exitProcess(int code) { std::exit(code); }

CMainFrame::CMainFrame(bxform::CFormCore& core, QWidget* parent)
    : QMainWindow(parent), core_(core), sms_(core.sms()), receiver_(core.data, *core.shared) {
    // This has to come first, because the address book handover on the next line is given hwnd_.
    createEndpoint();
    books_ = std::make_unique<bxform::CAddressBookHandover>(message_.recipients, *core_.shared, sms_, hwnd_);

    buildToolBar();

    auto* central = new QWidget(this);
    bar_ = new QWidget(central);
    bar_->setObjectName("controlBar");
    toButton_ = new QPushButton(QStringLiteral("To..."), bar_);
    toButton_->setObjectName("toButton");
    ccButton_ = new QPushButton(QStringLiteral("Cc..."), bar_);
    ccButton_->setObjectName("ccButton");
    to_ = new CMyListCtrl(true, bar_);
    to_->setObjectName("toBox");
    cc_ = new CMyListCtrl(true, bar_);
    cc_->setObjectName("ccBox");
    subjectLabel_ = new QLabel(QStringLiteral("Subject:"), bar_);
    subject_ = new QLineEdit(bar_);
    subject_->setObjectName("subject");
    subject_->setMaxLength(255);
    attachButton_ = new QPushButton(QStringLiteral("Attach..."), bar_);
    attachButton_->setObjectName("attachButton");
    att_ = new CMyListCtrl(false, bar_);
    att_->setObjectName("attachments");
    body_ = new QPlainTextEdit(central);
    body_->setObjectName("body");
    body_->setFont(applicationEditFont());
    body_->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(central);
    for (QPushButton* b : {toButton_, ccButton_, attachButton_}) b->setAutoDefault(false);

    // The window's own Tab order; the controls below decide the exceptions.
    QWidget* order[] = {toButton_, to_, ccButton_, cc_, subject_, attachButton_, att_, body_};
    // Links neighbours pairwise: eight controls give seven links, the last one from att_ to body_.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    // These are the four controls that controlOf knows. Tab in the others follows the plain order
    // set above.
    for (QWidget* w : {static_cast<QWidget*>(toButton_), static_cast<QWidget*>(subject_),
                       static_cast<QWidget*>(att_), static_cast<QWidget*>(body_)})
        w->installEventFilter(this);

    // When recipients may come from the address book only, typing is switched off in both boxes.
    // frameState reads the same flag back to decide the command states.
    const bool abOnly = core_.settings->GetRecipientsFromABOnly() != 0;
    to_->typingBox()->typingAllowed = !abOnly;
    cc_->typingBox()->typingAllowed = !abOnly;
    to_->onEntry = [this](const QString& t) { return typedEntry(to_, t); };
    cc_->onEntry = [this](const QString& t) { return typedEntry(cc_, t); };
    connect(attachButton_, &QPushButton::clicked, this, [this] { OnCommand(bxform::cmd::kAttachButton); });
    connect(toButton_, &QPushButton::clicked, this, [this] { OnCommand(bxform::cmd::kToButton); });
    connect(ccButton_, &QPushButton::clicked, this, [this] { OnCommand(bxform::cmd::kCcButton); });
    // The title follows the subject when editing ends, by Enter or by leaving the field, and not
    // on each key.
    connect(subject_, &QLineEdit::editingFinished, this, [this] { UpdateTitle(); });

    namespace c = bxform::cmd;
    connect(att_, &CMyListCtrl::deletePressed, this, [this] { OnCommand(c::kRemoveAttachment); });
    connect(att_, &CMyListCtrl::itemActivated, this, [this](int i) {
        // OpenAttachment takes no index and reads the selection, so the activated item must be
        // selected first.
        att_->setSelected(i);
        OpenAttachment();
    });
    connect(to_, &CMyListCtrl::deletePressed, this, [this] { OnCommand(c::kToDelete); });
    connect(cc_, &CMyListCtrl::deletePressed, this, [this] { OnCommand(c::kCcDelete); });
    connect(to_, &CMyListCtrl::itemActivated, this, [this](int i) {
        to_->setSelected(i);
        recipientDialog(bxform::TargetList::To, i);
    });
    connect(cc_, &CMyListCtrl::itemActivated, this, [this](int i) {
        cc_->setSelected(i);
        recipientDialog(bxform::TargetList::Cc, i);
    });
    // The menu shown depends on whether an item is selected at that moment.
    connect(to_, &CMyListCtrl::contextMenuAt, this, [this](const QPoint& p) {
        ShowPopup(bxform::contextMenuId(bxform::ContextBox::To, to_->selected() >= 0), 0, p);
    });
    connect(cc_, &CMyListCtrl::contextMenuAt, this, [this](const QPoint& p) {
        ShowPopup(bxform::contextMenuId(bxform::ContextBox::Cc, cc_->selected() >= 0), 0, p);
    });
    connect(att_, &CMyListCtrl::contextMenuAt, this, [this](const QPoint& p) {
        ShowPopup(bxform::contextMenuId(bxform::ContextBox::Attachments, att_->selected() >= 0), 0, p);
    });
    // The signal's point is local, while ShowPopup expects a global one, hence the mapping.
    connect(body_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        ShowPopup(bxform::kBodyPopupMenu, bxform::kBodyPopupSubmenu, body_->mapToGlobal(p));
    });

    // Only SMS mode has the counter; it is worked out from the whole body on every text change.
    if (sms_) {
        smsPane_ = new QLabel(this);
        smsPane_->setObjectName("smsCounter");
        smsPane_->setMinimumWidth(50);
        statusBar()->addPermanentWidget(smsPane_);
        connect(body_, &QPlainTextEdit::textChanged, this, [this] {
            smsPane_->setText(q(bxform::smsCounterText(bxform::smsLength(body_->toPlainText().toStdU16String()))));
        });
    } else {
        statusBar();
    }
    setMinimumSize(bxform::kMinFrameWidth, bxform::kMinFrameHeight);
    // RelayoutControls does nothing until this is set, since it uses all the controls created
    // above. It must stay after them and before the resize.
    created_ = true;
    auto place = core_.settings->GetMainFrameRect(sms_);
    // A stored size below the minimum is raised to it; the position is applied only if one was
    // stored.
    resize(std::max(place.width, bxform::kMinFrameWidth), std::max(place.height, bxform::kMinFrameHeight));
    if (place.havePosition) move(place.x, place.y);

    core_.data.subject.clear();
    UpdateTitle();
    // Only a fax gets the signature, and only if it isn't blank. Two line breaks put it on the
    // third line, leaving two empty lines above for the text. CRLF becomes LF for the editor;
    // OnFaxSend turns it back.
    if (!sms_ && core_.data.useSignature == 1) {
        auto sig = bxform::trimmed(core_.data.signature);
        if (!sig.empty()) body_->setPlainText(q(u"\n\n" + sig).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    buildMenus();
    RelayoutControls();
    to_->setFocus();
}

// The notifier watches the endpoint's descriptor, so it has to go first. Left to Qt's parent
// ownership it would be deleted only by the base class destructor, after the endpoint.
CMainFrame::~CMainFrame() {
    delete notifier_;
    notifier_ = nullptr;
    endpoint_.reset();
}

// Registers the window under the class name and message of its mode. If that fails, the form logs
// a warning and carries on without an endpoint: it can still be used, but other programs can't
// reach it.
void CMainFrame::createEndpoint() {
    handoverMessage_ = w32::RegisterWindowMessageW(sms_ ? bxform::names::kSmsMessage : bxform::names::kFaxMessage);
    endpoint_ = std::make_unique<w32::WindowEndpoint>();
    hwnd_ = endpoint_->create(bxform::CFormStartup::windowClass(sms_), u"",
                              [this](w32::HWND, w32::UINT msg, w32::WPARAM wp, w32::LPARAM lp) {
                                  return OnWindowMessage(msg, wp, lp);
                              });
    if (!hwnd_) {
        core_.shared->LogWarningLine("\t - The window could not be registered for other programs.");
        endpoint_.reset();
        return;
    }
    // Ties the endpoint to Qt's event loop: when its descriptor becomes readable, dispatch runs
    // and hands the waiting messages to OnWindowMessage through the callback given to create.
    notifier_ = new QSocketNotifier(endpoint_->fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (endpoint_) endpoint_->dispatch();
    });
}

w32::LRESULT CMainFrame::OnWindowMessage(w32::UINT msg, w32::WPARAM wParam, w32::LPARAM lParam) {
    // Closing is put off to the next turn of the event loop, so the handler and the endpoint's
    // dispatch can return first. With the window as context, the call is dropped if the window has
    // gone by then.
    auto closeLater = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
    if (msg == w32::WM_COPYDATA) {
        BringWindowToFront();
        // As in Win32, lParam of WM_COPYDATA carries the address of a COPYDATASTRUCT. The result
        // tells whether a recipient was added, which needs a refresh, or whether the window should
        // close.
        const auto result = books_->OnCopyData(reinterpret_cast<const w32::COPYDATASTRUCT*>(lParam));
        using R = bxform::CAddressBookHandover::CopyDataResult;
        if (result == R::Added) refreshLists();
        if (result == R::Close) closeLater();
        return 0;
    }
    if (msg == w32::WM_CLOSE) {
        closeLater();
        return 0;
    }
    // Zero means the message was never registered; without the first test a plain message 0 would
    // be taken for a handover.
    if (handoverMessage_ && msg == handoverMessage_) {
        bxform::WindowAction action;
        if (sms_) {
            action = receiver_.OnSendSMSMessage();
        } else {
            // The receiver works on core_.data, so the attachments may have changed and the boxes
            // are filled again. The SMS branch only asks what to do with the window.
            BringWindowToFront();
            action = receiver_.OnBxformMessage(wParam, lParam);
            refreshLists();
        }
        if (action == bxform::WindowAction::Activate) ActivateFrame();
        if (action == bxform::WindowAction::Close) closeLater();
    }
    return 0;
}

// Only lifts the window in the stacking order; ActivateFrame also restores a minimized window and
// asks for the focus.
void CMainFrame::BringWindowToFront() { raise(); }

void CMainFrame::ActivateFrame() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

// The toolbar and its image strip share one resource id, chosen by mode and online service. If the
// module or the toolbar isn't found, an empty bar remains.
void CMainFrame::buildToolBar() {
    tools_ = addToolBar(q(core_.resources.text(130)));
    tools_->setObjectName("toolBar");
    tools_->setMovable(false);
    tools_->setFloatable(false);
    tools_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto module = ulvhlps::res::find(core_.resources.handle());
    if (!module) return;
    const int id = bxform::CFormStartup::toolBarResource(sms_, core_.data.onlineService != 0);
    auto bar = module->toolbars.find(static_cast<std::uint16_t>(id));
    if (bar == module->toolbars.end()) return;
    tools_->setIconSize(QSize(bar->second.cx, bar->second.cy));
    QPixmap strip;
    if (auto bmp = module->bitmaps.find(static_cast<std::uint16_t>(id)); bmp != module->bitmaps.end())
        strip.load(QString::fromStdString(bmp->second.path));
    // Counts buttons, not separators, because the strip has no picture for a separator. With
    // buttons 24 pixels wide, the third button has index 2 and takes x 48 to 71; if the strip is
    // narrower than 72 it gets no icon.
    int image = 0;
    for (std::uint16_t command : bar->second.buttons) {
        if (command == 0) {
            tools_->addSeparator();
            continue;
        }
        // Only send, add attachment and options carry a label; for other commands the text stays
        // empty.
        QString text;
        if (isSendCommand(command)) text = q(core_.resources.text(200));
        else if (command == bxform::cmd::kAddAttachment) text = q(core_.resources.text(201));
        else if (isOptionsCommand(command)) text = q(core_.resources.text(202));
        QIcon icon;
        if (!strip.isNull() && (image + 1) * bar->second.cx <= strip.width())
            icon = QIcon(strip.copy(image * bar->second.cx, 0, bar->second.cx, bar->second.cy));
        ++image;
        const int c = command;
        auto* action = tools_->addAction(icon, text, this, [this, c] { OnCommand(c); });
        action->setObjectName(QStringLiteral("tool%1").arg(c));
        action->setData(c);
    }
}

void CMainFrame::refreshMenu(QMenu* menu) {
    // Taken once, so all entries of the menu are judged by the same state.
    const auto state = frameState();
    for (auto* a : menu->actions()) {
        // Entries that carry no command id have no state to ask for and stay as they are.
        if (!a->data().isValid()) continue;
        auto s = bxform::commandState(a->data().toInt(), state, core_.data);
        a->setEnabled(s.enabled);
        // An entry is checkable only while it is checked or a radio item. The priority marker is
        // the exception: it stays checkable when it is off.
        a->setCheckable(s.checked || s.radio || a->data().toInt() == bxform::cmd::kPriorityMarker);
        a->setChecked(s.checked);
    }
}

// Serves two kinds of menu, told apart by keys. With a key table it fills a menu of the menu bar,
// with shortcuts and a refresh at each opening; with null it fills a context menu, whose caller
// must refresh it.
void CMainFrame::fillMenu(QMenu* target, const std::vector<ulvhlps::res::menuitem>& items,
                          const std::map<int, QKeySequence>* keys) {
    uikit::fillMenu(target, items, [this, keys](QMenu*, QAction* action, const ulvhlps::res::menuitem& it) {
        const int command = int(it.id);
        connect(action, &QAction::triggered, this, [this, command, keys] {
            // A context menu closes first; its command runs after it.
            if (keys) OnCommand(command);
            else QTimer::singleShot(0, this, [this, command] { OnCommand(command); });
        });
        if (keys) {
            if (auto k = keys->find(command); k != keys->end()) action->setShortcut(k->second);
            // The action is added to the window as well as to its menu, so its shortcut belongs to
            // the window too.
            addAction(action);
        }
    });
    if (!keys) return;
    // The menu bar's menus ask for the command states each time they open.
    QList<QMenu*> menus = target->findChildren<QMenu*>();
    // findChildren returns the nested submenus but not target itself, which is therefore added by
    // hand.
    menus.prepend(target);
    for (QMenu* menu : menus) connect(menu, &QMenu::aboutToShow, this, [this, menu] { refreshMenu(menu); });
}

// Menu and accelerator table share one resource id, chosen by mode, service and SMTP gateway.
// Without the module or the menu the menu bar stays empty.
void CMainFrame::buildMenus() {
    auto module = ulvhlps::res::find(core_.resources.handle());
    if (!module) return;
    const int id = bxform::CFormStartup::frameResource(
        sms_, core_.data.onlineService ? bxform::ClientMode::Online : bxform::ClientMode::Standard,
        core_.data.smtpGateway != 0);
    auto menu = module->menus.find(static_cast<std::uint16_t>(id));
    if (menu == module->menus.end()) return;
    // The key table must be complete before fillMenu runs, which looks up each shortcut while it
    // creates the entry. If a command has several accelerators, the last one wins.
    if (auto acc = module->accelerators.find(static_cast<std::uint16_t>(id)); acc != module->accelerators.end())
        for (const auto& a : acc->second) keys_[a.command] = keySequence(a.flags, a.key);
    for (const auto& top : menu->second.items)
        if (top.type == ulvhlps::res::menuitem::kind::popup)
            fillMenu(menuBar()->addMenu(q(top.text)), top.children, &keys_);
}

// Returns while the menu is still open, or returns null if the resource has no such submenu. The
// menu deletes itself on closing, so the returned pointer is good only until then.
QMenu* CMainFrame::ShowPopup(int id, int submenu, const QPoint& globalPos) {
    const ulvhlps::res::menuitem* popup = uikit::subMenu(core_.resources.handle(), id, submenu);
    if (!popup) return nullptr;
    auto* m = new QMenu(this);
    m->setObjectName(QStringLiteral("menu%1").arg(id));
    m->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(m, popup->children, nullptr);
    // fillMenu connects no refresh for a context menu, so its states are set once here, just
    // before it opens.
    refreshMenu(m);
    m->popup(globalPos);
    return m;
}

// Collects what the command states depend on: focus, clipboard, address books and list contents.
// It is made anew for each menu refresh and never kept.
bxform::FrameState CMainFrame::frameState() const {
    bxform::FrameState s;
    QWidget* focus = QApplication::focusWidget();
    s.foreground = isActiveWindow();
    // At most one of the two casts succeeds. With the focus on any other widget, the edit fields
    // keep their defaults.
    if (auto* le = qobject_cast<QLineEdit*>(focus)) {
        s.focusIsEdit = true;
        s.focusHasSelection = le->hasSelectedText();
        s.focusCanUndo = le->isUndoAvailable();
        s.focusTextBlank = le->text().trimmed().isEmpty();
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(focus)) {
        s.focusIsEdit = true;
        s.focusHasSelection = pe->textCursor().hasSelection();
        s.focusCanUndo = pe->document()->isUndoAvailable();
        s.focusTextBlank = pe->toPlainText().trimmed().isEmpty();
        s.bodyHasFocus = pe == body_;
    }
    s.clipboardHasText = !QApplication::clipboard()->text().isEmpty();
    s.priorityMarker = priorityMarker_;
    s.addressBookUsable = core_.binding && core_.binding->addressBookUsable;
    s.addressBookOnly = !to_->typingBox()->typingAllowed;
    s.personalAddressBookPresent = books_->personalAddressBookAvailable();
    s.toEmpty = message_.recipients.to.empty();
    s.ccEmpty = message_.recipients.cc.empty();
    s.attachmentsEmpty = core_.data.attachmentCount() == 0;
    s.attachmentLimit = core_.data.attachmentCount() >= bxform::kAttachmentSlots;
    // The list has a single selection, with a negative index for none, so the count is either 0 or
    // 1.
    s.selectedAttachments = att_->selected() >= 0 ? 1 : 0;
    return s;
}

// Buttons, toolbar, menus and the Delete key in the lists all end here. An unknown command does
// nothing.
void CMainFrame::OnCommand(int command) {
    namespace c = bxform::cmd;
    using bxform::TargetList;
    // Commands that only change message settings are finished here. The marker is copied to the
    // message each time, but only a change of resolution is also written to the settings at once.
    if (bxform::applyMessageCommand(command, core_.data, priorityMarker_)) {
        message_.privateMarker = priorityMarker_;
        if (command == c::kResolutionHigh || command == c::kResolutionNormal)
            core_.settings->SetRegResolution(core_.data.resolution);
        return;
    }
    // The edit commands act on the widget that has the focus now. At most one of the two pointers
    // is set, and with both null these commands do nothing.
    QWidget* focus = QApplication::focusWidget();
    auto* le = qobject_cast<QLineEdit*>(focus);
    auto* pe = qobject_cast<QPlainTextEdit*>(focus);
    switch (command) {
    case c::kFaxSend:
    case c::kSmsSend: OnFaxSend(); break;
    case c::kAddAttachment:
    case c::kAttachButton:
    case c::kListAddAttachment: OnFaxAddatt(); break;
    case c::kRemoveAttachment: DelAttEntry(); break;
    case c::kFaxOptions:
    case c::kSmsOptions: OnOptions(); break;
    case c::kRemoveAllAttachments: RemoveAllAttachments(); break;
    case c::kOpenAttachment: OpenAttachment(); break;
    // The target has to be set before the book opens, because it decides where chosen contacts go.
    // The plain address book commands keep the target last set.
    case c::kToButton: books_->target = TargetList::To; personalAddressBook(); break;
    case c::kCcButton: books_->target = TargetList::Cc; personalAddressBook(); break;
    case c::kPersonalAddressBook: personalAddressBook(); break;
    case c::kGatewayAddressBook: gatewayAddressBook(); break;
    case c::kToGatewayAddressBook: books_->target = TargetList::To; gatewayAddressBook(); break;
    case c::kCcGatewayAddressBook: books_->target = TargetList::Cc; gatewayAddressBook(); break;
    // An index of -1 asks for a new recipient instead of an edit.
    case c::kAddRecipient: recipientDialog(books_->target, -1); break;
    case c::kToAddRecipient: books_->target = TargetList::To; recipientDialog(TargetList::To, -1); break;
    case c::kCcAddRecipient: books_->target = TargetList::Cc; recipientDialog(TargetList::Cc, -1); break;
    case c::kToEdit:
        // Without this test a missing selection would pass a negative index and open the dialog
        // for adding.
        if (to_->selected() >= 0) recipientDialog(TargetList::To, to_->selected());
        break;
    case c::kCcEdit:
        if (cc_->selected() >= 0) recipientDialog(TargetList::Cc, cc_->selected());
        break;
    case c::kToDelete: deleteRecipient(TargetList::To); break;
    case c::kCcDelete: deleteRecipient(TargetList::Cc); break;
    case c::kToClear: clearRecipients(TargetList::To); break;
    case c::kCcClear: clearRecipients(TargetList::Cc); break;
    case c::kInsertSignature:
        body_->insertPlainText(q(core_.data.signature).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        break;
    case c::kHelpContents:
        QDesktopServices::openUrl(QUrl::fromLocalFile(QApplication::applicationDirPath() + "/vorezazuz.chm"));
        break;
    case c::kEditCopy: if (le) le->copy(); if (pe) pe->copy(); break;
    case c::kEditCut: if (le) le->cut(); if (pe) pe->cut(); break;
    case c::kEditPaste: if (le) le->paste(); if (pe) pe->paste(); break;
    case c::kEditUndo: if (le) le->undo(); if (pe) pe->undo(); break;
    case c::kSelectAll:
        if (le) le->selectAll();
        if (pe) {
            pe->selectAll();
            pe->ensureCursorVisible();
        }
        break;
    case c::kFileClose: close(); break;
    default: break;
    }
}

void CMainFrame::personalAddressBook() {
    // The contacts come back later, one WM_COPYDATA each, to the window.
    books_->OnAdrPeraddbook();
}

// Unlike the personal address book, this one has made its changes when the call returns, so the
// boxes are refreshed straight away. Without a binding there is no gateway to ask, and nothing
// happens.
void CMainFrame::gatewayAddressBook() {
    if (!core_.binding) return;
    // A QPointer turns null if the widget is destroyed meanwhile, so the focus is given back only
    // to one that still exists.
    QPointer<QWidget> focus = QApplication::focusWidget();
    books_->OnAdrAddbook(core_.binding->first, core_.binding->addressBookUsable);
    refreshLists();
    to_->ensureLastVisible();
    cc_->ensureLastVisible();
    if (focus) focus->setFocus();
}

// A zero or positive index edits that entry, a negative one adds a new entry. The dialog's rules
// work on message_.recipients, so after a save the boxes only need refilling.
void CMainFrame::recipientDialog(bxform::TargetList list, int editIndex) {
    const auto type = editIndex >= 0 ? bxform::RecipientDialogType::Edit : bxform::RecipientDialogType::Add;
    // Only an edit moves the target here; the commands that add set it themselves in OnCommand.
    if (editIndex >= 0) books_->target = list;
    bxform::CRecipientDialogRules rules(message_.recipients, core_.resources, sms_, type, list, editIndex);
    QPointer<QWidget> focus = QApplication::focusWidget();
    CRecipInfo dialog(rules, *core_.shared, core_.resources.handle(), this);
    dialog.exec();
    if (dialog.saved()) {
        refreshLists();
        // Only an addition scrolls to the end, to show the new entry; an edit leaves the view
        // alone.
        if (editIndex < 0) box(list)->ensureLastVisible();
    }
    if (focus) focus->setFocus();
}

void CMainFrame::deleteRecipient(bxform::TargetList list) {
    CMyListCtrl* b = box(list);
    if (b->items().isEmpty() || b->selected() < 0) {
        core_.shared->LogInfo("\t - There is no recipient selected to delete.");
        return;
    }
    // Returns the index to select next, or kNotListed if there was nothing to remove.
    const int next = message_.recipients.DelRecipient(list, b->selected());
    if (next == bxform::CRecipientLists::kNotListed) {
        core_.shared->LogInfo("\t - The recipient to delete does not exist!");
        return;
    }
    refreshLists();
    // The new index counts in the shortened list, so it is set only after the box has been
    // refilled.
    b->setSelected(next);
}

void CMainFrame::clearRecipients(bxform::TargetList list) {
    for (int i = int(message_.recipients.list(list).size()); i >= 0; --i) message_.recipients.DelRecipient(list, i);
    refreshLists();
}

void CMainFrame::OnOptions() {
    QWidget* had = QApplication::focusWidget();
    CFaxOptPropSheet sheet(core_, this);
    sheet.SetupPages(false);
    // The hook sees the sheet with its pages made but not yet shown.
    if (prepareSheet) prepareSheet(sheet);
    sheet.exec();
    // The title contains the sender's name and e-mail address, which the options may have changed.
    UpdateTitle();
    if (had) had->setFocus();
}

void CMainFrame::UpdateTitle() {
    setWindowTitle(q(bxform::windowTitle(core_.resources, sms_, subject_->text().toStdU16String(),
                                         core_.data.senderName, core_.data.senderEmail)));
}

void CMainFrame::SetSubject(const QString& text) {
    subject_->setText(text);
    // Setting the text in code doesn't emit editingFinished, so the title has to be updated by
    // hand.
    UpdateTitle();
}

void CMainFrame::LoadResubmit() {
    bxform::CFormStartup::ResubmitFromIni(core_.data, message_);
    // OnFaxSend takes the subject from the field and overwrites the one in message_, so the loaded
    // subject must be put into the field to survive.
    SetSubject(q(message_.subject));
    refreshLists();
}

// Checks a typed number in three steps: blank text is dropped silently, an invalid number and one
// already listed each bring a warning, and the rest is added. It returns true in every case,
// including the refused ones.
bool CMainFrame::typedEntry(CMyListCtrl* box, const QString& raw) {
    const auto text = bxform::trimmed(raw.toStdU16String());
    if (text.empty()) return true;
    auto& shared = *core_.shared;
    const auto& res = core_.resources;
    if (!bxform::CRecipientLists::CheckFaxNumValidity(text)) {
        shared.MessageBoxText(res.format(2709, res.text(sms_ ? 151 : 150).c_str(), (u"'" + text + u"'").c_str()), 0,
                              bxform::MB_ICONWARNING, 0, hwnd_, nullptr);
        return true;
    }
    if (message_.recipients.CheckRecipExists(u"", u"", text)) {
        shared.MessageBoxText(res.format(bxform::ids::kContactListed, text.c_str()), 0, bxform::MB_ICONWARNING, 0,
                              hwnd_, nullptr);
        return true;
    }
    // A typed recipient has only a number; the other fields keep their defaults. Any box other
    // than cc_ counts as To.
    bxform::CRecipData r;
    r.faxNumber = text;
    message_.recipients.add(box == cc_ ? bxform::TargetList::Cc : bxform::TargetList::To, r);
    refreshLists();
    box->ensureLastVisible();
    return true;
}

// Fills all three boxes anew from the message and core data. The layout follows because the boxes
// may need another height and the attachment row may appear or vanish.
void CMainFrame::refreshLists() {
    auto texts = [](const std::vector<bxform::CRecipData>& l) {
        QStringList out;
        for (const auto& r : l) out << q(bxform::recipientItemText(r));
        return out;
    };
    to_->setItems(texts(message_.recipients.to));
    cc_->setItems(texts(message_.recipients.cc));
    QStringList atts;
    std::vector<QIcon> icons;
    for (int i = 0; i < core_.data.attachmentCount(); ++i) {
        const QString path = q(core_.data.attachment(i));
        // Shows the file name without its folder and ends it with a semicolon: /tmp/a.pdf becomes
        // "a.pdf;".
        atts << QFileInfo(path).fileName() + ";";
        icons.push_back(attachmentIcon(path));
    }
    att_->setItems(atts, icons);
    RelayoutControls();
}

void CMainFrame::RelayoutControls() {
    // Setting geometry or visibility can lead back here, so a nested call returns at once. Calls
    // made before the controls exist are turned away too.
    if (inLayout_ || !created_) return;
    inLayout_ = true;
    const int w = centralWidget()->width();
    const bool hasAtt = core_.data.attachmentCount() > 0;
    // The order matters: the layout code asks for a box by its position here, 0 for To, 1 for Cc
    // and 2 for attachments, and gets its layout for the width offered.
    CMyListCtrl* boxes[] = {to_, cc_, att_};
    auto l = bxform::layoutControlBar(w, sms_, hasAtt, [&](int which, int width) {
        return boxes[which]->layoutForWidth(width);
    });
    // The layout is computed left to right; a right-to-left window mirrors it.
    const bool mirrored = isRightToLeft();
    auto put = [w, mirrored](QWidget* wdg, const bxform::Rect& r) {
        // Mirroring measures the left edge from the right side: in a window 600 wide, a control at
        // 10 with width 80 moves to 600 - 10 - 80 = 510.
        wdg->setGeometry(mirrored ? w - r.left - r.width() : r.left, r.top, r.width(), r.height());
    };
    put(toButton_, l.toButton);
    put(to_, l.toBox);
    put(ccButton_, l.ccButton);
    put(cc_, l.ccBox);
    subjectLabel_->setVisible(l.subjectShown);
    subject_->setVisible(l.subjectShown);
    if (l.subjectShown) {
        put(subjectLabel_, l.subjectLabel);
        put(subject_, l.subject);
    }
    attachButton_->setVisible(l.attachmentsShown);
    att_->setVisible(l.attachmentsShown);
    if (l.attachmentsShown) {
        put(attachButton_, l.attachButton);
        put(att_, l.attachments);
    }
    bar_->setGeometry(0, 0, w, l.height);
    // The body takes the height left under the bar, and 0 rather than a negative height if the bar
    // fills the window.
    body_->setGeometry(0, l.height, w, std::max(0, centralWidget()->height() - l.height));
    inLayout_ = false;
}

void CMainFrame::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // The controls have no Qt layout of their own, so they must be placed again after each change
    // of size.
    RelayoutControls();
}

bxform::FormControl CMainFrame::controlOf(QObject* o) const {
    using C = bxform::FormControl;
    if (o == toButton_) return C::ToButton;
    if (o == subject_) return C::Subject;
    if (o == att_) return C::Attachments;
    if (o == body_) return C::Body;
    // With None, the event filter relies on the tab rules, and widgetOf turns None into null.
    return C::None;
}

QWidget* CMainFrame::widgetOf(bxform::FormControl c) const {
    using C = bxform::FormControl;
    switch (c) {
    case C::ToButton: return toButton_;
    case C::ToBox: return to_;
    case C::CcButton: return ccButton_;
    case C::CcBox: return cc_;
    case C::Subject: return subject_;
    case C::AttachButton: return attachButton_;
    case C::Attachments: return att_;
    case C::Body: return body_;
    case C::None: break;
    }
    return nullptr;
}

// Handles Tab for the four watched controls. If the rules name no target, the key goes on to Qt's
// normal handling.
bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier, so both count as
        // backward. Ctrl+Tab is left alone by the next test.
        const bool backward = k->key() == Qt::Key_Backtab ||
                              (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier));
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & Qt::ControlModifier)) {
            const auto from = controlOf(watched);
            // Returning false lets the key reach the body, which inserts a tab character.
            if (bxform::tabTypesIntoBody(from, backward)) return false;
            QWidget* to = widgetOf(bxform::tabTarget(from, backward, core_.data.attachmentCount() > 0, sms_ != 0));
            if (to) {
                to->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                // The event is consumed; otherwise Qt would move the focus a second time.
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// False means the file could not be added and the caller still has to say so. A full list returns
// true, because the user has already been told here.
bool CMainFrame::AddAttEntry(const QString& path, int temporary) {
    if (core_.data.addAttachment(path.toStdU16String(), temporary) < 0) {
        if (core_.data.attachmentCount() >= bxform::kAttachmentSlots) {
            core_.shared->MessageBoxFromId(2001, 0, bxform::MB_ICONWARNING, 0, hwnd_, nullptr);
            return true;
        }
        return false;
    }
    refreshLists();
    att_->ensureLastVisible();
    return true;
}

void CMainFrame::OnFaxAddatt() {
    // Tested before the dialog opens, so nobody picks files in vain, and again for each file,
    // since one selection can exceed the free slots. With two slots free and five files chosen,
    // two are added and one message ends the loop.
    if (core_.data.attachmentCount() >= bxform::kAttachmentSlots) {
        core_.shared->MessageBoxFromId(2001, 0, bxform::MB_ICONWARNING, 0, hwnd_, nullptr);
        return;
    }
    const QStringList files = QFileDialog::getOpenFileNames(this, QString(), QString(), q(bxform::attachmentFilter()));
    for (const auto& f : files) {
        if (core_.data.attachmentCount() >= bxform::kAttachmentSlots) {
            core_.shared->MessageBoxFromId(2001, 0, bxform::MB_ICONWARNING, 0, hwnd_, nullptr);
            break;
        }
        // A file that can't be added is reported, and the loop goes on with the next one.
        if (!AddAttEntry(f, 0))
            core_.shared->MessageBoxFromId(2003, 0, bxform::MB_ICONWARNING, 0, hwnd_, nullptr);
    }
}

void CMainFrame::OpenAttachment() {
    const int i = att_->selected();
    if (i < 0 || i >= core_.data.attachmentCount()) return;
    const QString path = q(core_.data.attachment(i));
    if (path.isEmpty()) return;
    // The desktop opener starts without looking at the file; a missing one is told here.
    const bool exists = QFileInfo::exists(path);
    if (!exists || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        const int result = exists ? bxform::kOpenNoAssociation : bxform::kOpenFileNotFound;
        core_.shared->MessageBoxText(core_.resources.text(3016) + core_.resources.text(bxform::openErrorTextId(result)),
                                     0, bxform::MB_ICONWARNING, 0, hwnd_, nullptr);
    }
}

void CMainFrame::DelAttEntry() {
    const int i = att_->selected();
    if (i < 0 || i >= core_.data.attachmentCount()) return;
    const QString path = q(core_.data.attachment(i));
    // The file itself is deleted only if it is marked temporary and has the suffix "fax"; others
    // just leave the list. Mark and path are read by index, so this must precede removeAttachment,
    // which shifts the entries behind it.
    if (core_.data.tempMarks[i] && QFileInfo(path).suffix().compare("fax", Qt::CaseInsensitive) == 0) {
        core_.shared->LogInfo("\t - File to remove is a temp file created by the printer driver. The file will be deleted.");
        QFile::remove(path);
    }
    core_.data.removeAttachment(i);
    refreshLists();
}

void CMainFrame::RemoveAllAttachments() {
    while (core_.data.attachmentCount() > 0) core_.data.removeAttachment(0);
    refreshLists();
}

// Returns true only when the core reports 1, and then closes the window. Any other result leaves
// it open with its contents, so the user can try again.
bool CMainFrame::OnFaxSend() {
    // Open typing boxes are ended first, so that a number just typed can still join the recipients
    // before the message is sent.
    to_->EndEditIfOpen(true);
    cc_->EndEditIfOpen(true);
    message_.subject = sms_ ? std::u16string() : subject_->text().toStdU16String();
    // The editor separates lines with LF and the message uses CRLF: "a\nb" is sent as "a\r\nb".
    message_.body = body_->toPlainText().replace("\n", "\r\n").toStdU16String();
    // The window stays alive during the call, so it is disabled to keep the user from changing the
    // message or sending it twice.
    setEnabled(false);
    // The gateway's calls run off the GUI thread; the window keeps painting.
    core_.sender->setCallRunner([this](std::function<void()> call) {
        return CBackgroundCall::run(this, sms_ ? QStringLiteral("Sending the SMS...") : QStringLiteral("Sending the fax..."),
                                    std::move(call));
    });
    const int sent = core_.send(message_);
    // The runner captures this window, while the sender belongs to the core, which outlives it. It
    // is therefore removed as soon as the send returns.
    core_.sender->setCallRunner({});
    setEnabled(true);
    if (sent == 1) {
        close();
        return true;
    }
    return false;
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    // A minimized window has no useful place to store, so the one saved before is kept. Fax and
    // SMS mode are told apart in the settings.
    if (!isMinimized()) {
        bxform::WindowPlacement p;
        p.havePosition = true;
        p.x = x();
        p.y = y();
        p.width = width();
        p.height = height();
        p.maximized = isMaximized();
        core_.settings->SetMainFrameRect(sms_, p);
    }
    // Temporary files may go only now: the send reads the attachments, and OnFaxSend closes the
    // window after it has returned.
    bxform::deleteTemporaryAttachments(core_.data, *core_.shared);
    QMainWindow::closeEvent(e);
}

}  // namespace bxformui
