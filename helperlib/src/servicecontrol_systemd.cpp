// The systemd service manager over the system bus (sd-bus): services are
// units, found through the name table below.
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "ulvhlps/servicemanager.h"
#include "w32/error.h"
#include "w32/text.h"

namespace ulvhlps {

namespace {

// Maps the Windows service control calls onto systemd units over one system bus connection. The
// connector checks the machine and database names, opens the bus and hands out a manager that owns
// the connection. Opening a service turns its name into a unit name, has systemd load that unit
// and returns an object holding the unit's name and object path. That object works through a
// reference to the manager, so the manager must outlive it. States and start types are translated
// by plain string functions, and failures come back as Windows error codes.
constexpr const char* kDest = "org.freedesktop.systemd1";
constexpr const char* kPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
constexpr const char* kUnit = "org.freedesktop.systemd1.Unit";
constexpr const char* kService = "org.freedesktop.systemd1.Service";
constexpr const char* kJob = "org.freedesktop.systemd1.Job";
constexpr w32::DWORD kPendingHint = 1000;
constexpr std::size_t kMaxDependents = 1024;

// Windows service names whose units are named otherwise.
struct namemap {
    const char* service;
    const char* unit;
};
constexpr namemap kUnits[] = {
    {"Spooler", "cups.service"},
};

// Only ASCII letters change. The bytes of multi-byte UTF-8 characters lie outside A to Z and pass
// through, whatever the locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool endswith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

w32::DWORD errorfrom(int r, const sd_bus_error* e) {
    // The D-Bus error name says more than the errno, so it is tried first; a name not listed here
    // falls through to the errno in r.
    if (e && sd_bus_error_is_set(e)) {
        std::string name = e->name;
        if (name == "org.freedesktop.systemd1.NoSuchUnit" || name == "org.freedesktop.DBus.Error.UnknownObject")
            return w32::ERROR_SERVICE_DOES_NOT_EXIST;
        if (name == "org.freedesktop.DBus.Error.AccessDenied" ||
            name == "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired" ||
            name == "org.freedesktop.systemd1.InteractiveAuthorizationRequired")
            return w32::ERROR_ACCESS_DENIED;
        if (name == "org.freedesktop.systemd1.UnitMasked") return w32::ERROR_SERVICE_DISABLED;
    }
    // A negative r is a negated errno, so -13 is passed on as 13. A call that succeeded but gave
    // no usable value arrives with r at zero or above and becomes EIO.
    return w32::ErrorFromErrno(r < 0 ? -r : EIO);
}

// One sd-bus call or property read with its error and reply, freed on scope exit.
struct call {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // Both functions accept the initial empty state, so a method may return before anything was
    // filled in. Text read from the reply points into the message and dies with it, which is why
    // callers copy it into a std::string first.
    ~call() {
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
    }
};

class unitservice;

// Holds the bus calls shared by the service objects. The helpers below return 0 or a Windows error
// code and take object paths or unit names as plain strings.
class systemdmanager : public servicemanager_i {
public:
    explicit systemdmanager(sd_bus* bus) : bus_(bus) {}
    // Takes over the connection given to the constructor: messages still queued are sent, then the
    // bus is closed and its reference dropped.
    ~systemdmanager() override { sd_bus_flush_close_unref(bus_); }

    w32::DWORD open(const std::u16string& name, w32::DWORD access, std::unique_ptr<service_i>& out) override;
    w32::DWORD displayname(const std::u16string& name, std::u16string& out) override;

    sd_bus* bus() { return bus_; }

