// The in-memory service manager: services, pending states on a manual
// clock and the Windows rules that callers meet (already running, not
// active, dependents still running, disabled, marked for delete).
#include <algorithm>
#include <functional>
#include <set>

#include "ulvhlps/servicemanager.h"
#include "w32/error.h"
#include "w32/text.h"

namespace ulvhlps {

namespace {

// Simulates a service control manager in memory, behind the interfaces that servicecontrol_c uses.
// The connector yields a memmanager, which opens a memservice holding a key and the granted
// access; both work on the records of one shared memoryservicemanager_c, which has to outlive
// them. Records are found by a key with A to Z lowered, so "DHCP" and "dhcp" are one service. A
// start or stop sets a pending state and its time, and settle later completes it once the clock
// has moved far enough.
std::u16string key(const std::u16string& name) {
    std::u16string k = name;
    for (auto& c : k)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return k;
}

// Keeps the key and looks the record up for each call, so several open objects for one service see
// the same state.
class memservice : public service_i {
public:
    memservice(memoryservicemanager_c& m, std::u16string k, w32::DWORD access) : m_(m), key_(std::move(k)), access_(access) {}

    w32::DWORD start() override {
        if (!allowed(SERVICE_START)) return w32::ERROR_ACCESS_DENIED;
        auto& s = self();
        // The delete mark is tested before the disabled type: ismarkedfordelete probes disabled
        // services and relies on getting this error.
        if (s.markedfordelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
        if (s.config.starttype == SERVICE_DISABLED) return w32::ERROR_SERVICE_DISABLED;
        if (s.state != SERVICE_STOPPED) return w32::ERROR_SERVICE_ALREADY_RUNNING;
        m_.log.push_back("start " + w32::text::utf16ToUtf8(name()));
        // Clears the code of an earlier failed start, so that it is not reported for this one.
        s.exitcode = 0;
        s.pendingsince = m_.clock().now;
        s.state = SERVICE_START_PENDING;
        // Settling at once lets a service with a start time of 0 run without the clock moving.
        m_.settle(key_);
        return 0;
    }

    w32::DWORD stop(servicestatus& status) override {
        if (!allowed(SERVICE_STOP)) return w32::ERROR_ACCESS_DENIED;
        auto& s = self();
        if (s.state == SERVICE_STOPPED) return w32::ERROR_SERVICE_NOT_ACTIVE;
        if (s.state == SERVICE_START_PENDING || s.state == SERVICE_STOP_PENDING)
            return w32::ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
        for (auto& [k, other] : m_.services()) {
            // Each service is settled before its state is judged, so a dependent whose stop time
            // has passed no longer blocks. Only direct dependents are tested, and a pending one
            // blocks as well.
            m_.settle(k);
            bool depends = std::any_of(other.dependson.begin(), other.dependson.end(),
                                       [&](const std::u16string& d) { return key(d) == key_; });
            if (depends && other.state != SERVICE_STOPPED) return w32::ERROR_DEPENDENT_SERVICES_RUNNING;
        }
        m_.log.push_back("stop " + w32::text::utf16ToUtf8(name()));
        s.pendingsince = m_.clock().now;
        s.state = SERVICE_STOP_PENDING;
        m_.settle(key_);
        // Read after settle, so with a stop time of 0 the caller sees stopped and not stop
        // pending.
        status = current();
        return 0;
    }

    w32::DWORD query(servicestatus& status) override {
        if (!allowed(SERVICE_QUERY_STATUS)) return w32::ERROR_ACCESS_DENIED;
        // Failing queries set up through queryfails are counted too; queries refused for lack of
        // access are not.
        ++self().queries;
        if (self().queryfails) return self().queryfails;
        status = current();
        return 0;
    }

    w32::DWORD config(serviceconfig& config) override {
        if (!allowed(SERVICE_QUERY_CONFIG)) return w32::ERROR_ACCESS_DENIED;
        config = self().config;
        // The display name is kept outside the stored config, so it has to be filled into the
        // copy.
        config.displayname = self().displayname;
        return 0;
    }

    w32::DWORD setdisplayname(const std::u16string& text) override {
        if (!allowed(SERVICE_CHANGE_CONFIG)) return w32::ERROR_ACCESS_DENIED;
        self().displayname = text;
        return 0;
    }

    w32::DWORD setstarttype(w32::DWORD type) override {
        if (!allowed(SERVICE_CHANGE_CONFIG)) return w32::ERROR_ACCESS_DENIED;
        // SERVICE_DISABLED is the highest Win32 start type, so this one comparison rejects every
        // unknown value.
        if (type > SERVICE_DISABLED) return w32::ERROR_INVALID_PARAMETER;
        self().config.starttype = type;
        return 0;
    }

    w32::DWORD setaccount(const std::u16string& account, const std::u16string& password) override {
        if (!allowed(SERVICE_CHANGE_CONFIG)) return w32::ERROR_ACCESS_DENIED;
        self().config.startname = account;
        self().password = password;
        return 0;
    }

    w32::DWORD dependents(w32::DWORD stateclass, std::vector<dependententry>& out) override {
        if (!allowed(SERVICE_ENUMERATE_DEPENDENTS)) return w32::ERROR_ACCESS_DENIED;
        auto& all = m_.services();
        auto dependson = [&](const std::u16string& who, const std::u16string& on) {
            const auto& deps = all.at(who).dependson;
            return std::any_of(deps.begin(), deps.end(), [&](const std::u16string& d) { return key(d) == on; });
        };
        // Everything that depends on this service, directly or not.
        std::set<std::u16string> found;
        // Works outwards from this service: if b needs a and c needs b, asking a finds b first and
        // then c through b. The test against found adds each key once, so circular dependencies
        // end too.
        std::vector<std::u16string> todo{key_};
        while (!todo.empty()) {
            std::u16string on = todo.back();
            todo.pop_back();
            for (const auto& [k, s] : all)
                if (!found.count(k) && dependson(k, on)) {
                    found.insert(k);
                    todo.push_back(k);
                }
        }
        // Start order (dependencies first, ties in the order of adding), reversed.
        std::vector<std::u16string> startorder;
        std::set<std::u16string> placed;
        std::function<void(const std::u16string&)> place = [&](const std::u16string& k) {
            if (placed.count(k)) return;
            // Marked before the recursion, so a circle of dependencies cannot recurse forever.
            placed.insert(k);
            for (const auto& d : all.at(k).dependson)
                if (found.count(key(d))) place(key(d));
            // Appended after its dependencies. If c, which needs b, was added before b, placing c
            // places b first: the start order is b, c and the result is c, b.
            startorder.push_back(k);
        };
        for (const auto& name : m_.order())
            if (found.count(key(name))) place(key(name));
        out.clear();
        for (auto it = startorder.rbegin(); it != startorder.rend(); ++it) {
            m_.settle(*it);
            const auto& s = all.at(*it);
            // Anything but stopped counts as active, pending states included.
            bool active = s.state != SERVICE_STOPPED;
            if ((stateclass & SERVICE_ACTIVE && active) || (stateclass & SERVICE_INACTIVE && !active)) {
                // The entry carries the name as first added, not the lowered key. The search
                // relies on add having put each service's name into the order.
                auto named = std::find_if(m_.order().begin(), m_.order().end(),
                                          [&](const std::u16string& n) { return key(n) == *it; });
                out.push_back({*named, s.displayname, servicestatus{s.state, 0, s.exitcode}});
            }
        }
        return 0;
    }

private:
    // All bits of the right must have been granted, not just one of them.
    bool allowed(w32::DWORD right) const { return (access_ & right) == right; }
    memoryservicemanager_c::service& self() { return m_.services().at(key_); }
    std::u16string name() {
        for (const auto& n : m_.order())
            if (key(n) == key_) return n;
        return key_;
    }
    // Settles first, so the reported state fits the current clock; the wait hint is given only
    // while a change is pending.
    servicestatus current() {
        m_.settle(key_);
        auto& s = self();
        bool pending = s.state == SERVICE_START_PENDING || s.state == SERVICE_STOP_PENDING;
        return servicestatus{s.state, pending ? s.waithint : 0, s.exitcode};
    }

    memoryservicemanager_c& m_;
    std::u16string key_;
    w32::DWORD access_;
};

class memmanager : public servicemanager_i {
public:
    explicit memmanager(memoryservicemanager_c& m) : m_(m) {}
    w32::DWORD open(const std::u16string& name, w32::DWORD access, std::unique_ptr<service_i>& out) override {
        auto* s = m_.get(name);
        if (!s) return w32::ERROR_SERVICE_DOES_NOT_EXIST;
        // One denied bit refuses the whole open: asking for start and query fails if only start is
        // denied.
        if (access & s->deniedaccess) return w32::ERROR_ACCESS_DENIED;
        out = std::make_unique<memservice>(m_, key(name), access);
        return 0;
    }
    w32::DWORD displayname(const std::u16string& name, std::u16string& out) override {
        auto* s = m_.get(name);
        if (!s) return w32::ERROR_SERVICE_DOES_NOT_EXIST;
        out = s->displayname;
        return 0;
    }

private:
    memoryservicemanager_c& m_;
};

}  // namespace

// Adding a name again reuses its record and replaces display name, dependencies and state, while
// the other fields keep their values.
memoryservicemanager_c::service& memoryservicemanager_c::add(const std::u16string& name,
                                                             std::vector<std::u16string> dependson, w32::DWORD state) {
    auto& s = services_[key(name)];
    if (std::find(order_.begin(), order_.end(), name) == order_.end()) order_.push_back(name);
    s.displayname = name;
    s.dependson = std::move(dependson);
    s.state = state;
    return s;
}

memoryservicemanager_c::service* memoryservicemanager_c::get(const std::u16string& name) {
    auto it = services_.find(key(name));
    return it == services_.end() ? nullptr : &it->second;
}

// The key must be lowered and known, as at() throws otherwise. With a start time of 500 and a
// start at 1000, the service is still pending at 1499 and changes at 1500.
void memoryservicemanager_c::settle(const std::u16string& k) {
    auto& s = services_.at(k);
    w32::DWORD elapsed = clock_.now - s.pendingsince;
    if (s.state == SERVICE_START_PENDING && elapsed >= s.starttime) {
        s.state = s.startfails ? SERVICE_STOPPED : SERVICE_RUNNING;
        // startfails doubles as the exit code: nonzero means that the service falls back to
        // stopped with that code, 0 that it runs.
        s.exitcode = s.startfails;
    } else if (s.state == SERVICE_STOP_PENDING && elapsed >= s.stoptime) {
        s.state = SERVICE_STOPPED;
    }
}

serviceconnector memoryservicemanager_c::connector() {
    // Captures this, so the memory manager must outlive the connector and the connections made by
    // it. The requested manager access is ignored.
    return [this](const std::u16string* computer, const std::u16string* database, w32::DWORD,
                  std::unique_ptr<servicemanager_i>& out) -> w32::DWORD {
        // Only the local computer and the default database exist here; null and empty both stand
        // for them.
        if (computer && !computer->empty()) return w32::ERROR_BAD_NETPATH;
        if (database && !database->empty()) return ERROR_DATABASE_DOES_NOT_EXIST;
        out = std::make_unique<memmanager>(*this);
        return 0;
    };
}

}  // namespace ulvhlps
