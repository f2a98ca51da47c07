#include "mapibook/background.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <future>
#include <thread>
#include <utility>

namespace mapibook {

struct WorkEnd::State {
    std::future<bool> done;
    // The GUI thread's loop that waits for the end, while one does; touched
    // on that thread only.
    QEventLoop* waiting = nullptr;
};

bool WorkEnd::finished() const {
    return state_->done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void WorkEnd::runEventsUntilFinished(QEventLoop::ProcessEventsFlags flags) const {
    if (finished()) return;
    QEventLoop loop;
    QEventLoop* outer = std::exchange(state_->waiting, &loop);
    // The wake-up is an event of this thread, handled in the loop at the
    // earliest: an end that came before it was set is seen here.
    if (!finished()) loop.exec(flags);
    state_->waiting = outer;
    if (outer && finished()) outer->quit();
}

bool runOffGuiThread(const std::function<bool()>& work, Waiting* waiting, const std::function<void()>& stop) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return work();
    auto state = std::make_shared<WorkEnd::State>();
    std::packaged_task<bool()> task(work);
    state->done = task.get_future();
    std::thread worker([task = std::move(task), state, app]() mutable {
        task();
        // The application outlives the call, which joins this thread; the
        // wake-up may come after the wait has ended and then quits nothing.
        QMetaObject::invokeMethod(
            app,
            [state] {
                if (state->waiting) state->waiting->quit();
            },
            Qt::QueuedConnection);
    });
    const WorkEnd end(state);
    // The work ends by itself: every source bounds its own waits. A give-up
    // that comes once the work has ended (a click on its way while the answer
    // came) concerns no request and stops nothing: a source keeps a stop for
    // its next request, which it would fail.
    auto stopWhileRunning = [&] {
        if (stop && !end.finished()) stop();
    };
    if (waiting) waiting->wait(end, stopWhileRunning);
    end.runEventsUntilFinished(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return state->done.get();
}

}  // namespace mapibook
