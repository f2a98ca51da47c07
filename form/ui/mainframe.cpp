#include "mainframe.h"

#include <QApplication>
#include <functional>
#include <map>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QDesktopServices>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

#include "bxform/commandstate.h"
#include "bxform/formtext.h"
#include "bxform/framelayout.h"
#include "bxform/startup.h"
#include "optionsheet.h"
#include "ulvhlps/resource.h"

namespace bxformui {

namespace {
QString q(const std::u16string& s) { return QString::fromStdU16String(s); }

// A virtual-key accelerator as a Qt key sequence.
QKeySequence keySequence(std::uint8_t flags, std::uint16_t vk) {
    int key = 0;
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
}  // namespace

int QtMessageBoxUi::showMessageBox(w32::HWND, const std::u16string& text, const std::u16string& caption,
                                   w32::UINT style) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(q(caption));
    box.setText(q(text));
    const w32::UINT icon = style & 0xF0;
    box.setIcon(icon == bxform::MB_ICONERROR ? QMessageBox::Critical
                : icon == bxform::MB_ICONWARNING ? QMessageBox::Warning : QMessageBox::Information);
    if (style & bxform::MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? bxform::IDYES : bxform::IDNO;
    }
    box.exec();
    return bxform::IDOK;
}

void QtMessageBoxUi::exitProcess(int code) { std::exit(code); }

CMainFrame::CMainFrame(bxform::CFormCore& core, QWidget* parent)
    : QMainWindow(parent), core_(core), sms_(core.sms()) {
    const auto& res = core_.resources;
    auto* tools = addToolBar(q(res.text(130)));
    tools->setObjectName("toolBar");
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* send = tools->addAction(q(res.text(200)), this, [this] { OnFaxSend(); });
    send->setObjectName("send");
    auto* attach = tools->addAction(q(res.text(201)), this, [this] { OnFaxAddatt(); });
    attach->setObjectName("attach");

    auto* central = new QWidget(this);
    bar_ = new QWidget(central);
    bar_->setObjectName("controlBar");
    toButton_ = new QPushButton(QStringLiteral("To..."), bar_);
    ccButton_ = new QPushButton(QStringLiteral("Cc..."), bar_);
    attachButton_ = new QPushButton(QStringLiteral("Attach..."), bar_);
    to_ = new CMyListCtrl(true, bar_);
    to_->setObjectName("toBox");
    cc_ = new CMyListCtrl(true, bar_);
    cc_->setObjectName("ccBox");
    att_ = new CMyListCtrl(false, bar_);
    att_->setObjectName("attachments");
    subjectLabel_ = new QLabel(QStringLiteral("Subject:"), bar_);
    subject_ = new QLineEdit(bar_);
    subject_->setObjectName("subject");
    subject_->setMaxLength(255);
    body_ = new QPlainTextEdit(central);
    body_->setObjectName("body");
    setCentralWidget(central);

    const bool abOnly = core_.settings->GetRecipientsFromABOnly() != 0;
    to_->typingBox()->typingAllowed = !abOnly;
    cc_->typingBox()->typingAllowed = !abOnly;
    to_->onEntry = [this](const QString& t) { return typedEntry(to_, t); };
    cc_->onEntry = [this](const QString& t) { return typedEntry(cc_, t); };
    connect(att_, &CMyListCtrl::deletePressed, this, [this] { DelAttEntry(); });
    connect(attachButton_, &QPushButton::clicked, this, [this] { OnFaxAddatt(); });
    connect(subject_, &QLineEdit::editingFinished, this, [this] { UpdateTitle(); });
    auto delRecipient = [this](CMyListCtrl* box, std::vector<bxform::CRecipData>& list) {
        int i = box->selected();
        if (i < 0 || i >= int(list.size())) return;
        list.erase(list.begin() + i);
        refreshLists();
        box->setSelected(list.empty() ? -1 : std::min(i, int(list.size()) - 1));
    };
    connect(to_, &CMyListCtrl::deletePressed, this, [=, this] { delRecipient(to_, message_.recipients.to); });
    connect(cc_, &CMyListCtrl::deletePressed, this, [=, this] { delRecipient(cc_, message_.recipients.cc); });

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
    auto place = core_.settings->GetMainFrameRect(sms_);
    resize(std::max(place.width, bxform::kMinFrameWidth), std::max(place.height, bxform::kMinFrameHeight));
    if (place.havePosition) move(place.x, place.y);

    core_.data.subject.clear();
    if (!sms_ && core_.data.useSignature == 1) {
        auto sig = bxform::trimmed(core_.data.signature);
        if (!sig.empty()) body_->setPlainText(q(u"\n\n" + sig));
    }
    connect(toButton_, &QPushButton::clicked, this, [this] { OnCommand(bxform::cmd::kToButton); });
    connect(ccButton_, &QPushButton::clicked, this, [this] { OnCommand(bxform::cmd::kCcButton); });
    buildMenus();
    UpdateTitle();
    RelayoutControls();
    to_->setFocus();
}

void CMainFrame::buildMenus() {
    auto module = ulvhlps::res::find(core_.resources.handle());
    if (!module) return;
    const int id = bxform::CFormStartup::frameResource(
        sms_, core_.data.onlineService ? bxform::ClientMode::Online : bxform::ClientMode::Standard,
        core_.data.smtpGateway != 0);
    auto menu = module->menus.find(static_cast<std::uint16_t>(id));
    if (menu == module->menus.end()) return;
    std::map<int, QKeySequence> keys;
    if (auto acc = module->accelerators.find(static_cast<std::uint16_t>(id)); acc != module->accelerators.end())
        for (const auto& a : acc->second) keys[a.command] = keySequence(a.flags, a.key);
    std::function<void(QMenu*, const std::vector<ulvhlps::res::menuitem>&)> fill =
        [&](QMenu* target, const std::vector<ulvhlps::res::menuitem>& items) {
            for (const auto& it : items) {
                using K = ulvhlps::res::menuitem::kind;
                if (it.type == K::separator) {
                    target->addSeparator();
                } else if (it.type == K::popup) {
                    fill(target->addMenu(q(it.text)), it.children);
                } else {
                    QString text = q(it.text).section('\t', 0, 0);
                    const int command = int(it.id);
                    auto* action = target->addAction(text, this, [this, command] { OnCommand(command); });
                    action->setData(command);
                    action->setObjectName(QStringLiteral("cmd%1").arg(command));
                    if (auto k = keys.find(command); k != keys.end()) action->setShortcut(k->second);
                    addAction(action);
                }
            }
            connect(target, &QMenu::aboutToShow, this, [this, target] {
                const auto state = frameState();
                for (auto* a : target->actions()) {
                    if (!a->data().isValid()) continue;
                    auto s = bxform::commandState(a->data().toInt(), state, core_.data);
                    a->setEnabled(s.enabled);
                    a->setCheckable(s.checked || s.radio || a->data().toInt() == bxform::cmd::kPriorityMarker);
                    a->setChecked(s.checked);
                }
            });
        };
    for (const auto& top : menu->second.items)
        if (top.type == ulvhlps::res::menuitem::kind::popup) fill(menuBar()->addMenu(q(top.text)), top.children);
}

bxform::FrameState CMainFrame::frameState() const {
    bxform::FrameState s;
    QWidget* focus = QApplication::focusWidget();
    s.foreground = isActiveWindow();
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
    s.toEmpty = message_.recipients.to.empty();
    s.ccEmpty = message_.recipients.cc.empty();
    s.attachmentsEmpty = core_.data.attachmentCount() == 0;
    s.attachmentLimit = core_.data.attachmentCount() >= bxform::kAttachmentSlots;
    s.selectedAttachments = att_->selected() >= 0 ? 1 : 0;
    return s;
}

void CMainFrame::OnCommand(int command) {
    namespace c = bxform::cmd;
    if (bxform::applyMessageCommand(command, core_.data, priorityMarker_)) {
        message_.privateMarker = priorityMarker_;
        if (command == c::kResolutionHigh || command == c::kResolutionNormal)
            core_.settings->SetRegResolution(core_.data.resolution);
        return;
    }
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
    case c::kOpenAttachment: {
        const int i = att_->selected();
        if (i < 0 || i >= core_.data.attachmentCount()) break;
        const QString path = q(core_.data.attachment(i));
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
            const int result = QFileInfo::exists(path) ? bxform::kOpenNoAssociation : bxform::kOpenFileNotFound;
            core_.shared->MessageBoxText(core_.resources.text(3016) + core_.resources.text(bxform::openErrorTextId(result)),
                                         0, bxform::MB_ICONWARNING, 0, w32::hwndFromId(1), nullptr);
        }
        break;
    }
    case c::kInsertSignature: body_->insertPlainText(q(core_.data.signature)); break;
    case c::kHelpContents:
        QDesktopServices::openUrl(QUrl::fromLocalFile(QApplication::applicationDirPath() + "/vorezazuz.chm"));
        break;
    case c::kEditCopy: if (le) le->copy(); if (pe) pe->copy(); break;
    case c::kEditCut: if (le) le->cut(); if (pe) pe->cut(); break;
    case c::kEditPaste: if (le) le->paste(); if (pe) pe->paste(); break;
    case c::kEditUndo: if (le) le->undo(); if (pe) pe->undo(); break;
    case c::kSelectAll: if (le) le->selectAll(); if (pe) pe->selectAll(); break;
    case c::kFileClose: close(); break;
    default: break;
    }
}

