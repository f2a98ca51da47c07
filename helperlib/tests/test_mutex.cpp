// Named mutexes and their guards, within one process and with a second
// process (ulvtest_kernel_peer) holding the mutex.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "../../platform/tests/peer_process.h"
#include "sandbox.h"
#include "ulvhlps/mutex.h"
#include "w32/error.h"
#include "w32/sync.h"
#include "w32/text.h"

using namespace ulvhlps;

namespace {

std::string peer() { return ulvtest::helperProgram("ulvtest_kernel_peer"); }

// True when a thread other than the caller cannot take the mutex at once
// (it gives it back when it can).
bool heldForOtherThreads(w32::HANDLE h) {
    w32::DWORD r = w32::WAIT_FAILED;
    std::thread t([&] {
        r = w32::WaitForSingleObject(h, 0);
        if (r == w32::WAIT_OBJECT_0 || r == w32::WAIT_ABANDONED) w32::ReleaseMutex(h);
    });
    t.join();
    return r == w32::WAIT_TIMEOUT;
}

// islockedelsewhere of a fresh guard in another thread.
int lockedElsewhereFromOtherThread(mutexobj& m) {
    int r = -1;
    std::thread t([&] {
        mutexlock guard(m, 0);
        r = guard.islockedelsewhere();
    });
    t.join();
    return r;
}

}  // namespace

TEST(MutexLock, AnotherProcessHoldingTheMutexIsSeenThenReleaseLetsThisOneAcquire) {
    const char* name = "ulvhlps_test_release";
    ulvtest::PeerProcess holder({peer(), "mutex-hold", name});
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(holder.readLine(), "held");

    mutexobj mutex(name);
    ASSERT_NE(mutex.get(), nullptr);
    {
        mutexlock guard(mutex, 0);
        EXPECT_EQ(guard.islockedelsewhere(), 1);
        EXPECT_EQ(guard.islockedelsewhere(), 1);
    }
    holder.writeLine("release");
    ASSERT_EQ(holder.wait(), 0);

    {
        mutexlock guard(mutex, 0);
        EXPECT_EQ(guard.islockedelsewhere(), 0);  // now owned by this thread
        EXPECT_TRUE(heldForOtherThreads(mutex.get()));
        EXPECT_EQ(lockedElsewhereFromOtherThread(mutex), 1);
    }
    EXPECT_FALSE(heldForOtherThreads(mutex.get()));
}

TEST(MutexLock, HolderThatEndsOwningTheMutexLeavesItAcquirable) {
    for (bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "exited");
        const std::string name = std::string("ulvhlps_test_abandoned_") + (kill ? "k" : "e");
        ulvtest::PeerProcess holder({peer(), "mutex-hold", name});
        ASSERT_TRUE(holder.started());
        ASSERT_EQ(holder.readLine(), "held");
        mutexobj mutex(name.c_str());
        ASSERT_NE(mutex.get(), nullptr);
        EXPECT_EQ(lockedElsewhereFromOtherThread(mutex), 1);
        if (kill) holder.killHard();
        else holder.closeInput();  // the peer exits still owning it
        holder.wait();

        mutexlock guard(mutex, 1);  // an abandoned mutex counts as acquired
        EXPECT_TRUE(heldForOtherThreads(mutex.get()));
        guard.unlock();
        EXPECT_FALSE(heldForOtherThreads(mutex.get()));
    }
}

TEST(MutexLock, UnlockReleasesWhatTheGuardAcquiredOnce) {
    mutexobj mutex(u"ulvhlps_test_counts");
    ASSERT_NE(mutex.get(), nullptr);

    mutexlock outer(mutex, 1);
    {
        mutexlock inner(mutex, 1);  // recursive: a second ownership
        inner.unlock();
        inner.unlock();  // a second unlock must not release the outer one
        EXPECT_TRUE(heldForOtherThreads(mutex.get()));
    }
    {
        mutexlock idle(mutex, 0);  // acquired nothing, releases nothing
    }
    EXPECT_TRUE(heldForOtherThreads(mutex.get()));
    outer.unlock();
    EXPECT_FALSE(heldForOtherThreads(mutex.get()));

    {
        mutexlock guard(mutex, 1);
        EXPECT_EQ(guard.islockedelsewhere(), 0);  // owner again: two ownerships
    }
    EXPECT_FALSE(heldForOtherThreads(mutex.get()));

    mutexlock spent(mutex, 1);
    spent.unlock();
    EXPECT_EQ(spent.islockedelsewhere(), 0);  // answered, and given back at once
    EXPECT_FALSE(heldForOtherThreads(mutex.get()));
}

TEST(MutexObj, InitiallyOwnedMutexBelongsToTheCreatingThread) {
    mutexobj mutex("ulvhlps_test_owned", nullptr, w32::TRUE);
    ASSERT_NE(mutex.get(), nullptr);
    EXPECT_TRUE(heldForOtherThreads(mutex.get()));
    EXPECT_EQ(w32::ReleaseMutex(mutex.get()), w32::TRUE);
    EXPECT_FALSE(heldForOtherThreads(mutex.get()));
}

TEST(MutexObj, NarrowNameIsReadInTheAnsiCodePage) {
    w32::text::detail::setAnsiCodePage(1252);
    mutexobj narrow("caf\xe9_mutex");  // "café" in windows-1252
    w32::text::detail::setAnsiCodePage(0);
    mutexobj wide(u"caf\u00e9_mutex");
    ASSERT_NE(narrow.get(), nullptr);
    ASSERT_NE(wide.get(), nullptr);
    mutexlock guard(narrow, 1);
    EXPECT_EQ(lockedElsewhereFromOtherThread(wide), 1);  // one mutex under both names
}

TEST(MutexObj, FailedCreationWritesTheDebugTextAndLeavesGuardsInert) {
    // No runtime folder can be made below a regular file: named objects fail.
    ulvtest::Sandbox sandbox;
    ASSERT_TRUE(ulvtest::writeFile(sandbox.path("plain"), "x"));
    sandbox.setEnv("XDG_RUNTIME_DIR", sandbox.path("plain/run"));

    ::testing::internal::CaptureStderr();
    mutexobj mutex("opensafe_mutex");
    const w32::DWORD error = w32::GetLastError();
    const std::string text = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(mutex.get(), nullptr);
    EXPECT_NE(error, 0u);
    EXPECT_EQ(text, "mutexobj: failed to create mutex[opensafe_mutex], err[" + std::to_string(error) + "]\n");

    mutexlock guard(mutex, 1);  // does not wait
    EXPECT_EQ(guard.islockedelsewhere(), 0);
    guard.unlock();
    EXPECT_EQ(mutex.close(), w32::FALSE);

    ::testing::internal::CaptureStderr();
    mutexobj longname(std::string(600, 'n').c_str());
    const std::string cut = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(longname.get(), nullptr);
    EXPECT_EQ(cut.size(), 511u + 1u);  // 511 characters and the line end
    EXPECT_EQ(cut.rfind("mutexobj: failed to create mutex[nnn", 0), 0u);
}

TEST(HandleHolder, CloseClosesOnceAndForgetsTheHandle) {
    mutexobj mutex(u"ulvhlps_test_close");
    w32::HANDLE h = mutex.get();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mutex.close(), w32::TRUE);
    EXPECT_EQ(mutex.get(), nullptr);
    EXPECT_EQ(w32::CloseHandle(h), w32::FALSE);  // already closed
    w32::SetLastError(1234);
    EXPECT_EQ(mutex.close(), w32::FALSE);
    EXPECT_EQ(w32::GetLastError(), 1234u);
}
