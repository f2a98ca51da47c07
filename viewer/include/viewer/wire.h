// The viewer's names and numbers that other programs rely on: its window
// class and lock, the hand-over messages and their data kinds, the command
// numbers the hand-overs run, and the registry keys it reads.
#pragma once

#include <cstddef>

#include "w32/types.h"

namespace viewer {

// The main window's class, also the name of the one-viewer-per-user lock.
inline constexpr const char16_t* kWindowClass = u"BrevonixViewer";
inline constexpr const char16_t* kInstanceLock = u"BrevonixViewer";
inline constexpr const char16_t* kTitle = u"Brevonix Viewer";
// Registered message: wParam 0 reads the hand-over section of bxprog.ini.
inline constexpr const char16_t* kCommandLineMessage = u"ship32_brevonix_viewer_commandline";

// WM_COPYDATA kinds at the main window's endpoint. Both carry narrow text
// (UTF-8 here) ended by its NUL within cbData.
inline constexpr w32::ULONG_PTR kCopyDataCommandLine = 0x21382419;  // a second viewer's command line
inline constexpr w32::ULONG_PTR kCopyDataDdeExecute = 0x44444558;   // DDE execute text; answered 0/1
// A second viewer's print start with the desktop it runs on: the desktop's
// name and its NUL, then the command line and its NUL. A viewer on another
// desktop answers kAnswerOtherDesktop and does nothing; else as
// kCopyDataCommandLine.
inline constexpr w32::ULONG_PTR kCopyDataDesktopCommandLine = 0x44534B43;
inline constexpr w32::LRESULT kAnswerOtherDesktop = 2;
// Save requests: the target path as the text, dwData the request's message
// number; answered with the page count, or -1 when nothing was written.
inline constexpr w32::ULONG_PTR kSaveAnnotations17 = 0x84F;  // annotation file, save option 17
inline constexpr w32::ULONG_PTR kSaveAnnotations34 = 0x850;  // annotation file, save option 34
inline constexpr w32::ULONG_PTR kSaveBurnIn0 = 0x851;        // burnt in, output type 0
inline constexpr w32::ULONG_PTR kSaveBurnIn2 = 0x852;        // output type 2
inline constexpr w32::ULONG_PTR kSaveBurnIn3 = 0x853;        // output type 3
inline constexpr w32::ULONG_PTR kSaveBurnIn10 = 0x854;       // output type 10

// Commands the hand-overs run at the main window.
inline constexpr int kCmdPrint = 35000;
inline constexpr int kCmdFileNew = 57600;
inline constexpr int kCmdFileOpen = 57601;
inline constexpr int kCmdFileClose = 57602;
inline constexpr int kCmdAppExit = 57665;
inline constexpr int kCmdHelpIndex = 57666;

// Longest path a hand-over carries whole (a Windows path buffer less its NUL).
inline constexpr std::size_t kMaxHandoverPath = 259;

// Registry keys.
inline constexpr const char16_t* kClientConfigKey = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config";
inline constexpr const char16_t* kHandoverSectionKey =
    u"Software\\ULV FAX & VOICE\\Brevonix\\Configuration Mappings\\bxprog.ini\\brevonix viewer";
inline constexpr const char16_t* kProfileKey = u"Software\\Ulv\\Brevonix Viewer";

// The optional string modules beside the program, tried in this order; their
// data resource 1 is the language table (viewer/language.h).
inline constexpr const char* kStringModules[] = {"MFC32STR.DLL", "VAD32STR.DLL"};
// The help files, the first present in the program folder opens.
inline constexpr const char* kHelpFiles[] = {"vorezazuz.html", "kvnclient.html", "kvxclient.html"};

// Texts of the resource module that the core uses.
namespace text {
inline constexpr w32::UINT kGotoRange = 13;     // format: first and last page
inline constexpr w32::UINT kCannotOpen = 14;   // format: the file
inline constexpr w32::UINT kCannotWrite = 23;  // format: the file
inline constexpr w32::UINT kFilterPcl = 17;
inline constexpr w32::UINT kFilterPlain = 18;
inline constexpr w32::UINT kPageOf = 35;        // format: page and count
inline constexpr w32::UINT kNormalResolution = 36;
inline constexpr w32::UINT kFineResolution = 37;
}  // namespace text

}  // namespace viewer
