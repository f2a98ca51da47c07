/*
 * Reads the mail settings from the registry and stores the password in scrambled form.
 * readMailSettings picks one Intranet key, the user's or else the machine's, and fills its gaps
 * from readMachineDefaults. The small readers return an optional, so that a missing value stays
 * distinct from an empty or switched-off one; the merging rests on that difference. Ports go
 * through readPort, which opens the key by itself because it has to look at the value's type.
 */
#include "smtpsettings/smtpsettings.h"

#include <vector>

#include "ulvhlps/registry.h"
#include "ulvhlps/scrambler.h"
#include "w32/registry.h"
#include "w32/text.h"

namespace smtpsettings {

using ulvhlps::registry_c;

std::optional<std::u16string> readString(registry_c& key, const char16_t* name, int maxChars) {
    // One unit more than allowed: a value that fills it did not fit.
    std::vector<w32::WCHAR> buffer(static_cast<std::size_t>(maxChars) + 2, 0);
    if (!key.getstring(name, buffer.data(), static_cast<int>(buffer.size()))) return std::nullopt;
    std::u16string value(w32::text::view(buffer.data()));
    if (value.size() > static_cast<std::size_t>(maxChars)) return std::nullopt;
    return value;
}

std::optional<int> readPort(w32::HKEY root, const char16_t* subkey, const char16_t* name) {
    w32::HKEY key = nullptr;
    if (w32::RegOpenKeyExW(root, subkey, 0, w32::KEY_READ, &key) != 0) return std::nullopt;
    std::optional<int> port;
    w32::DWORD type = 0, size = 0;
    // Asks for type and size without data first; the type decides how the value is read below.
    if (w32::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == 0) {
        if (type == w32::REG_DWORD) {
            w32::DWORD v = 0;
            size = sizeof v;
            if (w32::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<w32::BYTE*>(&v), &size) == 0 &&
                v >= 1 && v <= 65535)
                port = static_cast<int>(v);
        } else if (type == w32::REG_SZ && size <= 64) {
            char16_t text[40] = {};
            // Offers 78 of the 80 bytes, so the last unit stays zero and the text ends even when
            // it was stored without a terminator.
            size = sizeof text - sizeof(char16_t);
            if (w32::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<w32::BYTE*>(text), &size) == 0) {
                std::u16string_view t = w32::text::view(text);
                std::size_t i = 0;
                while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
                long number = 0;
                std::size_t digits = 0;
                // Six digits are enough to pass 65535 and keep number below 1000000, so it cannot
                // overflow. Reading stops at the first character that is not a digit.
                for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9' && digits < 6; ++i, ++digits)
                    number = number * 10 + (t[i] - u'0');
                if (digits > 0 && number >= 1 && number <= 65535) port = static_cast<int>(number);
            }
        }
    }
    // Failures above leave port empty instead of returning, so the key is closed on every path
    // after the open.
    w32::RegCloseKey(key);
    return port;
}

std::u16string unscramblePassword(const std::u16string& letters) {
    if (letters.empty()) return {};
    std::vector<w32::WCHAR> out(letters.size() / 2 + 2, 0);
    if (!ulvhlps::hlp_scrambler::unscramblestringw(letters.c_str(), out.data(), static_cast<int>(out.size())))
        return {};
    return std::u16string(w32::text::view(out.data()));
}

std::u16string scramblePassword(const std::u16string& clear) {
    // Room is counted in UTF-8 bytes, not UTF-16 units: "é" is one unit but two bytes and gets 2 *
    // 2 + 2 = 6 units.
    std::size_t bytes = w32::text::utf16ToUtf8(clear).size();
    std::vector<w32::WCHAR> out(2 * bytes + 2, 0);
    ulvhlps::hlp_scrambler::scramblestringw(clear.c_str(), out.data(), static_cast<int>(out.size()));
    return std::u16string(w32::text::view(out.data()));
}

bool storePassword(const std::u16string& clear) {
    registry_c user(registry_c::currentuser);
    if (!user.open(kIntranetKey, registry_c::readwriteaccess)) return false;
    return user.setstring(u"smtp_password", scramblePassword(clear).c_str(), 0) != 0;
}

