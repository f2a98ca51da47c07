/*
 * Finds out whether a display server can be reached by connecting to the local socket that the
 * environment leads to and closing the connection at once. The Wayland socket is tried first, and
 * when it does not answer the X display decides. An X display on another host counts as answering
 * without being tried.
 */
#include "uikit/display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace uikit {
namespace {
// True when a local socket answers at the path (a display server listens there).
bool socketAnswers(const std::string& path) {
    sockaddr_un addr{};
    // A path as long as sun_path is refused, since the terminating zero, already there from the
    // zeroed addr, needs the last byte.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}
}  // namespace

bool displayAnswers() {
    if (const char* wl = std::getenv("WAYLAND_DISPLAY"); wl && *wl) {
        std::string path = wl;
        const char* rt = std::getenv("XDG_RUNTIME_DIR");
        if (path.front() != '/' && rt) path = std::string(rt) + "/" + path;
        if (socketAnswers(path)) return true;
    }
    if (const char* x = std::getenv("DISPLAY"); x && *x) {
        std::string d = x;
        auto colon = d.rfind(':');
        if (colon == std::string::npos) return false;
        if (colon > 0 && d.compare(0, colon, "unix") != 0) return true;  // remote X: left to Qt
        // ":1.0" and "unix:1.0" both leave "1", so the socket tried is /tmp/.X11-unix/X1.
        std::string number = d.substr(colon + 1);
        number = number.substr(0, number.find('.'));
        if (number.empty()) return false;
        return socketAnswers("/tmp/.X11-unix/X" + number);
    }
    return false;
}

}  // namespace uikit
