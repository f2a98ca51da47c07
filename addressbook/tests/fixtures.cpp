/*
 * Builds the phone books, entries and registry values the tests start from, and runs helper
 * programs as child processes. Books come from a Python script that is fed a JSON file, while
 * entries are filled directly in memory. A pid from spawn goes to waitFor, which collects the
 * child whether it ends by itself or has to be killed.
 */
#include "fixtures.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "bxbook/storedtext.h"
#include "sandbox.h"
#include "w32/text.h"

extern char** environ;

namespace bxtest {

bool makeBook(const std::string& path, const std::string& json) {
    const std::string spec = path + ".json";
    if (!ulvtest::writeFile(spec, json)) return false;
    // The single quotes keep a path with spaces as one argument of the shell.
    std::string command = "/usr/bin/python3 '" ULV_SOURCE_DIR "/addressbook/tests/make_fpb.py' '" + path + "' '" +
                          spec + "'";
    return std::system(command.c_str()) == 0;
}

bxbook::PhoneBookEntry entry(const std::string& first, const std::string& last, const std::string& fax,
                             const std::string& group, const std::string& company, const std::string& email,
                             const std::string& department, const std::string& voice) {
    bxbook::PhoneBookEntry e;
    bxbook::setWide(e.firstName, u16(first));
    bxbook::setWide(e.lastName, u16(last));
    bxbook::setWide(e.group, u16(group));
    bxbook::setWide(e.company, u16(company));
    bxbook::setWide(e.department, u16(department));
    bxbook::setAnsi(e.faxNumber, fax);
    bxbook::setAnsi(e.email, email);
    bxbook::setAnsi(e.voiceNumber, voice);
    return e;
}

std::string utf8(const char16_t* wide) { return w32::text::utf16ToUtf8(w32::text::view(wide)); }
std::u16string u16(const std::string& s) { return w32::text::utf8ToUtf16(s); }

bool setString(w32::HKEY root, const char16_t* key, const char16_t* name, const std::u16string& value) {
    w32::HKEY k = nullptr;
    if (w32::RegCreateKeyExW(root, key, 0, nullptr, 0, w32::KEY_ALL_ACCESS, nullptr, &k, nullptr) != 0) return false;
    // Two bytes per unit plus the terminator: "abc" is stored as 8 bytes.
    long rc = w32::RegSetValueExW(k, name, 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(value.c_str()),
                                  static_cast<w32::DWORD>((value.size() + 1) * 2));
    w32::RegCloseKey(k);
    return rc == 0;
}

pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers refer into args, which outlives the call.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int waitFor(pid_t pid, int ms) {
    // A failed spawn hands in -1, which waitpid would take to mean any child.
    if (pid <= 0) return -1;
    // Time is counted in sleeps of 10 ms, so 25 ms gives three polls.
    for (int waited = 0; waited < ms; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    // The killed child still has to be collected, or it would remain as a zombie.
    waitpid(pid, nullptr, 0);
    return -1;
}

}  // namespace bxtest
