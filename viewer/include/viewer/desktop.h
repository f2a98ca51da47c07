// The desktop a viewer shows its windows on, which a second start compares
// before it hands a print over (a print dialog belongs on the caller's
// screen): the X display and the Wayland socket the program was started
// with.
#pragma once

#include <string>

namespace viewer {

// The name of the desktop of these two variables (either may be null): the X
// display as host and number (the screen after the dot and the host "unix"
// do not tell another server), then "|" and the Wayland socket.
std::string desktopName(const char* display, const char* wayland);
// The desktop of this process's DISPLAY and WAYLAND_DISPLAY.
std::string currentDesktop();

}  // namespace viewer
