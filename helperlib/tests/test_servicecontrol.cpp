// servicecontrol_c against the in-memory manager on a manual clock (waits
// take no real time), and the parts of the systemd backend that need no
// running systemd.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ulvhlps/hlp.h"
#include "ulvhlps/servicecontrol.h"
#include "w32/error.h"
#include "w32/registry.h"

using namespace ulvhlps;
using w32::DWORD;

namespace {

// A typed null. The calls have narrow and wide overloads, and a bare nullptr would fit both and
// not compile.
const w32::WCHAR* const kNone = nullptr;

// Fixture with a connected servicecontrol_c on top of the in-memory manager. Nothing here sleeps
// for real: the clock records each sleep and moves its own time on.
class Services : public ::testing::Test {
protected:
    Services() : manager(clock), sc(manager.connector(), clock) {}
    void SetUp() override { ASSERT_EQ(sc.open(SC_MANAGER_ALL_ACCESS, kNone, kNone), 1); }

    // get() is followed without a check, so the name must have been added before.
    DWORD state(const char16_t* name) { return manager.get(name)->state; }
    // Every sleep of a start or stop wait is a 100 ms slice followed by a zero sleep.
    bool onlyslices(std::size_t from = 0) const {
        // Counted from the starting index, even places must hold 100 and odd ones 0. An empty list
        // passes too, so callers also check the time or the number of sleeps.
        for (std::size_t i = from; i < clock.sleeps.size(); ++i)
            if (clock.sleeps[i] != ((i - from) % 2 ? 0u : 100u)) return false;
        return true;
    }

