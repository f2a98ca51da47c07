/*
 * Drives one sd-bus connection from Qt events. After open() has succeeded, start() creates two
 * socket notifiers and fires a zero timer, and each of these leads to turn(). A turn processes
 * messages with both notifiers off, then either starts the timer for another turn or lets rearm()
 * set notifiers and timer to what the library waits for next. Once lost_ is set, no further turn
 * processes anything.
 */
#include "busloop.h"

#include <poll.h>
#include <time.h>

#include <climits>

namespace bxfaxapi {
namespace {

// Messages per turn of the event loop.
constexpr int kMessagesPerTurn = 64;

// sd_bus_get_timeout() gives an absolute CLOCK_MONOTONIC time in microseconds, so rearm() must
// subtract a reading of the same clock.
std::uint64_t monotonicUsec() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

}  // namespace

BusLoop::BusLoop() {
    wake_.setSingleShot(true);
    connect(&wake_, &QTimer::timeout, this, &BusLoop::turn);
}

BusLoop::~BusLoop() {
    read_.reset();
    write_.reset();
    // Not flushed: a peer that reads nothing must not hold the exit.
    if (bus_) sd_bus_close_unref(bus_);
}

bool BusLoop::open() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return false;
    bus_ = bus;
    return true;
}

void BusLoop::start() {
    if (!bus_ || read_) return;
    const int fd = sd_bus_get_fd(bus_);
    if (fd < 0) {
        lost_ = true;
        // Queued, so that the signal is not emitted from inside start().
        QMetaObject::invokeMethod(this, [this] { Q_EMIT disconnected(); }, Qt::QueuedConnection);
        return;
    }
    read_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    write_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(read_.get(), &QSocketNotifier::activated, this, &BusLoop::turn);
    connect(write_.get(), &QSocketNotifier::activated, this, &BusLoop::turn);
    // What arrived while the service set itself up.
    wake_.start(0);
}

void BusLoop::kick() {
    if (inTurn_)
        again_ = true;
    else if (!lost_ && read_)
        wake_.start(0);
}

void BusLoop::turn() {
    if (inTurn_ || lost_ || !read_) return;
    inTurn_ = true;
    read_->setEnabled(false);
    write_->setEnabled(false);
    int r = 0;
    for (int i = 0; i < kMessagesPerTurn; ++i) {
        r = sd_bus_process(bus_, nullptr);
        if (r <= 0) break;
    }
    inTurn_ = false;
    if (sd_bus_is_open(bus_) <= 0) {
        lost_ = true;
        wake_.stop();
        Q_EMIT disconnected();
        return;
    }
    if (r > 0 || again_) {
        again_ = false;
        wake_.start(0);  // more is waiting: after the other events
    } else
        rearm();
}

void BusLoop::rearm() {
    const int events = sd_bus_get_events(bus_);
    read_->setEnabled(events > 0 && (events & POLLIN));
    // A socket is writable nearly all the time: watching for it with nothing to send would start
    // turn after turn.
    write_->setEnabled(events > 0 && (events & POLLOUT));
    std::uint64_t until = UINT64_MAX;
    if (sd_bus_get_timeout(bus_, &until) < 0 || until == UINT64_MAX) {
        wake_.stop();
        return;
    }
    const std::uint64_t now = monotonicUsec();
    // Rounded up so that the timer does not fire early: 1500 microseconds left give (1500 + 999) /
    // 1000 = 2 ms. A time already past gives 0, a turn at once.
    const std::uint64_t ms = until <= now ? 0 : (until - now + 999) / 1000;
    wake_.start(static_cast<int>(ms > INT_MAX ? INT_MAX : ms));
}

}  // namespace bxfaxapi
