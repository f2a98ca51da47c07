#include "backgroundcall.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace bxformui {
namespace {

// The box shows after this much waiting; a quick answer shows none.
constexpr int kShowAfterMs = 250;
// How often the GUI thread looks whether the worker has finished.
constexpr int kPollMs = 10;

std::mutex g_mutex;
std::condition_variable g_ended;
int g_workers = 0;
QPointer<QProgressDialog> g_current;

bool isEscape(const QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: return static_cast<const QKeyEvent*>(e)->key() == Qt::Key_Escape;
    default: return false;
    }
}

// Tells a fresh press of Escape from the auto-repeat of a key held down.
// Qt marks a repeat by the press that comes with a release at the same
// time; when that press had not come in yet, the release looked real, so a
// press at the very time of the last release is a repeat too (0 is no time).
// A release that never came (the focus elsewhere) leaves nothing stuck.
class EscapeKey {
public:
    // Whether the press (or the shortcut check before it) is fresh.
    bool fresh(const QKeyEvent& e) const {
        return !e.isAutoRepeat() && !(releasedAt_ != 0 && e.timestamp() == releasedAt_);
    }
    void take(const QKeyEvent& e) {
        if (e.type() == QEvent::KeyRelease && !e.isAutoRepeat()) releasedAt_ = e.timestamp();
    }

private:
    quint64 releasedAt_ = 0;
};

// User input during a call. Until the box shows, all of it is held back, so
// that nothing of the call's owner changes while it waits. While the box
// shows, Escape is the box's whichever window holds the keyboard focus
// (without a window manager it may stay in the owner's window): a press
// cancels the call, as the Cancel button does, and no Escape reaches another
// window, where it would close the owner's dialog with what the user typed.
class CallInput : public QObject {
public:
    explicit CallInput(EscapeKey& key) : key_(key) {}
    void boxShown(QProgressDialog& box) { box_ = &box; }
    bool eventFilter(QObject*, QEvent* e) override {
        if (isEscape(e)) {
            auto* k = static_cast<QKeyEvent*>(e);
            key_.take(*k);
            if (box_ && e->type() == QEvent::KeyPress) emit box_->canceled();
            e->accept();
            return true;
        }
        if (box_) return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin: return true;
        default: return false;
        }
    }

private:
    EscapeKey& key_;
    QPointer<QProgressDialog> box_;
};

// After a call, an Escape key held down since it ran keeps repeating into
// whichever window has the focus once the box has gone, and its release
// follows; neither reaches a window. The first fresh press is the user's
// again and ends this watch. The next call takes the watch over.
class AfterCall : public QObject {
public:
    void watch(const EscapeKey& key) {
        key_ = key;
        if (!watching_) qApp->installEventFilter(this);
        watching_ = true;
    }
    // Ends the watch; the key's state as it saw it.
    EscapeKey stop() {
        if (watching_) qApp->removeEventFilter(this);
        watching_ = false;
        return std::exchange(key_, EscapeKey{});
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (!isEscape(e)) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (e->type() != QEvent::KeyRelease && key_.fresh(*k)) {
            if (e->type() == QEvent::KeyPress) stop();
            return false;
        }
        key_.take(*k);
        e->accept();
        return true;
    }

private:
    EscapeKey key_;
    bool watching_ = false;
};

AfterCall& afterCall() {
    static AfterCall* watch = new AfterCall;  // lives as long as the application's filters
    return *watch;
}

}  // namespace

bool CBackgroundCall::run(QWidget* owner, const QString& text, std::function<void()> work,
                          std::function<void()> abort) {
    struct State {
        std::atomic<bool> done{false};
    };
    auto state = std::make_shared<State>();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_workers;
    }
    std::thread([state, work = std::move(work)]() mutable {
        try {
            work();
        } catch (...) {
        }
        // What the work holds (a module, a job's files) goes before the count.
        work = nullptr;
        state->done = true;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            --g_workers;
        }
        g_ended.notify_all();
    }).detach();

    // Without a parent: the owner's window may be disabled while it waits.
    QProgressDialog box(text, QStringLiteral("Cancel"), 0, 0);
    box.setObjectName(QStringLiteral("callUnderWay"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setAutoClose(false);
    box.setAutoReset(false);
    if (owner) box.setWindowTitle(owner->window()->windowTitle());
    QEventLoop loop;
    // Set on this thread only, by the box's Cancel (or Escape) at any time
    // until the call returns, also after the work has ended.
    bool cancelled = false;
    QObject::connect(&box, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (state->done) loop.quit();
    });
    EscapeKey escapeKey = afterCall().stop();
    CallInput input(escapeKey);
    qApp->installEventFilter(&input);
    QTimer showLater;
    showLater.setSingleShot(true);
    QObject::connect(&showLater, &QTimer::timeout, &box, [&] {
        input.boxShown(box);
        box.adjustSize();
        if (owner) box.move(owner->window()->geometry().center() - box.rect().center());
        box.show();
    });
    const QPointer<QProgressDialog> outer = g_current;
    g_current = &box;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!state->done) {
        poll.start();
        showLater.start(kShowAfterMs);
        loop.exec();
    }
    poll.stop();
    showLater.stop();
    // What the window system had delivered by now was meant for the call:
    // it is handled while the call's rules still hold.
    QGuiApplication::sync();
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(&input);
    afterCall().watch(escapeKey);
    g_current = outer;
    // A Cancel drops the call's result even when the work ended a moment
    // before it was seen: the caller then uses nothing the work produced.
    if (state->done && !cancelled) return true;
    if (abort) abort();
    return false;
}

QProgressDialog* CBackgroundCall::current() { return g_current; }

int CBackgroundCall::running() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_workers;
}

bool CBackgroundCall::waitForAll(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(g_mutex);
    return g_ended.wait_for(lock, bound, [] { return g_workers == 0; });
}

}  // namespace bxformui
