// Work that may wait on the network (a directory query, up to its time-out)
// done on a thread of its own. When the caller is the application's GUI
// thread, that thread keeps painting and running timers meanwhile, so the
// host's windows stay responsive. The user's input goes to what the caller's
// Waiting shows (a box with a way to stop the work) or, without one, waits
// until the work is done; either way nothing can start a second selection in
// the middle of one.
#pragma once

#include <QEventLoop>

#include <functional>
#include <memory>

namespace mapibook {

// The work's end as the GUI thread's wait sees it. The work's thread wakes
// the GUI thread as it ends, so a wait lasts as long as the work, not to the
// next turn of a timer.
class WorkEnd {
public:
    struct State;
    explicit WorkEnd(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // Whether the work has ended.
    bool finished() const;
    // Handles the GUI thread's events (those that flags let through) until
    // the work has ended; returns at once when it has.
    void runEventsUntilFinished(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents) const;

private:
    std::shared_ptr<State> state_;
};

// How the GUI thread spends a wait: returns once end.finished() holds, and
// calls stop() when the user gives the work up (the work then ends soon,
// failing).
class Waiting {
public:
    virtual ~Waiting() = default;
    virtual void wait(const WorkEnd& end, const std::function<void()>& stop) = 0;
};

// Runs work and gives its answer; off the calling thread when that is the
// GUI thread, else directly. What work throws is thrown here.
bool runOffGuiThread(const std::function<bool()>& work, Waiting* waiting = nullptr,
                     const std::function<void()>& stop = {});

}  // namespace mapibook
