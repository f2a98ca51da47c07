/*
 * Gives the form its log and its message boxes. The constructor starts the log and the destructor
 * stops it; in between, the Log methods forward their variable arguments to ulvlog. Both message
 * box methods pick a caption and end in show, which displays through the IMessageBoxUi it was
 * given, so a console version can stand in for windows.
 */
#include "bxform/sharedfuncs.h"

#include <cstdarg>
#include <cstdio>

#include "ulvlog/ulvlog.h"
#include "w32/process.h"
#include "w32/text.h"

namespace bxform {

// Nobody is asked here: a yes/no question is answered No, anything else OK.
int ConsoleMessageBoxUi::showMessageBox(w32::HWND, const std::u16string& text, const std::u16string& caption,
                                        w32::UINT style) {
    std::fprintf(stderr, "%s: %s\n", w32::text::utf16ToUtf8(caption).c_str(), w32::text::utf16ToUtf8(text).c_str());
    return (style & MB_YESNO) ? IDNO : IDOK;
}

// Code 0 becomes 1, so a run ended by show, which passes 0, still reports failure to its parent
// process.
void ConsoleMessageBoxUi::exitProcess(int code) { w32::ExitProcess(static_cast<w32::UINT>(code == 0 ? 1 : code)); }

// A null log_ marks a log that didn't start; the Log methods then return 0 and the destructor has
// nothing to stop.
CSharedFuncs::CSharedFuncs(const CFormResources& resources, IMessageBoxUi& ui) : resources_(resources), ui_(ui) {
    started_ = ulvlog_start_ex_w(&log_, u"%source;%csvlogname;%locking;%csvlimit", u"bxfrm", u"bxfrm", 1, 5242880);
    if (!started_) log_ = nullptr;
}

CSharedFuncs::~CSharedFuncs() {
    if (log_) ulvlog_stop(log_);
}

int CSharedFuncs::LogInfo(const char* format, ...) {
    if (!log_) return 0;
    va_list args;
    va_start(args, format);
    int r = ulvlog_vlog_ex(log_, ULVLOG_INFO, 3, nullptr, 0, 0, format, args);
    va_end(args);
    return r;
}

// Differs from LogInfo in the wide format and the 1 passed before it.
int CSharedFuncs::LogInfoW(const w32::WCHAR* format, ...) {
    if (!log_) return 0;
    va_list args;
    va_start(args, format);
    int r = ulvlog_vlog_ex(log_, ULVLOG_INFO, 3, nullptr, 0, 1, format, args);
    va_end(args);
    return r;
}

int CSharedFuncs::LogWarningLine(const char* format, ...) {
    if (!log_) return 0;
    va_list args;
    va_start(args, format);
    int r = ulvlog_vlog_ex(log_, ULVLOG_WARNING, 2, nullptr, 0, 0, format, args);
    va_end(args);
    return r;
}

int CSharedFuncs::MessageBoxFromId(w32::UINT id, int exitFlag, w32::UINT iconStyle, int yesNo, w32::HWND owner,
                                   w32::HWND focus) {
    return show(resources_.text(id), resources_.text(ids::kAppTitle), exitFlag, iconStyle, yesNo, owner, focus);
}

// With an owner, the caption follows sms_; without one, it is the application title.
int CSharedFuncs::MessageBoxText(const std::u16string& text, int exitFlag, w32::UINT iconStyle, int yesNo,
                                 w32::HWND owner, w32::HWND focus) {
    std::u16string caption = owner ? resources_.text(sms_ ? ids::kSmsCaption : ids::kFaxCaption)
                                   : resources_.text(ids::kAppTitle);
    return show(text, caption, exitFlag, iconStyle, yesNo, owner, focus);
}

int CSharedFuncs::show(const std::u16string& text, const std::u16string& caption, int exitFlag,
                       w32::UINT iconStyle, int yesNo, w32::HWND owner, w32::HWND focus) {
    int answer = ui_.showMessageBox(owner, text, caption, iconStyle | (yesNo == 1 ? MB_YESNO : 0));
    // A question returns its answer at once, so exitFlag and focus have no effect when yesNo is 1.
    if (yesNo == 1) return answer;
    if (exitFlag == 1) ui_.exitProcess(0);
    if (focus) ui_.setFocus(focus);
    return 1;
}

}  // namespace bxform
