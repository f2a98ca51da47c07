/*
 * Reads the address book's stored settings from the registry and from bxclient.ini, and writes the
 * few that it keeps itself. No state is shared: each registry reader opens its own key and closes
 * it before returning, so calls may come in any order. A setting that is missing or unusable ends
 * in a fallback value or an empty optional rather than an error code. Reading the folders can also
 * write, because an unusable personal folder is replaced by the default one.
 */
#include "bxbook/settings.h"

#include <vector>

#include "w32/file.h"
#include "w32/folders.h"
#include "w32/profile.h"
#include "w32/registry.h"
#include "w32/text.h"

namespace bxbook::settings {

namespace {

constexpr char16_t kPhoneBookKey[] = u"Software\\Ulv Fax & Voice\\Brevonix Client\\Phone Book";
constexpr char16_t kFormOptionsKey[] = u"SOFTWARE\\Ulv FAX & VOICE\\bxform Options";
constexpr char16_t kConfigKey[] = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config";

// A string value of at most maxChars characters; nullopt when missing or longer.
std::optional<std::u16string> readString(w32::HKEY key, const char16_t* name, std::size_t maxChars) {
    // One slot more than maxChars leaves room for the terminator: for 260 characters the buffer
    // has 261 units, which is 522 bytes.
    std::vector<char16_t> buffer(maxChars + 1, 0);
    w32::DWORD size = static_cast<w32::DWORD>(buffer.size() * sizeof(char16_t));
    w32::DWORD type = 0;
    if (w32::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<w32::BYTE*>(buffer.data()), &size) != 0)
        return std::nullopt;
    // Registry strings may be stored without a terminator, and the string constructor below stops
    // only at a zero.
    buffer.back() = 0;
    return std::u16string(buffer.data());
}

bool isFolder(const std::u16string& path) {
    // The copy loses its trailing separators before the lookup, but a lone "/" stays because the
    // loop stops at one character.
    std::u16string p = path;
    while (p.size() > 1 && (p.back() == u'/' || p.back() == u'\\')) p.pop_back();
    w32::DWORD a = w32::GetFileAttributesW(p.c_str());
    // The failure value has all bits set, the directory bit included, so it must be ruled out
    // before that bit is tested.
    return a != w32::INVALID_FILE_ATTRIBUTES && (a & w32::FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::u16string defaultPersonalFolder() { return w32::text::utf8ToUtf16(w32::folders::userData() + "/Phonebks"); }

Folders readFolders() {
    Folders f;
    w32::HKEY key = nullptr;
    // Creating instead of opening lets the first run store its default below, which is also why
    // write access is asked for.
    if (w32::RegCreateKeyExW(w32::HKEY_CURRENT_USER, kPhoneBookKey, 0, nullptr, 0, w32::KEY_READ | w32::KEY_WRITE,
                             nullptr, &key, nullptr) != 0)
        return f;
    auto personal = readString(key, u"Personal", 260);
    if (personal && !personal->empty() && isFolder(*personal)) {
        f.personal = *personal;
    } else {
        // Reached when the value is missing, empty, too long or no longer names a folder. The
        // default is stored as well, so later reads find it in the registry.
        f.personal = defaultPersonalFolder();
        w32::folders::makeDirs(w32::text::utf16ToUtf8(f.personal), 0700);
        // The size is in bytes and counts the terminator: 10 characters give 22.
        const auto bytes = static_cast<w32::DWORD>((f.personal.size() + 1) * sizeof(char16_t));
        w32::RegSetValueExW(key, u"Personal", 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(f.personal.c_str()),
                            bytes);
    }
    // The global folder has no default: an unusable value leaves the field as constructed, and
    // nothing is created or written back.
    auto global = readString(key, u"Global", 260);
    if (global && !global->empty() && isFolder(*global)) f.global = *global;
    w32::RegCloseKey(key);
    return f;
}

std::u16string readDefaultPhonebook() {
    w32::WCHAR value[255] = {};
    // "***" comes back when the entry does not exist, which keeps that case apart from an entry
    // stored empty.
    w32::GetPrivateProfileStringW(u"Options", u"DefaultPhonebook", u"***", value, 255, u"bxclient.ini");
    return value;
}

void writeDefaultPhonebook(const std::u16string& name) {
    w32::folders::makeDirs(w32::folders::windowsFolder());
    w32::WritePrivateProfileStringW(u"Options", u"DefaultPhonebook", name.c_str(), u"bxclient.ini");
}

bool readRecipientsFromAbOnly() {
    w32::HKEY key = nullptr;
    if (w32::RegOpenKeyExW(w32::HKEY_CURRENT_USER, kFormOptionsKey, 0, w32::KEY_READ, &key) != 0) return false;
    w32::DWORD value = 0, size = sizeof value, type = 0;
    long rc = w32::RegQueryValueExW(key, u"RecipientsFromABOnly", nullptr, &type, reinterpret_cast<w32::BYTE*>(&value),
                                    &size);
    w32::RegCloseKey(key);
    if (rc != 0) {
        if (w32::RegOpenKeyExW(w32::HKEY_LOCAL_MACHINE, kFormOptionsKey, 0, w32::KEY_READ, &key) != 0) return false;
        // The first query may have overwritten size, so it has to hold the buffer's size again.
        size = sizeof value;
        rc = w32::RegQueryValueExW(key, u"RecipientsFromABOnly", nullptr, &type, reinterpret_cast<w32::BYTE*>(&value),
                                   &size);
        w32::RegCloseKey(key);
        if (rc != 0) return false;
    }
    // Only a four-byte number equal to 1 counts as yes; a stored 2 reads as false.
    return type == w32::REG_DWORD && size == sizeof value && value == 1;
}

std::optional<std::string> readLanguage() {
    w32::HKEY key = nullptr;
    if (w32::RegOpenKeyExW(w32::HKEY_LOCAL_MACHINE, kConfigKey, 0, w32::KEY_READ, &key) != 0) return std::nullopt;
    char buffer[127] = {};
    w32::DWORD size = sizeof buffer, type = 0;
    long rc = w32::RegQueryValueExA(key, "language", nullptr, &type, reinterpret_cast<w32::BYTE*>(buffer), &size);
    w32::RegCloseKey(key);
    if (rc != 0) return std::nullopt;
    // Guarantees an end for a value that fills all 127 bytes without a terminator.
    buffer[sizeof buffer - 1] = 0;
    return std::string(buffer);
}

}  // namespace bxbook::settings
