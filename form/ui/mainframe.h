// The message form's main window: tool bar, the control bar with the To
// and Cc boxes, the subject and the attachments, the body editor and the
// status bar with the SMS counter. The core decides; this presents.
#pragma once

#include <QMainWindow>
#include <functional>

#include "bxform/commandstate.h"
#include "bxform/formcore.h"
#include "recipientbox.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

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

    bxform::ComposedMessage& message() { return message_; }
    CMyListCtrl* toBox() const { return to_; }
    CMyListCtrl* ccBox() const { return cc_; }
    CMyListCtrl* attachmentList() const { return att_; }
    QLineEdit* subjectField() const { return subject_; }
    QPlainTextEdit* body() const { return body_; }
    QLabel* smsPane() const { return smsPane_; }

    // Adds a file to the first free slot; false when it could not be added.
    bool AddAttEntry(const QString& path, int temporary);
    // Removes the selected attachment (a temporary .fax file is deleted).
    void DelAttEntry();
    void RemoveAllAttachments();
    // The send command; true when the gateway took the message (the form closes).
    bool OnFaxSend();
    void RelayoutControls();
    void UpdateTitle();
    // Runs a command of the menus, the tool bar or the buttons.
    void OnCommand(int command);
    // The Fax Options / SMS Options command: the options sheet, modal.
    void OnOptions();
    // Called with the sheet before it is shown (tests drive it from here).
    std::function<void(CFaxOptPropSheet&)> prepareSheet;
    // The window state the command rules look at.
    bxform::FrameState frameState() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool typedEntry(CMyListCtrl* box, const QString& text);
    void refreshLists();
    void OnFaxAddatt();
    void buildMenus();
    bool priorityMarker_ = false;

    bxform::CFormCore& core_;
    bxform::ComposedMessage message_;
    int sms_;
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
    bool inLayout_ = false;
};

}  // namespace bxformui
