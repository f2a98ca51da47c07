// CSharedFuncs: the form's small service object. It owns a logger on the
// form's log (source and file "bxfrm"), writes the entry, step and exit
// lines of the form's methods, and shows the form's message boxes with texts
// from the resource module, optionally ending the process or giving the
// focus back afterwards.
//
// Showing a box, giving the focus and ending the process are window
// decisions: they go through IMessageBoxUi, which the Qt layer implements
// and tests replace.
#pragma once

#include <string>

#include "bxform/formresources.h"
#include "w32/types.h"

class ulv_log_c;

namespace bxform {

// Message box styles and answers (the Windows values).
inline constexpr w32::UINT MB_OK = 0x00;
inline constexpr w32::UINT MB_YESNO = 0x04;
inline constexpr w32::UINT MB_ICONERROR = 0x10;
inline constexpr w32::UINT MB_ICONQUESTION = 0x20;
inline constexpr w32::UINT MB_ICONWARNING = 0x30;
inline constexpr w32::UINT MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class IMessageBoxUi {
public:
    virtual ~IMessageBoxUi() = default;
    // A modal box; the answer (IDOK, IDYES, IDNO). owner null: no owner.
    virtual int showMessageBox(w32::HWND owner, const std::u16string& text, const std::u16string& caption,
                               w32::UINT style) = 0;
    virtual void setFocus(w32::HWND window) = 0;
    // Ends the process with the code. Does not return to the caller (a test
    // double throws).
    virtual void exitProcess(int code) = 0;
};

// The real process end for hosts without windows: w32::ExitProcess, boxes
// written to standard error. A box that ends the process tells of a failure
// (the window form ends with 0 there), so such a host ends with status 1
// instead of 0: a script is never told that the fax went out.
class ConsoleMessageBoxUi : public IMessageBoxUi {
public:
    int showMessageBox(w32::HWND owner, const std::u16string& text, const std::u16string& caption,
                       w32::UINT style) override;
    void setFocus(w32::HWND) override {}
    void exitProcess(int code) override;
};

class CSharedFuncs {
public:
    CSharedFuncs(const CFormResources& resources, IMessageBoxUi& ui);
    virtual ~CSharedFuncs();
    CSharedFuncs(const CSharedFuncs&) = delete;
    CSharedFuncs& operator=(const CSharedFuncs&) = delete;

    void SetSmsMode(int sms) { sms_ = sms ? 1 : 0; }
    int smsMode() const { return sms_; }

    // Information events (type 2, level 3); 0 when there is no logger.
    int LogInfo(const char* format, ...);
    int LogInfoW(const w32::WCHAR* format, ...);
    // A warning event (type 1, level 2).
    int LogWarningLine(const char* format, ...);

    // A box with string `id` as its text and the application title as its
    // caption. With yesNo the answer comes back at once (no exit, no focus
    // change); otherwise exitFlag ends the process after the box, else
    // `focus` gets the focus and the result is 1.
    int MessageBoxFromId(w32::UINT id, int exitFlag, w32::UINT iconStyle, int yesNo, w32::HWND owner,
                         w32::HWND focus);
    // The same with the given text; with an owner the caption is the
    // mode's (134 fax, 143 SMS), without one the application title.
    int MessageBoxText(const std::u16string& text, int exitFlag, w32::UINT iconStyle, int yesNo, w32::HWND owner,
                       w32::HWND focus);

    const CFormResources& resources() const { return resources_; }
    IMessageBoxUi& ui() { return ui_; }
    bool logging() const { return log_ != nullptr; }

private:
    int show(const std::u16string& text, const std::u16string& caption, int exitFlag, w32::UINT iconStyle,
             int yesNo, w32::HWND owner, w32::HWND focus);

    const CFormResources& resources_;
    IMessageBoxUi& ui_;
    int sms_ = 0;
    int started_ = 0;
    ulv_log_c* log_ = nullptr;
};

}  // namespace bxform
