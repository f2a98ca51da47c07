#include "mapibook/background.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <chrono>
#include <future>
#include <thread>

namespace mapibook {

bool runOffGuiThread(const std::function<bool()>& work, Waiting* waiting, const std::function<void()>& stop) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return work();
    std::packaged_task<bool()> task(work);
    std::future<bool> done = task.get_future();
    std::thread worker(std::move(task));
    auto finished = [&done] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    // The work ends by itself: every source bounds its own waits. A give-up
    // that comes once the work has ended (a click on its way while the answer
    // came) concerns no request and stops nothing: a source keeps a stop for
    // its next request, which it would fail.
    auto stopWhileRunning = [&] {
        if (stop && !finished()) stop();
    };
    if (waiting) waiting->wait(finished, stopWhileRunning);
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    worker.join();
    return done.get();
}

}  // namespace mapibook
