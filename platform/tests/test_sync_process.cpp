// Mutexes and events shared with a second process (ulvtest_kernel_peer).
#include <gtest/gtest.h>

#include <thread>

#include "peer_process.h"
#include "sandbox.h"
#include "w32/error.h"
#include "w32/handle.h"
#include "w32/sync.h"

using namespace w32;

namespace {

std::string peer() { return ulvtest::helperProgram("ulvtest_kernel_peer"); }

class SyncProcess : public ::testing::Test {
protected:
    ulvtest::Sandbox sandbox;
};

}  // namespace

TEST_F(SyncProcess, MutexHeldByAnotherProcessTimesOutThenIsAbandonedByItsDeath) {
    for (const char* name : {"Global\\ulv_log_mutex", "opensafe_mutex"}) {
        SCOPED_TRACE(name);
        ulvtest::PeerProcess holder({peer(), "mutex-hold", name});
        ASSERT_TRUE(holder.started());
        ASSERT_EQ(holder.readLine(), "held");

        HANDLE m = CreateMutexA(nullptr, TRUE, name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
        EXPECT_EQ(WaitForSingleObject(m, 50), WAIT_TIMEOUT);
        EXPECT_FALSE(ReleaseMutex(m));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

        holder.killHard();
        EXPECT_EQ(WaitForSingleObject(m, 10000), WAIT_ABANDONED);
        EXPECT_TRUE(ReleaseMutex(m));
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(m));
        CloseHandle(m);
    }
}

TEST_F(SyncProcess, MutexReleasedByAnotherProcessIsNotAbandoned) {
    HANDLE m = CreateMutexA(nullptr, FALSE, "Send_SMS_2002_Mutex");
    ASSERT_NE(m, nullptr);
    ulvtest::PeerProcess holder({peer(), "mutex-hold", "Send_SMS_2002_Mutex"});
    ASSERT_EQ(holder.readLine(), "held");
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    // A thread of ours waits without time-out; the other process hands over.
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] {
        result = WaitForSingleObject(m, INFINITE);
        ReleaseMutex(m);
    });
    holder.writeLine("release");
    EXPECT_EQ(holder.wait(), 0);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    CloseHandle(m);
}

TEST_F(SyncProcess, ProcessThatExitsOwningMutexAbandonsIt) {
    HANDLE m = CreateMutexA(nullptr, TRUE, "Global\\owned_here");
    ASSERT_NE(m, nullptr);
    ulvtest::PeerProcess taker({peer(), "mutex-hold", "Global\\owned_here"});
    // It waits up to 10 s for us to release.
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(taker.readLine(), "held");
    taker.closeInput();
    EXPECT_EQ(taker.wait(), 0);  // ended owning it
    EXPECT_EQ(WaitForSingleObject(m, 10000), WAIT_ABANDONED);
    ReleaseMutex(m);
    CloseHandle(m);
}

TEST_F(SyncProcess, EventSetByAnotherProcessWakesTheWaiter) {
    struct Case {
        const char* name;
        BOOL manual;
    } cases[] = {{"Global\\ev_|home|logs|a.ulv_log.txt", TRUE}, {"auto_event", FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE e = CreateEventA(nullptr, c.manual, FALSE, c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        ulvtest::PeerProcess setter({peer(), "event-set", c.name});
        EXPECT_EQ(WaitForSingleObject(e, 10000), WAIT_OBJECT_0);
        EXPECT_EQ(setter.wait(), 0);
        EXPECT_EQ(WaitForSingleObject(e, 0), c.manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        CloseHandle(e);
    }
    // Nobody holds the name: the peer cannot open it.
    ulvtest::PeerProcess setter({peer(), "event-set", "auto_event"});
    EXPECT_EQ(setter.wait(), 3);
}
