// CAutomationObject: one automation object's state and methods, without
// windows and without the bus. The D-Bus adaptor (automation/dbus/) maps the
// interface org.ulv.Bxfaxapi.Application onto it; the print wait and the
// "ClientName" switch that span objects live in the service.
//
// Contract:
// - Recipients keep seven fields: first name, last name, company and
//   department as UTF-16, cut to 63 units (never inside a surrogate pair);
//   fax number, voice number and e-mail in the ANSI code page, cut to 63
//   bytes at a whole character. A recipient needs a fax number.
// - Attachment, body and temporary paths hold at most 511 characters; a
//   longer path is refused, never cut. A path must exist (directory search).
// - Files the object makes (body text files "XXXXXXXX.bdy", faxes converted
//   from printed-job files "XXXXXXXX.fax") go to the private temporary
//   folder, created exclusively, and are listed as temporary: reset(false)
//   and the object's end delete every listed file that exists. A fax is
//   converted under a hidden work name (kUnfinishedPrefix) and appears,
//   mode 0600, only when complete; the service's start removes what a
//   conversion cut short left.
// - Methods report failure by their result only; sendfax also sets the last
//   error (gatewaysend.h). One thread at a time: the service runs a send on
//   a thread of its own while no other call reaches the object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bxfaxapi/apitexts.h"
#include "bxfaxapi/apiui.h"

namespace bxfaxapi {

inline constexpr std::size_t kMaxPathChars = 511;
inline constexpr std::size_t kMaxFieldUnits = 63;
inline constexpr std::size_t kMaxFieldBytes = 63;
// The names of conversions not yet complete, in the temporary folder.
inline constexpr const char* kUnfinishedPrefix = ".bxfaxapi-";

struct Recipient {
    std::u16string firstName, lastName, company, department;
    std::string faxNumber, voiceNumber, email;  // ANSI code page
};

struct ApiProperties {
    std::u16string subject;
    std::int32_t year = 0, month = 0, day = 0, hour = 0, minutes = 0;
    bool schedule = false;
    bool highres = false;
    std::u16string coverpage;
    bool silentmode = false;
};

// Where the object finds and puts its files.
struct ApiEnvironment {
    std::string programFolder;  // the *.cgw fall-back
    std::string tempFolder;     // private per-user temporary folder
};

// What an addattachment argument asks for.
enum class AttachCommand { Path, OpenDialog, Setup, SetupFirst, Wait, Close };
// Case-sensitive: "open.dlg." and "wait.print." and "wait.print.close" whole;
// "wait.print.setup" as the beginning, with ".first" anywhere for SetupFirst.
AttachCommand classifyAttachment(const std::u16string& argument);

class CAutomationObject {
public:
    CAutomationObject(const ApiEnvironment& env, const ApiTexts& texts, IApiUi& ui);
    // reset(false): the temporary files go.
    ~CAutomationObject();
    CAutomationObject(const CAutomationObject&) = delete;
    CAutomationObject& operator=(const CAutomationObject&) = delete;

    ApiProperties props;

    bool addrecipient(const std::u16string& firstName, const std::u16string& lastName,
                      const std::u16string& company, const std::u16string& department,
                      const std::u16string& faxNumber, const std::u16string& voiceNumber,
                      const std::u16string& email);
    // A plain path (a printed-job file is converted first) or "open.dlg.";
    // the print commands are the service's and give false here.
    bool addattachment(const std::u16string& argument);
    bool setbodytext(const std::u16string& text);
    bool setbodyfile(const std::u16string& path);
    bool sendfax();
    void about();
    int getattachmentcount() const { return static_cast<int>(attachments_.size()); }
    std::u16string getattachmentpath(int index) const;
    bool removeattachment(int index);
    void reset(bool keepAttachments);
    std::u16string getlasterrorstring() const { return lastErrorText_; }
    int getlasterror() const { return lastError_; }

    // The last error: the code and its text; with `box` and not silent, the
    // text also in a warning box.
    void setLastError(int code, bool box);

    // The print wait's flags (set-up sets them, a hand-over or reset clears them).
    bool waiting = false;
    bool insertFirst = false;
    // A handed-over printed file: attached as a plain path (its result not
    // looked at), listed as temporary, and the wait ends.
    void takePrintedFile(const std::u16string& path);

    const std::vector<Recipient>& recipients() const { return recipients_; }
    const std::vector<std::u16string>& attachments() const { return attachments_; }
    const std::vector<std::u16string>& temporaryFiles() const { return temporary_; }
    const std::u16string& bodyFile() const { return bodyFile_; }
    const ApiEnvironment& environment() const { return env_; }
    const ApiTexts& texts() const { return texts_; }
    IApiUi& ui() { return ui_; }

private:
    bool addPath(const std::u16string& path);
    bool addTemporary(const std::u16string& path);
    // The printed job converted into a new fax in the temporary folder;
    // empty when it could not be converted.
    std::u16string convertPrintedJob(const std::u16string& job);
    // A new file of the extension in the temporary folder, created
    // exclusively and closed; empty when none could be made.
    std::u16string newTemporaryFile(const char16_t* extension);

    ApiEnvironment env_;
    const ApiTexts& texts_;
    IApiUi& ui_;
    int lastError_ = 0;
    std::u16string lastErrorText_;
    std::vector<Recipient> recipients_;
    std::vector<std::u16string> attachments_;
    std::vector<std::u16string> temporary_;
    std::u16string bodyFile_;
};

// The current UTC date and time into year, month, day, hour and minutes.
void setCurrentTime(ApiProperties& props);

}  // namespace bxfaxapi
