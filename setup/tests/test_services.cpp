// The service entry points on the in-memory service manager. The systemd
// road needs systemd as PID 1 and is not run here.
#include "bxsetuphlp/exports.h"
#include "services.h"
#include "setupfixture.h"
#include "ulvhlps/servicecontrol.h"

using namespace setuptest;
using namespace ulvhlps;

namespace {

// Runs the exported service entry points against an in-memory service manager driven by a manual
// clock. SetUp hands the manager's connector and the clock to the setup code, and TearDown takes
// them back before the base fixture is torn down. The tests register services with the manager,
// call an entry point, then compare its result with the manager's state, its log or the registry.
class Services : public SetupTest {
protected:
    manualclock_c clock;
    // Declared after the clock because members are built in order and the manager is constructed
    // from it.
    memoryservicemanager_c manager{clock};
    void SetUp() override {
        SetupTest::SetUp();
        bxsetup::setserviceconnector(manager.connector(), &clock);
    }
    void TearDown() override {
        // The setup code was given the address of a fixture member, so it must be cleared before
        // the fixture is destroyed.
        bxsetup::setserviceconnector(nullptr, nullptr);
        SetupTest::TearDown();
    }
};

// Either source is enough: bxserver is known only to the manager, so the failed registry lookup is
// logged yet the result is 1, while bxlegacy has only a registry key.
TEST_F(Services, InstalledByRegistryOrManager) {
    manager.add(u"bxserver");
    EXPECT_EQ(bxsetuphlp_isserviceinstalled("bxserver"), 1);
    EXPECT_TRUE(logged("isserviceinstalled::reg.connect(bxserver) failed"));
    setstring("SYSTEM\\CurrentControlSet\\Services\\bxlegacy", "Description", "x");
    EXPECT_EQ(bxsetuphlp_isserviceinstalled("bxlegacy"), 1);
    EXPECT_EQ(bxsetuphlp_isserviceinstalled("absent"), 0);
    EXPECT_TRUE(logged("isserviceinstalled::scm.getservicedisplayname(absent) failed"));
    EXPECT_EQ(bxsetuphlp_isserviceinstalled(nullptr), 0);
}

TEST_F(Services, ExchangeVersion) {
    char v[8] = "x";
    // A size of 4 is refused and the buffer keeps its old text; 5 is accepted further down, just
    // enough for "2000" and its terminating zero.
    EXPECT_EQ(bxsetuphlp_detectexchangeversion(v, 4), 0);
    EXPECT_STREQ(v, "x");
    manager.add(u"MSExchangeIS");
    EXPECT_EQ(bxsetuphlp_detectexchangeversion(v, 8), 1);
    EXPECT_STREQ(v, "");
    manager.add(u"MSExchangeSA");
    manager.add(u"MSExchangeMTA");
    EXPECT_EQ(bxsetuphlp_detectexchangeversion(v, 8), 1);
    EXPECT_STREQ(v, "2000");
    // The earlier three services are still present, so this one takes precedence and turns "2000"
    // into "5.5".
    manager.add(u"MSExchangeDS");
    EXPECT_EQ(bxsetuphlp_detectexchangeversion(v, 5), 1);
    EXPECT_STREQ(v, "5.5");
}

TEST_F(Services, StartAndStop) {
    auto& svc = manager.add(u"bxserver");
    // The start takes 2500 on the manual clock, within the limit of 10000 passed below.
    svc.starttime = 2500;
    svc.waithint = 1000;
    EXPECT_EQ(bxsetuphlp_startservice("bxserver", 1, 10000), 1);
    EXPECT_EQ(manager.get(u"bxserver")->state, SERVICE_RUNNING);
    EXPECT_EQ(bxsetuphlp_startservice("bxserver", 0, 0), 0);  // already running
    EXPECT_EQ(bxsetuphlp_stopservice("bxserver", 1, 0xFFFFFFFFu), 1);
    EXPECT_EQ(manager.get(u"bxserver")->state, SERVICE_STOPPED);
    EXPECT_EQ(bxsetuphlp_startservice("absent", 1, 1000), 0);
}

TEST_F(Services, AWaitWithoutTimeOutEndsWhenTheStartFails) {
    auto& svc = manager.add(u"bxserver");
    svc.starttime = 500;
    svc.startfails = 1066;
    // The time-out sets no limit here, so only noticing the failed start can end the wait.
    EXPECT_EQ(bxsetuphlp_startservice("bxserver", 1, 0xFFFFFFFFu), 0);
}

TEST_F(Services, Dependents) {
    manager.add(u"base");
    // The braces name what a service depends on: top needs mid, which needs base, so stops run
    // from top down and starts from base up.
    manager.add(u"mid", {u"base"});
    manager.add(u"top", {u"mid"});
    EXPECT_EQ(bxsetuphlp_startserviceanddependencies("base", nullptr, 1, 5000), 1);
    EXPECT_EQ(manager.get(u"top")->state, SERVICE_RUNNING);
    // Drops the records of the first start so that the comparison sees only the restart.
    manager.log.clear();
    EXPECT_EQ(bxsetuphlp_restartserviceanddependencies("base", 1, 5000), 1);
    EXPECT_EQ(manager.log, (std::vector<std::string>{"stop top", "stop mid", "stop base", "start base", "start mid",
                                                     "start top"}));
    dependentlist_c* list = nullptr;
    EXPECT_EQ(bxsetuphlp_stopserviceanddependencies("base", &list, 1, 5000), 1);
    ASSERT_NE(list, nullptr);
    // Counts mid and top but not base itself; the caller owns the list and frees it.
    EXPECT_EQ(list->count, 2);
    servicecontrol_c::freedependents(list);
    EXPECT_EQ(bxsetuphlp_stopserviceanddependencies("base", nullptr, 1, 5000), 1);  // nothing runs: done
}

TEST_F(Services, NamesAndDescriptions) {
    manager.add(u"bxserver");
    EXPECT_EQ(bxsetuphlp_setservicedisplayname("bxserver", "Fax Server"), 1);
    EXPECT_EQ(manager.get(u"bxserver")->displayname, u"Fax Server");
    EXPECT_EQ(bxsetuphlp_setservicedisplayname("absent", "X"), 0);
    EXPECT_TRUE(logged("bxsetuphlp_setservicedisplayname _ setdisplayname(absent) failed"));
    EXPECT_EQ(bxsetuphlp_setservicedescription("bxserver", "Sends faxes"), 1);
    // The description is checked in the registry, unlike the display name, which is read from the
    // manager.
    EXPECT_EQ(getstring("SYSTEM\\CurrentControlSet\\Services\\bxserver", "Description"), "Sends faxes");
}

TEST(ServicesOnSystemd, SkippedWithoutSystemd) {
    GTEST_SKIP() << "the systemd road needs systemd as PID 1 and a system bus; run by hand on a machine";
}

}  // namespace