namespace {

// Keeps three cases apart: nullopt for missing, true for 1, and false for any other number, so a
// stored 2 means off.
std::optional<bool> readSwitch(registry_c& key, const char16_t* name) {
    w32::DWORD value = 0;
    if (!key.getdword(name, &value)) return std::nullopt;
    return value == 1;
}

// Makes a stored empty text count as missing, so that a default can take its place.
std::optional<std::u16string> nonEmpty(std::optional<std::u16string> s) {
    if (s && s->empty()) return std::nullopt;
    return s;
}

}  // namespace

MachineDefaults readMachineDefaults() {
    MachineDefaults d;
    registry_c machine(registry_c::localmachine);
    // Without the key the result holds port 25 and nothing else.
    if (!machine.open(kMachineDefaultsKey, registry_c::readaccess)) return d;
    d.server = nonEmpty(readString(machine, u"smtp"));
    d.port = readPort(w32::HKEY_LOCAL_MACHINE, kMachineDefaultsKey, u"smtpport").value_or(kDefaultPort);
    d.mailbox = nonEmpty(readString(machine, u"faxmailbox"));
    // Not passed through nonEmpty: an empty account counts as set and can replace another one in
    // readMailSettings.
    d.account = readString(machine, u"smtp_account");
    if (auto p = readString(machine, u"smtp_password")) d.password = unscramblePassword(*p);
    d.useSsl = readSwitch(machine, u"smtp_usessl");
    d.useAuth = readSwitch(machine, u"smtp_useauth");
    d.useSpa = readSwitch(machine, u"smtp_usespa");
    return d;
}

std::optional<MailSettings> readMailSettings() {
    registry_c user(registry_c::currentuser);
    registry_c* from = &user;
    w32::HKEY root = w32::HKEY_CURRENT_USER;
    registry_c machineKey(registry_c::localmachine);
    if (!user.open(kIntranetKey, registry_c::readaccess)) {
        if (!machineKey.open(kIntranetKey, registry_c::readaccess)) return std::nullopt;
        from = &machineKey;
        // Must change together with from: readPort gets the root, while the other readers get the
        // open key.
        root = w32::HKEY_LOCAL_MACHINE;
    }
    MailSettings s;
    std::optional<MachineDefaults> defaults;
    // Reads the machine defaults on first use and keeps them, so a complete Intranet key never
    // touches them and several gaps cost one read.
    auto machine = [&]() -> const MachineDefaults& {
        if (!defaults) defaults = readMachineDefaults();
        return *defaults;
    };
    s.sender = readString(*from, u"sender", 254).value_or(u"");
    // A name longer than 255 units counts as missing here and gives way to the machine default.
    if (auto v = nonEmpty(readString(*from, u"smtp", 255))) s.server = *v;
    else if (machine().server) s.server = *machine().server;
    if (auto p = readPort(root, kIntranetKey, u"smtpport")) s.port = *p;
    else s.port = machine().port;
    if (auto v = nonEmpty(readString(*from, u"faxmailbox", 255))) s.mailbox = *v;
    else if (machine().mailbox) s.mailbox = *machine().mailbox;
    auto account = readString(*from, u"smtp_account");
    auto password = readString(*from, u"smtp_password");
    auto ssl = readSwitch(*from, u"smtp_usessl");
    auto auth = readSwitch(*from, u"smtp_useauth");
    auto spa = readSwitch(*from, u"smtp_usespa");
    if (account) s.account = *account;
    if (password) s.password = unscramblePassword(*password);
    s.useSsl = ssl.value_or(false);
    s.useAuth = auth.value_or(false);
    s.useSpa = spa.value_or(false);
    // An empty account or password still counts as present. If the key has account "ann" but no
    // smtp_usespa, a machine account "corp" replaces "ann"; without a machine account, "ann"
    // stays.
    if (!account || !password || !ssl || !auth || !spa) {
        const MachineDefaults& d = machine();
        if (d.account) s.account = *d.account;
        if (d.password) s.password = *d.password;
        if (d.useSsl) s.useSsl = *d.useSsl;
        if (d.useAuth) s.useAuth = *d.useAuth;
        if (d.useSpa) s.useSpa = *d.useSpa;
    }
    // The CA file and the plain login switch have no machine default; when missing they are empty
    // and off.
    s.caFile = readString(*from, u"smtp_cafile", 4095).value_or(u"");
    s.allowPlainAuth = readSwitch(*from, u"smtp_allowplainauth").value_or(false);
    return s;
}

}  // namespace smtpsettings
