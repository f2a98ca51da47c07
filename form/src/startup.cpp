/*
 * Works out what a start of the form does: run by itself, perhaps with a file or a resubmitted
 * job, or leave the request to an instance that already runs. InitInstance reads the machine
 * settings, loads the resource module, then judges the command line against a named mutex. A
 * hand-over is a broadcast window message; a file path travels beside it in a per-user registry
 * value, which CHandoverReceiver reads and removes in the other process.
 */
#include "bxform/startup.h"

#include <filesystem>
#include <vector>

#include "bxform/settings.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/options.h"
#include "ulvhlps/path.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/resource.h"
#include "ulvhlps/text.h"
#include "w32/file.h"
#include "w32/folders.h"
#include "w32/format.h"
#include "w32/profile.h"
#include "w32/text.h"
#include "w32/time.h"
#include "w32/window.h"

namespace bxform {
namespace {

using ulvhlps::registry_c;

constexpr const char* kLanguageMissing =
    "the machine setting \"language\" (HKLM\\SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config) is not set";

std::u16string lower(std::u16string s) {
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// The buffer has one unit more than maxChars for the terminator; a longer value is cut, a missing
// key gives an empty string.
std::u16string resubmitValue(const char16_t* key, std::size_t maxChars) {
    std::vector<w32::WCHAR> buffer(maxChars + 1, 0);
    w32::GetPrivateProfileStringW(names::kResubmitSection, key, u"", buffer.data(),
                                  static_cast<w32::DWORD>(buffer.size()), names::kIniFile);
    return std::u16string(w32::text::view(buffer.data()));
}

}  // namespace

std::string printJobFolder() { return w32::folders::userTemp(); }

// 1 only for a file directly in the folder: with folder /t, "/t/x/../a.fax" gives 1 and
// "/t/x/a.fax" gives 0. Both sides are made canonical first, so links and ".." do not disturb the
// comparison.
int isPrintJobFile(const std::u16string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path file = fs::weakly_canonical(fs::path(w32::text::utf16ToUtf8(path)), ec);
    if (ec) return 0;
    fs::path folder = fs::weakly_canonical(fs::path(printJobFolder()), ec);
    // A bare file name can have an empty parent, which would match an empty folder.
    if (ec || folder.empty()) return 0;
    return file.parent_path() == folder ? 1 : 0;
}

// Members are initialised in the order the class declares them, so each mutex must be declared
// before its lock.
CFormStartup::CFormStartup(CSharedFuncs& shared)
    : shared_(shared),
      programFolder_(w32::folders::programFolder()),
      faxMutex_(names::kFaxMutex),
      smsMutex_(names::kSmsMutex),
      faxLock_(faxMutex_, 0),
      smsLock_(smsMutex_, 0) {}

bool CFormStartup::isSmsCommandLine(const std::u16string& commandLine) {
    return lower(commandLine).find(u"-sms") != std::u16string::npos;
}

// The mode counts only for fax and the gateway flag only for SMS; a WsApi client shares 128 with
// the other modes that are not Online.
int CFormStartup::frameResource(int sms, ClientMode mode, bool smtpGateway) {
    if (sms) return smtpGateway ? 156 : 129;
    return mode == ClientMode::Online ? 160 : 128;
}

// Makes the same settings check as InitInstance without touching the mutexes or loading the
// resource module; an empty result means the settings suffice.
std::string CFormStartup::missingConfiguration() {
    StartupResult r;
    readConfiguration(r);
    return r.missing;
}

bool CFormStartup::readConfiguration(StartupResult& r) {
    registry_c config(registry_c::localmachine);
    w32::WCHAR language[128] = {};
    if (!config.open(keys::kClientConfig, registry_c::readaccess) || !config.getstring(u"language", language, 128)) {
        r.missing = kLanguageMissing;
        return false;
    }
    r.language = language;
    w32::DWORD online = 0, wsapi = 0;
    // Both results are ignored, so unlike the language these values are optional.
    config.getdword(u"online", &online);
    config.getdword(u"bxwsapi", &wsapi);
    if (online) r.clientMode = ClientMode::Online;
    // Tested last, so WsApi wins when both values are non-zero.
    if (wsapi) r.clientMode = ClientMode::WsApi;
    return true;
}

// The result has three outcomes: missing is filled and nothing was started, handedOver names the
// message sent to the running form, or run is true and this process goes on.
StartupResult CFormStartup::InitInstance(const std::u16string& commandLine, CFormResources& resources) {
    StartupResult r;
    if (!readConfiguration(r)) return r;
    r.rightToLeft = lower(r.language) == u"arabic";
    const std::string module = programFolder_ + "/bxformres.dll";
    if (!resources.load(module)) {
        const std::string& why = ulvhlps::res::loaderror();
        r.missing = "the resource module " + ulvhlps::res::modulefile(module) + " cannot be loaded" +
                    (why.empty() ? std::string() : ": " + why);
        return r;
    }

    r.sms = isSmsCommandLine(commandLine) ? 1 : 0;
    // Each kind has its own mutex, so a fax form and an SMS form can run side by side.
    ulvhlps::mutexlock& own = r.sms ? smsLock_ : faxLock_;
    bool heldElsewhere = own.islockedelsewhere() == 1;
    w32::HWND running = w32::FindWindowW(windowClass(r.sms), nullptr);
    // The whole command line is tried as one path; the "r" switch is looked for only when no such
    // file exists.
    bool isFile = !commandLine.empty() && ulvhlps::hlp_files::doesfileexistw(commandLine.c_str());
    bool resubmit = !isFile && ulvhlps::hlp_options::hascommandlineswitchw(commandLine.c_str(), u"r", 1);
    // Windows gives every process the same number for the same string, so the broadcast needs no
    // window handle.
    w32::UINT message = w32::RegisterWindowMessageW(r.sms ? names::kSmsMessage : names::kFaxMessage);

    if (heldElsewhere) {
        if (commandLine.empty() || r.sms) {
            w32::PostMessageW(w32::HWND_BROADCAST, message, 0, kHandoverFront);
            r.handedOver = kHandoverFront;
            return r;
        }
        if (isFile) {
            // First the path, then the message: the running form reads the value when the message arrives.
            registry_c options(registry_c::currentuser);
            if (options.open(keys::kOptions, registry_c::readwriteaccess)) {
                options.setstring(names::kTempAttach, commandLine.c_str(), 0);
                options.close();
            }
            w32::PostMessageW(w32::HWND_BROADCAST, message, 0, kHandoverAttach);
            r.handedOver = kHandoverAttach;
            return r;
        }
        // Without a window to close, or with other arguments, the job stays unset and the start
        // still runs.
        if (resubmit && running) {
            // Take the running form's place: ask it to close and wait, bounded, for its mutex.
            w32::DWORD start = w32::GetTickCount();
            // The unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is
            // 32 ms. When the time is up, the resubmit goes ahead even if the mutex is still held.
            while (w32::GetTickCount() - start < kCloseWaitMs) {
                if (w32::IsWindow(running)) w32::PostMessageW(running, w32::WM_CLOSE, 0, 0);
                // The fax lock is the right one here, since an SMS start has already returned
                // above.
                if (faxLock_.islockedelsewhere() == 0) break;
                w32::Sleep(kCloseRoundMs);
            }
            r.job = StartJob::Resubmit;
        }
    } else if (!r.sms) {
        if (isFile) {
            r.job = StartJob::AttachFile;
            r.file = commandLine;
            r.fileTemporary = isPrintJobFile(commandLine);
        } else if (resubmit) {
            r.job = StartJob::Resubmit;
        }
    }
    r.run = true;
    return r;
}

// The padding follows the total n, not the index: entry 3 of 5 is "Attach03", entry 3 of 12 is
// "Attach3".
std::u16string CFormStartup::resubmitKeyName(int i, int n) {
    return w32::fmt::format(n > 9 ? u"Attach%d" : u"Attach0%d", i);
}

int CFormStartup::ResubmitFromIni(CFaxData& data, ComposedMessage& message) {
    std::u16string highRes = resubmitValue(u"HighRes", 30);
    // Any other value leaves the resolution the data already has.
    if (ulvhlps::hlp_text::stringtolongw(highRes.c_str()) == 1) data.resolution = 1;
    message.subject = resubmitValue(u"Subject", 254);
    int n = ulvhlps::hlp_text::stringtolongw(resubmitValue(u"AttachCount", 62).c_str());
    int added = 0;
    for (int i = 0; i < n && i < kAttachmentSlots; ++i) {
        std::u16string path = resubmitValue(resubmitKeyName(i, n).c_str(), 4094);
        // An empty or vanished file is passed over and the later entries are still tried, so the
        // result can be less than n.
        if (path.empty() || !ulvhlps::hlp_files::doesfileexistw(path.c_str())) continue;
        if (data.addAttachment(path, 0) >= 0) ++added;
    }
    return added;
}

// An unknown lParam, a non-zero wParam or an attach message without a stored path ends as
// BringToFront.
WindowAction CHandoverReceiver::OnBxformMessage(w32::WPARAM wParam, w32::LPARAM lParam) {
    shared_.LogInfo(">> OnBxformMessage() - Entered");
    WindowAction action = WindowAction::BringToFront;
    if (wParam == 0 && lParam == kHandoverAttach) {
        shared_.LogInfo("\t - File to be added is...");
        registry_c options(registry_c::currentuser);
        if (options.open(keys::kOptions, registry_c::readwriteaccess)) {
            w32::WCHAR path[1024] = {};
            if (options.getstring(names::kTempAttach, path, 1024)) {
                // Removed before the path is used, so that a repeated message cannot attach the
                // same file again, even after a refusal.
                options.deletevalue(names::kTempAttach);
                shared_.LogInfoW(u"%s", path);
                // A path that does not fit a slot is refused, not cut.
                if (data_.addAttachment(path, isPrintJobFile(path)) < 0)
                    shared_.MessageBoxFromId(ids::kAttachFailed, 0, MB_ICONWARNING, 0, nullptr, nullptr);
                action = WindowAction::Activate;
            }
            options.close();
        }
    } else if (wParam == 0 && lParam == kHandoverClose) {
        action = WindowAction::Close;
    } else if (wParam == 0 && lParam == kHandoverFront) {
        action = WindowAction::Activate;
    }
    shared_.LogInfo("<< OnBxformMessage() - Finished: Success");
    return action;
}

WindowAction CHandoverReceiver::OnSendSMSMessage() {
    shared_.LogInfo(">> OnSendSMSMessage() - Entered");
    shared_.LogInfo("<< OnSendSMSMessage() - Finished: Success");
    return WindowAction::Activate;
}

// Returns how many files really went; the slots and their marks stay as they were.
int deleteTemporaryAttachments(CFaxData& data, CSharedFuncs& shared) {
    shared.LogInfo(">> OnClose() - Entered");
    int deleted = 0;
    for (int i = 0; i < kAttachmentSlots; ++i) {
        const w32::WCHAR* path = data.attachments[i];
        if (!data.tempMarks[i] || !path[0]) continue;
        // A marked file with another extension than "fax" stays on disk.
        if (ulvhlps::hlp_path::isextensionw(ulvhlps::hlp_path::getfilenamew(path), u"fax") &&
            w32::DeleteFileW(path))
            ++deleted;
    }
    shared.LogInfo("<< OnClose() - Finished: Success");
    return deleted;
}

}  // namespace bxform
