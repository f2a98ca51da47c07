// Mutexes, events and mappings shared with a second process
// (ulvtest_kernel_peer), and what another user may do with them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <thread>

#include "child_process.h"
#include "peer_process.h"
#include "sandbox.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/handle.h"
#include "w32/mapping.h"
#include "w32/sync.h"

using namespace w32;

namespace {

// The path goes in as the first argument of the peer command lines below; the mode word and the
// object name or file follow it.
std::string peer() { return ulvtest::helperProgram("ulvtest_kernel_peer"); }

// gtest builds a fresh fixture for each test, so the sandbox exists before a test body runs and
// goes away after it.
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

        // TRUE asks for ownership at creation, but the peer made the mutex first. The call
        // therefore only opens it, reports ERROR_ALREADY_EXISTS and leaves the peer as owner,
        // which the two time-outs and the refused release confirm.
        HANDLE m = CreateMutexA(nullptr, TRUE, name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
        EXPECT_EQ(WaitForSingleObject(m, 50), WAIT_TIMEOUT);
        EXPECT_FALSE(ReleaseMutex(m));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

        holder.killHard();
        // WAIT_ABANDONED still hands over ownership, so the release after it succeeds. The
        // abandoned state is reported once: the next wait gives plain WAIT_OBJECT_0.
        EXPECT_EQ(WaitForSingleObject(m, 10000), WAIT_ABANDONED);
        EXPECT_TRUE(ReleaseMutex(m));
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(m));
        CloseHandle(m);
    }
}

TEST_F(SyncProcess, MutexReleasedByAnotherProcessIsNotAbandoned) {
    // Created unowned and before the peer starts, so that the peer can take it at once.
    HANDLE m = CreateMutexA(nullptr, FALSE, "Send_SMS_2002_Mutex");
    ASSERT_NE(m, nullptr);
    ulvtest::PeerProcess holder({peer(), "mutex-hold", "Send_SMS_2002_Mutex"});
    ASSERT_EQ(holder.readLine(), "held");
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    // A thread of ours waits without time-out; the other process hands over.
    DWORD result = WAIT_FAILED;
    // A mutex belongs to the thread that waited for it, so the release has to happen inside this
    // thread. The result holds whether the thread blocks before or after the peer lets go.
    std::thread waiter([&] {
        result = WaitForSingleObject(m, INFINITE);
        ReleaseMutex(m);
    });
    holder.writeLine("release");
    EXPECT_EQ(holder.wait(), 0);
    // The join must come before result is read, as the thread writes it through a reference.
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    CloseHandle(m);
}

TEST_F(SyncProcess, ProcessThatExitsOwningMutexAbandonsIt) {
    // Owned by this thread from the start, so the peer cannot print "held" until the release
    // below.
    HANDLE m = CreateMutexA(nullptr, TRUE, "Global\\owned_here");
    ASSERT_NE(m, nullptr);
    ulvtest::PeerProcess taker({peer(), "mutex-hold", "Global\\owned_here"});
    // It waits up to 10 s for us to release.
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(taker.readLine(), "held");
    // No "release" line is sent here, unlike in the test above: the peer sees its input end and
    // exits normally with the mutex still held.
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
        // The event must exist before the peer starts, because the peer only opens it by name.
        HANDLE e = CreateEventA(nullptr, c.manual, FALSE, c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        ulvtest::PeerProcess setter({peer(), "event-set", c.name});
        EXPECT_EQ(WaitForSingleObject(e, 10000), WAIT_OBJECT_0);
        EXPECT_EQ(setter.wait(), 0);
        // The successful wait above resets an auto-reset event, so a second wait times out; a
        // manual-reset event stays set.
        EXPECT_EQ(WaitForSingleObject(e, 0), c.manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        CloseHandle(e);
    }
    // Nobody holds the name: the peer cannot open it.
    ulvtest::PeerProcess setter({peer(), "event-set", "auto_event"});
    // Our handle was closed in the loop and the earlier peer has ended, so the name is gone; 3 is
    // the peer's exit code for that.
    EXPECT_EQ(setter.wait(), 3);
}

namespace {

// Opens a named object of each kind; the handle, or null.
HANDLE createNamed(const std::string& kind, const char* name) {
    // The mutex starts unowned, which the wait from another thread further down relies on.
    // Whatever is neither "mutex" nor "event" becomes an 8-byte mapping without a file of the
    // caller's.
    if (kind == "mutex") return CreateMutexA(nullptr, FALSE, name);
    if (kind == "event") return CreateEventA(nullptr, TRUE, FALSE, name);
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, name);
}

}  // namespace

// Another user must not get hold of root's machine-wide objects: whoever may
// open an object's file can lock its bytes, and so hold root's mutex or the
// guard that every open of an event or mapping takes.
TEST_F(SyncProcess, AnotherUserCannotLockRootsGlobalObjects) {
    auto other = ulvtest::otherUser();
    if (!other) GTEST_SKIP() << "needs root and the user nobody to run processes as another user";
    // Mode 0711 lets other users pass through the directory to a path they know, but not list it.
    chmod(sandbox.dir().c_str(), 0711);
    for (std::string kind : {"mutex", "event", "mapping"}) {
        SCOPED_TRACE(kind);
        const std::string name = "Global\\roots_" + kind;
        HANDLE object = createNamed(kind, name.c_str());
        ASSERT_NE(object, nullptr) << GetLastError();
        // The file name is the kind, a dot and the object name without Global\, for example
        // "mutex.roots_mutex".
        const std::string file = folders::machineRuntime() + "/" + kind + ".roots_" + kind;
        ulvtest::Child locker({peer(), "lock-file", file}, {}, ulvtest::become, &*other);
        EXPECT_EQ(locker.readLine(), "fail " + std::to_string(EACCES));
        // Root's own use goes on at once.
        if (kind == "mutex") {
            // A mutex can be taken again by its own thread, so the wait runs in a second one. That
            // thread ends as owner, which is harmless to the test since the handle is closed next.
            std::thread([&] { EXPECT_EQ(WaitForSingleObject(object, 1000), WAIT_OBJECT_0); }).join();
        } else {
            HANDLE again = createNamed(kind, name.c_str());
            EXPECT_NE(again, nullptr);
            EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
            CloseHandle(again);
        }
        CloseHandle(object);
    }
}

TEST_F(SyncProcess, ObjectFilesAreOnlyTheirUsersAlsoWhenFoundOpen) {
    ASSERT_TRUE(folders::makeMachineRuntime());
    // Only the global mutex finds a file already there, with mode 0644; the other kind and name
    // pairs create theirs. All must end up with 0600.
    const std::string found = folders::machineRuntime() + "/mutex.found_open";
    ASSERT_TRUE(ulvtest::writeFile(found, ""));
    ASSERT_EQ(chmod(found.c_str(), 0644), 0);
    for (std::string kind : {"mutex", "event", "mapping"}) {
        SCOPED_TRACE(kind);
        for (const char* name : {"Global\\found_open", "plain_object"}) {
            HANDLE object = createNamed(kind, name);
            ASSERT_NE(object, nullptr) << name << " " << GetLastError();
            bool global = std::string(name).rfind("Global\\", 0) == 0;
            // Global names live in the machine folder without their prefix, plain names in the
            // user's folder: "Global\found_open" as an event is "event.found_open", "plain_object"
            // is "event.plain_object".
            std::string file = (global ? folders::machineRuntime() : folders::userRuntime()) + "/" + kind + "." +
                               (global ? "found_open" : name);
            struct stat st;
            ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
            CloseHandle(object);
        }
    }
}
