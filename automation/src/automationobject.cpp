/*
 * Collects one fax's recipients, attachments, body file and options, and passes the whole object
 * to sendThroughGateway when it is sent. Attachments and body are kept as paths, so the files must
 * stay in place until the send. Files made on the way, such as converted print jobs and body
 * texts, are listed in temporary_; reset(false), which the destructor also calls, deletes them.
 */
#include "bxfaxapi/automationobject.h"

#include "bxfaxapi/gatewaysend.h"
#include "faxtiff/bxpages.h"
#include "textio/textwriter.h"
#include "ulvhlps/completefile.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/path.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/text.h"
#include "w32/time.h"

namespace bxfaxapi {
namespace {

std::u16string cutWide(const std::u16string& s) { return s.substr(0, w32::text::utf16CutLength(s, kMaxFieldUnits)); }

// The limit counts bytes of the ANSI code page, so the text is converted before it is cut.
std::string cutNarrow(const std::u16string& s) {
    std::string n = w32::text::fromWide(s, w32::CP_ACP);
    return n.substr(0, w32::text::ansiCutLength(n, kMaxFieldBytes, w32::CP_ACP));
}

bool exists(const std::u16string& path) { return ulvhlps::hlp_files::doesfileexistw(path.c_str()) == 1; }

}  // namespace

// The first three commands must match exactly, the set-up command only by its beginning:
// "wait.print.setup.first" gives SetupFirst because ".first" occurs in it. Other text counts as a
// path, even "wait.print" without its last dot.
AttachCommand classifyAttachment(const std::u16string& a) {
    if (a == u"open.dlg.") return AttachCommand::OpenDialog;
    if (a == u"wait.print.") return AttachCommand::Wait;
    if (a == u"wait.print.close") return AttachCommand::Close;
    if (a.rfind(u"wait.print.setup", 0) == 0)
        return a.find(u".first") != std::u16string::npos ? AttachCommand::SetupFirst : AttachCommand::Setup;
    return AttachCommand::Path;
}

void setCurrentTime(ApiProperties& p) {
    w32::SYSTEMTIME now{};
    w32::GetSystemTime(&now);
    p.year = now.wYear;
    p.month = now.wMonth;
    p.day = now.wDay;
    p.hour = now.wHour;
    p.minutes = now.wMinute;
}

CAutomationObject::CAutomationObject(const ApiEnvironment& env, const ApiTexts& texts, IApiUi& ui)
    : env_(env), texts_(texts), ui_(ui) {
    // reset leaves silentmode alone, so it gets its starting value here and then lasts from one
    // fax to the next.
    props.silentmode = false;
    reset(false);
}

CAutomationObject::~CAutomationObject() { reset(false); }

bool CAutomationObject::addrecipient(const std::u16string& firstName, const std::u16string& lastName,
                                     const std::u16string& company, const std::u16string& department,
                                     const std::u16string& faxNumber, const std::u16string& voiceNumber,
                                     const std::u16string& email) {
    // The fax number is the one required field; the others may be empty.
    if (faxNumber.empty()) return false;
    Recipient r;
    r.firstName = cutWide(firstName);
    r.lastName = cutWide(lastName);
    r.company = cutWide(company);
    r.department = cutWide(department);
    r.faxNumber = cutNarrow(faxNumber);
    r.voiceNumber = cutNarrow(voiceNumber);
    r.email = cutNarrow(email);
    recipients_.push_back(std::move(r));
    return true;
}

bool CAutomationObject::addattachment(const std::u16string& argument) {
    switch (classifyAttachment(argument)) {
    case AttachCommand::Path:
        return addPath(argument);
    case AttachCommand::OpenDialog: {
        auto chosen = ui_.chooseAttachments(texts_.text(ids::kAttachmentFilter));
        if (!chosen) return false;
        // A chosen file that does not exist is skipped, but one that addPath refuses ends the loop
        // with false. Paths added before it stay attached.
        for (const auto& path : *chosen)
            if (exists(path) && !addPath(path)) return false;
        return true;
    }
    default:
        return false;  // the print commands are the service's
    }
}

bool CAutomationObject::addPath(const std::u16string& path) {
    if (path.empty() || path.size() > kMaxPathChars || !exists(path)) return false;
    std::u16string attach = path;
    // A printed job is attached as its converted fax. When the conversion fails, or the new file
    // cannot be listed for deletion, the job's own path is attached; an unlisted fax is deleted
    // here because reset would not know of it.
    if (ulvhlps::hlp_path::isextensionw(path.c_str(), u"bxk") == 1) {
        std::u16string fax = convertPrintedJob(path);
        if (!fax.empty()) {
            if (addTemporary(fax))
                attach = fax;
            else
                w32::DeleteFileW(fax.c_str());
        }
    }
    // insertFirst works for one attachment: with a and b attached, c gives c, a, b, and the next
    // path goes to the end again.
    if (insertFirst) {
        attachments_.insert(attachments_.begin(), attach);
        insertFirst = false;
    } else {
        attachments_.push_back(attach);
    }
    return true;
}

bool CAutomationObject::addTemporary(const std::u16string& path) {
    if (path.empty() || path.size() > kMaxPathChars) return false;
    temporary_.push_back(path);
    return true;
}

std::u16string CAutomationObject::convertPrintedJob(const std::u16string& job) {
    if (env_.tempFolder.empty()) return {};
    return w32::text::utf8ToUtf16(
        ulvhlps::makecompletefile(env_.tempFolder, kUnfinishedPrefix, nullptr, "fax", [&](const std::string& work) {
            // The converter's 0 means success and is turned into true for makecompletefile. An
            // empty path from this method tells addPath to fall back to the job itself.
            return tiffConvertBxkW(job.c_str(), w32::text::utf8ToUtf16(work).c_str()) == 0;
        }));
}

std::u16string CAutomationObject::newTemporaryFile(const char16_t* extension) {
    if (env_.tempFolder.empty()) return {};
    std::u16string folder = w32::text::utf8ToUtf16(env_.tempFolder);
    for (int attempt = 0; attempt < 16; ++attempt) {
        w32::WCHAR path[kMaxPathChars + 1] = {};
        if (!ulvhlps::hlp_files::getuniquefilenamew(folder.c_str(), extension, nullptr, 0, path,
                                                    static_cast<int>(kMaxPathChars + 1)))
            return {};
        // The unique name is only a proposal; CREATE_NEW claims it, failing if someone else made
        // the file in between. Only that failure is worth another of the 16 tries. The file is
        // left empty and closed, and the caller must list it as temporary or delete it.
        w32::HANDLE h = w32::CreateFileW(path, w32::GENERIC_WRITE, 0, nullptr, w32::CREATE_NEW,
                                         w32::FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != w32::INVALID_HANDLE_VALUE) {
            w32::CloseHandle(h);
            return path;
        }
        if (w32::GetLastError() != w32::ERROR_FILE_EXISTS && w32::GetLastError() != w32::ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}

bool CAutomationObject::setbodytext(const std::u16string& text) {
    if (text.empty()) return false;
    std::u16string path = newTemporaryFile(u"bdy");
    if (path.empty()) return false;
    // newTemporaryFile has already created the file, hence OPEN_EXISTING.
    w32::HANDLE h = w32::CreateFileW(path.c_str(), w32::GENERIC_WRITE, 0, nullptr, w32::OPEN_EXISTING,
                                     w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    bool written = false;
    if (h != w32::INVALID_HANDLE_VALUE) {
        CTextWriter writer(h);
        written = writer.Open(w32::CP_UTF8, false) == w32::S_OK &&
                  writer.WriteLine(text.c_str(), static_cast<int>(text.size())) == w32::S_OK;
        w32::CloseHandle(h);
    }
    // The file is listed before setbodyfile runs, so if that refuses it because a body is already
    // set, reset(false) still deletes it.
    if (!written || !addTemporary(path)) {
        w32::DeleteFileW(path.c_str());
        return false;
    }
    return setbodyfile(path);
}

bool CAutomationObject::setbodyfile(const std::u16string& path) {
    // A body file can be set only once; reset must clear it before another is accepted.
    if (path.empty() || path.size() > kMaxPathChars || !exists(path) || !bodyFile_.empty()) return false;
    bodyFile_ = path;
    return true;
}

bool CAutomationObject::sendfax() { return sendThroughGateway(*this); }

void CAutomationObject::about() {
    ui_.versionBox(texts_.text(ids::kAboutName), texts_.text(ids::kAboutVersion),
                   texts_.text(ids::kAboutDescription));
}

std::u16string CAutomationObject::getattachmentpath(int index) const {
    if (index < 0 || index >= getattachmentcount()) return {};
    return attachments_[static_cast<std::size_t>(index)];
}

bool CAutomationObject::removeattachment(int index) {
    if (index < 0 || index >= getattachmentcount()) return false;
    attachments_.erase(attachments_.begin() + index);
    return true;
}

// Temporary files are deleted while temporary_ still lists them. With keepAttachments both lists
// and the files stay, since a kept attachment may be one of those files; they go at the next
// reset(false).
void CAutomationObject::reset(bool keepAttachments) {
    if (!keepAttachments)
        for (const auto& path : temporary_)
            if (exists(path)) w32::DeleteFileW(path.c_str());
    waiting = false;
    insertFirst = false;
    setCurrentTime(props);
    props.subject.clear();
    props.coverpage.clear();
    bodyFile_.clear();
    props.highres = false;
    props.schedule = false;
    setLastError(0, false);
    recipients_.clear();
    if (!keepAttachments) {
        attachments_.clear();
        temporary_.clear();
    }
}

void CAutomationObject::setLastError(int code, bool box) {
    lastError_ = code;
    lastErrorText_ = texts_.errorText(code);
    // The code and its text are stored even when no box is shown, so a silent caller can still
    // read them.
    if (box && !props.silentmode) ui_.warning(lastErrorText_);
}

void CAutomationObject::takePrintedFile(const std::u16string& path) {
    // For a .bxk job, addPath lists the converted fax and the next call lists the job, so both are
    // deleted at reset(false).
    addPath(path);
    addTemporary(path);
    waiting = false;
}

}  // namespace bxfaxapi
