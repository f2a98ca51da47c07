// Work that may wait on the network (a directory query, up to its time-out)
// done on a thread of its own. When the caller is the application's GUI
// thread, that thread keeps painting and running timers meanwhile, so the
// host's windows stay responsive; the user's input waits until the work is
// done, so nothing can start a second selection in the middle of one.
#pragma once

#include <functional>

namespace mapibook {

// Runs work and gives its answer; off the calling thread when that is the
// GUI thread, else directly. What work throws is thrown here.
bool runOffGuiThread(const std::function<bool()>& work);

}  // namespace mapibook