    // The unit's object path, loading the unit when needed; a unit that
    // systemd does not know is ERROR_SERVICE_DOES_NOT_EXIST.
    w32::DWORD unitpath(const std::string& unit, std::string& path) {
        call c;
        int r = sd_bus_call_method(bus_, kDest, kPath, kManager, "LoadUnit", &c.error, &c.reply, "s", unit.c_str());
        if (r < 0) return errorfrom(r, &c.error);
        const char* p = nullptr;
        r = sd_bus_message_read(c.reply, "o", &p);
        if (r < 0 || !p) return errorfrom(r, nullptr);
        path = p;
        std::string load;
        // LoadUnit hands back an object path even for a unit with no file behind it, so success
        // above proves nothing; LoadState tells whether there is a real unit.
        if (w32::DWORD e = property(path, kUnit, "LoadState", load)) return e;
        if (load == "not-found" || load == "bad-setting" || load == "error") return w32::ERROR_SERVICE_DOES_NOT_EXIST;
        return 0;
    }

    // Reads one string property. On failure out keeps its old content, which callers that ignore
    // the result rely on to get an empty string.
    w32::DWORD property(const std::string& path, const char* iface, const char* name, std::string& out) {
        call c;
        char* value = nullptr;
        int r = sd_bus_get_property_string(bus_, kDest, path.c_str(), iface, name, &c.error, &value);
        if (r < 0) return errorfrom(r, &c.error);
        out = value ? value : "";
        // sd-bus allocates the string for the caller, so it is copied and freed here.
        free(value);
        return 0;
    }

    // Appends to out without clearing it, so a caller can gather several properties into one list.
    w32::DWORD strv(const std::string& path, const char* name, std::vector<std::string>& out) {
        call c;
        char** values = nullptr;
        int r = sd_bus_get_property_strv(bus_, kDest, path.c_str(), kUnit, name, &c.error, &values);
        if (r < 0) return errorfrom(r, &c.error);
        // The array ends with a null pointer. The strings and the array itself are separate
        // allocations, and each is freed here.
        for (char** v = values; v && *v; ++v) {
            out.emplace_back(*v);
            free(*v);
        }
        free(values);
        return 0;
    }

    w32::DWORD status(const std::string& path, servicestatus& st) {
        std::string active, sub, jobtype;
        // Each property is a bus call of its own, so the unit can change state between two reads.
        if (w32::DWORD e = property(path, kUnit, "ActiveState", active)) return e;
        if (w32::DWORD e = property(path, kUnit, "SubState", sub)) return e;
        call c;
        // Job is a pair of id and object path, with id 0 when nothing is queued. A failed read is
        // not an error for the caller: jobtype stays empty and the state then rests on ActiveState
        // and SubState alone.
        int r = sd_bus_get_property(bus_, kDest, path.c_str(), kUnit, "Job", &c.error, &c.reply, "(uo)");
        if (r >= 0) {
            std::uint32_t id = 0;
            const char* job = nullptr;
            if (sd_bus_message_read(c.reply, "(uo)", &id, &job) >= 0 && id != 0 && job)
                property(job, kJob, "JobType", jobtype);  // a job that just ended has no type: none
        }
        st.state = systemdstate(active, sub, jobtype);
        // Only the two pending states carry a wait hint; a settled state reports 0.
        st.waithint = st.state == SERVICE_START_PENDING || st.state == SERVICE_STOP_PENDING ? kPendingHint : 0;
        // A failed unit shows as stopped when no start is queued, so this code is what sets it
        // apart from one that was stopped normally.
        st.exitcode = active == "failed" ? ERROR_SERVICE_SPECIFIC_ERROR : 0;
        return 0;
    }

    // Queues a job and returns without waiting for it to finish. The "replace" mode lets the new
    // job take the place of a conflicting one already queued.
    w32::DWORD unitcall(const char* method, const std::string& unit) {
        call c;
        int r = sd_bus_call_method(bus_, kDest, kPath, kManager, method, &c.error, &c.reply, "ss", unit.c_str(),
                                   "replace");
        return r < 0 ? errorfrom(r, &c.error) : 0;
    }

