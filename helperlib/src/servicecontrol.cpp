// servicecontrol_c: the operations on services, their waits and the
// combined starts and stops with dependents, over a service manager.
#include "ulvhlps/servicecontrol.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "ansicut.h"
#include "w32/error.h"
#include "w32/text.h"

namespace ulvhlps {

namespace {

// Carries out operations on services given by name through a manager connection that open() must
// make first; without one they return 0. An operation opens the named service with the access
// rights it needs, makes its calls and lets the service object go again. Results are 1 or 0, with
// the reason for most failures left in the last error. Narrow overloads widen their strings and
// mostly forward to the wide ones. Waits measure time on the injected clock, and the combined
// operations walk a dependentlist_c, whose cursor is shared by everyone who uses that list.
constexpr w32::DWORD kSlice = 100;         // sleep step within a wait hint
constexpr w32::DWORD kStatusPoll = 1000;   // sleep step of waitforstatus
// Last error set by guarded for any exception other than std::bad_alloc.
constexpr w32::DWORD kUnexpected = 0x80040205;
constexpr w32::DWORD kOutOfMemoryHr = 0x8007000E;

// Built on the steady clock, so that setting the system time neither shortens nor lengthens a
// wait.
class realclock : public serviceclock_i {
public:
    w32::DWORD tickcount() override {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        // The cut to 32 bits makes the count wrap after about 49.7 days, so callers may only use
        // the unsigned difference of two counts, never compare the counts themselves.
        return static_cast<w32::DWORD>(ms.count());
    }
    void sleep(w32::DWORD ms) override {
        if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        else std::this_thread::yield();
    }
};

std::u16string widen(const char* s) { return w32::text::toWide(s, w32::CP_ACP); }

// Needs size >= 1, since size - 1 would wrap for 0; the callers refuse a zero size first. A size
// of 5 leaves four UTF-16 units for the text and one for the terminator, and longer text is cut
// without an error.
void copywide(const std::u16string& text, w32::WCHAR* buffer, w32::DWORD size) {
    std::size_t n = w32::text::utf16CutLength(text, size - 1);
    text.copy(buffer, n);
    buffer[n] = 0;
}

// The same contract as copywide, but the limit counts bytes after the conversion to ANSI, not
// characters.
void copyansi(const std::u16string& text, char* buffer, w32::DWORD size) {
    std::string a = detail::ansiprefix(text, size - 1);
    std::memcpy(buffer, a.data(), a.size());
    buffer[a.size()] = 0;
}

// Lets a caller set the error and leave in one statement, as in "return fail(e)".
int fail(w32::DWORD code) {
    w32::SetLastError(code);
    return 0;
}

// Runs an operation, turning what it throws into the operation's errors.
template <class F>
int guarded(w32::DWORD outofmemory, F f) {
    // Only what runs inside f is covered. Each operation passes its own out-of-memory code,
    // because some report the HRESULT form and others the plain Win32 error.
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return fail(outofmemory);
    } catch (...) {
        return fail(kUnexpected);
    }
}

// Null stays null, so the overloads keep "none" apart from "empty".
struct optwide {
    // get() points into this object's own text, so the object has to outlive the call that uses
    // the pointer. The overloads keep it as a local for that reason.
    explicit optwide(const char* s) : has(s != nullptr), text(s ? widen(s) : std::u16string()) {}
    const w32::WCHAR* get() const { return has ? text.c_str() : nullptr; }
    bool has;
    std::u16string text;
};

}  // namespace

// Built on first use and kept until the program ends, so the pointer that a servicecontrol_c
// stores to it stays valid.
serviceclock_i& systemclock() {
    static realclock clock;
    return clock;
}

servicecontrol_c::servicecontrol_c() : servicecontrol_c(systemdconnector(), systemclock()) {}

// The clock is kept by pointer and not owned: it must outlive this object. The connector is moved
// in and called anew by each open().
servicecontrol_c::servicecontrol_c(serviceconnector connector, serviceclock_i& clock)
    : m_connector(std::move(connector)), m_clock(&clock) {}

servicecontrol_c::~servicecontrol_c() { close(); }

