/*
 * Does the groundwork for the tests: it writes registry values, builds the second user's folders,
 * starts and ends child processes, and composes small PDFs in memory. Children are forked here and
 * reaped in waitExit, on which stop, run and sendMailslot rely; once it has returned true, the pid
 * must not be used again. The waits look every 10 ms and measure against the steady clock, so a
 * change of the system time does not disturb them. makeNobody has to come before spawnAs, because
 * the child gets its whole environment from the User it fills.
 */
#include "pctest.h"

#include <dirent.h>
#include <grp.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "w32/file.h"
#include "w32/handle.h"
#include "w32/mailslot.h"
#include "w32/registry.h"

namespace pctest {

namespace {

bool setValue(bool machine, const std::u16string& key, const std::u16string& name, w32::DWORD type, const void* data,
              w32::DWORD size) {
    w32::HKEY k = nullptr;
    if (w32::RegCreateKeyExW(machine ? w32::HKEY_LOCAL_MACHINE : w32::HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0,
                             w32::KEY_ALL_ACCESS, nullptr, &k, nullptr) != 0)
        return false;
    const bool ok = w32::RegSetValueExW(k, name.c_str(), 0, type, static_cast<const w32::BYTE*>(data), size) == 0;
    // Flushed before the key is closed, so that a program started next finds the value.
    w32::RegFlushKey(k);
    w32::RegCloseKey(k);
    return ok;
}

void makeOwned(const std::string& dir, const User& u, unsigned mode) {
    // mkdir may fail because the folder exists; chown and chmod then still bring it to the wanted
    // owner and mode. chmod also restores bits the umask took away.
    mkdir(dir.c_str(), mode);
    chown(dir.c_str(), u.uid, u.gid);
    chmod(dir.c_str(), mode);
}

}  // namespace

bool setString(bool machine, const std::u16string& key, const std::u16string& name, const std::string& value) {
    std::u16string wide;
    // Each byte becomes one UTF-16 unit, which is right for ASCII only: the two bytes of a UTF-8
    // accented letter would become two characters.
    for (unsigned char c : value) wide += static_cast<char16_t>(c);  // tests use ASCII paths here
    // The size is in bytes and includes the closing zero: "/opt/user" has 9 characters, so (9 + 1)
    // * 2 = 20.
    return setValue(machine, key, name, w32::REG_SZ, wide.c_str(), static_cast<w32::DWORD>((wide.size() + 1) * 2));
}

bool setDword(bool machine, const std::u16string& key, const std::u16string& name, unsigned value) {
    w32::DWORD v = value;
    return setValue(machine, key, name, w32::REG_DWORD, &v, sizeof v);
}

void openSandbox(const std::string& dir) {
    chmod(dir.c_str(), 0755);
    chmod((dir + "/root").c_str(), 0755);
}

User makeNobody(const std::string& base) {
    User u;
    // makeOwned creates one level at a time, so each parent has to come before its children.
    makeOwned(base, u, 0755);
    makeOwned(base + "/home", u, 0700);
    makeOwned(base + "/home/.config", u, 0700);
    makeOwned(base + "/home/.local", u, 0700);
    makeOwned(base + "/home/.local/share", u, 0700);
    // ULV_ROOT must be set before the call. With /tmp/x the runtime folder becomes
    // /tmp/x/run/user/65534, and the same root is passed on in env.
    const char* root = getenv("ULV_ROOT");
    const std::string ulvRoot = root ? root : "";
    std::string runUser = ulvRoot + "/run";
    mkdir(runUser.c_str(), 0755);
    runUser += "/user";
    mkdir(runUser.c_str(), 0755);
    u.runtime = runUser + "/" + std::to_string(u.uid);
    makeOwned(u.runtime, u, 0700);
    u.env = {{"HOME", base + "/home"},
             {"XDG_CONFIG_HOME", base + "/home/.config"},
             {"XDG_DATA_HOME", base + "/home/.local/share"},
             {"XDG_RUNTIME_DIR", u.runtime},
             {"ULV_ROOT", ulvRoot},
             {"LC_ALL", "C.UTF-8"},
             {"PATH", "/usr/local/bin:/usr/bin:/bin"}};
    return u;
}

pid_t spawnAs(const User& user, const std::vector<std::string>& argv, const std::map<std::string, std::string>& extra,
              const std::string& stderrFile) {
    std::vector<std::string> envs;
    std::map<std::string, std::string> all = user.env;
    // A value in extra replaces the user's value of the same name.
    for (const auto& [k, v] : extra) all[k] = v;
    for (const auto& [k, v] : all) envs.push_back(k + "=" + v);
    // These arrays point into argv and envs, which must not change until execve. Everything is
    // built before the fork, so the child allocates no memory.
    std::vector<char*> av, ev;
    for (const auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    for (const auto& e : envs) ev.push_back(const_cast<char*>(e.c_str()));
    ev.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (!stderrFile.empty()) {
        // Opened before the ids are changed, so the log may lie where the user cannot write. Later
        // starts append to it.
        const int fd = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) dup2(fd, 2);
    }
    // Keeps the test's own descriptors from staying open in the started program.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    // Only root can drop the supplementary groups, so a failure counts only for root.
    if (setgroups(0, nullptr) != 0 && geteuid() == 0) _exit(126);
    // The group goes first: once the uid is no longer root's, the right to change the gid is gone.
    if (setresgid(user.gid, user.gid, user.gid) != 0 || setresuid(user.uid, user.uid, user.uid) != 0) _exit(126);
    execve(av[0], av.data(), ev.data());
    _exit(127);
}

bool waitExit(pid_t pid, std::chrono::milliseconds timeout, int* status) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int st = 0;
        const pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            // A child ended by a signal reports 128 plus its number, so SIGKILL (9) gives 137.
            if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return true;
        }
        // False means either that time is up or that waitpid failed, as it does for a child
        // already reaped. The child is looked at before the clock, so a timeout of 0 still finds
        // one that has ended.
        if (r < 0 || std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void stop(pid_t pid) {
    // kill with 0 or a negative number would signal whole groups of processes.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!waitExit(pid, std::chrono::seconds(3))) {
        kill(pid, SIGKILL);
        waitExit(pid, std::chrono::seconds(3));
    }
}

