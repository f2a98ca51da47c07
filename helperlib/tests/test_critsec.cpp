// Critical sections and their guard.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ulvhlps/critsec.h"
#include "w32/error.h"

using namespace ulvhlps;

namespace {

// True when another thread can enter the section at once (it leaves again).
bool freeForOtherThreads(critsecobj& section) {
    bool entered = false;
    std::thread t([&] {
        entered = w32::TryEnterCriticalSection(section.get()) != w32::FALSE;
        if (entered) w32::LeaveCriticalSection(section.get());
    });
    t.join();
    return entered;
}

}  // namespace

TEST(CritSecLock, GuardEntersOnceAndLeavesOnlyWhatItEntered) {
    critsecobj section;
    {
        critseclock guard(&section, 1);
        EXPECT_FALSE(freeForOtherThreads(section));
        guard.lock();  // already held: not entered a second time
        guard.unlock();
        EXPECT_TRUE(freeForOtherThreads(section));
        guard.unlock();  // not held: nothing to leave
        guard.lock();
        EXPECT_FALSE(freeForOtherThreads(section));
    }
    EXPECT_TRUE(freeForOtherThreads(section));
}

TEST(CritSecLock, GuardWithoutLockFlagLeavesTheSectionUntouched) {
    critsecobj section;
    std::atomic<int> stage{0};
    std::thread holder([&] {
        critseclock hold(&section, 1);
        stage = 1;
        while (stage != 2) std::this_thread::yield();
    });
    while (stage != 1) std::this_thread::yield();
    {
        critseclock idle(&section, 0);  // destroyed without ever entering
    }
    EXPECT_FALSE(freeForOtherThreads(section));  // still held by the holder
    stage = 2;
    holder.join();
    EXPECT_TRUE(freeForOtherThreads(section));
}

TEST(CritSecLock, NullSectionIsIgnored) {
    critsecobj other;
    critseclock real(&other, 1);
    w32::SetLastError(1234);
    {
        critseclock guard(nullptr, 1);
        guard.lock();
        guard.unlock();
        guard.unlock();
        guard.lock();
    }  // destroyed while "locked"
    EXPECT_EQ(w32::GetLastError(), 1234u);
    EXPECT_FALSE(freeForOtherThreads(other));  // nothing else was left
    real.unlock();
    EXPECT_TRUE(freeForOtherThreads(other));
}
