// The service's sends, off the bus loop: one thread of their own runs them
// one at a time, in the order they were posted, so that the bus is served
// while a gateway takes its time and a gateway module (whose state is the
// process's, shared by every object) is never entered by two sends at once.
// What a send gives back is handed to the main thread's event loop.
#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace bxfaxapi {

class SendQueue {
public:
    // `context` lives on the main thread: `done` runs there, in its event
    // loop, and not at all once the context is gone.
    explicit SendQueue(QObject* context);
    // Stops as finish() does, with a short bound; a send still running
    // then keeps its thread (see finish()).
    ~SendQueue();
    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;

    // `work` runs on the sending thread after every send posted before it;
    // then `done(result)` on the main thread.
    void post(std::function<bool()> work, std::function<void(bool)> done);
    // No send starts any more (those waiting are dropped, their `done`
    // never runs); waits up to `bound` for the running one to end. False
    // when it still runs: its thread is left to the process's end, and what
    // it uses must stay until then (the caller ends the process instead).
    bool finish(std::chrono::milliseconds bound);

private:
    struct Job {
        std::function<bool()> work;
        std::function<void(bool)> done;
    };
    // Shared with the thread, which may outlive the queue.
    struct State {
        std::mutex mutex;
        std::condition_variable wake, ended;
        std::deque<Job> jobs;
        bool stopping = false;
        bool threadEnded = false;
    };
    static void run(std::shared_ptr<State> state, QObject* context);

    QObject* context_;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace bxfaxapi
