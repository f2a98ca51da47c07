// A private X server for a test: Xvfb on a display number it picks itself
// (no race with other tests' servers), optionally with the openbox window
// manager running on it. The sandbox's DISPLAY names the server, so child
// processes use it. Every wait is bounded; both programs end with the object.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "peerprocess.h"
#include "sandbox.h"

namespace ulvtest {

class XServer {
public:
    // Waits for the server while it runs, up to kStartWait (waits.h), and as
    // long again for the window manager to manage the screen.
    XServer(Sandbox& box, bool windowManager);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The server answers (and the window manager runs, when asked for).
    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

    // Xvfb is installed (and openbox, with windowManager).
    static bool installed(bool windowManager);

private:
    pid_t server_ = -1;
    std::unique_ptr<PeerProcess> manager_;
    std::string display_;
    bool ready_ = false;
};

}  // namespace ulvtest
