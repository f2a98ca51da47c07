// CImgviewApp, the viewer's application object without windows: the
// start-up decisions in their order, one viewer per user with the hand-over
// of a second start, the routine that turns a command line or the hand-over
// section into an opened document, the DDE execute commands, and the
// receivers of the main window's endpoint. Opening, printing and closing
// documents and the boxes are the window layer's (IViewerActions).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ulvhlps/critsec.h"
#include "ulvhlps/mutex.h"
#include "ulvhlps/tempfilelist.h"
#include "viewer/language.h"
#include "viewer/settings.h"
#include "w32/types.h"
#include "w32/window.h"

namespace viewer {

class IViewerActions {
public:
    virtual ~IViewerActions() = default;
    // Opens a document and maximises its window; its id (> 0), or 0 when it
    // could not be opened (the document told the user why).
    virtual int openDocument(const std::string& path) = 0;
    // Prints one document (0: the active one); true when it printed (not
    // cancelled, not failed). `dropped`, when given, is asked while the
    // print dialog shows and before the print: true means the one who asked
    // for the print no longer waits, so the dialog is cancelled and nothing
    // is printed.
    virtual bool printDocument(int document, const std::function<bool()>& dropped = {}) = 0;
    // Closes one document; 0 means the active one.
    virtual void closeDocument(int document) = 0;
    virtual void exitViewer() = 0;
    // The open dialog (when the file to open is not there): the id of the
    // document the chosen file opened as, or 0 (cancelled, not opened).
    virtual int showOpenDialog() = 0;
    // Shown, restored and raised above the other windows.
    virtual void bringToFront() = 0;
    virtual void messageBox(const std::u16string& text, const std::u16string& caption, bool error) = 0;
    // A save request (kSaveAnnotations17 ... kSaveBurnIn10) for the active
    // view's document into path: the view's page count, or -1 when there is
    // no view or nothing was written.
    virtual w32::LRESULT saveRequest(w32::ULONG_PTR request, const std::string& path) = 0;
};

struct StartupResult {
    bool run = false;       // false: end now with exitCode
    int exitCode = 0;
    bool rightToLeft = false;
    bool handedOver = false;  // a running viewer took the command line
    // Set when the start ended for want of the machine's configuration: what
    // is missing, one line for the user.
    std::string missing;
    // A print start that prints here although another viewer runs: no
    // window endpoint, no window to show, the profile left to that viewer.
    bool printOnly = false;
    // A print start whose file is not there ends with 1 at once, when a
    // viewer runs (not handed over) or it prints with no dialog: text 14
    // naming the file, for stderr.
    std::string notOpened;
};

class CImgviewApp {
public:
    // programFolder: where viewerres and blank.fax are (default: the
    // running program's).
    explicit CImgviewApp(IViewerActions& ui, std::string programFolder = {});
    ~CImgviewApp();
    CImgviewApp(const CImgviewApp&) = delete;
    CImgviewApp& operator=(const CImgviewApp&) = delete;

    // Start-up up to the main window: configuration ("language" missing:
    // end with no window and no box), right-to-left for "arabic", the
    // one-viewer test (a second start hands its command line over and ends
    // with 0; a print start only to a viewer on its own desktop, beside one
    // on another it prints here, printOnly), the resource module, the
    // settings, and the window endpoint.
    // printsWithoutDialog: the window layer prints with no dialog (to
    // ULV_VIEWER_PRINTER), which a running viewer would not know, so a
    // print start of an existing file prints in this process (printOnly);
    // one of a file that is not there ends with 1 (notOpened), as it does
    // beside a running viewer.
    StartupResult InitInstance(const std::string& commandLine, bool printsWithoutDialog = false);
    // InitInstance's first check, the configuration, alone (it needs no
    // window system): "" when it is there (then `rightToLeft`, when given,
    // is set), else the line that says what is missing.
    static std::string missingConfiguration(bool* rightToLeft = nullptr);
    // Saves the settings; the temporary copies go when the object ends.
    void ExitInstance();

    // Opens what the text names (null or empty: the hand-over section).
    // handedOver: the text came from another process, so a print request
    // prints and closes only the document it opened, and the result tells
    // that process whether it printed (0: not opened, cancelled or
    // failed). Otherwise 1. A print start of its own whose file is not
    // there prints what the open dialog opens and ends the viewer.
    int OpenCommandLine(const std::string* text, bool handedOver = false);
    // The DDE execute text; 1 when the whole text was read.
    int ExecuteCommands(std::string_view text);

