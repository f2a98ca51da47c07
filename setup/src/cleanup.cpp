// Clean-up at uninstallation, scrambling of the SMTP password, and the
// environment checks, which have fixed answers here: no machine browser
// (no dialog), no Terminal Services, no ADSI.
#include <limits.h>
#include <stdlib.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bxsetuphlp/exports.h"
#include "setuplog.h"
#include "ulvhlps/crc32.h"
#include "ulvhlps/hlp.h"
#include "ulvhlps/registry.h"
#include "w32/registry.h"
#include "w32/text.h"

namespace {

using ulvhlps::registry_c;

constexpr const char16_t* kOptions = u"SOFTWARE\\Ulv FAX & VOICE\\bxform Options";

// Takes the checksum over the text's bytes without the terminator.
w32::DWORD crcof(const std::string& text) {
    ulvhlps::crc32_c crc;
    crc.reset();
    crc.update(text.data(), text.size());
    return crc.final();
}

}  // namespace

// Removes the two subkeys only when their parent opens. The result is 1 either way, so a missing
// key does not count as a failed clean-up.
int bxsetuphlp_clientuninstallcleanup() {
    registry_c reg;
    if (reg.open("SOFTWARE\\Ulv FAX & VOICE", registry_c::readwriteaccess)) {
        reg.close();
        reg.deletetree("SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client");
        reg.deletetree("SOFTWARE\\Ulv FAX & VOICE\\bxform Options");
    }
    return 1;
}

// Scrambles the stored password in place, at most once. The result is 0 only when the registry
// cannot be opened or written; a missing password or one already scrambled counts as done.
int bxsetuphlp_encpass() {
    w32::HKEY key = nullptr;
    if (w32::RegCreateKeyExW(w32::HKEY_LOCAL_MACHINE, kOptions, 0, nullptr, 0, w32::KEY_READ | w32::KEY_SET_VALUE,
                             nullptr, &key, nullptr) != 0) {
        bxsetup::loginfo("bxsetuphlp_encpass _ could not connect to registry");
        return 0;
    }
    w32::DWORD type = 0;
    w32::WCHAR text[255] = {};
    // One character is held back because a registry string may be stored without its terminator:
    // up to 254 characters are read, and the zeroed buffer ends them.
    w32::DWORD size = sizeof text - sizeof(w32::WCHAR);
    if (w32::RegQueryValueExW(key, u"smtp_password", nullptr, &type, reinterpret_cast<w32::BYTE*>(text), &size) != 0 ||
        (type != w32::REG_SZ && type != w32::REG_EXPAND_SZ)) {
        w32::RegCloseKey(key);
        return 1;
    }
    std::string plain = w32::text::fromWide(w32::text::view(text));
    // A value that carries the check sum of what was written last is the
    // scrambled one already: scrambling it again would lose the password.
    w32::DWORD stored = 0, dsize = sizeof stored, dtype = 0;
    if (w32::RegQueryValueExW(key, u"smtp_password_crc", nullptr, &dtype, reinterpret_cast<w32::BYTE*>(&stored),
                              &dsize) == 0 &&
        dtype == 4 && stored == crcof(plain)) {
        w32::RegCloseKey(key);
        return 1;
    }
    // Leaves two bytes of output for each byte of input, plus the terminator: 17 for a password of
    // 8 bytes.
    std::vector<char> scrambled(plain.size() * 2 + 1);
    ulvhlps::hlp_c::scramblestring(plain.c_str(), scrambled.data());
    std::u16string wide = w32::text::toWide(scrambled.data());
    // The sum is taken over the narrow scrambled text, the same form in which the next run reads
    // the value back, so that the comparison above can recognise it.
    w32::DWORD crc = crcof(scrambled.data());
    // The value keeps the type it was read with, and its size in bytes counts the terminator: 16
    // characters are written as 34 bytes.
    bool ok = w32::RegSetValueExW(key, u"smtp_password", 0, type, reinterpret_cast<const w32::BYTE*>(wide.c_str()),
                                  static_cast<w32::DWORD>((wide.size() + 1) * sizeof(w32::WCHAR))) == 0 &&
              w32::RegSetValueExW(key, u"smtp_password_crc", 0, 4, reinterpret_cast<const w32::BYTE*>(&crc),
                                  sizeof crc) == 0;
    w32::RegCloseKey(key);
    if (!ok) {
        bxsetup::loginfo("bxsetuphlp_encpass _ could not write to registry");
        return 0;
    }
    return 1;
}

