// The service's connection to the session bus (sd-bus), run by Qt's event
// loop on the main thread: socket notifiers watch the connection, a timer
// the library's time-outs.
//
// - A turn handles a bounded number of messages; the rest follow on the next
//   turn, so that timers and windows keep their turn under a flood.
// - Processing never nests (sd-bus allows no processing inside a handler):
//   while a handler runs the connection waits, and what it sends goes out
//   after. A call that may show a window runs after the turn (service.h), so
//   that turns go on inside the window's own event loop.
// - A message sent or queued outside a turn (a delayed reply, a timer's, a
//   call put back on the queue) is handled when the loop comes round: call
//   kick() after it.
#pragma once

#include <systemd/sd-bus.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace bxfaxapi {

class BusLoop : public QObject {
    Q_OBJECT

public:
    BusLoop();
    ~BusLoop() override;
    BusLoop(const BusLoop&) = delete;
    BusLoop& operator=(const BusLoop&) = delete;

    // Connects to the session bus (DBUS_SESSION_BUS_ADDRESS, else
    // $XDG_RUNTIME_DIR/bus); false when none answers.
    bool open();
    sd_bus* bus() const { return bus_; }
    // Starts watching the connection.
    void start();
    void kick();

Q_SIGNALS:
    // The connection is lost.
    void disconnected();

private:
    void turn();
    void rearm();

    sd_bus* bus_ = nullptr;
    std::unique_ptr<QSocketNotifier> read_, write_;
    QTimer wake_;
    bool inTurn_ = false;
    bool again_ = false;  // kicked during a turn
    bool lost_ = false;
};

}  // namespace bxfaxapi