// The old connection is dropped before anything else, so a failed open leaves the object closed
// and not on its former manager.
int servicecontrol_c::open(w32::DWORD access, const w32::WCHAR* computer, const w32::WCHAR* database) {
    m_manager.reset();
    std::u16string c = computer ? std::u16string(w32::text::view(computer)) : std::u16string();
    std::u16string d = database ? std::u16string(w32::text::view(database)) : std::u16string();
    std::unique_ptr<servicemanager_i> manager;
    // Null and empty names reach the connector as different things: a null pointer or a pointer to
    // an empty string. An object without a connector fails with ERROR_NOT_SUPPORTED.
    w32::DWORD e = m_connector ? m_connector(computer ? &c : nullptr, database ? &d : nullptr, access, manager)
                               : w32::ERROR_NOT_SUPPORTED;
    // Success without a manager is treated as a failure too, so m_manager is never set to null
    // here while 1 is returned.
    if (e || !manager) return fail(e ? e : w32::ERROR_NOT_SUPPORTED);
    m_manager = std::move(manager);
    return 1;
}

int servicecontrol_c::open(w32::DWORD access, const char* computer, const char* database) {
    optwide c(computer), d(database);
    return open(access, c.get(), d.get());
}

// May be called repeatedly or without a prior open; afterwards the operations fail until open()
// succeeds again.
void servicecontrol_c::close() { m_manager.reset(); }

// Expects a connection: m_manager is used unchecked, so every caller tests it first. On failure
// the last error is already set and callers just return 0. ERROR_INVALID_NAME is what callers that
// don't test the name themselves, such as querystatus, report for null.
int servicecontrol_c::openservice(const w32::WCHAR* name, w32::DWORD access, std::unique_ptr<service_i>& out) {
    if (!name) return fail(w32::ERROR_INVALID_NAME);
    w32::DWORD e = m_manager->open(std::u16string(w32::text::view(name)), access, out);
    if (e || !out) return fail(e ? e : w32::ERROR_SERVICE_DOES_NOT_EXIST);
    return 1;
}

namespace {
// Elapsed time is compared, not deadlines: a tick count that wraps during
// the wait does not end it early.
bool beforedeadline(serviceclock_i& clock, w32::DWORD begin, w32::DWORD timeout) {
    // The unsigned subtraction carries over the wrap: with begin 0xFFFFFF00 and a count of 0x100,
    // 512 ms have passed, so a time-out of 1000 still runs. A time-out of 0 is over at once.
    return timeout == w32::INFINITE || clock.tickcount() - begin < timeout;
}
}  // namespace

// The zero sleep after the slice gives other threads a further chance to run.
void servicecontrol_c::sleepslice() {
    m_clock->sleep(kSlice);
    m_clock->sleep(0);
}

// Sleeps in slices until `hint` ms after `start` or until the wait's
// time-out has passed; at least one slice, so that a service that reports
// no hint is still not polled without pause.
void servicecontrol_c::sleepforhint(w32::DWORD start, w32::DWORD hint, w32::DWORD begin, w32::DWORD timeout) {
    // The hint is rounded up to whole slices: if a slice takes exactly 100 ms, a hint of 250 ends
    // after 300. The time-out is likewise noticed only between slices.
    do {
        sleepslice();
    } while (m_clock->tickcount() - start < hint && beforedeadline(*m_clock, begin, timeout));
}

// Polls the service until it reaches `target` (0), reaches `giveup` (its
// exit code, else `giveuperror`), a query fails (that error) or the time-out
// passes (ERROR_TIMEOUT). While `pending` it sleeps within the wait hint,
// in any other state one slice.
w32::DWORD servicecontrol_c::waitforstate(service_i& service, servicestatus& status, w32::DWORD pending,
                                          w32::DWORD target, w32::DWORD giveup, w32::DWORD giveuperror,
                                          w32::DWORD begin, w32::DWORD timeout) {
    // The time is tested before the query, so a time-out of 0 yields ERROR_TIMEOUT without asking
    // the service at all. On return, status holds what the last successful query reported.
    while (beforedeadline(*m_clock, begin, timeout)) {
        if (w32::DWORD e = service.query(status)) return e;
        // Each query starts a new hint period from the current tick, so a service that keeps
        // reporting itself as pending is waited for until the overall time-out.
        if (status.state == pending) sleepforhint(m_clock->tickcount(), status.waithint, begin, timeout);
        else if (status.state == target) return 0;
        else if (status.state == giveup) return status.exitcode ? status.exitcode : giveuperror;
        else sleepslice();
    }
    return w32::ERROR_TIMEOUT;
}