// Does the same for an installer property instead of a registry value. It returns 0 on every path,
// so a failure shows up only in the log and does not stop the installation.
w32::UINT bxsetuphlp_encpassMSI(MSIHANDLE session) {
    w32::WCHAR value[256] = {};
    w32::DWORD size = 256;
    w32::UINT err = MsiGetPropertyW(session, u"SMTPPASSWORD", value, &size);
    if (err) {
        bxsetup::msilog(session, "EncryptPassword: failed to read SMTPPASSWORD property, err[%d], dwSize[%d]",
                        static_cast<int>(err), static_cast<int>(size));
        return 0;
    }
    std::string utf8 = w32::text::utf16ToUtf8(w32::text::view(value));
    // The limit is on UTF-8 bytes, not characters: 100 characters of three bytes each make 300 and
    // are refused. At 255 bytes, two output characters for each plus a terminator come to 511,
    // within the 512 below.
    if (utf8.size() > 255) {
        bxsetup::msilog(session, "EncryptPassword: SMTPPASSWORD longer than 255 bytes, not changed");
        return 0;
    }
    w32::WCHAR scrambled[512] = {};
    ulvhlps::hlp_c::scramblestringw(value, scrambled, 512);
    err = MsiSetPropertyW(session, u"SMTPPASSWORD", scrambled);
    if (err)
        bxsetup::msilog(session, "EncryptPassword: failed to set SMTPPASSWORD property, err[%d]", static_cast<int>(err));
    else
        bxsetup::msilog(session, "EncryptPassword: success");
    return 0;
}

// Leaves the machine buffer unwritten, so callers must go by the result.
int bxsetuphlp_browseformachine(w32::DWORD owner, const char* title, char* machine, int size) {
    bxsetup::loginfo("bxsetuphlp_browseformachine _ no machine browser on this system");
    return 0;
}

int bxsetuphlp_isterminalserverinstalled() {
    bxsetup::loginfo("bxsetuphlp_isterminalserverinstalled _ terminal services not found!");
    return 0;
}

int bxsetuphlp_checkadsi() { return 0; }

// With result 1, flag is 1 when the registered server is an existing file with another name than
// expected, and 0 when the name matches, the path is empty or the file is absent. Result 0 means
// the check was not made: flag is then 1 after a failed registry read and untouched after invalid
// parameters.
int bxsetuphlp_checkinprocserver(const char* clsid, const char* expected, int* flag) {
    constexpr const char* e = "bxsetuphlp_checkinprocserver";
    if (!clsid || !expected || !flag || !*clsid || !*expected) {
        bxsetup::loginfo("%s _ invalid parameter(s).", e);
        return 0;
    }
    *flag = 1;
    std::string key = std::string("clsid\\") + clsid + "\\InprocServer32";
    registry_c reg(registry_c::classesroot);
    if (!reg.open(key.c_str(), registry_c::readaccess)) {
        bxsetup::loginfo("%s _ reg.connect(%s) failed.", e, key.c_str());
        return 0;
    }
    char path[1024] = {};
    if (!reg.getstring("", path, sizeof path)) {
        bxsetup::loginfo("%s _ reg.getstring() failed.", e);
        return 0;
    }
    ulvhlps::hlp_c::trim(path);
    auto base = [](const std::string& p) {
        std::size_t s = p.find_last_of("\\/");
        return s == std::string::npos ? p : p.substr(s + 1);
    };
    if (path[0] && ulvhlps::hlp_c::doesfileexist(path) && strcasecmp(base(path).c_str(), expected) != 0) {
        // The long form here is the path with its links resolved (the
        // existence test matches without case, the kernel does not: a
        // path it cannot resolve stands as it is).
        char resolved[PATH_MAX];
        if (!realpath(path, resolved)) std::snprintf(resolved, sizeof resolved, "%s", path);
        // A link counts as a match when either its own name or its target's is the expected one:
        // a.so pointing to b.so passes for both.
        if (strcasecmp(base(resolved).c_str(), expected) != 0) return 1;
    }
    *flag = 0;
    return 1;
}
