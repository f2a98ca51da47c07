// The objects' windows for calls from any thread: a call from the main
// thread goes straight to the windows; one from another thread (a send on
// the sending thread, sendqueue.h) is run by the main thread's event loop
// and waited for, so that windows are only ever made on the main thread and
// the bus is served while a box shows. After close() a call from another
// thread does nothing and returns at once (nothing shows: the service is
// ending), also one already waiting.
#pragma once

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "bxfaxapi/apiui.h"

namespace bxfaxapi {

class MainThreadUi : public IApiUi {
public:
    // `context` lives on the main thread and outlives every call.
    MainThreadUi(IApiUi& windows, QObject* context);
    void close();

    void warning(const std::u16string& text) override;
    void sendingDialog(bool shown) override;
    std::optional<std::vector<std::u16string>> chooseAttachments(const std::u16string& filter) override;
    void versionBox(const std::u16string& name, const std::u16string& version,
                    const std::u16string& description) override;
    void gatewayWarning(const std::u16string& caption, const std::u16string& text) override;

private:
    // Runs `call` on the main thread; false when it did not run (closed).
    bool onMain(const std::function<void()>& call);

    IApiUi& windows_;
    QObject* context_;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool closed_ = false;
};

}  // namespace bxfaxapi