// The query right is requested together with the start right because the wait polls through the
// same service object. A service that is already running is not a success here: the error from
// start() is passed on.
int servicecontrol_c::startservice(const w32::WCHAR* name, int wait, w32::DWORD timeout) {
    if (!m_manager) return fail(w32::ERROR_INVALID_HANDLE);
    if (!name) return fail(w32::ERROR_INVALID_PARAMETER);
    std::unique_ptr<service_i> service;
    if (!openservice(name, SERVICE_START | SERVICE_QUERY_STATUS, service)) return 0;
    if (w32::DWORD e = service->start()) return fail(e);
    // Without a wait, 1 means only that the start was accepted, and the last error is left as it
    // was.
    if (!wait) return 1;

    // The time-out counts from here, after start() has returned, so the time spent in that call is
    // not included.
    const w32::DWORD begin = m_clock->tickcount();
    servicestatus status;
    // A service that falls back to stopped failed to start: waiting on would never end.
    w32::DWORD error = waitforstate(*service, status, SERVICE_START_PENDING, SERVICE_RUNNING, SERVICE_STOPPED,
                                    w32::ERROR_SERVICE_NOT_ACTIVE, begin, timeout);
    // The service is released before the last error is set, so that nothing done during the
    // release can replace the result of the wait. After a successful wait the last error is 0.
    service.reset();
    w32::SetLastError(error);
    return error == 0;
}

int servicecontrol_c::startservice(const char* name, int wait, w32::DWORD timeout) {
    optwide n(name);
    return startservice(n.get(), wait, timeout);
}

// Stops only this service; a refusal because of running dependents comes back as the error from
// stop(). stopwithdependents takes care of those first.
int servicecontrol_c::stopservice(const w32::WCHAR* name, int wait, w32::DWORD timeout) {
    if (!m_manager) return fail(w32::ERROR_INVALID_HANDLE);
    if (!name) return fail(w32::ERROR_INVALID_PARAMETER);
    std::unique_ptr<service_i> service;
    if (!openservice(name, SERVICE_STOP | SERVICE_QUERY_STATUS, service)) return 0;
    servicestatus status;
    if (w32::DWORD e = service->stop(status)) return fail(e);
    if (!wait) return 1;

    const w32::DWORD begin = m_clock->tickcount();
    // stop() has already delivered a status, so its wait hint is slept through before the first
    // query. A service that reports stopped straight away goes directly to the polling.
    if (status.state == SERVICE_STOP_PENDING && beforedeadline(*m_clock, begin, timeout))
        sleepforhint(m_clock->tickcount(), status.waithint, begin, timeout);
    // A service that is running again did not stop: waiting on would never end.
    w32::DWORD error = waitforstate(*service, status, SERVICE_STOP_PENDING, SERVICE_STOPPED, SERVICE_RUNNING,
                                    w32::ERROR_SERVICE_REQUEST_TIMEOUT, begin, timeout);
    // Same order as in startservice: release first, then set the error.
    service.reset();
    w32::SetLastError(error);
    return error == 0;
}

int servicecontrol_c::stopservice(const char* name, int wait, w32::DWORD timeout) {
    optwide n(name);
    return stopservice(n.get(), wait, timeout);
}

// The checks run in the order connection, service, output pointer, so a missing service is
// reported even when state is null. On success the last error is not touched.
int servicecontrol_c::querystatus(const w32::WCHAR* name, w32::DWORD* state) {
    if (!m_manager) return fail(w32::ERROR_INVALID_HANDLE);
    std::unique_ptr<service_i> service;
    if (!openservice(name, SERVICE_QUERY_STATUS, service)) return 0;
    if (!state) return fail(w32::ERROR_INVALID_PARAMETER);
    servicestatus status;
    if (w32::DWORD e = service->query(status)) return fail(e);
    *state = status.state;
    return 1;
}

int servicecontrol_c::querystatus(const char* name, w32::DWORD* state) {
    optwide n(name);
    return querystatus(n.get(), state);
}

