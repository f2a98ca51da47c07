#include "sendqueue.h"

namespace bxfaxapi {
namespace {

// What the queue's end gives a running send when nobody asked for a bound.
constexpr std::chrono::milliseconds kEndBound{1000};

}  // namespace

SendQueue::SendQueue(QObject* context) : context_(context), state_(std::make_shared<State>()) {}

SendQueue::~SendQueue() { finish(kEndBound); }

void SendQueue::post(std::function<bool()> work, std::function<void(bool)> done) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->stopping) return;
        state_->jobs.push_back(Job{std::move(work), std::move(done)});
    }
    // Started with the first send: a service that sends nothing has no thread.
    if (!thread_.joinable()) thread_ = std::thread(&SendQueue::run, state_, context_);
    state_->wake.notify_one();
}

void SendQueue::run(std::shared_ptr<State> state, QObject* context) {
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
        if (state->stopping) break;
        Job job = std::move(state->jobs.front());
        state->jobs.pop_front();
        lock.unlock();
        const bool result = job.work();
        lock.lock();
        if (state->stopping) break;  // the main thread no longer takes results
        QMetaObject::invokeMethod(
            context, [done = std::move(job.done), result] { done(result); }, Qt::QueuedConnection);
    }
    state->threadEnded = true;
    state->ended.notify_all();
}

bool SendQueue::finish(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->stopping = true;
    state_->jobs.clear();
    state_->wake.notify_all();
    if (!thread_.joinable()) return true;
    const bool ended = state_->ended.wait_for(lock, bound, [&] { return state_->threadEnded; });
    lock.unlock();
    if (ended)
        thread_.join();
    else
        thread_.detach();
    return ended;
}

}  // namespace bxfaxapi