    // EnableUnitFiles and the like take a list of unit files and flags.
    w32::DWORD unitfilecall(const char* method, const std::string& unit, bool withforce) {
        call c;
        sd_bus_message* m = nullptr;
        // Each step runs only if the one before it succeeded, so r ends up holding the first
        // failure and the message is released in one place.
        int r = sd_bus_message_new_method_call(bus_, &m, kDest, kPath, kManager, method);
        char* files[] = {const_cast<char*>(unit.c_str()), nullptr};
        if (r >= 0) r = sd_bus_message_append_strv(m, files);
        // The first flag is "runtime"; 0 makes the change persistent instead of lasting until the
        // next boot.
        if (r >= 0) r = sd_bus_message_append(m, "b", 0);
        // The second flag is "force", which is left off. Enabling and masking take it while
        // disabling and unmasking do not, and the argument list must match the method's signature.
        if (r >= 0 && withforce) r = sd_bus_message_append(m, "b", 0);
        if (r >= 0) r = sd_bus_call(bus_, m, 0, &c.error, &c.reply);
        sd_bus_message_unref(m);
        return r < 0 ? errorfrom(r, &c.error) : 0;
    }

    w32::DWORD reload() {
        call c;
        int r = sd_bus_call_method(bus_, kDest, kPath, kManager, "Reload", &c.error, &c.reply, "");
        return r < 0 ? errorfrom(r, &c.error) : 0;
    }

private:
    sd_bus* bus_;
};

// One opened service. It keeps the unit name for manager calls that want a name and the object
// path for property reads.
class unitservice : public service_i {
public:
    unitservice(systemdmanager& m, std::string unit, std::string path)
        : m_(m), unit_(std::move(unit)), path_(std::move(path)) {}

    w32::DWORD start() override {
        servicestatus st;
        if (w32::DWORD e = m_.status(path_, st)) return e;
        // Pending states count as running too, so a unit that is still starting or stopping is
        // refused here.
        if (st.state != SERVICE_STOPPED) return w32::ERROR_SERVICE_ALREADY_RUNNING;
        std::string filestate;
        // Only masked units map to disabled. If the property cannot be read the start still goes
        // ahead, and systemd gives the final answer.
        if (m_.property(path_, kUnit, "UnitFileState", filestate) == 0 && systemdstarttype(filestate) == SERVICE_DISABLED)
            return w32::ERROR_SERVICE_DISABLED;
        return m_.unitcall("StartUnit", unit_);
    }

    w32::DWORD stop(servicestatus& status) override {
        if (w32::DWORD e = m_.status(path_, status)) return e;
        if (status.state == SERVICE_STOPPED) return w32::ERROR_SERVICE_NOT_ACTIVE;
        if (w32::DWORD e = m_.unitcall("StopUnit", unit_)) return e;
        // The stop job is only queued at this point, so the fresh status will often be stop
        // pending; callers poll query() for the end.
        return m_.status(path_, status);
    }

    w32::DWORD query(servicestatus& status) override { return m_.status(path_, status); }

    w32::DWORD config(serviceconfig& config) override {
        std::string filestate, description, user;
        if (w32::DWORD e = m_.property(path_, kUnit, "UnitFileState", filestate)) return e;
        if (w32::DWORD e = m_.property(path_, kUnit, "Description", description)) return e;
        // The User property belongs to the service interface, which sockets, timers and the like
        // do not have. For those, or when the read fails, the start name is empty.
        if (endswith(unit_, ".service")) m_.property(path_, kService, "User", user);
        config.starttype = systemdstarttype(filestate);
        config.displayname = w32::text::utf8ToUtf16(description);
        config.startname = w32::text::utf8ToUtf16(user);
        return 0;
    }

    // A unit's description and account live in its unit file; changing them
    // would mean writing a drop-in, which this backend does not do.
    w32::DWORD setdisplayname(const std::u16string&) override { return w32::ERROR_NOT_SUPPORTED; }
    w32::DWORD setaccount(const std::u16string&, const std::u16string&) override { return w32::ERROR_NOT_SUPPORTED; }