// Opens the service anew for every poll, through querystatus, and ignores wait hints. The first
// query is made whatever the time-out, so a state already reached succeeds at once.
int servicecontrol_c::waitforstatus(const w32::WCHAR* name, w32::DWORD wanted, w32::DWORD timeout) {
    const w32::DWORD begin = m_clock->tickcount();
    w32::DWORD state = 0;
    if (!querystatus(name, &state)) return 0;
    while (state != wanted) {
        // Tested after a query has missed the wanted state, and only a strictly longer time
        // counts. With a time-out of 1500 and polls at 0, 1000 and 2000 ms, the service may still
        // reach the state at 1800 and be seen at 2000; only then does the wait fail.
        if (timeout != w32::INFINITE && m_clock->tickcount() - begin > timeout) return fail(w32::ERROR_TIMEOUT);
        m_clock->sleep(kStatusPoll);
        m_clock->sleep(0);
        if (!querystatus(name, &state)) return 0;
    }
    return 1;
}

int servicecontrol_c::waitforstatus(const char* name, w32::DWORD wanted, w32::DWORD timeout) {
    optwide n(name);
    return waitforstatus(n.get(), wanted, timeout);
}

// A missing connection or bad argument returns 0 without setting an error, unlike most operations
// here. The manager itself is asked, so no service is opened and no service rights are needed.
int servicecontrol_c::getdisplayname(const w32::WCHAR* name, w32::WCHAR* buffer, w32::DWORD size) {
    if (!m_manager || !name || !buffer || !size) return 0;
    std::u16string text;
    if (w32::DWORD e = m_manager->displayname(std::u16string(w32::text::view(name)), text)) return fail(e);
    copywide(text, buffer, size);
    return 1;
}

// Has its own body instead of forwarding, so that the full name is converted and then cut once, by
// bytes.
int servicecontrol_c::getdisplayname(const char* name, char* buffer, w32::DWORD size) {
    if (!m_manager || !name || !buffer || !size) return 0;
    std::u16string text;
    if (w32::DWORD e = m_manager->displayname(widen(name), text)) return fail(e);
    copyansi(text, buffer, size);
    return 1;
}

int servicecontrol_c::setdisplayname(const w32::WCHAR* name, const w32::WCHAR* displayname) {
    if (!m_manager || !name || !displayname) return 0;
    std::unique_ptr<service_i> service;
    // openservice has already set the error when it returns 0.
    if (!openservice(name, SERVICE_CHANGE_CONFIG, service)) return 0;
    if (w32::DWORD e = service->setdisplayname(std::u16string(w32::text::view(displayname)))) return fail(e);
    return 1;
}

int servicecontrol_c::setdisplayname(const char* name, const char* displayname) {
    if (!name || !displayname) return 0;
    // Both widened temporaries live until the end of this statement, so their pointers stay valid
    // throughout the call.
    return setdisplayname(widen(name).c_str(), widen(displayname).c_str());
}

int servicecontrol_c::getstarttype(const w32::WCHAR* name, w32::DWORD* starttype) {
    if (!m_manager) return fail(w32::ERROR_INVALID_HANDLE);
    if (!name || !starttype) return fail(w32::ERROR_INVALID_PARAMETER);
    // The lambda's return values become the result of the method; a return inside it does not skip
    // anything outside.
    return guarded(kOutOfMemoryHr, [&] {
        std::unique_ptr<service_i> service;
        if (!openservice(name, SERVICE_QUERY_CONFIG, service)) return 0;
        serviceconfig config;
        if (w32::DWORD e = service->config(config)) return fail(e);
        *starttype = config.starttype;
        return 1;
    });
}

int servicecontrol_c::getstarttype(const char* name, w32::DWORD* starttype) {
    optwide n(name);
    return getstarttype(n.get(), starttype);
}

int servicecontrol_c::setstarttype(const w32::WCHAR* name, w32::DWORD starttype) {
    if (!m_manager) return fail(w32::ERROR_INVALID_HANDLE);
    if (!name) return fail(w32::ERROR_INVALID_PARAMETER);
    std::unique_ptr<service_i> service;
    if (!openservice(name, SERVICE_CHANGE_CONFIG, service)) return 0;
    // The value is passed on unchecked: the service object decides which start types are valid.
    if (w32::DWORD e = service->setstarttype(starttype)) return fail(e);
    return 1;
}

int servicecontrol_c::setstarttype(const char* name, w32::DWORD starttype) {
    optwide n(name);
    return setstarttype(n.get(), starttype);
}

