// The message form's main window: tool bar, the control bar with the To
// and Cc boxes, the subject and the attachments, the body editor and the
// status bar with the SMS counter. It is a window other programs address
// (the hand-over of a second start, the address book program's contacts)
// through a window endpoint read on the GUI thread. The core decides; this
// presents.
#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <map>
#include <memory>
#include <vector>
#include <functional>

#include "bxform/addressbooks.h"
#include "bxform/commandstate.h"
#include "bxform/formcore.h"
#include "bxform/startup.h"
#include "bxform/taborder.h"
#include "recipientbox.h"
#include "ulvhlps/resource.h"
#include "w32/window.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSocketNotifier;
class QToolBar;

namespace bxformui {

class CFaxOptPropSheet;

// Boxes as Qt message boxes; the process end quits the application.
class QtMessageBoxUi : public bxform::IMessageBoxUi {
public:
    int showMessageBox(w32::HWND owner, const std::u16string& text, const std::u16string& caption,
                       w32::UINT style) override;
    void setFocus(w32::HWND) override {}
    void exitProcess(int code) override;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(bxform::CFormCore& core, QWidget* parent = nullptr);
    ~CMainFrame() override;

    bxform::ComposedMessage& message() { return message_; }
    CMyListCtrl* toBox() const { return to_; }
    CMyListCtrl* ccBox() const { return cc_; }
    CMyListCtrl* attachmentList() const { return att_; }
    QLineEdit* subjectField() const { return subject_; }
    QPlainTextEdit* body() const { return body_; }
    QLabel* smsPane() const { return smsPane_; }
    QToolBar* toolBar() const { return tools_; }
    QPushButton* toButton() const { return toButton_; }
    QPushButton* ccButton() const { return ccButton_; }
    QPushButton* attachButton() const { return attachButton_; }
    // The window's handle as other programs see it (null without an endpoint).
    w32::HWND windowHandleId() const { return hwnd_; }
    // The address-book hand-overs; their target list is the window's.
    bxform::CAddressBookHandover& addressBooks() { return *books_; }

    // Adds a file to the first free slot; false when it could not be added.
    bool AddAttEntry(const QString& path, int temporary);
    // Removes the selected attachment (a temporary .fax file is deleted).
    void DelAttEntry();
    void RemoveAllAttachments();
    // The send command; true when the gateway took the message (the form closes).
    bool OnFaxSend();
    void RelayoutControls();
    void UpdateTitle();
    // Puts the text into the subject field (and the title).
    void SetSubject(const QString& text);
    // The start-up job that resubmits an earlier message from bxclient.ini.
    void LoadResubmit();
    // Runs a command of the menus, the tool bar or the buttons.
    void OnCommand(int command);
    // The Fax Options / SMS Options command: the options sheet, modal.
    void OnOptions();
    // Called with the sheet before it is shown (tests drive it from here).
    std::function<void(CFaxOptPropSheet&)> prepareSheet;
    // The window state the command rules look at.
    bxform::FrameState frameState() const;
    // Shows submenu `submenu` of menu `id` at the position; the menu's
    // commands come back to OnCommand. The menu is returned (it deletes
    // itself when closed).
    QMenu* ShowPopup(int id, int submenu, const QPoint& globalPos);
    // Raises the window without activating it; Activate also restores and activates.
    void BringWindowToFront();
    void ActivateFrame();
    // A message another program sent or posted to the window.
    w32::LRESULT OnWindowMessage(w32::UINT msg, w32::WPARAM wParam, w32::LPARAM lParam);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool typedEntry(CMyListCtrl* box, const QString& text);
    void refreshLists();
    void OnFaxAddatt();
    void OpenAttachment();
    void buildMenus();
    // Adds the items; with keys, as the menu bar's (shortcuts, states asked
    // when it opens), without, as a context menu's.
    void fillMenu(QMenu* target, const std::vector<ulvhlps::res::menuitem>& items,
                  const std::map<int, QKeySequence>* keys);
    void buildToolBar();
    void refreshMenu(QMenu* menu);
    void createEndpoint();
    void recipientDialog(bxform::TargetList list, int editIndex);
    void deleteRecipient(bxform::TargetList list);
    void clearRecipients(bxform::TargetList list);
    void gatewayAddressBook();
    void personalAddressBook();
    CMyListCtrl* box(bxform::TargetList list) const { return list == bxform::TargetList::Cc ? cc_ : to_; }
    bxform::FormControl controlOf(QObject* o) const;
    QWidget* widgetOf(bxform::FormControl c) const;
    bool priorityMarker_ = false;

    bxform::CFormCore& core_;
    bxform::ComposedMessage message_;
    int sms_;
    bxform::CHandoverReceiver receiver_;
    std::unique_ptr<bxform::CAddressBookHandover> books_;
    std::unique_ptr<w32::WindowEndpoint> endpoint_;
    QSocketNotifier* notifier_ = nullptr;
    w32::HWND hwnd_ = nullptr;
    w32::UINT handoverMessage_ = 0;
    QToolBar* tools_ = nullptr;
    QWidget* bar_ = nullptr;
    QPushButton* toButton_ = nullptr;
    QPushButton* ccButton_ = nullptr;
    QPushButton* attachButton_ = nullptr;
    QLabel* subjectLabel_ = nullptr;
    CMyListCtrl* to_ = nullptr;
    CMyListCtrl* cc_ = nullptr;
    CMyListCtrl* att_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QLabel* smsPane_ = nullptr;
    std::map<int, QKeySequence> keys_;
    bool inLayout_ = false;
    bool created_ = false;
};

}  // namespace bxformui