    // The main window's endpoint receivers. OnCopyData takes the command
    // line, the DDE text and the save requests.
    w32::LRESULT OnCopyData(const w32::COPYDATASTRUCT* data);
    // A save request's path: -1 for an empty one, else the window layer's answer.
    w32::LRESULT OnSaveRequest(w32::ULONG_PTR request, const std::string& path);
    w32::LRESULT OnCommandLineMessage(w32::WPARAM wParam, w32::LPARAM lParam);
    // The window procedure of the endpoint: the two above by message.
    w32::LRESULT windowProc(w32::HWND hwnd, w32::UINT msg, w32::WPARAM wParam, w32::LPARAM lParam);
    // The endpoint made by InitInstance (watch its fd() on the GUI thread).
    w32::WindowEndpoint* endpoint() { return endpoint_.get(); }

    // The resource module (null before InitInstance loaded it).
    w32::HMODULE resources() const { return resources_; }
    // A text of the string source: the resource module, or, while that
    // did not load, the string module; "" when it has none.
    std::u16string LoadViewerString(w32::UINT id) const;
    // Text 14 naming the file that cannot be opened, and text 23 naming the
    // file that could not be written (with `why`, when given, on a line of
    // its own: which file or folder and the reason): a temporary copy the
    // viewer opened instead of a file in use is named by that file.
    std::u16string cannotOpenText(const std::string& path) const;
    std::u16string cannotWriteText(const std::string& path, const std::string& why = {}) const;

    // The string module's language table and the selected pair (-1: none),
    // set by InitInstance; languageNumber() is what the kit is told
    // (qq_SetLanguage), -1 for its default.
    const LanguageTable& languageTable() const { return languageTable_; }
    int languageIndex() const { return languageIndex_; }
    int languageNumber() const;
    // The string module that loaded and had a language table (null: none).
    w32::HMODULE stringModule() const { return stringModule_; }
    // The folder of the program (its texts, blank.fax, the help files).
    const std::string& programFolder() const { return programFolder_; }

    CViewerSettings settings;
    // Resolved by OpenCommandLine from the settings.
    std::string stampLibraryPath;
    std::string templateLibraryPath;

    // The bound of a second start's wait for the running viewer's window,
    // and of its wait for the answer (a print there may show its dialog).
    static constexpr w32::DWORD kEndpointWaitMs = 10000;
    static constexpr w32::DWORD kEndpointPollMs = 50;
    static constexpr w32::DWORD kHandOverSendMs = 30000;

private:
    std::string openPathFor(const std::string& path);
    std::string convertBxk(const std::string& path);
    std::string merge(const std::vector<std::string>& files);
    std::string newTempName(const std::string& extension);
    std::u16string namingText(w32::UINT id, std::u16string_view fallback, const std::string& path) const;
    void refuseLongPath(const std::string& path);
    void loadStringModule();

    IViewerActions& ui_;
    std::string programFolder_;
    w32::HMODULE resources_ = nullptr;
    w32::HMODULE stringModule_ = nullptr;
    LanguageTable languageTable_;
    int languageIndex_ = -1;
    ulvhlps::mutexobj lock_;
    ulvhlps::mutexlock lockGuard_;
    ulvhlps::tempfilelist_c temps_;
    std::vector<std::string> tempNames_;  // what temps_ named, for their annotation files
    std::map<std::string, std::string> copiedFrom_;  // a temporary copy and the file it copies
    ulvhlps::critsecobj handoverSection_;
    std::unique_ptr<w32::WindowEndpoint> endpoint_;
    w32::UINT commandLineMessage_ = 0;
    bool started_ = false;
    std::string desktop_;  // the desktop this viewer shows on (desktop.h)
};

// The second start's side: waits (bounded) for the running viewer's window
// and sends it the command line. 0 when the viewer confirmed it within
// sendMs (a print request: printed), 1 when no window came, the send
// failed, the viewer refused or did not answer in time. With a desktop (a
// print start) the viewer is told it and takes the command line only when
// it shows on the same one: 2 when it shows on another.
int HandOverCommandLine(const std::string& commandLine, w32::DWORD waitMs = CImgviewApp::kEndpointWaitMs,
                        w32::DWORD sendMs = CImgviewApp::kHandOverSendMs, const std::string* desktop = nullptr);

// The library path: the setting when that file exists, else its file name in
// the program folder, then in the per-user data folder; with no setting or
// nothing found, the default name searched the same way; else "".
std::string resolveLibraryPath(const std::string& setting, const std::string& defaultName,
                               const std::string& programFolder);

}  // namespace viewer
