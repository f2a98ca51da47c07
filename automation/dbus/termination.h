// Ends the service's event loop on SIGTERM or SIGINT as a lost bus does, so
// that its objects go the ordinary way (their body and fax files removed)
// instead of the process dying with them. The signal's handler only writes
// to a pipe; the event loop reads it and quits.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace bxfaxapi {

class TerminationWatch : public QObject {
    Q_OBJECT

public:
    TerminationWatch();
    ~TerminationWatch() override;
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    // Takes the signals; false (nothing taken) when the pipe cannot be made.
    // One watch at a time in a process.
    bool install();

Q_SIGNALS:
    void terminated();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};

}  // namespace bxfaxapi