void CMainFrame::OnOptions() {
    QWidget* had = QApplication::focusWidget();
    CFaxOptPropSheet sheet(core_, this);
    sheet.SetupPages(false);
    if (prepareSheet) prepareSheet(sheet);
    sheet.exec();
    UpdateTitle();
    if (had) had->setFocus();
}

void CMainFrame::UpdateTitle() {
    setWindowTitle(q(bxform::windowTitle(core_.resources, sms_, subject_->text().toStdU16String(),
                                         core_.data.senderName, core_.data.senderEmail)));
}

bool CMainFrame::typedEntry(CMyListCtrl* box, const QString& raw) {
    const auto text = bxform::trimmed(raw.toStdU16String());
    if (text.empty()) return true;
    auto& shared = *core_.shared;
    const auto& res = core_.resources;
    if (!bxform::CRecipientLists::CheckFaxNumValidity(text)) {
        shared.MessageBoxText(res.format(2709, res.text(sms_ ? 151 : 150).c_str(), (u"'" + text + u"'").c_str()), 0,
                              bxform::MB_ICONWARNING, 0, w32::hwndFromId(1), nullptr);
        return true;
    }
    if (message_.recipients.CheckRecipExists(u"", u"", text)) {
        shared.MessageBoxText(res.format(bxform::ids::kContactListed, text.c_str()), 0, bxform::MB_ICONWARNING, 0,
                              w32::hwndFromId(1), nullptr);
        return true;
    }
    bxform::CRecipData r;
    r.faxNumber = text;
    message_.recipients.add(box == cc_ ? bxform::TargetList::Cc : bxform::TargetList::To, r);
    refreshLists();
    return true;
}

