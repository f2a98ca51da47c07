// What service control stands on: a service manager behind an interface,
// with two implementations (systemd over D-Bus for a real machine, an
// in-memory manager for tests) and a clock that the waits poll and sleep on.
// Every call answers a Windows error number (0 for success).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "w32/types.h"

namespace ulvhlps {

// Service states, start types, state classes and access rights, with the
// values of the Windows service API.
inline constexpr w32::DWORD SERVICE_STOPPED = 1;
inline constexpr w32::DWORD SERVICE_START_PENDING = 2;
inline constexpr w32::DWORD SERVICE_STOP_PENDING = 3;
inline constexpr w32::DWORD SERVICE_RUNNING = 4;
inline constexpr w32::DWORD SERVICE_CONTINUE_PENDING = 5;
inline constexpr w32::DWORD SERVICE_PAUSE_PENDING = 6;
inline constexpr w32::DWORD SERVICE_PAUSED = 7;

inline constexpr w32::DWORD SERVICE_BOOT_START = 0;
inline constexpr w32::DWORD SERVICE_SYSTEM_START = 1;
inline constexpr w32::DWORD SERVICE_AUTO_START = 2;
inline constexpr w32::DWORD SERVICE_DEMAND_START = 3;
inline constexpr w32::DWORD SERVICE_DISABLED = 4;

inline constexpr w32::DWORD SERVICE_ACTIVE = 1;
inline constexpr w32::DWORD SERVICE_INACTIVE = 2;
inline constexpr w32::DWORD SERVICE_STATE_ALL = 3;

inline constexpr w32::DWORD SC_MANAGER_CONNECT = 0x0001;
inline constexpr w32::DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
inline constexpr w32::DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;
inline constexpr w32::DWORD SERVICE_QUERY_CONFIG = 0x0001;
inline constexpr w32::DWORD SERVICE_CHANGE_CONFIG = 0x0002;
inline constexpr w32::DWORD SERVICE_QUERY_STATUS = 0x0004;
inline constexpr w32::DWORD SERVICE_ENUMERATE_DEPENDENTS = 0x0008;
inline constexpr w32::DWORD SERVICE_START = 0x0010;
inline constexpr w32::DWORD SERVICE_STOP = 0x0020;
inline constexpr w32::DWORD SERVICE_ALL_ACCESS = 0xF01FF;

// Errors of the service API that the platform's error list lacks.
inline constexpr w32::DWORD ERROR_DATABASE_DOES_NOT_EXIST = 1065;
inline constexpr w32::DWORD ERROR_SERVICE_SPECIFIC_ERROR = 1066;
inline constexpr w32::DWORD ERROR_SERVICE_MARKED_FOR_DELETE = 1072;

struct servicestatus {
    w32::DWORD state = SERVICE_STOPPED;
    w32::DWORD waithint = 0;  // milliseconds the pending state expects to last
    w32::DWORD exitcode = 0;  // Windows error of a failed start or stop
};

struct serviceconfig {
    w32::DWORD starttype = SERVICE_DEMAND_START;
    std::u16string displayname;
    std::u16string startname;  // account; empty when none is named
};

struct dependententry {
    std::u16string name;
    std::u16string displayname;
    servicestatus status;
};

// One opened service; closing is destruction.
class service_i {
public:
    virtual ~service_i() = default;
    virtual w32::DWORD start() = 0;                       // ERROR_SERVICE_ALREADY_RUNNING, ...
    virtual w32::DWORD stop(servicestatus& status) = 0;   // the status after the control; ERROR_SERVICE_NOT_ACTIVE
    virtual w32::DWORD query(servicestatus& status) = 0;
    virtual w32::DWORD config(serviceconfig& config) = 0;
    virtual w32::DWORD setdisplayname(const std::u16string& name) = 0;
    virtual w32::DWORD setstarttype(w32::DWORD type) = 0;
    virtual w32::DWORD setaccount(const std::u16string& account, const std::u16string& password) = 0;
    // Direct and indirect dependents in the given state class, in the reverse
    // of their start order (a service comes before the ones it depends on).
    virtual w32::DWORD dependents(w32::DWORD stateclass, std::vector<dependententry>& out) = 0;
};

// One connection to a service manager.
class servicemanager_i {
public:
    virtual ~servicemanager_i() = default;
    // ERROR_SERVICE_DOES_NOT_EXIST, ERROR_ACCESS_DENIED, ...
    virtual w32::DWORD open(const std::u16string& name, w32::DWORD access, std::unique_ptr<service_i>& out) = 0;
    // The display name by service name (works without opening the service).
    virtual w32::DWORD displayname(const std::u16string& name, std::u16string& out) = 0;
};

// The system's millisecond tick count and sleep, replaceable so that waits
// are tested without sleeping.
class serviceclock_i {
public:
    virtual ~serviceclock_i() = default;
    virtual w32::DWORD tickcount() = 0;
    virtual void sleep(w32::DWORD ms) = 0;
};

// The real clock (monotonic milliseconds, a real sleep).
serviceclock_i& systemclock();

// Connects to a manager: computer and database as OpenSCManager takes them
// (null for the local machine and the active database). Answers an error
// or fills `out`.
using serviceconnector = std::function<w32::DWORD(const std::u16string* computer, const std::u16string* database,
                                                  w32::DWORD access, std::unique_ptr<servicemanager_i>& out)>;

// --- systemd -----------------------------------------------------------------
//
// The system bus's org.freedesktop.systemd1.Manager. Computer names other
// than ".", "localhost" and the own host name fail with ERROR_BAD_NETPATH,
// a database other than "ServicesActive" with ERROR_DATABASE_DOES_NOT_EXIST.
// Display names are the units' Description; the account is the service's
// User. Start types: enabled units are automatic, masked ones disabled, all
// others on demand; setstarttype enables, disables or masks the unit file.
// Pending states report a wait hint of 1,000 ms. Changing the display name
// or the account would need a drop-in file: ERROR_NOT_SUPPORTED. Dependents
// come from RequiredBy, WantedBy and BoundBy.
serviceconnector systemdconnector();

// Service name -> unit name: "Spooler" is "cups.service" (names compared
// without case); a name with a unit suffix (".service", ".socket", ...) is
// kept; any other name gets ".service".
std::string systemdunitname(const std::u16string& service);
// Unit name -> service name: the reverse of the table, else the name
// without ".service".
std::u16string systemdservicename(const std::string& unit);
// ActiveState, SubState and the type of the unit's queued job ("" for none)
// -> a service state.
w32::DWORD systemdstate(const std::string& activestate, const std::string& substate, const std::string& jobtype);
// UnitFileState -> a start type.
w32::DWORD systemdstarttype(const std::string& unitfilestate);

// --- in memory ----------------------------------------------------------------
//
// A service manager held in memory, for tests: services with their
// configuration and dependencies, starts and stops that pass through their
// pending state for a set time on a manual clock, and a log of the starts
// and stops asked for. Stopping a service whose dependents still run fails
// with ERROR_DEPENDENT_SERVICES_RUNNING, as on Windows.
class manualclock_c : public serviceclock_i {
public:
    w32::DWORD tickcount() override { return now; }
    void sleep(w32::DWORD ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
    w32::DWORD now = 0;
    std::vector<w32::DWORD> sleeps;
};

class memoryservicemanager_c {
public:
    struct service {
        std::u16string displayname;
        serviceconfig config;  // displayname there is kept equal
        std::u16string password;
        std::vector<std::u16string> dependson;
        w32::DWORD state = SERVICE_STOPPED;
        w32::DWORD starttime = 0;  // ms a start stays pending
        w32::DWORD stoptime = 0;
        w32::DWORD waithint = 0;  // reported while pending
        w32::DWORD startfails = 0;  // a start ends stopped with this exit code
        bool markedfordelete = false;
        w32::DWORD deniedaccess = 0;  // rights an open refuses
        w32::DWORD queryfails = 0;    // an error every status query answers
        unsigned queries = 0;         // status queries asked
        // internal
        w32::DWORD pendingsince = 0;
        w32::DWORD exitcode = 0;
    };

    explicit memoryservicemanager_c(manualclock_c& clock) : clock_(clock) {}

    service& add(const std::u16string& name, std::vector<std::u16string> dependson = {},
                 w32::DWORD state = SERVICE_STOPPED);
    service* get(const std::u16string& name);
    // "start X" / "stop X" in the order asked.
    std::vector<std::string> log;

    // A connector to this manager (computer and database must be null).
    serviceconnector connector();

    // Brings a pending state to its end when its time is up.
    void settle(const std::u16string& key);
    std::map<std::u16string, service>& services() { return services_; }
    std::vector<std::u16string>& order() { return order_; }
    manualclock_c& clock() { return clock_; }

private:
    manualclock_c& clock_;
    std::map<std::u16string, service> services_;  // by lower-case name
    std::vector<std::u16string> order_;           // names as added
};

}  // namespace ulvhlps
