// Admits to the service only the calls of its own user, on a session bus
// that may admit other users (shared, containerised or TCP buses).
//
// A filter on the connection sees every incoming message before any handler
// or reading of its arguments:
// - A method call of another uid is answered with
//   org.freedesktop.DBus.Error.AccessDenied and dropped, its arguments
//   unread, so that big calls of another user cost the service no more than
//   reading them.
// - The sender's uid is the bus's answer to GetConnectionUnixUser, asked
//   once per unique name without waiting for it, on a second connection of
//   its own: its answers do not queue behind what the bus is still passing
//   to the service (a flood of big calls). The calls of a sender not yet
//   known are held, in order, and then go on to the handlers (put back on
//   the connection's queue) or are refused. A sender that leaves before the
//   answer is not served. The answers are kept until the bus reports the
//   connection gone (NameOwnerChanged, on the service's own connection, after
//   every call of that sender); unique names are never reused.
// - Signals of other connections are dropped: the service listens to the
//   bus alone. The second connection takes answers only.
// - A call of an admitted caller that mayPass refuses (its caller's or its
//   object's earlier call is still running, see service.h) waits off the
//   queue, and every later call of that caller behind it; resume() puts the
//   waiting calls back, in front of that caller's calls already on their way
//   round, so that each caller's calls reach the handlers in their order.
//   A caller that leaves while its calls wait is not served.
// Departures are also reported (onConnectionGone), for the objects bound to
// a connection.
#pragma once

#include <systemd/sd-bus.h>
#include <sys/types.h>

#include "busloop.h"

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

namespace bxfaxapi {

inline constexpr const char* kOtherUserRefused = "the automation service serves only its own user";

class CallerGate {
public:
    // Admits the calls of this uid arriving on `calls`; asks on `questions`.
    CallerGate(BusLoop& calls, BusLoop& questions, uid_t owner);
    ~CallerGate();
    CallerGate(const CallerGate&) = delete;
    CallerGate& operator=(const CallerGate&) = delete;

    // Installs the filter and the watch of departures (waits for the bus's
    // acknowledgement, so that no departure is missed later); false when the
    // bus refuses.
    bool install();
    std::function<void(const std::string& uniqueName)> onConnectionGone;
    // Whether an admitted call may go on to the handlers now (unset: always).
    std::function<bool(sd_bus_message* call)> mayPass;
    // The calls that waited for mayPass come round again.
    void resume();

private:
    enum class State { Asking, Own, Other };
    struct Caller {
        CallerGate* gate = nullptr;
        State state = State::Asking;
        // Asking: the calls held. Own: the held calls put back on the
        // connection's queue, which pass in this order when they come round.
        std::deque<sd_bus_message*> held;
        // Own: the calls held back by mayPass, off the queue, in their order.
        std::deque<sd_bus_message*> waiting;
        sd_bus_slot* query = nullptr;  // the question to the bus
        std::string name;
    };

    static int filter(sd_bus_message* m, void* userdata, sd_bus_error* error);
    static int answersOnly(sd_bus_message* m, void* userdata, sd_bus_error* error);
    static int answered(sd_bus_message* reply, void* userdata, sd_bus_error* error);
    static int ownerChanged(sd_bus_message* m, void* userdata, sd_bus_error* error);
    int admit(sd_bus_message* m, const char* sender);
    // The call that came round before the caller's oldest held one: round again.
    int roundAgain(Caller& caller, sd_bus_message* m);
    void forget(const std::string& name);
    static void release(Caller& caller);

    BusLoop& calls_;
    BusLoop& questions_;
    uid_t owner_;
    sd_bus_slot* filterSlot_ = nullptr;
    sd_bus_slot* questionsFilterSlot_ = nullptr;
    sd_bus_slot* watchSlot_ = nullptr;
    std::unordered_map<std::string, Caller> callers_;
};

// Answers a call with AccessDenied (nothing when it expects no reply).
void refuseCall(sd_bus_message* call, const char* text);

}  // namespace bxfaxapi
