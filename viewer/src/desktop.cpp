/*
 * Builds a text that identifies the current display session, with the host "unix" and the screen
 * number dropped, so "unix:0.1" and ":0" both become ":0|" when no Wayland display is set.
 */
#include "viewer/desktop.h"

#include <cstdlib>

namespace viewer {

std::string desktopName(const char* display, const char* wayland) {
    std::string x = display ? display : "";
    if (const auto colon = x.rfind(':'); colon != std::string::npos) {
        std::string host = x.substr(0, colon), number = x.substr(colon + 1);
        if (const auto dot = number.find('.'); dot != std::string::npos) number.erase(dot);
        if (host == "unix") host.clear();
        x = host + ":" + number;
    }
    return x + "|" + (wayland ? wayland : "");
}

std::string currentDesktop() { return desktopName(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")); }

}  // namespace viewer
