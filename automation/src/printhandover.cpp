/*
 * Redirects printed files to this program and back by changing per-user registry values, and
 * checks and passes on the files that arrive. switchClientToSelf saves the old client,
 * restoreClient puts it back, and savedClient reads the same backup without changing it. The two
 * last functions work on one file at a time and keep no state.
 */
#include "bxfaxapi/printhandover.h"

#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "bxfaxapi/automationobject.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/path.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/text.h"
#include "w32/folders.h"
#include "w32/text.h"

// POSIX leaves it to the program to declare environ; startClient passes it on so that the client
// inherits this environment.
extern char** environ;

namespace bxfaxapi {
namespace {

using ulvhlps::registry_c;

constexpr const char16_t* kGeneralKey = u"Software\\ULV FAX & VOICE\\Brevonix\\Configuration Mappings\\bxprog.ini\\General";
constexpr const char16_t* kMonitorKey =
    u"SOFTWARE\\ULV Fax & Voice\\Brevonix\\Configuration Mappings\\ulvmntr.ini\\Ulv_Print_Monitor";
constexpr int kValueChars = 1024;

// nullopt means that the key or value could not be read, while a present but empty value gives an
// empty text. restoreClient and savedClient rely on that difference.
std::optional<std::u16string> readValue(w32::DWORD root, const char16_t* key, const char16_t* name) {
    registry_c reg(root);
    if (!reg.open(key, registry_c::readaccess)) return std::nullopt;
    std::vector<w32::WCHAR> buffer(kValueChars, 0);
    if (!reg.getstring(name, buffer.data(), kValueChars)) return std::nullopt;
    return std::u16string(w32::text::view(buffer.data()));
}

std::u16string trimmed(std::u16string s) {
    // trimw changes a terminated buffer in place, so the text is copied and given its terminator
    // first.
    std::vector<w32::WCHAR> buffer(s.begin(), s.end());
    buffer.push_back(0);
    ulvhlps::hlp_text::trimw(buffer.data());
    return std::u16string(w32::text::view(buffer.data()));
}

bool exists(const std::u16string& path) { return ulvhlps::hlp_files::doesfileexistw(path.c_str()) == 1; }

}  // namespace

std::optional<std::u16string> userClientValue(const char16_t* name) {
    return readValue(registry_c::currentuser, kGeneralKey, name);
}

std::u16string effectiveClientName() {
    auto value = userClientValue(u"ClientName");
    // The machine's value is used only when the per-user one is absent; one that is present but
    // empty hides it.
    if (!value) value = readValue(registry_c::localmachine, kGeneralKey, u"ClientName");
    return value ? trimmed(*value) : std::u16string();
}

bool switchClientToSelf(const std::u16string& self) {
    std::u16string current = effectiveClientName();
    if (current.empty() || !exists(current)) return false;
    if (current == self) return true;  // already switched: the saved backup stays
    // The per-user value is read again on its own, because current may have come from the
    // machine's key and must not be saved as the user's.
    auto userValue = userClientValue(u"ClientName");
    registry_c user(registry_c::currentuser);
    if (!user.open(kGeneralKey, registry_c::readwriteaccess)) return false;
    // The backup is written first, and && stops there if that fails, so ClientName is not replaced
    // without one.
    bool ok = user.setstring(u"ClientNameBackup", userValue ? userValue->c_str() : u"", 0) &&
              user.setstring(u"ClientName", self.c_str(), 0);
    user.close();
    return ok;
}

bool restoreClient() {
    auto backup = userClientValue(u"ClientNameBackup");
    if (!backup) return false;
    registry_c user(registry_c::currentuser);
    if (!user.open(kGeneralKey, registry_c::readwriteaccess)) return false;
    std::u16string program = trimmed(*backup);
    // With an empty backup, a failed delete still counts as success if the value is already gone.
    bool ok = program.empty() ? (user.deletevalue(u"ClientName") || !userClientValue(u"ClientName"))
                              : user.setstring(u"ClientName", program.c_str(), 0) != 0;
    user.deletevalue(u"ClientNameBackup");
    user.close();
    return ok;
}

std::u16string savedClient(const std::u16string& self) {
    std::u16string program;
    auto backup = userClientValue(u"ClientNameBackup");
    if (backup && !trimmed(*backup).empty()) {
        program = trimmed(*backup);
    } else if (backup) {
        // An empty backup means the user had no value of their own, and the per-user one may now
        // name this program, so the machine's key is read directly.
        auto machine = readValue(registry_c::localmachine, kGeneralKey, u"ClientName");
        if (machine) program = trimmed(*machine);
    } else {
        program = effectiveClientName();
    }
    // Leaving out self keeps a printed file from being handed back to this program.
    if (program.empty() || program == self || !exists(program)) return {};
    return program;
}

std::string userSpoolFolder() {
    std::string folder;
    if (auto value = readValue(registry_c::localmachine, kMonitorKey, u"Temp_Directory"))
        folder = w32::text::utf16ToUtf8(trimmed(*value));
    if (folder.empty()) folder = w32::folders::machinePath("var/spool/ulv/print");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const passwd* pw = getpwuid(getuid());
    // Without an account name the result is empty, which classifyHandedFile treats as having no
    // spool folder.
    if (!pw || !pw->pw_name) return {};
    return folder + "/" + pw->pw_name;
}

HandedFile classifyHandedFile(const std::string& path, uid_t uid, const std::string& tempFolder,
                              const std::string& spoolFolder) {
    if (path.empty() || path.front() != '/' || w32::text::utf8ToUtf16(path).size() > kMaxPathChars)
        return HandedFile::Refused;
    std::size_t slash = path.rfind('/');
    // "/tmp/x/a.tif" splits into "/tmp/x" and "a.tif". The folder is compared as plain text below,
    // so another spelling of the same folder is refused.
    std::string folder = path.substr(0, slash), name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return HandedFile::Refused;
    struct stat st {};
    // lstat looks at the path itself, so a link fails the regular-file test.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != uid) return HandedFile::Refused;
    // A file directly under the root has an empty folder part, so an unset folder must be ruled
    // out before comparing.
    if (!tempFolder.empty() && folder == tempFolder) return HandedFile::Printed;
    std::u16string wide = w32::text::utf8ToUtf16(path);
    if (!spoolFolder.empty() && folder == spoolFolder && ulvhlps::hlp_path::isextensionw(wide.c_str(), u"bxk") == 1)
        return HandedFile::PrintedJob;
    return HandedFile::Refused;
}

bool startClient(const std::u16string& program, const std::string& path) {
    std::string exe = w32::text::utf16ToUtf8(program);
    // The arguments only borrow exe and path, which live until posix_spawn returns; it does not
    // change them, so the const_cast is harmless.
    std::vector<char*> argv = {exe.data(), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    // No search through PATH takes place, so program must be a path. The result tells only whether
    // the start succeeded, not how the client ends.
    return posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace bxfaxapi
