/*
 * Decides for each incoming method call whether it is refused, parked or passed to the handlers,
 * from a record per sender in callers_. filter() gives calls to admit(), which creates the record
 * and asks for the sender's uid on the second connection. answered() then refuses the parked calls
 * or puts them back on the first connection's queue, from where they meet filter() again. Each
 * pointer in held or waiting owns one reference to its message. In the filters, returning 1 ends
 * the processing of a message and 0 lets it go on.
 */
#include "callergate.h"

#include <algorithm>
#include <cstring>

namespace bxfaxapi {
namespace {

constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
// What the library itself reports (the connection's loss).
constexpr const char* kLocalName = "org.freedesktop.DBus.Local";

bool fromBus(const char* sender) {
    return sender && (std::strcmp(sender, kBusName) == 0 || std::strcmp(sender, kLocalName) == 0);
}

}  // namespace

void refuseCall(sd_bus_message* call, const char* text) {
    sd_bus_reply_method_errorf(call, SD_BUS_ERROR_ACCESS_DENIED, "%s", text);
}

CallerGate::CallerGate(BusLoop& calls, BusLoop& questions, uid_t owner)
    : calls_(calls), questions_(questions), owner_(owner) {}

CallerGate::~CallerGate() {
    for (auto& [name, caller] : callers_) release(caller);
    sd_bus_slot_unref(watchSlot_);
    sd_bus_slot_unref(filterSlot_);
    sd_bus_slot_unref(questionsFilterSlot_);
}

bool CallerGate::install() {
    if (sd_bus_add_filter(calls_.bus(), &filterSlot_, &CallerGate::filter, this) < 0 ||
        sd_bus_add_filter(questions_.bus(), &questionsFilterSlot_, &CallerGate::answersOnly, this) < 0)
        return false;
    return sd_bus_match_signal(calls_.bus(), &watchSlot_, kBusName, kBusPath, kBusName, "NameOwnerChanged",
                               &CallerGate::ownerChanged, this) >= 0;
}

void CallerGate::release(Caller& caller) {
    for (sd_bus_message* m : caller.held) sd_bus_message_unref(m);
    caller.held.clear();
    for (sd_bus_message* m : caller.waiting) sd_bus_message_unref(m);
    caller.waiting.clear();
    // Dropping the slot cancels a question still pending, so answered() cannot run later with a
    // pointer to an erased record. The unref returns null, which also clears the field.
    caller.query = sd_bus_slot_unref(caller.query);
}

void CallerGate::forget(const std::string& name) {
    auto it = callers_.find(name);
    if (it == callers_.end()) return;
    release(it->second);
    callers_.erase(it);
}

int CallerGate::filter(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<CallerGate*>(userdata);
    std::uint8_t type = 0;
    if (sd_bus_message_get_type(m, &type) < 0) return 0;
    const char* sender = sd_bus_message_get_sender(m);
    if (type == SD_BUS_MESSAGE_SIGNAL) return fromBus(sender) ? 0 : 1;
    if (type != SD_BUS_MESSAGE_METHOD_CALL) return 0;  // replies: matched by the library or ignored
    // The bus names every caller by its unique name.
    if (!sender || sender[0] != ':') {
        refuseCall(m, kOtherUserRefused);
        return 1;
    }
    return self->admit(m, sender);
}

int CallerGate::answersOnly(sd_bus_message* m, void*, sd_bus_error*) {
    std::uint8_t type = 0;
    if (sd_bus_message_get_type(m, &type) < 0) return 0;
    if (type == SD_BUS_MESSAGE_METHOD_CALL) {
        refuseCall(m, kOtherUserRefused);
        return 1;
    }
    return type == SD_BUS_MESSAGE_SIGNAL && !fromBus(sd_bus_message_get_sender(m)) ? 1 : 0;
}

int CallerGate::admit(sd_bus_message* m, const char* sender) {
    auto [it, fresh] = callers_.try_emplace(sender);
    Caller& caller = it->second;
    if (fresh) {
        caller.gate = this;
        caller.name = sender;
        // The record's address goes along as the callback's userdata. It stays valid while other
        // senders are added or erased, because unordered_map does not move its elements, even when
        // it rehashes.
        if (sd_bus_call_method_async(questions_.bus(), &caller.query, kBusName, kBusPath, kBusName,
                                     "GetConnectionUnixUser", &CallerGate::answered, &caller, "s", sender) < 0) {
            // Without the question no answer would ever come, and a record left in Asking would
            // hold the sender's calls for good. Once it is erased, the next call asks afresh.
            callers_.erase(it);
            refuseCall(m, kOtherUserRefused);
            return 1;
        }
        // This runs in a turn of the other connection, so the question's own loop has to be woken
        // to send it.
        questions_.kick();
    }
    switch (caller.state) {
    case State::Asking:
        caller.held.push_back(sd_bus_message_ref(m));
        return 1;
    case State::Other:
        refuseCall(m, kOtherUserRefused);
        return 1;
    case State::Own:
        break;
    }
    if (!caller.held.empty()) {
        // Only the oldest held call may pass. With A and B put back on the queue and a new call C
        // read before them, C is not the front: it goes round again and held becomes A, B, C.
        if (caller.held.front() != m) return roundAgain(caller, m);
        caller.held.pop_front();
        // Gives up the reference held by the deque. The library keeps its own while the filter
        // runs, so m can still be used below.
        sd_bus_message_unref(m);
    }
    // The caller's oldest call not yet passed: it waits, and so does every
    // later one while one waits.
    if (!caller.waiting.empty() || (mayPass && !mayPass(m))) {
        caller.waiting.push_back(sd_bus_message_ref(m));
        return 1;
    }
    return 0;
}

int CallerGate::roundAgain(Caller& caller, sd_bus_message* m) {
    auto queued = std::find(caller.held.begin(), caller.held.end(), m);
    if (sd_bus_enqueue_for_read(calls_.bus(), m) < 0) {
        sd_bus_reply_method_errorf(m, SD_BUS_ERROR_NO_MEMORY, "the call could not be queued");
        // A call that could not be queued will not come round again. Left in held, it would reach
        // the front and block every later call of this caller.
        if (queued != caller.held.end()) {
            sd_bus_message_unref(*queued);
            caller.held.erase(queued);
        }
        return 1;
    }
    // A later call (one not held yet) goes after the held ones.
    if (queued == caller.held.end()) caller.held.push_back(sd_bus_message_ref(m));
    return 1;
}

void CallerGate::resume() {
    bool moved = false;
    for (auto& [name, caller] : callers_) {
        if (caller.waiting.empty()) continue;
        // Older than the calls already on their way round: in front of them.
        std::deque<sd_bus_message*> again;
        for (sd_bus_message* m : caller.waiting) {
            if (sd_bus_enqueue_for_read(calls_.bus(), m) >= 0) {
                // The reference moves from waiting to held with the pointer, so none is taken or
                // dropped here.
                again.push_back(m);
                continue;
            }
            sd_bus_reply_method_errorf(m, SD_BUS_ERROR_NO_MEMORY, "the call could not be queued");
            sd_bus_message_unref(m);
        }
        caller.waiting.clear();
        // Suppose A waited while B and C were on the queue. A is queued last, giving B, C, A, but
        // held reads A, B, C. admit() sends B and C round once more, the queue becomes A, B, C,
        // and the calls pass in that order.
        caller.held.insert(caller.held.begin(), again.begin(), again.end());
        moved = true;
    }
    if (moved) calls_.kick();
}

int CallerGate::answered(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    Caller& caller = *static_cast<Caller*>(userdata);
    CallerGate* self = caller.gate;
    std::uint32_t uid = 0;
    const bool known = !sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "u", &uid) > 0;
    if (!known) {
        // Gone meanwhile, or the bus could not say: nothing is served.
        for (sd_bus_message* m : caller.held) refuseCall(m, kOtherUserRefused);
        // A copy, since forget() destroys the record that holds the name. It also drops the
        // references to the calls just refused.
        const std::string name = caller.name;
        self->forget(name);
        self->calls_.kick();
        return 0;
    }
    if (uid != self->owner_) {
        // The record stays, so later calls of this sender are refused at once without another
        // question.
        caller.state = State::Other;
        for (sd_bus_message* m : caller.held) refuseCall(m, kOtherUserRefused);
        for (sd_bus_message* m : caller.held) sd_bus_message_unref(m);
        caller.held.clear();
        // The refusals were written outside a turn of this connection; the kick gets them sent.
        self->calls_.kick();
        return 0;
    }
    caller.state = State::Own;
    // The held calls come round again, in their order, and pass.
    for (auto it = caller.held.begin(); it != caller.held.end();) {
        // A queued call also stays in held, for that is how admit() knows it and its place when it
        // comes round.
        if (sd_bus_enqueue_for_read(self->calls_.bus(), *it) >= 0) {
            ++it;
            continue;
        }
        sd_bus_reply_method_errorf(*it, SD_BUS_ERROR_NO_MEMORY, "the call could not be queued");
        sd_bus_message_unref(*it);
        it = caller.held.erase(it);
    }
    self->calls_.kick();
    return 0;
}

int CallerGate::ownerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<CallerGate*>(userdata);
    const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    const char* sender = sd_bus_message_get_sender(m);
    if (!sender || std::strcmp(sender, kBusName) != 0 || sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0)
        return 0;
    // A unique name that loses its owner is a connection gone for good.
    if (name[0] != ':' || (newOwner && *newOwner)) return 0;
    const std::string gone = name;
    self->forget(gone);
    if (self->onConnectionGone) self->onConnectionGone(gone);
    return 0;
}

}  // namespace bxfaxapi