int run(const std::vector<std::string>& argv, std::string* output, const std::map<std::string, std::string>& extraEnv,
        std::chrono::milliseconds timeout) {
    char tmpl[] = "/tmp/pctest-out-XXXXXX";
    const int out = mkstemp(tmpl);
    if (out < 0) return -1;
    // The file lives on through its descriptor and vanishes when that is closed. Unlike a pipe it
    // cannot fill up and block the child while the parent only waits for its end.
    unlink(tmpl);
    std::vector<char*> av;
    for (const auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [k, v] : extraEnv) setenv(k.c_str(), v.c_str(), 1);
        dup2(out, 1);
        dup2(out, 2);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        execv(av[0], av.data());
        _exit(127);
    }
    int status = -1;
    if (!waitExit(pid, timeout, &status)) {
        kill(pid, SIGKILL);
        waitExit(pid, std::chrono::seconds(5));
        status = -1;
    }
    if (output) {
        output->clear();
        // The child wrote through the same file offset, which therefore stands at the end of the
        // output.
        lseek(out, 0, SEEK_SET);
        char buf[4096];
        for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;) output->append(buf, static_cast<std::size_t>(n));
    }
    close(out);
    return status;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tested at least once, even with a timeout of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool sendMailslot(const std::string& slot, const std::string& bytes, const User* user) {
    auto send = [&]() {
        w32::HANDLE h = w32::mailslot::openWriter(slot);
        if (h == w32::INVALID_HANDLE_VALUE) return false;
        w32::DWORD written = 0;
        const bool ok = w32::WriteFile(h, bytes.data(), static_cast<w32::DWORD>(bytes.size()), &written, nullptr);
        w32::CloseHandle(h);
        return ok && written == bytes.size();
    };
    if (!user) return send();
    // Setting the real, effective and saved ids leaves no way back, so only a child may do it. The
    // slot is opened inside send, after the change, and so under the user's ids.
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [k, v] : user->env) setenv(k.c_str(), v.c_str(), 1);
        if (setresgid(user->gid, user->gid, user->gid) != 0 || setresuid(user->uid, user->uid, user->uid) != 0)
            _exit(2);
        _exit(send() ? 0 : 1);
    }
    int status = -1;
    return pid > 0 && waitExit(pid, std::chrono::seconds(10), &status) && status == 0;
}

std::string utf16le(const std::u16string& text) {
    std::string s;
    // Low byte first on any host: "S" becomes 53 00. No closing zero is added, so "stop" is 8
    // bytes.
    for (char16_t c : text) {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8);
    }
    return s;
}

std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
    }
    // readdir gives no fixed order. A folder that cannot be opened gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace pctest

namespace pctest {

std::string makePdf(int pages, double width, double height, const std::string& content) {
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    // Objects 1 to 3 are the catalog, the page tree and the shared content, so page i is object 4
    // + 2 * i: two pages are 4 and 6, with a null object behind each.
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    char box[128];
    std::snprintf(box, sizeof box, "[0 0 %.2f %.2f]", width, height);
    for (int i = 0; i < pages; ++i) {
        objects.push_back(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box + " /Contents 3 0 R /Resources << >> >>");
        objects.push_back("null");  // keeps the page objects at even numbers
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The cross-reference table needs the byte position at which each object starts, so it is
        // noted before the object is appended.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[32];
        // Each entry must be exactly 20 bytes, the blank before the line end included.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string testPageContent(double w, double h) {
    const double m = 5 / 25.4 * 72;  // 5 mm
    char s[512];
    // PDF measures y upwards from the bottom edge. On a page 842 pt high a box starts at 842 - 250
    // = 592 and ends at 742, which is 100 pt below the top.
    std::snprintf(s, sizeof s,
                  "3 w 0 G %.2f %.2f %.2f %.2f re S\n0 g 100 %.2f 150 150 re f\n0.5 g 350 %.2f 150 150 re f\n", m, m,
                  w - 2 * m, h - 2 * m, h - 250, h - 250);
    return s;
}

}  // namespace pctest
