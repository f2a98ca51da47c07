// Network shares as Samba user shares (`net usershare`): the program runs
// from PATH with its arguments as a list (no shell), with the smb.conf
// that HKLM "SOFTWARE\Ulv FAX & VOICE\Setup" "SambaConfig" names, if any.
// Without the open flag only the administrators' group (S-1-5-32-544) gets
// full access; with it everyone does.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bxsetuphlp/exports.h"
#include "ulvhlps/registry.h"
#include "w32/text.h"

extern char** environ;

namespace {

// Runs net with the arguments; its exit status, or -1 when it could not run
// or did not end within 30 seconds (it is then killed). Its output (the
// first 64 KiB) goes to `out`.
int runnet(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::vector<std::string> argv{"net"};
    {
        ulvhlps::registry_c reg;
        w32::WCHAR conf[1024] = {};
        if (reg.open(u"SOFTWARE\\Ulv FAX & VOICE\\Setup", ulvhlps::registry_c::readaccess) &&
            reg.getstring(u"SambaConfig", conf, 1024) && conf[0]) {
            argv.push_back("-s");
            argv.push_back(w32::text::utf16ToUtf8(w32::text::view(conf)));
        }
    }
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int pipefd[2] = {-1, -1};
    if (pipe2(pipefd, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "net", &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    if (rc != 0) {
        close(pipefd[0]);
        return -1;
    }
    fcntl(pipefd[0], F_SETFL, O_NONBLOCK);
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        char buf[4096];
        ssize_t n;
        while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
            if (text.size() < 65536) text.append(buf, static_cast<std::size_t>(n));
        if (out) *out = text;
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || r < 0) {
            while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
                if (text.size() < 65536) text.append(buf, static_cast<std::size_t>(n));
            if (out) *out = text;
            close(pipefd[0]);
            return r == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(pipefd[0]);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

int bxsetuphlp_sharedirectory(const char* folder, const char* share, const char* remark, int hidden, int open) {
    if (!folder || !share || !remark || !*share || !*folder) return -1;
    std::string name = share;
    if (hidden) name += "$";
    std::string path = w32::text::ansiToUtf8(folder), comment = w32::text::ansiToUtf8(remark);
    name = w32::text::ansiToUtf8(name);
    // An option-like name or a name with separators is no share name.
    if (name[0] == '-' || name.find_first_of("/\\:\"") != std::string::npos) return -1;
    // "info" answers 0 also for a name it does not know: the share exists
    // when it lists "[name]".
    std::string info;
    if (runnet({"usershare", "info", "--", name}, &info) == 0 && strcasestr(info.c_str(), ("[" + name + "]").c_str()))
        return -2;
    std::string acl = open ? "S-1-1-0:F" : "S-1-5-32-544:F";
    if (runnet({"usershare", "add", "--", name, path, comment, acl, "guest_ok=n"}) != 0) return -1;
    return 0;
}
