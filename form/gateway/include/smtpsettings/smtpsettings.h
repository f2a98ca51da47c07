// The mail settings that the message form writes and the SMTP gateway reads,
// read by one set of rules so that both agree: the user's Intranet key, a
// port stored as a DWORD or as text holding the number, and the machine
// defaults under HKLM "bxform Options" for what the user's key lacks.
//
// Passwords are stored scrambled (ulvhlps::hlp_scrambler, wide form); the
// readers return them in the clear, for the caller's memory only.
#pragma once

#include <optional>
#include <string>

#include "w32/types.h"

namespace ulvhlps {
class registry_c;
}

namespace smtpsettings {

inline constexpr const char16_t* kIntranetKey = u"SOFTWARE\\Ulv FAX & VOICE\\Intranet";
inline constexpr const char16_t* kMachineDefaultsKey = u"SOFTWARE\\Ulv FAX & VOICE\\bxform Options";
inline constexpr int kDefaultPort = 25;

// A port value of a key (root HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE): a
// DWORD, or a string holding the number (an empty string counts as
// missing), told apart by the value's type. nullopt when missing, of another
// type, unreadable or outside 1 to 65535.
std::optional<int> readPort(w32::HKEY root, const char16_t* subkey, const char16_t* name);

// A string value of at most maxChars UTF-16 units; nullopt when missing or
// longer (a value that does not fit counts as missing).
std::optional<std::u16string> readString(ulvhlps::registry_c& key, const char16_t* name, int maxChars = 1022);

// The clear text of a scrambled password (empty when it does not unscramble).
std::u16string unscramblePassword(const std::u16string& letters);
// The scrambled form of a password, as the form stores its SMTP and online passwords.
std::u16string scramblePassword(const std::u16string& clear);
// Stores the password scrambled as the user's "smtp_password" (HKCU
// Intranet key, made when missing); false when it cannot be written.
bool storePassword(const std::u16string& clear);

// The machine defaults of the mail settings (HKLM "bxform Options"). Each
// optional is empty when the value is missing; port is always set (25 when
// missing or out of range), as the form's machine-default reader has it.
struct MachineDefaults {
    std::optional<std::u16string> server;  // non-empty when set
    int port = kDefaultPort;
    std::optional<std::u16string> mailbox;  // non-empty when set
    std::optional<std::u16string> account;
    std::optional<std::u16string> password;  // clear text
    std::optional<bool> useSsl, useAuth, useSpa;
};
MachineDefaults readMachineDefaults();

// What the gateway sends with.
struct MailSettings {
    std::u16string sender;  // "sender" of the Intranet key only
    std::u16string server;
    int port = kDefaultPort;
    std::u16string mailbox;
    std::u16string account;
    std::u16string password;  // clear text
    bool useSsl = false, useAuth = false, useSpa = false;
    std::u16string caFile;  // "smtp_cafile": CA bundle for the server's certificate; empty: the system's
    // "smtp_allowplainauth" (DWORD 1): a login may go over a session without
    // TLS when the server offers none. Off: a login is sent only over TLS.
    bool allowPlainAuth = false;
};

// The gateway's reader: the Intranet key under HKCU, else under HKLM
// (nullopt when neither exists). A server or mailbox that is missing or
// empty and a port that is missing or invalid come from the machine
// defaults; when any of account, password and the three switches is
// missing, all five come from the machine defaults where they are set.
std::optional<MailSettings> readMailSettings();

}  // namespace smtpsettings
