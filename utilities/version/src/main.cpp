// ulv_ver: shows the installed versions of the suite's products, one after
// the other, in a version box when a display is present and as a printed
// report otherwise. Always ends with 0.
#include <QApplication>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ulvver/options.h"
#include "ulvver/product.h"
#include "versionbox.h"
#include "w32/process.h"

namespace {
// True when a local socket answers at the path (a display server listens there).
bool socketAnswers(const std::string& path) {
    sockaddr_un addr{};
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// A display counts as present only when it can be reached: Qt ends the
// process when the display it was told about does not answer.
bool displayPresent() {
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
        std::string number = d.substr(colon + 1);
        number = number.substr(0, number.find('.'));
        if (number.empty()) return false;
        return socketAnswers("/tmp/.X11-unix/X" + number);
    }
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    const auto options = ulvver::parseOptions(w32::GetCommandLineA());
    const auto reports = ulvver::collectReports(options);
    if (reports.empty()) return 0;
    if (displayPresent()) {
        // The owner named by -parenthwnd is a window id of the suite's
        // message channel, which a Qt dialog cannot take as its parent; the
        // boxes are shown on their own.
        QApplication app(argc, argv);
        for (const auto& report : reports) ulvver::VersionBox(report).exec();
        return 0;
    }
    bool first = true;
    for (const auto& report : reports) {
        std::fputs(first ? "" : "\n", stdout);
        std::fputs(ulvver::printedReport(report).c_str(), stdout);
        first = false;
    }
    return 0;
}