    // Translates a Windows start type into unit file changes: automatic is enabled, manual is
    // disabled, and disabled is masked.
    w32::DWORD setstarttype(w32::DWORD type) override {
        w32::DWORD e;
        switch (type) {
        case SERVICE_AUTO_START:
            // A masked unit cannot be enabled, so the mask is lifted first. An error there skips
            // the enable step.
            e = m_.unitfilecall("UnmaskUnitFiles", unit_, false);
            if (!e) e = m_.unitfilecall("EnableUnitFiles", unit_, true);
            break;
        case SERVICE_DEMAND_START:
            e = m_.unitfilecall("UnmaskUnitFiles", unit_, false);
            if (!e) e = m_.unitfilecall("DisableUnitFiles", unit_, false);
            break;
        case SERVICE_DISABLED:
            e = m_.unitfilecall("MaskUnitFiles", unit_, true);
            break;
        default:
            return w32::ERROR_INVALID_PARAMETER;  // boot and system starts are for drivers
        }
        // systemd keeps its own loaded view of unit files, so it is told to reload after a
        // successful change.
        return e ? e : m_.reload();
    }

    w32::DWORD dependents(w32::DWORD stateclass, std::vector<dependententry>& out) override {
        // Breadth first from the unit; deeper dependents start later, so the
        // reverse of the visiting order lists a unit before what it depends on.
        std::vector<std::string> order;
        // Starting with the unit itself keeps it out of its own list, and recording each name ends
        // the walk when units refer to each other in a circle.
        std::set<std::string> seen{unit_};
        std::vector<std::string> level{path_};
        // The cap is tested between levels, so a level once begun is finished and order can end up
        // above 1024.
        while (!level.empty() && order.size() < kMaxDependents) {
            std::vector<std::string> next;
            for (const auto& path : level) {
                std::vector<std::string> units;
                // These are the reverse dependency properties. strv appends, so units holds all
                // three lists, and a unit named twice is dropped by seen below.
                for (const char* p : {"RequiredBy", "WantedBy", "BoundBy"})
                    if (w32::DWORD e = m_.strv(path, p, units)) return e;
                for (const auto& u : units) {
                    if (!seen.insert(u).second) continue;
                    std::string upath;
                    // A dependent that cannot be loaded is left out, and its own dependents are
                    // not followed from here.
                    if (m_.unitpath(u, upath)) continue;
                    order.push_back(u);
                    next.push_back(upath);
                }
            }
            level = std::move(next);
        }
        out.clear();
        // If B requires A and C requires B, the walk from A visits B, then C, and the output lists
        // C, then B, which is an order they can be stopped in.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            std::string path, description;
            // Only names were kept, so the path is looked up again; a unit that has gone since the
            // walk is skipped.
            if (m_.unitpath(*it, path)) continue;
            servicestatus st;
            if (w32::DWORD e = m_.status(path, st)) return e;
            m_.property(path, kUnit, "Description", description);
            bool active = st.state != SERVICE_STOPPED;
            // stateclass is a bit mask. With both bits set every unit passes, and with neither set
            // none does.
            if ((stateclass & SERVICE_ACTIVE && active) || (stateclass & SERVICE_INACTIVE && !active))
                out.push_back({systemdservicename(*it), w32::text::utf8ToUtf16(description), st});
        }
        return 0;
    }

private:
    systemdmanager& m_;
    std::string unit_;
    std::string path_;
};

// The access mask is ignored here; systemd decides on permission when a call is made.
w32::DWORD systemdmanager::open(const std::u16string& name, w32::DWORD, std::unique_ptr<service_i>& out) {
    if (name.empty()) return w32::ERROR_INVALID_NAME;
    std::string unit = systemdunitname(name);
    std::string path;
    if (w32::DWORD e = unitpath(unit, path)) return e;
    out = std::make_unique<unitservice>(*this, unit, path);
    return 0;
}

w32::DWORD systemdmanager::displayname(const std::u16string& name, std::u16string& out) {
    std::string path, description;
    if (w32::DWORD e = unitpath(systemdunitname(name), path)) return e;
    if (w32::DWORD e = property(path, kUnit, "Description", description)) return e;
    out = w32::text::utf8ToUtf16(description);
    return 0;
}

// Accepts a null-free name with or without leading backslashes. On a host called "Box.lan",
// "\\BOX" is reduced to "box" and matches the first label, and "box.lan" matches in full.
bool islocal(const std::u16string& computer) {
    std::string c = lower(w32::text::utf16ToUtf8(computer));
    while (!c.empty() && c[0] == '\\') c.erase(0, 1);
    if (c.empty() || c == "." || c == "localhost") return true;
    char host[256] = {};
    // The size passed is one short of the array, so the last zero byte stays as terminator even
    // for a cut name.
    if (gethostname(host, sizeof host - 1) != 0) return false;
    std::string h = lower(host);
    return c == h || c == h.substr(0, h.find('.'));
}

}  // namespace

