/*
 * Carries window calls from other threads over to the thread of context_. Each public window
 * method wraps its call in a lambda for onMain(), which runs it directly on that thread, or else
 * posts it to the event loop and blocks until it is done or close() has come first. mutex_ guards
 * closed_ and the state of each posted turn.
 */
#include "mainthreadui.h"

#include <QThread>

#include <memory>

namespace bxfaxapi {

MainThreadUi::MainThreadUi(IApiUi& windows, QObject* context) : windows_(windows), context_(context) {}

void MainThreadUi::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    answered_.notify_all();
}

bool MainThreadUi::onMain(const std::function<void()>& call) {
    if (QThread::currentThread() == context_->thread()) {
        call();
        return true;
    }
    // Shared with the event loop's turn, which may come after this returns.
    struct Turn {
        std::function<void()> call;
        bool started = false;
        bool done = false;
    };
    auto turn = std::make_shared<Turn>();
    turn->call = call;
    // Held from the check of closed_ until the wait, so that close() cannot fall between them and
    // its wake-up be missed.
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_) return false;
    QMetaObject::invokeMethod(
        context_,
        [this, turn] {
            {
                std::lock_guard<std::mutex> inner(mutex_);
                // After close() the waiting thread may have returned, and the variables that the
                // call refers to are gone with it.
                if (closed_) return;
                turn->started = true;
            }
            // Run without the lock, so that other threads can post their calls while a box is
            // open.
            turn->call();
            std::lock_guard<std::mutex> inner(mutex_);
            turn->done = true;
            answered_.notify_all();
        },
        Qt::QueuedConnection);
    // A call under way uses the caller's arguments, so it is waited for even
    // after close(); none is under way while the main thread closes.
    answered_.wait(lock, [&] { return turn->done || (closed_ && !turn->started); });
    return turn->done;
}

void MainThreadUi::warning(const std::u16string& text) {
    onMain([&] { windows_.warning(text); });
}

void MainThreadUi::sendingDialog(bool shown) {
    onMain([&] { windows_.sendingDialog(shown); });
}

std::optional<std::vector<std::u16string>> MainThreadUi::chooseAttachments(const std::u16string& filter) {
    std::optional<std::vector<std::u16string>> chosen;
    onMain([&] { chosen = windows_.chooseAttachments(filter); });
    // Still empty when the call did not run, which the caller sees as no choice made.
    return chosen;
}

void MainThreadUi::versionBox(const std::u16string& name, const std::u16string& version,
                              const std::u16string& description) {
    onMain([&] { windows_.versionBox(name, version, description); });
}

void MainThreadUi::gatewayWarning(const std::u16string& caption, const std::u16string& text) {
    onMain([&] { windows_.gatewayWarning(caption, text); });
}

}  // namespace bxfaxapi