int servicecontrol_c::getstartname(const w32::WCHAR* name, w32::WCHAR* buffer, w32::DWORD size) {
    if (!m_manager) return fail(w32::ERROR_INVALID_HANDLE);
    if (!name || !buffer || !size) return fail(w32::ERROR_INVALID_PARAMETER);
    return guarded(kOutOfMemoryHr, [&] {
        std::unique_ptr<service_i> service;
        if (!openservice(name, SERVICE_QUERY_CONFIG, service)) return 0;
        serviceconfig config;
        if (w32::DWORD e = service->config(config)) return fail(e);
        // A buffer that is too small gets a shortened name and still returns 1.
        copywide(config.startname, buffer, size);
        return 1;
    });
}

int servicecontrol_c::getstartname(const char* name, char* buffer, w32::DWORD size) {
    if (!m_manager) return fail(w32::ERROR_INVALID_HANDLE);
    if (!name || !buffer || !size) return fail(w32::ERROR_INVALID_PARAMETER);
    std::u16string wide(size, u'\0');  // an ANSI text of `size` bytes has at most that many characters
    // The wide call may itself cut the name, to size - 1 units, which loses nothing that would
    // have fitted into size - 1 bytes.
    if (!getstartname(widen(name).c_str(), wide.data(), size)) return 0;
    copyansi(std::u16string(w32::text::view(wide.c_str())), buffer, size);
    return 1;
}

// All three texts are required: null is refused, while an empty string is passed on to the service
// object as a value.
int servicecontrol_c::setaccount(const w32::WCHAR* name, const w32::WCHAR* account, const w32::WCHAR* password) {
    if (!m_manager) return fail(w32::ERROR_INVALID_HANDLE);
    if (!name || !account || !password) return fail(w32::ERROR_INVALID_PARAMETER);
    std::unique_ptr<service_i> service;
    if (!openservice(name, SERVICE_CHANGE_CONFIG, service)) return 0;
    if (w32::DWORD e = service->setaccount(std::u16string(w32::text::view(account)),
                                           std::u16string(w32::text::view(password))))
        return fail(e);
    return 1;
}

int servicecontrol_c::setaccount(const char* name, const char* account, const char* password) {
    optwide n(name), a(account), p(password);
    return setaccount(n.get(), a.get(), p.get());
}

// There is no direct question for this, so the answer is drawn from the error of a start attempt.
// A result of 0 covers both "not marked" and "could not find out"; the last error tells them
// apart.
int servicecontrol_c::ismarkedfordelete(const w32::WCHAR* name) {
    if (!m_manager) return fail(w32::ERROR_INVALID_HANDLE);
    return guarded(w32::ERROR_OUTOFMEMORY, [&] {
        std::unique_ptr<service_i> service;
        if (!openservice(name, SERVICE_ALL_ACCESS, service)) return 0;
        serviceconfig config;
        if (w32::DWORD e = service->config(config)) return fail(e);
        // Only a disabled service is probed, because there the start is expected to be refused and
        // the probe leaves the service as it was.
        if (config.starttype != SERVICE_DISABLED) return fail(w32::ERROR_SERVICE_DISABLED);
        w32::DWORD e = service->start();
        if (e == ERROR_SERVICE_MARKED_FOR_DELETE) return 1;
        // The refusal code is kept as the last error, normally ERROR_SERVICE_DISABLED for a
        // service that is not marked. A start that went through is reported as
        // ERROR_SERVICE_ALREADY_RUNNING.
        return fail(e ? e : w32::ERROR_SERVICE_ALREADY_RUNNING);
    });
}

int servicecontrol_c::ismarkedfordelete(const char* name) {
    optwide n(name);
    return ismarkedfordelete(n.get());
}

namespace {
// On success the caller owns *out and gives it back through freedependents; on failure *out is not
// written.
int makedependents(servicemanager_i* manager, dependentlist_c** out, const w32::WCHAR* name, w32::DWORD stateclass,
                   int wide) {
    if (!manager) return fail(w32::ERROR_INVALID_HANDLE);
    if (!out || !name) return fail(w32::ERROR_INVALID_PARAMETER);
    // The Win32 classes are active (1), inactive (2) and both (3), so one range test covers all
    // valid values.
    if (stateclass < SERVICE_ACTIVE || stateclass > SERVICE_STATE_ALL) return fail(w32::ERROR_INVALID_PARAMETER);
    return guarded(w32::ERROR_OUTOFMEMORY, [&] {
        std::unique_ptr<service_i> service;
        w32::DWORD e = manager->open(std::u16string(w32::text::view(name)), SERVICE_ENUMERATE_DEPENDENTS, service);
        if (e || !service) return fail(e ? e : w32::ERROR_SERVICE_DOES_NOT_EXIST);
        // Held by a unique_ptr until release(), so a failing or throwing dependents() call does
        // not leak the list.
        auto list = std::make_unique<dependentlist_c>();
        if (w32::DWORD d = service->dependents(stateclass, list->entries)) return fail(d);
        list->count = static_cast<int>(list->entries.size());
        list->cursor = 0;
        // Records which overload made the list; walk refuses the getters of the other width.
        list->wide = wide;
        *out = list.release();
        return 1;
    });
}
}  // namespace