void CMainFrame::refreshLists() {
    auto texts = [](const std::vector<bxform::CRecipData>& l) {
        QStringList out;
        for (const auto& r : l) out << q(bxform::recipientItemText(r));
        return out;
    };
    to_->setItems(texts(message_.recipients.to));
    cc_->setItems(texts(message_.recipients.cc));
    QStringList atts;
    for (int i = 0; i < core_.data.attachmentCount(); ++i)
        atts << QFileInfo(q(core_.data.attachment(i))).fileName() + ";";
    att_->setItems(atts);
    RelayoutControls();
}

void CMainFrame::RelayoutControls() {
    if (inLayout_) return;
    inLayout_ = true;
    const int w = centralWidget()->width();
    const bool hasAtt = core_.data.attachmentCount() > 0;
    CMyListCtrl* boxes[] = {to_, cc_, att_};
    auto l = bxform::layoutControlBar(w, sms_, hasAtt, [&](int which, int width) {
        return boxes[which]->layoutForWidth(width);
    });
    auto put = [](QWidget* wdg, const bxform::Rect& r) { wdg->setGeometry(r.left, r.top, r.width(), r.height()); };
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
    body_->setGeometry(0, l.height, w, std::max(0, centralWidget()->height() - l.height));
    inLayout_ = false;
}

void CMainFrame::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    RelayoutControls();
}

bool CMainFrame::AddAttEntry(const QString& path, int temporary) {
    if (core_.data.addAttachment(path.toStdU16String(), temporary) < 0) {
        if (core_.data.attachmentCount() >= bxform::kAttachmentSlots) {
            core_.shared->MessageBoxFromId(2001, 0, bxform::MB_ICONWARNING, 0, w32::hwndFromId(1), nullptr);
            return true;
        }
        return false;
    }
    refreshLists();
    return true;
}

void CMainFrame::OnFaxAddatt() {
    if (core_.data.attachmentCount() >= bxform::kAttachmentSlots) {
        core_.shared->MessageBoxFromId(2001, 0, bxform::MB_ICONWARNING, 0, w32::hwndFromId(1), nullptr);
        return;
    }
    const QStringList files = QFileDialog::getOpenFileNames(this, QString(), QString(), q(bxform::attachmentFilter()));
    for (const auto& f : files) {
        if (core_.data.attachmentCount() >= bxform::kAttachmentSlots) {
            core_.shared->MessageBoxFromId(2001, 0, bxform::MB_ICONWARNING, 0, w32::hwndFromId(1), nullptr);
            break;
        }
        if (!AddAttEntry(f, 0))
            core_.shared->MessageBoxFromId(2003, 0, bxform::MB_ICONWARNING, 0, w32::hwndFromId(1), nullptr);
    }
}

void CMainFrame::DelAttEntry() {
    const int i = att_->selected();
    if (i < 0 || i >= core_.data.attachmentCount()) return;
    const QString path = q(core_.data.attachment(i));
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

bool CMainFrame::OnFaxSend() {
    to_->EndEditIfOpen(true);
    cc_->EndEditIfOpen(true);
    message_.subject = sms_ ? std::u16string() : subject_->text().toStdU16String();
    message_.body = body_->toPlainText().replace("\n", "\r\n").toStdU16String();
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int sent = core_.send(message_);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    if (sent == 1) {
        close();
        return true;
    }
    return false;
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    bxform::WindowPlacement p;
    p.havePosition = true;
    p.x = x();
    p.y = y();
    p.width = width();
    p.height = height();
    p.maximized = isMaximized();
    core_.settings->SetMainFrameRect(sms_, p);
    bxform::deleteTemporaryAttachments(core_.data, *core_.shared);
    QMainWindow::closeEvent(e);
}

}  // namespace bxformui
