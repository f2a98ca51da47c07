// ulvhlps::servicecontrol_c: drives services through one connection to a
// service manager: starts and stops a service and waits for it, starts and
// stops it together with the services that depend on it, asks its state and
// configuration, and changes its display name, start type and account.
//
// Contract: every operation comes as a wide overload and a narrow one (ANSI
// text, converted, same behaviour). Results are 1 for success and 0 for
// failure with the reason in the thread's last error; nothing is thrown or
// logged. Each operation on a named service opens it for the rights it
// needs and closes it before returning; the object holds only the manager
// connection. Without a connection the operations fail with
// ERROR_INVALID_HANDLE (getdisplayname and setdisplayname set no error).
//
// Waits poll the manager on the object's clock: 100 ms slices within a
// pending service's wait hint in startservice and stopservice, 1,000 ms in
// waitforstatus; a time-out of 0xFFFFFFFF means none. A start or stop wait
// also ends when the service falls back to where it came from (stopped
// while waiting to run, running while waiting to stop). No locking: one
// object belongs to one thread at a time.
#pragma once

#include <memory>
#include <vector>

#include "ulvhlps/servicemanager.h"

namespace ulvhlps {

// The dependents of a service, made by getdependents and owned by the
// caller, who frees it with freedependents.
struct dependentlist_c {
    int count = 0;
    int cursor = 0;
    int wide = 0;  // 1 when made by the wide overload
    std::vector<dependententry> entries;
};

class servicecontrol_c {
public:
    // The systemd manager and the real clock.
    servicecontrol_c();
    // Another manager and clock (tests); the clock must outlive the object.
    servicecontrol_c(serviceconnector connector, serviceclock_i& clock);
    ~servicecontrol_c();
    servicecontrol_c(const servicecontrol_c&) = delete;
    servicecontrol_c& operator=(const servicecontrol_c&) = delete;

    // Connects with the given rights (computer and database null for the
    // local active database); a second open replaces the connection.
    int open(w32::DWORD access, const w32::WCHAR* computer, const w32::WCHAR* database);
    int open(w32::DWORD access, const char* computer, const char* database);
    void close();

    // Without `wait` the result is that of the request
    // (ERROR_SERVICE_ALREADY_RUNNING, ERROR_SERVICE_NOT_ACTIVE, ...); with it,
    // 1 once the service runs / has stopped, 0 with ERROR_TIMEOUT when the
    // time-out passes first.
    int startservice(const w32::WCHAR* name, int wait, w32::DWORD timeout);
    int startservice(const char* name, int wait, w32::DWORD timeout);
    int stopservice(const w32::WCHAR* name, int wait, w32::DWORD timeout);
    int stopservice(const char* name, int wait, w32::DWORD timeout);

    int querystatus(const w32::WCHAR* name, w32::DWORD* state);
    int querystatus(const char* name, w32::DWORD* state);
    // 1 when the service is or gets into the state within the time-out.
    int waitforstatus(const w32::WCHAR* name, w32::DWORD state, w32::DWORD timeout);
    int waitforstatus(const char* name, w32::DWORD state, w32::DWORD timeout);

    // Display name cut to the buffer (size in characters). Null arguments
    // or a zero size give 0 and set no error.
    int getdisplayname(const w32::WCHAR* name, w32::WCHAR* buffer, w32::DWORD size);
    int getdisplayname(const char* name, char* buffer, w32::DWORD size);
    int setdisplayname(const w32::WCHAR* name, const w32::WCHAR* displayname);
    int setdisplayname(const char* name, const char* displayname);

    int getstarttype(const w32::WCHAR* name, w32::DWORD* starttype);
    int getstarttype(const char* name, w32::DWORD* starttype);
    int setstarttype(const w32::WCHAR* name, w32::DWORD starttype);
    int setstarttype(const char* name, w32::DWORD starttype);
    // The log-on account cut to the buffer ("" when none is named).
    int getstartname(const w32::WCHAR* name, w32::WCHAR* buffer, w32::DWORD size);
    int getstartname(const char* name, char* buffer, w32::DWORD size);
    int setaccount(const w32::WCHAR* name, const w32::WCHAR* account, const w32::WCHAR* password);
    int setaccount(const char* name, const char* account, const char* password);

    // 1 when the service is deleted but still held open elsewhere; probes a
    // disabled service by starting it (0 with ERROR_SERVICE_DISABLED for any
    // other start type).
    int ismarkedfordelete(const w32::WCHAR* name);
    int ismarkedfordelete(const char* name);

    // Dependents in a state class (SERVICE_ACTIVE, SERVICE_INACTIVE,
    // SERVICE_STATE_ALL) into a new list with its cursor at 0.
    int getdependents(dependentlist_c** out, const w32::WCHAR* name, w32::DWORD stateclass);
    int getdependents(dependentlist_c** out, const char* name, w32::DWORD stateclass);
    // The service name at the cursor, cut to the buffer; the cursor moves up
    // (next) or down (previous). ERROR_NO_MORE_ITEMS outside the list,
    // ERROR_INVALID_HANDLE for a list of the other width; last error 0 on success.
    static int getnextdependent(dependentlist_c* list, w32::WCHAR* buffer, w32::DWORD size);
    static int getnextdependent(dependentlist_c* list, char* buffer, w32::DWORD size);
    static int getpreviousdependent(dependentlist_c* list, w32::WCHAR* buffer, w32::DWORD size);
    static int getpreviousdependent(dependentlist_c* list, char* buffer, w32::DWORD size);
    // Cursor to the first entry (last 0) or the last one.
    static void setdependentcursor(dependentlist_c* list, int last);
    static void freedependents(dependentlist_c* list);

    // Starts the service if stopped, then the given (or its inactive)
    // dependents from last to first (start order). 0 at the first failure,
    // with its error: also without a connection and for a service (or a
    // listed dependent) that does not exist. No dependents is success.
    int startwithdependents(const w32::WCHAR* name, dependentlist_c* list, int wait, w32::DWORD timeout);
    int startwithdependents(const char* name, dependentlist_c* list, int wait, w32::DWORD timeout);
    // Stops the running active dependents from first to last, then the
    // service; on success `out` (when given) receives the list of dependents
    // that were active. Fails as startwithdependents does.
    int stopwithdependents(const w32::WCHAR* name, dependentlist_c** out, int wait, w32::DWORD timeout);
    int stopwithdependents(const char* name, dependentlist_c** out, int wait, w32::DWORD timeout);
    // Stops with dependents, then starts the service and exactly those again.
    int restartwithdependents(const w32::WCHAR* name, int wait, w32::DWORD timeout);
    int restartwithdependents(const char* name, int wait, w32::DWORD timeout);

private:
    int openservice(const w32::WCHAR* name, w32::DWORD access, std::unique_ptr<service_i>& out);
    void sleepslice();
    int isinstate(const w32::WCHAR* name, w32::DWORD state);
    void sleepforhint(w32::DWORD start, w32::DWORD hint, w32::DWORD begin, w32::DWORD timeout);
    w32::DWORD waitforstate(service_i& service, servicestatus& status, w32::DWORD pending, w32::DWORD target,
                            w32::DWORD giveup, w32::DWORD giveuperror, w32::DWORD begin, w32::DWORD timeout);
    static int walk(dependentlist_c* list, std::u16string* out, int step, int wide);

    serviceconnector m_connector;
    serviceclock_i* m_clock;
    std::unique_ptr<servicemanager_i> m_manager;  // the manager connection; null when not connected
};

}  // namespace ulvhlps