std::string systemdunitname(const std::u16string& service) {
    std::string name = w32::text::utf16ToUtf8(service);
    // Only the table lookup ignores case; otherwise the name keeps its case, since unit names are
    // case-sensitive.
    for (const auto& m : kUnits)
        if (lower(name) == lower(m.service)) return m.unit;
    static const char* const suffixes[] = {".service", ".socket", ".target", ".timer", ".path", ".mount"};
    for (const char* s : suffixes)
        if (endswith(name, s)) return name;
    // A name without a known unit suffix is taken as a service: "foo" becomes "foo.service", while
    // "foo.timer" was returned as it is.
    return name + ".service";
}

std::u16string systemdservicename(const std::string& unit) {
    for (const auto& m : kUnits)
        if (unit == m.unit) return w32::text::utf8ToUtf16(m.service);
    // The 8 is the length of ".service". Other suffixes are kept so that systemdunitname can turn
    // the result back into the same unit.
    std::string name = endswith(unit, ".service") ? unit.substr(0, unit.size() - 8) : unit;
    return w32::text::utf8ToUtf16(name);
}

w32::DWORD systemdstate(const std::string& activestate, const std::string& substate, const std::string& jobtype) {
    // A queued job says where the unit goes before ActiveState follows.
    if (jobtype == "start" || jobtype == "restart" || jobtype == "verify-active") {
        // An active unit with a restart job still counts as running; once it is deactivating, the
        // same job makes it start pending.
        if (activestate != "active" && activestate != "reloading") return SERVICE_START_PENDING;
    }
    // A stop job on a unit that is already down changes nothing, so it falls through to stopped.
    if (jobtype == "stop" && activestate != "inactive" && activestate != "failed") return SERVICE_STOP_PENDING;
    if (activestate == "active" || activestate == "reloading") return SERVICE_RUNNING;
    if (activestate == "activating") return SERVICE_START_PENDING;
    if (activestate == "deactivating") return SERVICE_STOP_PENDING;
    if (substate == "auto-restart") return SERVICE_START_PENDING;
    return SERVICE_STOPPED;  // inactive, failed, maintenance, unknown
}

// Expects systemd's UnitFileState text. An empty or unlisted value counts as manual start.
w32::DWORD systemdstarttype(const std::string& state) {
    if (state == "enabled" || state == "enabled-runtime" || state == "linked" || state == "linked-runtime")
        return SERVICE_AUTO_START;
    if (state == "masked" || state == "masked-runtime") return SERVICE_DISABLED;
    return SERVICE_DEMAND_START;  // disabled, static, indirect, generated, transient, alias
}

serviceconnector systemdconnector() {
    return [](const std::u16string* computer, const std::u16string* database, w32::DWORD,
              std::unique_ptr<servicemanager_i>& out) -> w32::DWORD {
        // A null computer name means this machine, and a null or empty database name means the
        // active one.
        if (computer && !islocal(*computer)) return w32::ERROR_BAD_NETPATH;
        if (database && !database->empty() && lower(w32::text::utf16ToUtf8(*database)) != "servicesactive")
            return ERROR_DATABASE_DOES_NOT_EXIST;
        sd_bus* bus = nullptr;
        int r = sd_bus_open_system(&bus);
        if (r < 0) return w32::ErrorFromErrno(-r);
        // From here the manager owns the bus and closes it when destroyed.
        out = std::make_unique<systemdmanager>(bus);
        return 0;
    };
}

}  // namespace ulvhlps
