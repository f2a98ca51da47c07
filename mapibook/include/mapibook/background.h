// Work that may wait on the network (a directory query, up to its time-out)
// done on a thread of its own. When the caller is the application's GUI
// thread, that thread keeps painting and running timers meanwhile, so the
// host's windows stay responsive. The user's input goes to what the caller's
// Waiting shows (a box with a way to stop the work) or, without one, waits
// until the work is done; either way nothing can start a second selection in
// the middle of one.
#pragma once

#include <functional>

namespace mapibook {

// How the GUI thread spends a wait: returns once finished() holds, and calls
// stop() when the user gives the work up (the work then ends soon, failing).
class Waiting {
public:
    virtual ~Waiting() = default;
    virtual void wait(const std::function<bool()>& finished, const std::function<void()>& stop) = 0;
};

// Runs work and gives its answer; off the calling thread when that is the
// GUI thread, else directly. What work throws is thrown here.
bool runOffGuiThread(const std::function<bool()>& work, Waiting* waiting = nullptr,
                     const std::function<void()>& stop = {});

}  // namespace mapibook
