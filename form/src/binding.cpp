/*
 * Binds the form to a gateway module: finds its path, loads it, asks what it can do, logs on and
 * derives the gateway's kind from its description. InitObjectInterface and SwitchGateway both end
 * in bindGateway; the first binds directly into `first` and also tries the optional second
 * gateway, while the switch binds a candidate and swaps it in only after success. The kind flags
 * live in the shared CFaxData, so both callers clear them before binding. `switching_` decides
 * whether a failure box ends the process.
 */
#include "bxform/binding.h"

#include <cstring>
#include <vector>

#include "bxform/resultcodes.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/scrambler.h"
#include "ulvhlps/text.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/handle.h"
#include "w32/process.h"
#include "w32/profile.h"
#include "w32/sync.h"
#include "w32/text.h"

namespace bxform {
namespace {

using ulvhlps::registry_c;
// One spelling for every module: bare ini names are file names, and file
// names keep their case here.
constexpr const char16_t* kIniFile = u"bxclient.ini";
// Upper limit of the wait for a script, which blocks the calling thread.
constexpr w32::DWORD kScriptTimeoutMs = 10000;

// An ini value of [Options], trimmed; `tooLong` when it holds more than max characters.
std::u16string iniOption(const char16_t* key, std::size_t max, bool* tooLong = nullptr) {
    // The buffer has room for more than a path may hold, so an overlong value can be noticed
    // instead of being cut to a different file name. The length is measured after trimming, and
    // the value comes back whole even when `tooLong` is set.
    std::vector<w32::WCHAR> buffer(2048, 0);
    w32::GetPrivateProfileStringW(u"Options", key, u"", buffer.data(), static_cast<w32::DWORD>(buffer.size()),
                                  kIniFile);
    ulvhlps::hlp_text::trimw(buffer.data());
    std::u16string value(w32::text::view(buffer.data()));
    if (tooLong) *tooLong = value.size() > max;
    return value;
}

// A missing value and an empty one both come back as "", which bindGateway takes as the sign to
// try the ini file.
std::string narrowValue(registry_c& key, const char* name) {
    std::vector<char> buffer(1023, 0);
    if (!key.getstring(name, buffer.data(), static_cast<int>(buffer.size()))) return {};
    return std::string(buffer.data());
}

// The characters are overwritten first, because clear() only sets the length to 0 and leaves the
// buffer's content in place.
void wipe(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

}  // namespace

CGatewayBinding::CGatewayBinding(CFaxData& data, CSharedFuncs& shared, CFormSettings& settings,
                                 IBindingDialogs& dialogs)
    : data_(data), shared_(shared), settings_(settings), dialogs_(dialogs),
      programFolder_(w32::folders::programFolder()) {}

// Logs the reason and shows the general box. During a switch the call returns, so each caller must
// still give up and report the failure itself.
void CGatewayBinding::fatal(const char* logLine) {
    shared_.LogInfo("%s", logLine);
    // A failed switch keeps the old gateway: the box does not end the process.
    shared_.MessageBoxFromId(ids::kGatewayUnusable, switching_ ? 0 : 1, MB_ICONERROR, 0, nullptr, nullptr);
}

// Appends to `text` and does not replace it. The text of code 4 depends on data_.smtpGateway,
// which must therefore be right before the call.
void CGatewayBinding::ShowCGWError(std::int32_t code, std::u16string& text) {
    shared_.LogInfo(">> ShowCGWError() - Entered");
    shared_.LogInfo("\t - Checking which of the send errors was generated. The error is...%d", code);
    text += shared_.resources().text(logonErrorTextId(code, data_.smtpGateway != 0));
    shared_.LogInfo("<< ShowCGWError() - Finished");
}

void CGatewayBinding::logonFailure(std::int32_t code) {
    // The kind is set only after the logon; the text of code 4 depends on it already.
    int kind = data_.smtpGateway;
    // `info` was filled before the logon, so the description is already known: with the SMTP mark
    // in it code 4 reads as text 4019, otherwise as 4008. The former flag is put back right after
    // the text is fetched.
    data_.smtpGateway = std::strstr(info.description, kSmtpMark) ? 1 : 0;
    std::u16string text;
    ShowCGWError(code, text);
    data_.smtpGateway = kind;
    text += u"\n\n";
    text += shared_.resources().text(ids::kGatewayUnusable);
    shared_.MessageBoxText(text, switching_ ? 0 : 1, MB_ICONERROR, 0, nullptr, nullptr);
}

// Prefers the extended logon, falls back to the plain one, which passes only the name, and counts
// a gateway that offers neither as logged on. A failed logon of the first gateway returns 0 after
// a box; the second gateway is optional, so its failure is only logged, the module is unloaded and
// the result is still 1.
int CGatewayBinding::logOn(GatewayBinder& gateway, const std::string& name, const std::string& password,
                           bool isSecond) {
    if (!isSecond) shared_.LogInfo("\t - Checking if LOGONEX can be used...");
    if (gateway.cgwGetCaps(CGW_CAP_LOGONEX) == 1) {
        // Tells the gateway that there are no credentials at all: a name without a password still
        // gives 0.
        std::int32_t none = (name.empty() && password.empty()) ? 1 : 0;
        std::int32_t r = gateway.cgwLogonEx(0, name.c_str(), password.c_str(), none);
        if (r != 0) {
            if (isSecond) {
                shared_.LogWarningLine("\t - LOGONEX for second client interface is supported but it's call failed.");
                gateway.Unload();
                return 1;
            }
            shared_.LogInfo("\t - LOGONEX is supported but it's call failed! Exiting.");
            // Unloading before the box is possible because logonFailure works from the copy in
            // `info`, not from the module.
            gateway.Unload();
            logonFailure(r);
            return 0;
        }
        if (!isSecond) shared_.LogInfo("\t - LOGONEX call succeeded!");
        return 1;
    }
    if (!isSecond) shared_.LogInfo("\t - Checking if LOGON can be used...");
    if (gateway.cgwGetCaps(CGW_CAP_LOGON) == 1) {
        std::int32_t r = gateway.cgwLogon(0, name.c_str());
        if (r != 0) {
            if (isSecond) {
                shared_.LogInfo("\t - LOGON for second client interface is supported but it's call failed.");
                gateway.Unload();
                return 1;
            }
            shared_.LogInfo("\t - LOGON is supported but it's call failed! Exiting.");
            gateway.Unload();
            logonFailure(r);
            return 0;
        }
        if (!isSecond) shared_.LogInfo("\t - LOGON call succeeded!");
    }
    return 1;
}

// Both failures go through fatal, so a caller shows no box of its own. A switch reads the mode
// again, which is why SwitchGateway saves the old value.
bool CGatewayBinding::readInstallMode() {
    registry_c machine(registry_c::localmachine);
    if (!machine.open(keys::kClientConfig, registry_c::readaccess)) {
        fatal("<< InitObjectInterface() - Finished. Could not connect to registry!");
        return false;
    }
    w32::DWORD mode = 0;
    if (!machine.getdword(u"InstallMode", &mode)) {
        fatal("<< InitObjectInterface() - Finished. Could not obtain the ModeType value from registry!");
        return false;
    }
    data_.installMode = static_cast<int>(mode);
    return true;
}

// `path` is null for a switch, where the user has already chosen the file. When the key cannot be
// opened the outputs stay as they were, so callers pass empty strings. The password is returned in
// its stored, scrambled form.
void CGatewayBinding::readCredentials(std::u16string* path, std::string& name, std::string& password) {
    registry_c user(registry_c::currentuser);
    if (!user.open(keys::kClient, registry_c::readaccess)) return;
    if (path) {
        std::vector<w32::WCHAR> buffer(1024, 0);
        if (user.getstring(u"clientgateway", buffer.data(), static_cast<int>(buffer.size())))
            path->assign(w32::text::view(buffer.data()));
    }
    name = narrowValue(user, "name");
    password = narrowValue(user, "password");
    user.close();
}

int CGatewayBinding::InitObjectInterface(int rerun) {
    shared_.LogInfo(">> InitObjectInterface() - Entered");
    // bindGateway only raises these flags, so a kind left from an earlier binding would survive
    // without this reset.
    data_.smtpGateway = data_.onlineService = data_.wsApi = 0;
    if (!readInstallMode()) return 0;

    shared_.LogInfo("\t - Obtaining init information from registry.");
    std::u16string path;
    std::string name, password;
    readCredentials(&path, name, password);
    bool pathTooLong = false;
    // The ini file is asked only when the registry names no gateway.
    if (path.empty()) {
        shared_.LogInfo("\t - Registry info is empty. Trying GetPrivateProfileString().");
        shared_.LogInfo("\t - Calling GetPrivateProfileString()...");
        path = iniOption(u"ClientGateway", kGatewayPathChars, &pathTooLong);
    }
    if (path.empty()) {
        shared_.LogInfo(
            "<< InitObjectInterface() - Finished. Could not load client interface. Retreived file string is empty!");
        // This exit shows no box and does not end the process, unlike the failures inside
        // bindGateway.
        return 0;
    }
    return bindGateway(first, path, pathTooLong, name, password, rerun, true);
}

// Replaces the first gateway while the form runs. The old one stays loaded and untouched in
// `first` until the new one is loaded, logged on and stored in the registry, so every failure can
// fall back to it.
int CGatewayBinding::SwitchGateway(const std::u16string& path, int rerun) {
    shared_.LogInfo(">> SwitchGateway() - Entered");
    // What the old binding decided, restored when the new gateway fails.
    const int kinds[] = {data_.smtpGateway, data_.cdo, data_.onlineService, data_.wsApi, data_.dateAllowed,
                         data_.installMode, addressBookUsable, personalAddressBookDefault};
    const GatewayInfoRecord oldInfo = info;
    switching_ = true;
    GatewayBinder candidate;
    int ok = 0;
    registry_c user(registry_c::currentuser);
    // Opened for writing before anything is loaded, so that a setting that cannot be stored stops
    // the switch early.
    if (!user.open(keys::kClient, registry_c::readwriteaccess)) {
        shared_.LogInfo("<< SwitchGateway() - FAILED: Could not connect to registry!");
    } else if (readInstallMode()) {
        data_.smtpGateway = data_.onlineService = data_.wsApi = 0;
        std::string name, password;
        readCredentials(nullptr, name, password);
        // The last argument keeps the second gateway as it is: a switch neither reloads it nor
        // logs it on again.
        ok = bindGateway(candidate, path, false, name, password, rerun, false);
        // The setting names the new gateway only once it is bound and logged on.
        if (ok && !user.setstring(u"clientgateway", path.c_str(), 0)) {
            shared_.LogInfo("<< SwitchGateway() - FAILED: Could not store the gateway path!");
            ok = 0;
        }
    }
    user.close();
    switching_ = false;
    if (ok) {
        first.swap(candidate);  // the old gateway is freed with candidate
        shared_.LogInfo("<< SwitchGateway() - Finished: Success");
        return 1;
    }
    // Restored by position: the order must match the list that fills `kinds`, and a new flag that
    // binding changes needs an entry in both places.
    data_.smtpGateway = kinds[0];
    data_.cdo = kinds[1];
    data_.onlineService = kinds[2];
    data_.wsApi = kinds[3];
    data_.dateAllowed = kinds[4];
    data_.installMode = kinds[5];
    addressBookUsable = kinds[6];
    personalAddressBookDefault = kinds[7];
    // bindGateway overwrites `info` before its later checks, so a candidate that fails there would
    // leave its own name and description behind.
    info = oldInfo;
    shared_.LogInfo("<< SwitchGateway() - Finished: the old gateway stays bound");
    return 0;
}

// The order matters: `info` must be filled before the logon, whose error text needs it, and the
// kind is settled only once the logon has succeeded. Name and password are passed by value, so the
// ini fallbacks below do not reach the caller's strings.
int CGatewayBinding::bindGateway(GatewayBinder& target, const std::u16string& path, bool pathTooLong,
                                 std::string name, std::string password, int rerun, bool withSecond) {
    // A path of exactly kGatewayPathChars characters is accepted, one character more is refused.
    if (path.size() > kGatewayPathChars) pathTooLong = true;
    if (target.loaded()) target.Unload();
    // A path that does not fit names another file: it is refused, not cut.
    if (pathTooLong || !target.Load(w32::text::fromWide(path, w32::CP_ACP).c_str())) {
        fatal("<< InitObjectInterface() - Finished. Could not load client interface!");
        return 0;
    }

    if (withSecond) {
        bool secondTooLong = false;
        std::u16string secondPath = iniOption(u"ClientGateway2", kGatewayPathChars, &secondTooLong);
        // Unloaded even when the ini file no longer names a second gateway. Problems with this one
        // give a warning and never stop the binding.
        if (second.loaded()) second.Unload();
        if (!secondPath.empty()) {
            if (secondTooLong || !second.Load(w32::text::fromWide(secondPath, w32::CP_ACP).c_str())) {
                shared_.LogWarningLine("InitObjectInterface(). Could not load second client interface.");
            } else if (second.cgwGetCaps(CGW_CAP_SENDMESSAGE) != 1 && second.cgwGetCaps(CGW_CAP_SENDMESSAGEEX) != 1) {
                second.Unload();
                shared_.LogWarningLine(
                    "InitObjectInterface(). Both SendMessage and SendMessageEx aren't supported for second client interface.");
            }
        }
    }

    // The texts are filled in by the gateway, so the last byte of each is set to 0 before they are
    // read as C strings.
    std::memset(&info, 0, sizeof info);
    target.cgwGetInfo(&info);
    info.name[sizeof info.name - 1] = 0;
    info.description[sizeof info.description - 1] = 0;
    std::string description = info.description;

    shared_.LogInfo("\t - Checking if AddressBook can be used...");
    if (target.cgwGetCaps(CGW_CAP_ADDRESSBOOK) == 1) {
        shared_.LogInfo("\t - AddressBook can be used.");
        addressBookUsable = 1;
    } else {
        shared_.LogInfo("\t - AddressBook cannot be used.");
        personalAddressBookDefault = 1;
        addressBookUsable = 0;
    }

    // A gateway needs at least one of the two send calls; this is settled before any credentials
    // are handed over.
    if (target.cgwGetCaps(CGW_CAP_SENDMESSAGE) != 1 && target.cgwGetCaps(CGW_CAP_SENDMESSAGEEX) != 1) {
        target.Unload();
        fatal("<< InitObjectInterface() - Finished. Both SendMessage and SendMessageEx aren't supported!");
        return 0;
    }
    // A send date needs the extended send and a clear 0 for the time-only capability: answers 1
    // and 0 allow it, 1 and 1 do not.
    data_.dateAllowed = (target.cgwGetCaps(CGW_CAP_SENDMESSAGEEX) == 1 && target.cgwGetCaps(CGW_CAP_TIMEONLY) == 0);

    // Name and password fall back separately, so a name from the registry can go with a password
    // from the ini file.
    if (name.empty()) name = w32::text::fromWide(iniOption(u"Name", 511), w32::CP_ACP);
    if (password.empty()) password = w32::text::fromWide(iniOption(u"Password", 511), w32::CP_ACP);
    // Room for one character per two stored ones plus the terminator: a stored password of 10
    // characters gets 6 bytes.
    std::string clear(password.size() / 2 + 1, '\0');
    ulvhlps::hlp_scrambler::unscramblestring(password.c_str(), clear.data());
    // Cuts the string at its terminator. Otherwise its size would be at least 1 and logOn could
    // never see an empty password.
    clear.resize(std::strlen(clear.c_str()));

    int ok = logOn(target, name, clear, false);
    // The second gateway gets the same credentials, and only after the first has accepted them.
    // Its result is not needed, as logOn gives 1 for it either way.
    if (ok && withSecond && second.loaded()) logOn(second, name, clear, true);
    // Wiped before the result is looked at, so that a failed logon also leaves neither string
    // filled.
    wipe(clear);
    wipe(password);
    if (!ok) return 0;

    shared_.LogInfo("\t - Checking if loaded dll is SMTP...");
    int kindOk = 1;
    // The marks are tried in this order and the first match wins. A description with none of them
    // leaves the three kind flags at 0, and the binding still succeeds.
    if (description.find(kSmtpMark) != std::string::npos) {
        data_.cdo = description.find(kCdoMark) != std::string::npos;
        data_.smtpGateway = 1;
        kindOk = smtpSenderSteps(rerun);
    } else if (description.find(kOnlineMark) != std::string::npos) {
        data_.onlineService = 1;
        if (!settings_.GetONXRegInfo()) {
            shared_.LogInfo("<< Failed loading ONX settings from registry");
            settings_.SetONXRegInfo();
        }
        // The sheet's outcome is not used: the binding goes on even when no user id was entered.
        if (data_.onlineUserId.empty()) dialogs_.showOptionsSheet(IBindingDialogs::Sheet::OnlineConnection);
    } else if (description.find(kWsApiDescription) != std::string::npos) {
        data_.wsApi = 1;
        kindOk = wsSenderSteps(rerun);
        // Failing to read these settings is only logged; the gateway stays usable.
        if (kindOk && !settings_.GetBXWSAPIRegInfo()) shared_.LogInfo("<< Failed loading BXWSAPI settings from registry");
    }
    // Both step methods give 0 in one case only, when the sender address dialog returns false.
    if (!kindOk) return 0;
    shared_.LogInfo("<< InitObjectInterface() - Finished");
    return 1;
}

// Makes sure there are mail settings and a sender address, using the getemail script before asking
// the user. With rerun 0, settings that are still incomplete open the options sheet and the
// binding counts as good whatever the user does there.
int CGatewayBinding::smtpSenderSteps(int rerun) {
    if (!settings_.GetSMTPRegInfo()) settings_.SetSMTPRegInfo(0);
    int out = 0;
    if (!settings_.GetSMTPRegInfo(&out) || !out) RunScript(u"getemail");
    if (!settings_.GetSMTPRegInfo()) settings_.SetSMTPRegInfo(0);
    if (rerun == 0 && !settings_.GetSMTPRegInfo(&out)) {
        RunScript(u"getemail");
        dialogs_.showOptionsSheet(IBindingDialogs::Sheet::CompletingSmtp);
        return 1;
    }
    // Comes after complete settings or on a rerun; here the address is required, so refusing the
    // dialog fails the binding.
    if (!out) {
        RunScript(u"getemail");
        if (!dialogs_.showSenderEmailDialog()) return 0;
    }
    return 1;
}

// Needs only the sender address, so the result of GetSMTPRegInfo is dropped and just `out` counts.
// A rerun never asks the user and gives 1 even without an address.
int CGatewayBinding::wsSenderSteps(int rerun) {
    int out = 0;
    settings_.GetSMTPRegInfo(&out);
    if (!out) RunScript(u"getemail");
    // Read again because the script may have stored an address in the meantime.
    settings_.GetSMTPRegInfo(&out);
    if (rerun == 0 && !out) {
        RunScript(u"getemail");
        if (!dialogs_.showSenderEmailDialog()) return 0;
    }
    return 1;
}

// The result 1 means that the script was started, not that it finished or found anything. The
// callers ignore it and judge by the settings.
int CGatewayBinding::RunScript(const std::u16string& name) {
    shared_.LogInfo(">> RunScript() - Entered");
    if (programFolder_.empty()) return 0;
    std::u16string folder = w32::text::utf8ToUtf16(programFolder_);
    std::u16string program = folder + u"/" + name;
    if (!ulvhlps::hlp_files::doesfileexistw(program.c_str())) return 0;
    // Built from an argument list, so that a folder name with spaces stays one argument.
    std::u16string commandLine = w32::argvToCommandLine({program});
    w32::STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    w32::PROCESS_INFORMATION process{};
    if (!w32::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, w32::FALSE,
                             w32::CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process))
        return 0;
    // After the timeout the form goes on and the script keeps running: closing the handles does
    // not end it.
    w32::WaitForSingleObject(process.hProcess, kScriptTimeoutMs);
    w32::CloseHandle(process.hThread);
    w32::CloseHandle(process.hProcess);
    shared_.LogInfo("<< RunScript() - Finished: Success");
    return 1;
}

}  // namespace bxform
