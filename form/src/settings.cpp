/*
 * Moves the form's settings between the fields of data_ and the Windows registry. Getters
 * overwrite a field only with a value that was really read, so what data_ holds after a failed
 * read is either a default set just before or the earlier content. The mail settings take the
 * longest path: GetSMTPRegInfo reads the current user's key and has LoadLMRegEntries fill gaps
 * from the local machine key. Setters write to the current user's key, and passwords pass through
 * scramblePassword on the way out and unscramblePassword on the way in.
 */
#include "bxform/settings.h"
#include "smtpsettings/smtpsettings.h"

#include <vector>

#include "ulvhlps/registry.h"
#include "ulvhlps/text.h"
#include "w32/registry.h"
#include "w32/system.h"
#include "w32/text.h"

namespace bxform {
namespace {

using ulvhlps::registry_c;
constexpr int kStringChars = 1022;

// Reads a string of at most maxChars characters; the limit excludes the terminating null, so the
// default of 1022 gives a buffer of 1023. On failure it returns false before touching out, which
// still holds whatever an earlier read put there. Callers that reuse one string must therefore
// test the result first.
bool readString(registry_c& key, const char16_t* name, std::u16string& out, int maxChars = kStringChars) {
    std::vector<w32::WCHAR> buffer(static_cast<std::size_t>(maxChars) + 1, 0);
    if (!key.getstring(name, buffer.data(), maxChars + 1)) return false;
    out.assign(w32::text::view(buffer.data()));
    return true;
}

// trimw works in place on a null-terminated buffer, so the text is copied into one and read back
// up to its first null.
std::u16string trimmed(std::u16string text) {
    std::vector<w32::WCHAR> buffer(text.begin(), text.end());
    buffer.push_back(0);
    ulvhlps::hlp_text::trimw(buffer.data());
    return std::u16string(w32::text::view(buffer.data()));
}

// The size passed in counts the terminating null, so 257 leaves room for a name of 256 characters.
// An empty name counts as failure.
bool userName(std::u16string& out) {
    w32::WCHAR buffer[257] = {};
    w32::DWORD size = 257;
    if (!w32::GetUserNameW(buffer, &size)) return false;
    out.assign(w32::text::view(buffer));
    return !out.empty();
}

}  // namespace

// Checks only that the first @ has something on both sides. "a@b" passes with the @ at 1 and a
// last index of 2; "@b" fails at 0, "a@" fails at the last index, and an empty string has no @ at
// all.
bool validSenderAddress(const std::u16string& s) {
    auto at = s.find(u'@');
    return at != std::u16string::npos && at != 0 && at != s.size() - 1;
}

// Gives 1 only when the key opens, the value exists and it equals 1; a stored 2 gives 0 like a
// missing value.
int CFormSettings::GetDefAddressBookFlag() {
    registry_c key(registry_c::currentuser);
    w32::DWORD v = 0;
    int flag = key.open(keys::kOptions, registry_c::readaccess) && key.getdword(u"UsePAdbk", &v) && v == 1;
    return flag;
}

// The user's value decides whenever it exists, so a stored 0 there overrides a machine value of 1.
// The machine key is consulted only when the user's key opens but lacks the value.
int CFormSettings::GetRecipientsFromABOnly() {
    shared_.LogInfo(">> GetRecipientsFromABOnly() - Entered");
    registry_c user(registry_c::currentuser);
    if (!user.open(keys::kOptions, registry_c::readaccess)) return 0;
    w32::DWORD v = 0;
    if (user.getdword(u"RecipientsFromABOnly", &v)) return v == 1;
    registry_c machine(registry_c::localmachine);
    v = 0;
    int result = machine.open(keys::kOptions, registry_c::readaccess) && machine.getdword(u"RecipientsFromABOnly", &v) &&
                 v == 1;
    shared_.LogInfo("<< GetRecipientsFromABOnly() - Finished: Success");
    return result;
}

// Cleared first, so a key that won't open or a missing value leaves an empty code instead of the
// previous one.
void CFormSettings::GetRegBillingCode() {
    shared_.LogInfo(">> GetRegBillingCode() - Entered");
    data_.setBillingCode(u"");
    registry_c key(registry_c::currentuser);
    if (!key.open(keys::kOptions, registry_c::readwriteaccess)) return;
    std::u16string code;
    if (readString(key, u"BillingCode", code, kBillingCodeChars - 1)) data_.setBillingCode(code);
    shared_.LogInfo("<< GetRegBillingCode() - Finished: Success");
}

void CFormSettings::SetRegBillingCode(const std::u16string& text) {
    shared_.LogInfo(">> SetRegBillingCode() - Entered");
    registry_c key(registry_c::currentuser);
    if (!key.open(keys::kOptions, registry_c::writeaccess)) return;
    key.setstring(u"BillingCode", text.c_str(), 0);
    shared_.LogInfo("<< SetRegBillingCode() - Finished: Success");
}

// Only a stored 0 selects 0. A missing value, a failed open or any other number, such as 5, leaves
// the default of 1.
void CFormSettings::GetRegResolution() {
    shared_.LogInfo(">> GetRegResolution() - Entered");
    data_.resolution = 1;
    registry_c key(registry_c::currentuser);
    w32::DWORD v = 1;
    if (key.open(keys::kOptions, registry_c::readaccess) && key.getdword(u"Resolution", &v) && v == 0)
        data_.resolution = 0;
    shared_.LogInfo("<< GetRegResolution() - Finished: Success");
}

void CFormSettings::SetRegResolution(int value) {
    shared_.LogInfo(">> SetRegResolution() - Entered");
    registry_c key(registry_c::currentuser);
    if (!key.open(keys::kOptions, registry_c::writeaccess)) return;
    key.setdword(u"Resolution", static_cast<w32::DWORD>(value));
    shared_.LogInfo("<< SetRegResolution() - Finished: Success");
}

// The flag is reset before reading, but the signature text is not: when it can't be read, data_
// keeps the text it had.
void CFormSettings::GetRegSignature() {
    shared_.LogInfo(">> GetRegSignature() - Entered");
    data_.useSignature = 0;
    registry_c key(registry_c::currentuser);
    if (!key.open(keys::kOptions, registry_c::readaccess)) return;
    w32::DWORD v = 0;
    if (key.getdword(u"UseSign", &v)) data_.useSignature = v != 0;
    std::u16string text;
    if (readString(key, u"Signature", text, 2047)) {
        data_.signature = text;
        shared_.LogInfo("<< GetRegSignature() - Finished: Success");
    }
}

// Any nonzero use is stored as 1, which fits GetRegSignature, where every nonzero value means on.
void CFormSettings::SetRegSignature(int use, const std::u16string& text) {
    shared_.LogInfo(">> SetRegSignature() - Entered");
    registry_c key(registry_c::currentuser);
    if (!key.open(keys::kOptions, registry_c::writeaccess)) return;
    key.setdword(u"UseSign", use ? 1 : 0);
    key.setstring(u"Signature", text.c_str(), 0);
    shared_.LogInfo("<< SetRegSignature() - Finished: Success");
}

// The cover page counts as on unless a 0 is stored, and its name is empty unless one is read. The
// name is trimmed here, so callers get it without the surrounding blanks.
void CFormSettings::GetRegCoverpage() {
    shared_.LogInfo(">> GetRegCoverpage() - Entered");
    data_.coverPageOn = 1;
    data_.coverPage.clear();
    registry_c key(registry_c::currentuser);
    if (!key.open(keys::kCpHistory, registry_c::readwriteaccess)) return;
    w32::DWORD v = 1;
    if (key.getdword(u"CPEnabled", &v) && v == 0) data_.coverPageOn = 0;
    std::u16string name;
    if (readString(key, u"CPLastSel", name, 259)) data_.coverPage = trimmed(name);
    shared_.LogInfo("<< GetRegCoverpage() - Finished: Success");
}

// Returns a default WindowPlacement when the key can't be opened. The state and the position are
// read independently, so a maximized window can still carry the rectangle it had before.
WindowPlacement CFormSettings::GetMainFrameRect(int sms) {
    shared_.LogInfo(">> GetMainFrameRect() - Entered");
    WindowPlacement p;
    registry_c key(registry_c::currentuser);
    if (!key.open(sms ? keys::kWindowRectSms : keys::kWindowRect, registry_c::readaccess)) return p;
    w32::DWORD state = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    if (key.getdword(u"winstate", &state) && state == 1) p.maximized = true;
    // All four values must be present, or none is used. Despite their names, x2 and y2 hold the
    // width and height, not the opposite corner. The casts bring back negative positions: -8 is
    // stored as 0xFFFFFFF8 and reads as -8 again.
    if (key.getdword(u"x1", &x1) && key.getdword(u"x2", &x2) && key.getdword(u"y1", &y1) && key.getdword(u"y2", &y2)) {
        p.havePosition = true;
        p.x = static_cast<int>(x1);
        p.y = static_cast<int>(y1);
        p.width = static_cast<int>(x2);
        p.height = static_cast<int>(y2);
    }
    shared_.LogInfo("<< GetMainFrameRect() - Finished: Success");
    return p;
}

void CFormSettings::SetMainFrameRect(int sms, const WindowPlacement& p) {
    shared_.LogInfo(">> SetMainFrameRect() - Entered");
    registry_c key(registry_c::currentuser);
    if (!key.open(sms ? keys::kWindowRectSms : keys::kWindowRect, registry_c::readwriteaccess)) return;
    // A maximized window stores only its state, so the rectangle saved last for the normal window
    // stays in the registry and GetMainFrameRect can still return it.
    if (p.maximized) {
        key.setdword(u"winstate", 1);
    } else {
        key.setdword(u"winstate", 0);
        key.setdword(u"x1", static_cast<w32::DWORD>(p.x));
        key.setdword(u"x2", static_cast<w32::DWORD>(p.width));
        key.setdword(u"y1", static_cast<w32::DWORD>(p.y));
        key.setdword(u"y2", static_cast<w32::DWORD>(p.height));
    }
    shared_.LogInfo("<< SetMainFrameRect() - Finished: Success");
}

// Returns 1 only if the user's own key supplied everything checked along the way. A server, port
// or mailbox taken from the machine key still gives 0, although data_ is then filled, so 0 does
// not mean that nothing was loaded.
int CFormSettings::GetSMTPRegInfo(int* outFlag) {
    shared_.LogInfo(">> GetSMTPRegInfo() - Entered");
    int result = 1;
    registry_c machine(registry_c::localmachine);
    machine.open(keys::kOptions, registry_c::readaccess);  // the defaults stay unread when it fails
    registry_c user(registry_c::currentuser);
    if (!user.open(keys::kIntranet, registry_c::readwriteaccess)) {
        shared_.LogInfo("<< GetSMTPRegInfo() - FAILED: Could not connect to registry!");
        return 0;
    }
    std::u16string logon;
    if (!userName(logon)) result = 0;

    std::u16string s;
    // The trimmed copy only serves to reject a name made of blanks; the name is stored as it was
    // read.
    if (readString(user, u"sendername", s) && !trimmed(s).empty()) data_.senderName = s;
    // With outFlag the caller learns there whether the sender is valid, and the return value is
    // unaffected. Without it, a missing or malformed sender turns the result to 0. Either way
    // data_ keeps its old address when the new one is refused.
    if (readString(user, u"sender", s) && validSenderAddress(s)) {
        data_.senderEmail = s;
        if (outFlag) *outFlag = 1;
    } else if (outFlag) {
        *outFlag = 0;
    } else {
        result = 0;
    }
    if (readString(user, u"smtp", s) && !s.empty()) {
        data_.smtpServer = s;
    } else {
        LoadLMRegEntries(machine, 1, 0, 0, 0);
        result = 0;
    }
    // A DWORD or a string holding the number, read by the same rules as the gateway.
    if (auto port = smtpsettings::readPort(w32::HKEY_CURRENT_USER, keys::kIntranet, u"smtpport")) {
        data_.smtpPort = *port;
    } else {
        LoadLMRegEntries(machine, 0, 1, 0, 0);
        result = 0;
    }
    // The mailbox is read, and can affect the result, only in this install mode.
    if (data_.installMode == 3) {
        if (readString(user, u"faxmailbox", s) && !s.empty()) {
            data_.faxMailbox = s;
        } else {
            LoadLMRegEntries(machine, 0, 0, 1, 0);
            result = 0;
        }
    }
    // These five values are treated as a group: if one is missing, all five are looked up in the
    // machine key. A user with an account but no smtp_usespa thus gets the machine's account too,
    // if there is one. Missing values here don't change the result.
    bool missing = false;
    if (readString(user, u"smtp_account", s)) data_.smtpAccount = s; else missing = true;
    if (readString(user, u"smtp_password", s)) data_.smtpPassword = smtpsettings::unscramblePassword(s); else missing = true;
    w32::DWORD flag = 0;
    if (user.getdword(u"smtp_usessl", &flag)) data_.useSsl = flag == 1; else missing = true;
    if (user.getdword(u"smtp_useauth", &flag)) data_.useAuth = flag == 1; else missing = true;
    if (user.getdword(u"smtp_usespa", &flag)) data_.useSpa = flag == 1; else missing = true;
    if (missing) LoadLMRegEntries(machine, 0, 0, 0, 1);
    shared_.LogInfo("<< GetSMTPRegInfo() - Finished: Success");
    return result;
}

// Each of the four flags selects what to load, so GetSMTPRegInfo can replace one setting without
// disturbing the others. A value the machine lacks leaves data_ alone, except for the port.
void CFormSettings::LoadLMRegEntries(registry_c& machine, int server, int port, int mailbox, int rest) {
    shared_.LogInfo(">> LoadLMRegEntries() - Entered");
    std::u16string s;
    if (server && readString(machine, u"smtp", s) && !s.empty()) data_.smtpServer = s;
    if (port) {
        // readPort opens the key by root and path, so this doesn't depend on machine being open.
        // With no port here either, kDefaultPort is the last resort, so the field always gets a
        // value.
        data_.smtpPort = smtpsettings::readPort(w32::HKEY_LOCAL_MACHINE, keys::kOptions, u"smtpport")
                             .value_or(smtpsettings::kDefaultPort);
    }
    if (mailbox && readString(machine, u"faxmailbox", s) && !s.empty()) data_.faxMailbox = s;
    if (rest) {
        if (readString(machine, u"smtp_account", s)) data_.smtpAccount = s;
        if (readString(machine, u"smtp_password", s)) data_.smtpPassword = smtpsettings::unscramblePassword(s);
        w32::DWORD flag = 0;
        if (machine.getdword(u"smtp_usessl", &flag)) data_.useSsl = flag == 1;
        if (machine.getdword(u"smtp_useauth", &flag)) data_.useAuth = flag == 1;
        if (machine.getdword(u"smtp_usespa", &flag)) data_.useSpa = flag == 1;
    }
    shared_.LogInfo("<< LoadLMRegEntries() - Finished: Success");
}

// The sender is written in both modes; senderOnly skips the rest. Only a failure to open the
// user's key returns 0, as the results of the single writes are not checked.
int CFormSettings::SetSMTPRegInfo(int senderOnly) {
    shared_.LogInfo(">> SetSMTPRegInfo() - Entered");
    registry_c user(registry_c::currentuser);
    if (!user.open(keys::kIntranet, registry_c::readwriteaccess)) return 0;
    user.setstring(u"sender", data_.senderEmail.c_str(), 0);
    if (!senderOnly) {
        registry_c machine(registry_c::localmachine);
        bool machineOpen = machine.open(keys::kOptions, registry_c::readwriteaccess);
        user.setstring(u"smtp", data_.smtpServer.c_str(), 0);
        user.setdword(u"smtpport", static_cast<w32::DWORD>(data_.smtpPort));
        user.setstring(u"faxmailbox", data_.faxMailbox.c_str(), 0);
        user.setstring(u"smtp_account", data_.smtpAccount.c_str(), 0);
        user.setstring(u"smtp_password", smtpsettings::scramblePassword(data_.smtpPassword).c_str(), 0);
        user.setdword(u"smtp_usessl", data_.useSsl ? 1 : 0);
        user.setdword(u"smtp_useauth", data_.useAuth ? 1 : 0);
        user.setdword(u"smtp_usespa", data_.useSpa ? 1 : 0);
        std::u16string logon;
        // Marks this user in the machine key, for example as a value "user:ann" set to 1. It is
        // optional: without access to the machine key the user's settings are still saved and the
        // method returns 1.
        if (machineOpen && userName(logon)) machine.setdword((u"user:" + logon).c_str(), 1);
        machine.close();
    }
    user.close();
    shared_.LogInfo(senderOnly ? "<< SetSMTPRegInfo() - Finished: Success - Saved Sender only"
                               : "<< SetSMTPRegInfo() - Finished: Success");
    return 1;
}

// The return value tests data_, not the reads: one nonempty field is enough for 1, and a value
// held from before counts as well.
int CFormSettings::GetONXRegInfo() {
    shared_.LogInfo(">> GetONXRegInfo() - Entered");
    registry_c key(registry_c::currentuser);
    if (!key.open(keys::kOnx, registry_c::readwriteaccess)) {
        shared_.LogInfo("<< GetONXRegInfo() - FAILED: Could not connect to registry!");
        return 0;
    }
    std::u16string s;
    if (readString(key, u"userid", s)) data_.onlineUserId = s;
    if (readString(key, u"password", s)) data_.onlinePassword = smtpsettings::unscramblePassword(s);
    shared_.LogInfo("<< GetONXRegInfo() - Finished: Success");
    return (data_.onlineUserId.empty() && data_.onlinePassword.empty()) ? 0 : 1;
}

int CFormSettings::SetONXRegInfo() {
    shared_.LogInfo(">> SetONXRegInfo() - Entered");
    registry_c key(registry_c::currentuser);
    if (!key.open(keys::kOnx, registry_c::readwriteaccess)) return 0;
    key.setstring(u"userid", data_.onlineUserId.c_str(), 0);
    key.setstring(u"password", smtpsettings::scramblePassword(data_.onlinePassword).c_str(), 0);
    shared_.LogInfo("<< SetONXRegInfo() - Finished: Success");
    return 1;
}

// The user's key is tried first, and the first root that yields ServerUrl ends the search. A key
// that won't open only moves the loop on to the next root; 0 means neither had the value.
int CFormSettings::GetBXWSAPIRegInfo() {
    shared_.LogInfo(">> GetBXWSAPIRegInfo() - Entered");
    int result = 0;
    for (w32::DWORD root : {registry_c::currentuser, registry_c::localmachine}) {
        registry_c key(root);
        // The machine's key is only read.
        int access = root == registry_c::currentuser ? registry_c::readwriteaccess : registry_c::readaccess;
        if (!key.open(keys::kClientConfig, access)) {
            shared_.LogInfo("<< GetBXWSAPIRegInfo() - FAILED: Could not connect to registry!");
            continue;
        }
        std::u16string s;
        if (readString(key, u"ServerUrl", s)) {
            data_.serverUrl = s;
            result = 1;
            break;
        }
    }
    shared_.LogInfo("<< GetBXWSAPIRegInfo() - Finished: Success");
    return result;
}

// Writes only the user's key, which GetBXWSAPIRegInfo tries first, so the saved address takes
// precedence over the machine's.
int CFormSettings::SetBXWSAPIRegInfo() {
    shared_.LogInfo(">> SetBXWSAPIRegInfo() - Entered");
    registry_c key(registry_c::currentuser);
    if (!key.open(keys::kClientConfig, registry_c::readwriteaccess)) return 0;
    key.setstring(u"ServerUrl", data_.serverUrl.c_str(), 0);
    shared_.LogInfo("<< SetBXWSAPIRegInfo() - Finished: Success");
    return 1;
}

}  // namespace bxform
