#include "xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "waits.h"

extern char** environ;

namespace ulvtest {
namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kOpenbox = "/usr/bin/openbox";

// Reads the display number that Xvfb writes to `fd` once it accepts
// connections; empty when it ended first or took longer than kStartWait.
std::string readDisplay(int fd) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + kStartWait;
    while (got.find('\n') == std::string::npos) {
        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[32];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return {};
        got.append(buffer, static_cast<std::size_t>(n));
    }
    got.erase(got.find('\n'));
    return got.empty() ? std::string() : ":" + got;
}

}  // namespace

bool XServer::installed(bool windowManager) {
    return ::access(kXvfb, X_OK) == 0 && (!windowManager || ::access(kOpenbox, X_OK) == 0);
}

XServer::XServer(Sandbox& box, bool windowManager) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    // The write end becomes the server's descriptor 3 (dup2 clears its close-on-exec).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, box.path("xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // -noreset: the server never restarts between clients, so that a
    // program started while another client leaves is not turned away (seen
    // on a busy machine as "could not connect to display").
    std::vector<std::string> words{kXvfb,       "-displayfd", "3",   "-screen",
                                   "0",         "1280x1024x24", "-nolisten", "tcp",
                                   "-noreset"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&server_, kXvfb, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        server_ = -1;
        ::close(pipeFds[0]);
        return;
    }
    display_ = readDisplay(pipeFds[0]);
    ::close(pipeFds[0]);
    if (display_.empty()) return;
    box.setEnv("DISPLAY", display_);
    box.setEnv("WAYLAND_DISPLAY", std::nullopt);
    if (!windowManager) {
        ready_ = true;
        return;
    }
    // openbox runs its start-up command once it manages the screen.
    const std::string flag = box.path("openbox.ready");
    manager_ = std::make_unique<PeerProcess>(
        std::vector<std::string>{kOpenbox, "--sm-disable", "--startup",
                                 "/bin/sh -c 'echo 1 > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"' '" + flag + "'"},
        flag);
    ready_ = manager_->port() == 1;
}

XServer::~XServer() {
    manager_.reset();  // the window manager before its server
    if (server_ > 0) stopChild(server_);
}

}  // namespace ulvtest