    // Members are built in the order they are declared. The manager needs the clock, and sc needs
    // both, so this order has to stay.
    manualclock_c clock;
    memoryservicemanager_c manager;
    servicecontrol_c sc;
};

TEST_F(Services, WithoutConnectionOrName) {
    // Shares the manager but is not opened, so the failures below come from the missing connection
    // and not from a missing service.
    servicecontrol_c idle(manager.connector(), clock);
    manager.add(u"Spooler");
    EXPECT_EQ(idle.startservice(u"Spooler", 0, 0), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_HANDLE);
    DWORD st;
    EXPECT_EQ(idle.querystatus(u"Spooler", &st), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_HANDLE);
    w32::WCHAR buf[8];
    // A marker value. Unlike the two calls above, the display name calls report a missing
    // connection by their result alone and leave the last error as it was.
    w32::SetLastError(77);
    EXPECT_EQ(idle.getdisplayname(u"Spooler", buf, 8), 0);
    EXPECT_EQ(idle.setdisplayname(u"Spooler", u"x"), 0);
    EXPECT_EQ(w32::GetLastError(), 77u);

    EXPECT_EQ(sc.startservice(kNone, 0, 0), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(sc.querystatus(u"Spooler", nullptr), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(sc.startservice(u"NoSuch", 0, 0), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_SERVICE_DOES_NOT_EXIST);

    // The connector serves the local machine only; a foreign machine name is a bad network path.
    EXPECT_EQ(idle.open(SC_MANAGER_ALL_ACCESS, u"otherhost", kNone), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_BAD_NETPATH);
}

TEST_F(Services, RequestsWithoutWait) {
    manager.add(u"Spooler", {}, SERVICE_RUNNING);
    manager.add(u"Idle");
    // The second argument is the wait flag. With 0 the request is only sent, and the 30000 ms have
    // no effect.
    EXPECT_EQ(sc.startservice(u"Spooler", 0, 30000), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_SERVICE_ALREADY_RUNNING);
    EXPECT_EQ(sc.stopservice(u"Idle", 0, 30000), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_EQ(sc.startservice("Idle", 0, 30000), 1);  // narrow overload
    EXPECT_EQ(state(u"Idle"), SERVICE_RUNNING);
    // Denies just the stop right, so that the service can be found but not stopped.
    manager.get(u"Idle")->deniedaccess = SERVICE_STOP;
    EXPECT_EQ(sc.stopservice(u"Idle", 0, 0), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_ACCESS_DENIED);
    // None of these calls may have waited, whether it succeeded or failed.
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(Services, StartWaitSleepsInSlicesWithinTheWaitHint) {
    auto& s = manager.add(u"Spooler");
    s.starttime = 1000;
    s.waithint = 300;
    EXPECT_EQ(sc.startservice(u"Spooler", 1, 30000), 1);
    // Success also clears the last error, so no code from a query during the wait is left behind.
    EXPECT_EQ(w32::GetLastError(), 0u);
    EXPECT_EQ(clock.now, 1200u);  // queries at 0, 300, 600, 900, 1200
    EXPECT_EQ(s.queries, 5u);
    EXPECT_TRUE(onlyslices());
    // Four waits of 300 ms lie between the five queries. Each is cut into three 100 ms slices with
    // a zero sleep after each, so 4 * 3 * 2 = 24.
    EXPECT_EQ(clock.sleeps.size(), 24u);
}

TEST_F(Services, StartWaitEnds) {
    // One way for a start wait to end. maxnow is the latest time the manual clock may show
    // afterwards, which bounds how far a wait may overrun.
    struct tc {
        const char* what;
        DWORD starttime, startfails, timeout;
        int result;
        DWORD error;
        DWORD maxnow;
    };
    // A time-out of 500 may end as late as 600, one slice of the 100 ms hint further. The infinite
    // wait in the third row has to end because the service reports its failure, as no time-out
    // would ever stop it.
    const tc cases[] = {
        {"time-out 0 asks but never queries", 1000, 0, 0, 0, w32::ERROR_TIMEOUT, 0},
        {"time-out passes first", 5000, 0, 500, 0, w32::ERROR_TIMEOUT, 600},
        {"failed start with no time-out", 300, ERROR_SERVICE_SPECIFIC_ERROR, w32::INFINITE, 0,
         ERROR_SERVICE_SPECIFIC_ERROR, 400},
        {"instant start", 0, 0, w32::INFINITE, 1, 0, 0},
    };
    for (const auto& c : cases) {
        // Each row gets its own clock and manager, so that time starts at 0 and the log holds the
        // requests of that row alone.
        manualclock_c clk;
        memoryservicemanager_c m(clk);
        servicecontrol_c control(m.connector(), clk);
        ASSERT_EQ(control.open(SC_MANAGER_ALL_ACCESS, kNone, kNone), 1);
        auto& s = m.add(u"Svc");
        s.starttime = c.starttime;
        s.startfails = c.startfails;
        s.waithint = 100;
        EXPECT_EQ(control.startservice(u"Svc", 1, c.timeout), c.result) << c.what;
        EXPECT_EQ(w32::GetLastError(), c.error) << c.what;
        EXPECT_LE(clk.now, c.maxnow) << c.what;
        // The start request goes out once in each row, even with time-out 0.
        EXPECT_EQ(m.log, std::vector<std::string>{"start Svc"}) << c.what;
        if (c.timeout == 0) {
            EXPECT_EQ(s.queries, 0u) << c.what;
        }
    }
}

TEST_F(Services, WaitsSurviveTickCountWrap) {
    // 256 ms before the 32-bit tick count wraps. The 1000 ms start ends after the wrap, near tick
    // 744. Elapsed time must be taken as an unsigned difference: an end time of start + 30000
    // would wrap to a small number and look long past.
    clock.now = 0xFFFFFF00u;
    auto& s = manager.add(u"Spooler");
    s.starttime = 1000;
    EXPECT_EQ(sc.startservice(u"Spooler", 1, 30000), 1);
    EXPECT_EQ(state(u"Spooler"), SERVICE_RUNNING);
}

TEST_F(Services, StopWaitSleepsForTheHintBeforeItsFirstQuery) {
    auto& s = manager.add(u"Spooler", {}, SERVICE_RUNNING);
    s.stoptime = 250;
    s.waithint = 1000;
    EXPECT_EQ(sc.stopservice(u"Spooler", 1, 30000), 1);
    // The service has stopped after 250 ms, but the wait sleeps through the full hint of 1000 ms
    // before it looks. A large hint thus delays the result, and saves queries.
    EXPECT_EQ(s.queries, 1u);  // the one after the hint found it stopped
    EXPECT_EQ(clock.now, 1000u);
    EXPECT_TRUE(onlyslices());

    // Set back by hand for the second half. The stop now needs 10 seconds against a time-out of 2.
    s.state = SERVICE_RUNNING;
    s.stoptime = 10000;
    EXPECT_EQ(sc.stopservice(u"Spooler", 1, 2000), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_TIMEOUT);
}

TEST_F(Services, WaitForStatus) {
    auto& s = manager.add(u"Spooler", {}, SERVICE_RUNNING);
    // The state is looked at before the first sleep, so a service that is already there succeeds
    // even with time-out 0.
    EXPECT_EQ(sc.waitforstatus(u"Spooler", SERVICE_RUNNING, 0), 1);
    EXPECT_TRUE(clock.sleeps.empty());

    // Time-out 0 on another state: one look after one poll, then the time-out.
    EXPECT_EQ(sc.waitforstatus(u"Spooler", SERVICE_STOPPED, 0), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_TIMEOUT);
    EXPECT_EQ(clock.sleeps, (std::vector<DWORD>{1000, 0}));

    clock.sleeps.clear();
    s.state = SERVICE_STOP_PENDING;
    s.stoptime = 2500;
    // The pending state is set by hand, so its start has to be set as well; the clock already
    // stands at 1000 from the wait above.
    s.pendingsince = clock.now;
    EXPECT_EQ(sc.waitforstatus(u"Spooler", SERVICE_STOPPED, 10000), 1);
    // Polls come every second. After 1000 and 2000 ms the stop is still pending, and at 3000 ms
    // the 2500 have passed, so three sleeps are recorded.
    EXPECT_EQ(clock.sleeps, (std::vector<DWORD>{1000, 0, 1000, 0, 1000, 0}));

    // An error of the query itself ends the wait at once and is passed on; it must not be turned
    // into a time-out.
    s.queryfails = w32::ERROR_ACCESS_DENIED;
    EXPECT_EQ(sc.waitforstatus(u"Spooler", SERVICE_STOPPED, 10000), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_ACCESS_DENIED);
}

// Adds a small tree: FaxArchive needs FaxQueue, which needs Spooler, and PrintTools needs Spooler
// directly but is stopped.
class Dependents : public Services {
protected:
    void SetUp() override {
        // Opens the connection. Without this call every test of this class would fail with an
        // invalid handle.
        Services::SetUp();
        manager.add(u"Spooler", {}, SERVICE_RUNNING);
        // Written in lower case on purpose: names of dependencies match whatever their case.
        manager.add(u"FaxQueue", {u"spooler"}, SERVICE_RUNNING);
        manager.add(u"FaxArchive", {u"FaxQueue"}, SERVICE_RUNNING);
        manager.add(u"PrintTools", {u"Spooler"});  // stopped
    }
};

TEST_F(Dependents, ListsInReverseStartOrderByStateClass) {
    dependentlist_c* list = nullptr;
    // FaxArchive depends on Spooler only through FaxQueue and is listed all the same. It comes
    // first, since it has to stop before FaxQueue can.
    ASSERT_EQ(sc.getdependents(&list, u"Spooler", SERVICE_ACTIVE), 1);
    EXPECT_EQ(list->count, 2);
    EXPECT_EQ(list->cursor, 0);
    w32::WCHAR name[32];
    ASSERT_EQ(servicecontrol_c::getnextdependent(list, name, 32), 1);
    EXPECT_EQ(w32::GetLastError(), 0u);
    EXPECT_EQ(std::u16string(name), u"FaxArchive");
    // A short buffer still counts as success, and the cursor moves on; the cut name is not offered
    // again.
    ASSERT_EQ(servicecontrol_c::getnextdependent(list, name, 4), 1);
    EXPECT_EQ(std::u16string(name), u"Fax");  // cut to the buffer
    EXPECT_EQ(servicecontrol_c::getnextdependent(list, name, 32), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_NO_MORE_ITEMS);
    servicecontrol_c::setdependentcursor(list, 1);
    // The previous call hands out the entry at the cursor itself, here index 1, and not the one
    // before it.
    ASSERT_EQ(servicecontrol_c::getpreviousdependent(list, name, 32), 1);
    EXPECT_EQ(std::u16string(name), u"FaxQueue");
    char narrow[32];
    // A list remembers whether it was made by the narrow or the wide call, and its names can be
    // read only in that form.
    EXPECT_EQ(servicecontrol_c::getnextdependent(list, narrow, 32), 0);  // wide list, narrow call
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_HANDLE);
    EXPECT_EQ(servicecontrol_c::getnextdependent(nullptr, name, 32), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_PARAMETER);
    // The caller owns the list and has to free it before the pointer is used for the next one.
    servicecontrol_c::freedependents(list);

    ASSERT_EQ(sc.getdependents(&list, "Spooler", SERVICE_STATE_ALL), 1);
    EXPECT_EQ(list->count, 3);
    EXPECT_EQ(list->wide, 0);
    EXPECT_EQ(servicecontrol_c::getnextdependent(list, name, 32), 0);  // narrow list, wide call
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_HANDLE);
    ASSERT_EQ(servicecontrol_c::getnextdependent(list, narrow, 32), 1);
    EXPECT_STREQ(narrow, "PrintTools");
    servicecontrol_c::freedependents(list);

    ASSERT_EQ(sc.getdependents(&list, u"FaxArchive", SERVICE_STATE_ALL), 1);
    // No dependents is a success with an empty list, so the caller gets something to free here
    // too.
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(servicecontrol_c::getnextdependent(list, name, 32), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_NO_MORE_ITEMS);
    // Index 1 does not exist in an empty list; reading from there must end cleanly with "no more
    // items".
    servicecontrol_c::setdependentcursor(list, 1);
    EXPECT_EQ(servicecontrol_c::getpreviousdependent(list, name, 32), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_NO_MORE_ITEMS);
    servicecontrol_c::freedependents(list);

    EXPECT_EQ(sc.getdependents(nullptr, u"Spooler", SERVICE_ACTIVE), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_PARAMETER);
}

TEST_F(Dependents, RestartStopsDependentsFirstAndStartsThemAfter) {
    // Stops and starts take time here, so the calls succeed only if each step waits for the one
    // before: the manager refuses to stop a service whose dependents are still stopping.
    for (const char16_t* n : {u"Spooler", u"FaxQueue", u"FaxArchive"}) {
        manager.get(n)->stoptime = 500;
        manager.get(n)->starttime = 700;
        manager.get(n)->waithint = 200;
    }
    EXPECT_EQ(sc.restartwithdependents(u"Spooler", 1, 30000), 1);
    // The dependents stop in list order and start in the reverse of it, with Spooler in the
    // middle. The list has to be taken before the first stop, as afterwards none of them would
    // count as active.
    EXPECT_EQ(manager.log, (std::vector<std::string>{"stop FaxArchive", "stop FaxQueue", "stop Spooler",
                                                     "start Spooler", "start FaxQueue", "start FaxArchive"}));
    EXPECT_EQ(state(u"Spooler"), SERVICE_RUNNING);
    EXPECT_EQ(state(u"FaxArchive"), SERVICE_RUNNING);
    EXPECT_EQ(state(u"PrintTools"), SERVICE_STOPPED);  // was not active, stays so
}

TEST_F(Dependents, StartOnRunningServiceStartsInactiveDependents) {
    // That Spooler already runs is no failure here. No start is logged for it, and the call goes
    // on to the dependents that are not active. The null asks for all of these, with no list from
    // an earlier stop.
    EXPECT_EQ(sc.startwithdependents(u"Spooler", nullptr, 1, 30000), 1);
    EXPECT_EQ(manager.log, std::vector<std::string>{"start PrintTools"});
}

TEST_F(Dependents, StopEndsAtTheFirstFailure) {
    manager.get(u"FaxQueue")->deniedaccess = SERVICE_STOP;
    // A junk pointer that is never followed. It lets the check below prove that a failing call
    // sets the output to null and does not leave it untouched.
    dependentlist_c* out = reinterpret_cast<dependentlist_c*>(1);
    EXPECT_EQ(sc.stopwithdependents(u"Spooler", &out, 1, 30000), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_ACCESS_DENIED);
    EXPECT_EQ(out, nullptr);
    // The refused stop of FaxQueue is not in the log, which holds accepted requests only.
    // FaxArchive stays stopped: a failure does not undo the earlier steps.
    EXPECT_EQ(manager.log, std::vector<std::string>{"stop FaxArchive"});
    EXPECT_EQ(state(u"Spooler"), SERVICE_RUNNING);

    // Without waiting the service is asked to stop while its dependents are
    // still stopping: the manager refuses, as Windows does.
    manager.get(u"FaxQueue")->deniedaccess = 0;
    // The first half has stopped it, so it is set running again, now with a stop that takes 5
    // seconds.
    manager.get(u"FaxArchive")->state = SERVICE_RUNNING;
    manager.get(u"FaxArchive")->stoptime = 5000;
    manager.log.clear();
    EXPECT_EQ(sc.stopwithdependents(u"Spooler", nullptr, 0, 0), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_DEPENDENT_SERVICES_RUNNING);
}

TEST_F(Dependents, CombinedCallsFailForMissingServicesAndWithoutConnection) {
    servicecontrol_c idle(manager.connector(), clock);
    struct Case {
        servicecontrol_c* control;
        const char16_t* name;
        DWORD error;
    } cases[] = {
        {&sc, u"NoSuch", w32::ERROR_SERVICE_DOES_NOT_EXIST},
        {&idle, u"Spooler", w32::ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        // Narrows each UTF-16 unit to a char, which works for the plain ASCII names used here.
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        // Cleared before each call, so that a code left by the call before cannot pass for the
        // expected one.
        w32::SetLastError(0);
        EXPECT_EQ(c.control->startwithdependents(c.name, nullptr, 1, 30000), 0);
        EXPECT_EQ(w32::GetLastError(), c.error);
        dependentlist_c* out = reinterpret_cast<dependentlist_c*>(1);
        w32::SetLastError(0);
        EXPECT_EQ(c.control->stopwithdependents(c.name, &out, 1, 30000), 0);
        EXPECT_EQ(w32::GetLastError(), c.error);
        EXPECT_EQ(out, nullptr);
        w32::SetLastError(0);
        EXPECT_EQ(c.control->restartwithdependents(c.name, 1, 30000), 0);
        EXPECT_EQ(w32::GetLastError(), c.error);
        w32::SetLastError(0);
        EXPECT_EQ(c.control->restartwithdependents("NarrowForm", 1, 30000), 0);
        // Only some error is asked for, as the reason differs between the rows: one has no such
        // service, the other no connection.
        EXPECT_NE(w32::GetLastError(), 0u);
    }
    // Nothing may have been started or stopped on the way to any of these failures.
    EXPECT_TRUE(manager.log.empty());

    // A service without dependents: success, whichever state it is in.
    manager.add(u"Lonely", {}, SERVICE_RUNNING);
    EXPECT_EQ(sc.restartwithdependents(u"Lonely", 1, 30000), 1);
    EXPECT_EQ(sc.stopwithdependents(u"Lonely", nullptr, 1, 30000), 1);
    EXPECT_EQ(sc.stopwithdependents(u"Lonely", nullptr, 1, 30000), 1);  // already stopped
    EXPECT_EQ(sc.startwithdependents(u"Lonely", nullptr, 1, 30000), 1);
    EXPECT_EQ(state(u"Lonely"), SERVICE_RUNNING);
}

TEST_F(Services, Configuration) {
    auto& s = manager.add(u"Spooler");
    s.displayname = u"Druckwarteschlange \u00E4";
    s.config.startname = u"LocalSystem";
    w32::WCHAR w[64];
    char a[64];
    ASSERT_EQ(sc.getdisplayname(u"Spooler", w, 64), 1);
    EXPECT_EQ(std::u16string(w), u"Druckwarteschlange \u00E4");
    // Size 21 leaves 20 bytes. The word and the space take 19, and ä would need two more, so it is
    // dropped whole.
    ASSERT_EQ(sc.getdisplayname("Spooler", a, 21), 1);
    EXPECT_STREQ(a, "Druckwarteschlange ");  // 20 bytes would split the last character
    EXPECT_EQ(sc.getdisplayname(u"Spooler", w, 0), 0);

    EXPECT_EQ(sc.setdisplayname("Spooler", "Print queue"), 1);
    ASSERT_EQ(sc.getdisplayname(u"Spooler", w, 64), 1);
    EXPECT_EQ(std::u16string(w), u"Print queue");

    DWORD type = 0;
    ASSERT_EQ(sc.getstarttype(u"Spooler", &type), 1);
    EXPECT_EQ(type, SERVICE_DEMAND_START);
    // Changes one field of the configuration; the checks below make sure that the account and the
    // display name are kept.
    ASSERT_EQ(sc.setstarttype(u"Spooler", SERVICE_DISABLED), 1);
    ASSERT_EQ(sc.getstarttype("Spooler", &type), 1);
    EXPECT_EQ(type, SERVICE_DISABLED);
    ASSERT_EQ(sc.getstartname(u"Spooler", w, 64), 1);
    EXPECT_EQ(std::u16string(w), u"LocalSystem");  // the rest of the configuration stays
    EXPECT_EQ(std::u16string(s.displayname), u"Print queue");
    EXPECT_EQ(sc.startservice(u"Spooler", 0, 0), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_SERVICE_DISABLED);

    // An account without a password is refused before anything changes. The narrow call below
    // gives both.
    EXPECT_EQ(sc.setaccount(u"Spooler", u"lp", nullptr), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_PARAMETER);
    ASSERT_EQ(sc.setaccount("Spooler", "lp", "secret"), 1);
    ASSERT_EQ(sc.getstartname("Spooler", a, 64), 1);
    EXPECT_STREQ(a, "lp");
    // The cast picks the wide overload, which a bare nullptr could not do.
    EXPECT_EQ(sc.getstartname(u"Spooler", static_cast<w32::WCHAR*>(nullptr), 64), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_PARAMETER);
    // An empty account name is a valid answer and gives 1 with an empty text, unlike an empty
    // string resource, which counts as missing.
    s.config.startname.clear();
    ASSERT_EQ(sc.getstartname(u"Spooler", w, 64), 1);
    EXPECT_EQ(std::u16string(w), u"");
}

TEST_F(Services, MarkedForDelete) {
    auto& s = manager.add(u"Old");
    EXPECT_EQ(sc.ismarkedfordelete(u"Old"), 0);
    // The result 0 covers several cases, and the last error tells them apart: a service that
    // exists and is not marked gives ERROR_SERVICE_DISABLED, even one that is not disabled, while
    // a missing one gives ERROR_SERVICE_DOES_NOT_EXIST.
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_SERVICE_DISABLED);
    s.config.starttype = SERVICE_DISABLED;
    EXPECT_EQ(sc.ismarkedfordelete(u"Old"), 0);  // the start probe fails as disabled
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_SERVICE_DISABLED);
    s.markedfordelete = true;
    EXPECT_EQ(sc.ismarkedfordelete("Old"), 1);
    EXPECT_EQ(sc.ismarkedfordelete(kNone), 0);
    EXPECT_EQ(sc.ismarkedfordelete(u"Gone"), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST(Systemd, UnitNames) {
    // Spooler is an alias for the CUPS unit, found in any case. Other names get '.service' added
    // unless they already end in a unit type.
    EXPECT_EQ(systemdunitname(u"Spooler"), "cups.service");
    EXPECT_EQ(systemdunitname(u"spooler"), "cups.service");
    EXPECT_EQ(systemdunitname(u"ulvfaxd"), "ulvfaxd.service");
    EXPECT_EQ(systemdunitname(u"cups.socket"), "cups.socket");
    EXPECT_EQ(systemdservicename("cups.service"), u"Spooler");
    EXPECT_EQ(systemdservicename("ulvfaxd.service"), u"ulvfaxd");
    // On the way back only '.service' is cut off. Other unit types keep their ending, so that the
    // name leads to the same unit again.
    EXPECT_EQ(systemdservicename("cups.path"), u"cups.path");
}

TEST(Systemd, States) {
    // The inputs are systemd's active state, its sub state and the type of a queued job, empty if
    // there is none.
    struct tc {
        const char *active, *sub, *job;
        DWORD state;
    };
    // A queued job weighs more than the present state: inactive with a start job is already start
    // pending, and active with a stop job is stop pending. A stop job on an inactive unit changes
    // nothing, though. The sub state auto-restart means start pending even where the unit is
    // reported inactive.
    const tc cases[] = {
        {"active", "running", "", SERVICE_RUNNING},
        {"reloading", "reload", "", SERVICE_RUNNING},
        {"inactive", "dead", "", SERVICE_STOPPED},
        {"failed", "failed", "", SERVICE_STOPPED},
        {"activating", "start-pre", "start", SERVICE_START_PENDING},
        {"inactive", "dead", "start", SERVICE_START_PENDING},  // job queued, not yet running
        {"failed", "failed", "restart", SERVICE_START_PENDING},
        {"active", "running", "stop", SERVICE_STOP_PENDING},
        {"deactivating", "stop-sigterm", "", SERVICE_STOP_PENDING},
        {"inactive", "dead", "stop", SERVICE_STOPPED},
        {"activating", "auto-restart", "", SERVICE_START_PENDING},
        {"inactive", "auto-restart", "", SERVICE_START_PENDING},
    };
    for (const auto& c : cases)
        EXPECT_EQ(systemdstate(c.active, c.sub, c.job), c.state) << c.active << "/" << c.sub << "/" << c.job;

    // Only enabled units start by themselves. Disabled in systemd still allows a start by hand and
    // so maps to demand start; masked is what matches a disabled service.
    EXPECT_EQ(systemdstarttype("enabled"), SERVICE_AUTO_START);
    EXPECT_EQ(systemdstarttype("disabled"), SERVICE_DEMAND_START);
    EXPECT_EQ(systemdstarttype("static"), SERVICE_DEMAND_START);
    EXPECT_EQ(systemdstarttype("masked"), SERVICE_DISABLED);
}

TEST(Systemd, ConnectorRefusesOtherMachinesAndDatabases) {
    manualclock_c clock;
    // Both refusals depend on the arguments alone, so this test passes on machines where systemd
    // does not run.
    servicecontrol_c sc(systemdconnector(), clock);
    EXPECT_EQ(sc.open(SC_MANAGER_ALL_ACCESS, "faxserver", nullptr), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_BAD_NETPATH);
    EXPECT_EQ(sc.open(SC_MANAGER_ALL_ACCESS, nullptr, "ServicesFailed"), 0);
    EXPECT_EQ(w32::GetLastError(), ERROR_DATABASE_DOES_NOT_EXIST);
}

}  // namespace

namespace {

TEST(ServiceDescription, WrittenAndReadThroughTheMachineRegistry) {
    // What an earlier run of this test in the same process wrote.
    for (const char16_t* key : {u"SYSTEM\\CurrentControlSet\\Services\\ulvfaxd",
                                u"SYSTEM\\CurrentControlSet\\Services\\nodesc"})
        w32::RegDeleteKeyW(w32::HKEY_LOCAL_MACHINE, key);
    // The registry keeps its content between tests of one process. The keys are deleted first,
    // with the result ignored because they need not exist, or the first read below would find an
    // old text.
    w32::WCHAR w[64];
    char a[8];
    EXPECT_EQ(hlp_c::getservicedescriptionw(u"ulvfaxd", w, 64), 0);  // no key yet
    ASSERT_EQ(hlp_c::setservicedescriptionw(u"ulvfaxd", u"Fax queue \u00E4 service"), 1);
    // Read back in upper case: registry key names do not distinguish case, and so neither do
    // service names here.
    ASSERT_EQ(hlp_c::getservicedescriptionw(u"ULVFAXD", w, 64), 1);
    EXPECT_EQ(std::u16string(w), u"Fax queue \u00E4 service");
    ASSERT_EQ(hlp_c::getservicedescription("ulvfaxd", a, sizeof a), 1);
    // The buffer of 8 holds seven characters and the terminator; a cut text still counts as
    // success.
    EXPECT_STREQ(a, "Fax que");
    ASSERT_EQ(hlp_c::setservicedescription("ulvfaxd", "Other"), 1);
    ASSERT_EQ(hlp_c::getservicedescriptionw(u"ulvfaxd", w, 64), 1);
    EXPECT_EQ(std::u16string(w), u"Other");

    EXPECT_EQ(hlp_c::getservicedescriptionw(u"ulvfaxd", w, 0), 0);
    EXPECT_EQ(hlp_c::getservicedescription(nullptr, a, 8), 0);
    EXPECT_EQ(hlp_c::setservicedescriptionw(u"ulvfaxd", nullptr), 0);
    ASSERT_EQ(hlp_c::setservicedescriptionw(u"nodesc", u"x"), 1);
    // nodesc2 was never written. That its name begins with that of an existing key must not be
    // enough for a match.
    EXPECT_EQ(hlp_c::getservicedescriptionw(u"nodesc2", w, 64), 0);
}

}  // namespace