int servicecontrol_c::getdependents(dependentlist_c** out, const w32::WCHAR* name, w32::DWORD stateclass) {
    return makedependents(m_manager.get(), out, name, stateclass, 1);
}

// Differs from the wide overload only in the width mark; the entries are stored as UTF-16 in both
// cases.
int servicecontrol_c::getdependents(dependentlist_c** out, const char* name, w32::DWORD stateclass) {
    optwide n(name);
    return makedependents(m_manager.get(), out, n.get(), stateclass, 0);
}

// The entry at the cursor, then the cursor moves by `step`. `wide` is the
// width of the caller's overload; -1 accepts a list of either.
int servicecontrol_c::walk(dependentlist_c* list, std::u16string* out, int step, int wide) {
    if (!list) return fail(w32::ERROR_INVALID_PARAMETER);
    if (wide >= 0 && list->wide != wide) return fail(w32::ERROR_INVALID_HANDLE);
    // Tested against both count and the real number of entries, so the index stays inside the
    // vector even if the two differ. Walking off an end leaves the cursor outside: after three
    // forward steps over three entries it is 3, and both directions report ERROR_NO_MORE_ITEMS
    // until setdependentcursor is called.
    if (list->cursor < 0 || list->cursor >= list->count ||
        list->cursor >= static_cast<int>(list->entries.size()))
        return fail(w32::ERROR_NO_MORE_ITEMS);
    *out = list->entries[static_cast<std::size_t>(list->cursor)].name;
    list->cursor += step;
    w32::SetLastError(0);
    return 1;
}

int servicecontrol_c::getnextdependent(dependentlist_c* list, w32::WCHAR* buffer, w32::DWORD size) {
    // Checked before walk, so a bad buffer does not use up an entry.
    if (!buffer || !size) return fail(w32::ERROR_INVALID_PARAMETER);
    std::u16string name;
    if (!walk(list, &name, 1, 1)) return 0;
    copywide(name, buffer, size);
    return 1;
}

int servicecontrol_c::getnextdependent(dependentlist_c* list, char* buffer, w32::DWORD size) {
    if (!buffer || !size) return fail(w32::ERROR_INVALID_PARAMETER);
    std::u16string name;
    if (!walk(list, &name, 1, 0)) return 0;
    copyansi(name, buffer, size);
    return 1;
}

int servicecontrol_c::getpreviousdependent(dependentlist_c* list, w32::WCHAR* buffer, w32::DWORD size) {
    if (!buffer || !size) return fail(w32::ERROR_INVALID_PARAMETER);
    std::u16string name;
    // Returns the entry at the cursor and then steps back. After one getnextdependent from the
    // start of a longer list the cursor is 1, so this gives entry 1, not entry 0 again.
    if (!walk(list, &name, -1, 1)) return 0;
    copywide(name, buffer, size);
    return 1;
}

int servicecontrol_c::getpreviousdependent(dependentlist_c* list, char* buffer, w32::DWORD size) {
    if (!buffer || !size) return fail(w32::ERROR_INVALID_PARAMETER);
    std::u16string name;
    if (!walk(list, &name, -1, 0)) return 0;
    copyansi(name, buffer, size);
    return 1;
}

void servicecontrol_c::setdependentcursor(dependentlist_c* list, int last) {
    // For an empty list the last position is -1, which walk reports as the end, so callers need no
    // special case.
    if (list) list->cursor = last ? list->count - 1 : 0;
}

void servicecontrol_c::freedependents(dependentlist_c* list) { delete list; }

