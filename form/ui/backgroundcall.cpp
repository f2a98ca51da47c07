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

// Holds user input back until the box is shown, so that nothing of the
// call's owner changes while it waits.
class InputHold : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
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
};

// While the box shows, Escape cancels the call whichever window holds the
// keyboard focus (without a window manager it may stay in the owner's
// window), and reaches no other window: it would close the owner's dialog
// with what the user typed.
class EscapeCancels : public QObject {
public:
    explicit EscapeCancels(QProgressDialog& box) : box_(box) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyRelease)
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        if (e->type() == QEvent::KeyPress) emit box_.canceled();  // as the Cancel button does
        e->accept();
        return true;
    }

private:
    QProgressDialog& box_;
};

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
    QObject::connect(&box, &QProgressDialog::canceled, &loop, [&] { loop.quit(); });
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (state->done) loop.quit();
    });
    InputHold hold;
    qApp->installEventFilter(&hold);
    EscapeCancels escape(box);
    QTimer showLater;
    showLater.setSingleShot(true);
    QObject::connect(&showLater, &QTimer::timeout, &box, [&] {
        qApp->removeEventFilter(&hold);
        qApp->installEventFilter(&escape);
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
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(&hold);
    qApp->removeEventFilter(&escape);
    g_current = outer;
    // A call that ended before the Cancel was seen counts as finished.
    if (state->done) return true;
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