// Whether the service is in `state` now: 1 yes, 0 no, -1 when it cannot be
// asked (no connection, no such service: that error is set).
int servicecontrol_c::isinstate(const w32::WCHAR* name, w32::DWORD state) {
    // With a time-out of 0, waitforstatus fails with ERROR_TIMEOUT when the service could be asked
    // but is in another state; any other error means that the question itself failed.
    if (waitforstatus(name, state, 0)) return 1;
    return w32::GetLastError() == w32::ERROR_TIMEOUT ? 0 : -1;
}

// Starts the service first and then its dependents, since they need it. The time-out applies to
// each service separately: three services with 30000 ms each may take about 90 seconds. Services
// not in the stopped state are passed over.
int servicecontrol_c::startwithdependents(const w32::WCHAR* name, dependentlist_c* list, int wait,
                                          w32::DWORD timeout) {
    int stopped = isinstate(name, SERVICE_STOPPED);
    if (stopped < 0 || (stopped && !startservice(name, wait, timeout))) return 0;
    dependentlist_c* mine = nullptr;
    // Without a list from the caller, all inactive dependents are fetched and started. Only that
    // list goes into mine, so the release at the end never frees the caller's.
    if (!list) {
        // No dependents is an empty list; a failure here is a failure.
        if (!getdependents(&mine, name, SERVICE_INACTIVE)) return 0;
        list = mine;
    }
    // Dependents are listed in the reverse of their start order. The walk
    // takes a list of either width, so the narrow overload can hand in its own.
    int result = 1;
    // Sets the cursor itself, so the position in which a caller hands over the list does not
    // matter.
    setdependentcursor(list, 1);
    std::u16string dependent;
    while (walk(list, &dependent, -1, -1)) {
        int off = isinstate(dependent.c_str(), SERVICE_STOPPED);
        if (off < 0 || (off && !startservice(dependent.c_str(), wait, timeout))) {
            result = 0;
            break;
        }
    }
    // A completed walk leaves ERROR_NO_MORE_ITEMS behind, which must not look like a failure.
    // After a real failure the error of the failed step is kept.
    if (result) w32::SetLastError(0);
    freedependents(mine);
    return result;
}

int servicecontrol_c::startwithdependents(const char* name, dependentlist_c* list, int wait, w32::DWORD timeout) {
    optwide n(name);
    return startwithdependents(n.get(), list, wait, timeout);
}

// Stops the dependents in list order, the reverse of their start order, and the service itself
// last, because it cannot stop while they run. After a failure, dependents already stopped stay
// stopped.
int servicecontrol_c::stopwithdependents(const w32::WCHAR* name, dependentlist_c** out, int wait,
                                         w32::DWORD timeout) {
    // Cleared first, so the caller finds null after any failure and has nothing to free.
    if (out) *out = nullptr;
    dependentlist_c* list = nullptr;
    if (!getdependents(&list, name, SERVICE_ACTIVE)) return 0;
    setdependentcursor(list, 0);
    std::u16string dependent;
    while (walk(list, &dependent, 1, -1)) {
        int running = isinstate(dependent.c_str(), SERVICE_RUNNING);
        if (running < 0 || (running && !stopservice(dependent.c_str(), wait, timeout))) {
            freedependents(list);
            return 0;
        }
    }
    int running = isinstate(name, SERVICE_RUNNING);
    if (running < 0 || (running && !stopservice(name, wait, timeout))) {
        freedependents(list);
        return 0;
    }
    w32::SetLastError(0);
    // The caller receives the dependents that were active before the stop and owns the list;
    // passing it to startwithdependents brings back just those.
    if (out) *out = list;
    else freedependents(list);
    return 1;
}

int servicecontrol_c::stopwithdependents(const char* name, dependentlist_c** out, int wait, w32::DWORD timeout) {
    optwide n(name);
    return stopwithdependents(n.get(), out, wait, timeout);
}

// The list carries the earlier state from the stop to the start, so dependents that were inactive
// before are not started. If the stop fails, no start is attempted and no list is left to free.
int servicecontrol_c::restartwithdependents(const w32::WCHAR* name, int wait, w32::DWORD timeout) {
    dependentlist_c* list = nullptr;
    if (!stopwithdependents(name, &list, wait, timeout)) return 0;
    int result = startwithdependents(name, list, wait, timeout);
    freedependents(list);
    return result;
}

int servicecontrol_c::restartwithdependents(const char* name, int wait, w32::DWORD timeout) {
    optwide n(name);
    return restartwithdependents(n.get(), wait, timeout);
}

}  // namespace ulvhlps
