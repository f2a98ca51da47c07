// Mutexes, events and critical sections within one process; names and
// where their files live.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "foreignlock.h"
#include "sandbox.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/handle.h"
#include "w32/mapping.h"
#include "w32/sync.h"

using namespace w32;

namespace {

// lstat looks at the entry itself, so a symbolic link counts even when its target is gone; a
// failed call of whatever cause reads as absent.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Runs fn on another thread and returns its result.
template <class Fn>
auto onOtherThread(Fn fn) {
    // The result starts value-initialised, so the type fn returns must allow that. The join comes
    // before the return, which makes the write visible here and keeps fn's by-reference captures
    // alive for as long as the thread uses them.
    decltype(fn()) result{};
    std::thread([&] { result = fn(); }).join();
    return result;
}

// GoogleTest builds a new fixture object for each test, so no test meets names or files left by
// another. The critical section test at the end needs no files and does without it.
class Sync : public ::testing::Test {
protected:
    ulvtest::Sandbox sandbox;
};

}  // namespace

TEST_F(Sync, MutexIsRecursiveAndOnlyItsOwnerReleases) {
    // The cast gives both list elements the type const char*; a bare nullptr beside a string
    // literal would leave the list's element type undeducible. Unnamed and named mutexes must pass
    // the same steps.
    for (const char* name : {static_cast<const char*>(nullptr), "recursive"}) {
        SCOPED_TRACE(name ? name : "unnamed");
        HANDLE m = CreateMutexA(nullptr, TRUE, name);
        ASSERT_NE(m, nullptr);
        // Creation with TRUE already counts as one ownership, so these two waits bring the count
        // to three. The INFINITE wait returns at once because the caller is the owner.
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
        // The last error belongs to a thread, so the lambda reads it on the thread whose release
        // failed; read after the join it would be the main thread's.
        EXPECT_EQ(onOtherThread([&] { return ReleaseMutex(m) ? ERROR_SUCCESS : GetLastError(); }), ERROR_NOT_OWNER);
        EXPECT_EQ(onOtherThread([&] { return WaitForSingleObject(m, 0); }), WAIT_TIMEOUT);
        // Two releases take the count from three to one.
        EXPECT_TRUE(ReleaseMutex(m));
        EXPECT_TRUE(ReleaseMutex(m));
        // Still owned once more: another thread cannot have it yet.
        EXPECT_EQ(onOtherThread([&] { return WaitForSingleObject(m, 10); }), WAIT_TIMEOUT);
        // The third release matches the ownership from creation and frees the mutex, so one more
        // has nothing to give back and must fail.
        EXPECT_TRUE(ReleaseMutex(m));
        SetLastError(0);
        EXPECT_FALSE(ReleaseMutex(m));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
        // The worker releases before it ends; otherwise it would leave the mutex abandoned rather
        // than free.
        EXPECT_EQ(onOtherThread([&] {
                      DWORD r = WaitForSingleObject(m, 0);
                      ReleaseMutex(m);
                      return r;
                  }),
                  WAIT_OBJECT_0);
        EXPECT_TRUE(CloseHandle(m));
    }
}

TEST_F(Sync, WaiterGetsMutexWhenOwnerReleases) {
    HANDLE m = CreateMutexW(nullptr, FALSE, u"handover");
    ASSERT_NE(m, nullptr);
    // 0 at the start, 1 once the owner thread holds the mutex, 2 when the main thread lets it
    // release. Without the first step the main thread could take the mutex before the owner does.
    std::atomic<int> stage{0};
    std::thread owner([&] {
        WaitForSingleObject(m, INFINITE);
        stage = 1;
        while (stage != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ReleaseMutex(m);
    });
    while (stage != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A poll and a timed wait, both made while the owner is held at stage 1, so neither can
    // succeed by luck of timing.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(m, 30), WAIT_TIMEOUT);
    stage = 2;
    // Ten seconds is only a ceiling that keeps a lost wake-up from hanging the test; the wait ends
    // as soon as the owner releases.
    EXPECT_EQ(WaitForSingleObject(m, 10000), WAIT_OBJECT_0);
    owner.join();
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST_F(Sync, ThreadThatEndsOwningMutexAbandonsIt) {
    for (const char* name : {static_cast<const char*>(nullptr), "abandoned"}) {
        SCOPED_TRACE(name ? name : "unnamed");
        HANDLE m = CreateMutexA(nullptr, FALSE, name);
        ASSERT_NE(m, nullptr);
        // The thread ends without releasing, and the join makes sure it is gone before the main
        // thread waits.
        std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
        EXPECT_EQ(WaitForSingleObject(m, 10000), WAIT_ABANDONED);
        EXPECT_TRUE(ReleaseMutex(m));  // the waiter owns it
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // released properly: no longer abandoned
        EXPECT_TRUE(ReleaseMutex(m));
        CloseHandle(m);
    }
}

TEST_F(Sync, NamedMutexExistsWhileAHandleIsOpen) {
    // Seeds an error so that the ERROR_SUCCESS expected below shows that creating a new name
    // resets it.
    SetLastError(ERROR_FILE_NOT_FOUND);
    HANDLE first = CreateMutexW(nullptr, TRUE, u"Send_Fax_2002_Mutex");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    // The same name is the same mutex: bInitialOwner is ignored and the
    // creator's ownership holds for every handle.
    HANDLE second = CreateMutexA(nullptr, TRUE, "Send_Fax_2002_Mutex");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(onOtherThread([&] { return WaitForSingleObject(second, 0); }), WAIT_TIMEOUT);
    HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, "Send_Fax_2002_Mutex");
    ASSERT_NE(opened, nullptr);
    // One release through a third handle is enough, since only the first creation counted. Had the
    // second call's TRUE been honoured, the count would be two and the other thread below would
    // time out.
    EXPECT_TRUE(ReleaseMutex(opened));
    EXPECT_EQ(onOtherThread([&] {
                  DWORD r = WaitForSingleObject(second, 0);
                  ReleaseMutex(second);
                  return r;
              }),
              WAIT_OBJECT_0);

    // A name nobody created and a null name fail with different errors, so a caller can tell
    // absence from misuse.
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Send_SMS_2002_Mutex"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    for (HANDLE h : {first, second, opened}) CloseHandle(h);
    // Its file stays, but with no handle left the name no longer exists.
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "Send_Fax_2002_Mutex"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE again = CreateMutexA(nullptr, FALSE, "Send_Fax_2002_Mutex");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(again);
}

TEST_F(Sync, ClosingTheLastHandleReleasesAnOwnedMutex) {
    HANDLE m = CreateMutexA(nullptr, TRUE, "closed while owned");
    ASSERT_NE(m, nullptr);
    // Closed by the thread that still owns it, with no release before.
    CloseHandle(m);
    HANDLE again = CreateMutexA(nullptr, FALSE, "closed while owned");
    // Asked from another thread, because a wait on this one would succeed even if it still owned
    // the mutex. The result is WAIT_OBJECT_0, not WAIT_ABANDONED: the name starts afresh.
    EXPECT_EQ(onOtherThread([&] {
                  DWORD r = WaitForSingleObject(again, 0);
                  ReleaseMutex(again);
                  return r;
              }),
              WAIT_OBJECT_0);
    CloseHandle(again);
}

TEST_F(Sync, NamesMapToFilesInTheirFolders) {
    const std::string user = folders::userRuntime();
    const std::string machine = folders::machineRuntime();
    const std::string longName(300, 'n');
    struct Case {
        std::string name;
        std::string file;
    } cases[] = {
        {"plain", user + "/mutex.plain"},
        {"Local\\local", user + "/mutex.local"},
        {"Global\\ev_|home|logs|a.ulv_log.txt", machine + "/mutex.ev_|home|logs|a.ulv_log.txt"},
        {"GLOBAL\\upper", machine + "/mutex.upper"},
        {"a/b%c", user + "/mutex.a%2Fb%25c"},
        {"../escape", user + "/mutex...%2Fescape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE m = CreateMutexA(nullptr, FALSE, c.name.c_str());
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(exists(c.file));
        CloseHandle(m);
    }
    struct stat st;
    ASSERT_EQ(stat(machine.c_str(), &st), 0);
    // The mask keeps the sticky bit: everyone may create files in the machine folder, but one user
    // may not delete another's. The user's own file below is 0600, and can be examined after its
    // handle closed because the file stays.
    EXPECT_EQ(st.st_mode & 07777, 01777u);
    ASSERT_EQ(stat((user + "/mutex.plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Too long for a file name: hashed, and two such names stay apart.
    HANDLE a = CreateMutexA(nullptr, TRUE, longName.c_str());
    // The names are 300 and 301 characters long and differ only in the last, so cutting them to a
    // fitting length would make them one.
    HANDLE b = CreateMutexA(nullptr, FALSE, (longName + "x").c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The main thread owns the first mutex, so another thread getting the second at once shows
    // they are separate locks.
    EXPECT_EQ(onOtherThread([&] {
                  DWORD r = WaitForSingleObject(b, 0);
                  ReleaseMutex(b);
                  return r;
              }),
              WAIT_OBJECT_0);
    int hashed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(user)) {
        std::string file = entry.path().filename().string();
        // The prefix is 6 characters and the rest 64, 70 in all. The '#' in place of the '.' keeps
        // these files apart from those of names stored as they are.
        if (file.rfind("mutex#", 0) == 0 && file.size() == 6 + 64) ++hashed;
    }
    EXPECT_EQ(hashed, 2);
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(Sync, MutexNamesWithABackslashAfterThePrefixAreBadPathNames) {
    // One prefix is taken off and a backslash in what remains is refused: "Global\Local\x" leaves
    // "Local\x", which still has one. Opening gives the same error as creating, not
    // ERROR_FILE_NOT_FOUND.
    for (const char* name : {"a\\b", "Global\\a\\b", "Local\\sub\\", "Global\\Local\\x", "\\lead"}) {
        SCOPED_TRACE(name);
        SetLastError(0);
        EXPECT_EQ(CreateMutexA(nullptr, FALSE, name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);
        SetLastError(0);
        EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);
    }
    // The prefix alone is no folder.
    for (const char* name : {"Global\\ok", "local\\ok", "ok/with/slashes"}) {
        SCOPED_TRACE(name);
        HANDLE m = CreateMutexA(nullptr, FALSE, name);
        EXPECT_NE(m, nullptr);
        CloseHandle(m);
    }
}

TEST_F(Sync, MachineFolderFallsBackToTheUser) {
    // $ULV_ROOT/run cannot be made: machine-wide names stay with the user.
    ASSERT_TRUE(ulvtest::writeFile(sandbox.path("root/run"), "not a folder"));
    // A regular file stands where the folder should be, an obstacle that holds even for root,
    // which permission bits would not stop.
    HANDLE m = CreateMutexA(nullptr, FALSE, "Global\\fallback");
    ASSERT_NE(m, nullptr);
    // The "global" subfolder keeps this name apart from the user's own "fallback", whose file
    // would lie directly in the user folder.
    EXPECT_TRUE(exists(folders::userRuntime() + "/global/mutex.fallback"));
    CloseHandle(m);
}

TEST_F(Sync, AnObjectFileAnotherUserMadeIsRefusedAtOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // The folder must exist before the other user can plant files in it, and the sandbox above it
    // must be open for that user to pass through.
    ASSERT_TRUE(folders::makeMachineRuntime());
    ASSERT_EQ(chmod(sandbox.dir().c_str(), 0755), 0);
    const std::string machine = folders::machineRuntime();
    // Another user makes each name's file first (0666, as anyone may in the
    // machine folder) and holds its presence, guard and ownership bytes.
    struct Case {
        const char* what;
        const char* file;
        // Kept as a callable so that it runs only after the foreign file and its locks are in
        // place.
        std::function<HANDLE()> open;
    } cases[] = {
        {"create mutex", "mutex.planted", [] { return CreateMutexA(nullptr, FALSE, "Global\\planted"); }},
        {"open mutex", "mutex.planted", [] { return OpenMutexA(SYNCHRONIZE, FALSE, "Global\\planted"); }},
        {"create event", "event.planted", [] { return CreateEventA(nullptr, TRUE, FALSE, "Global\\planted"); }},
        {"open event", "event.planted", [] { return OpenEventA(SYNCHRONIZE, FALSE, "Global\\planted"); }},
        {"create mapping", "mapping.ulv_debuglog_services",
         [] {
             return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8,
                                       "Global\\ulv_debuglog_services");
         }},
        {"open mapping", "mapping.ulv_debuglog_services",
         [] { return OpenFileMappingA(FILE_MAP_READ, FALSE, "Global\\ulv_debuglog_services"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = machine + "/" + c.file;
        // Lives to the end of the loop body, so the locks are held through the call and the checks
        // after it. A failed setup stops the test here instead of passing for a refusal.
        ulvtest::ForeignLock other({file, true, true, {1}, 2});
        ASSERT_TRUE(other.holds()) << other.failedStep() << ": " << std::strerror(other.error());
        // The refusal must come from looking at the file, not from waiting for the held locks to
        // run out; five seconds is generous room for a slow machine.
        const auto start = std::chrono::steady_clock::now();
        SetLastError(0);
        HANDLE h = c.open();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_LT(took, std::chrono::seconds(5));
        if (h) CloseHandle(h);
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, ulvtest::ForeignLock::kUid);  // left as it was
        EXPECT_EQ(st.st_mode & 0777, 0666u);
    }
}

TEST_F(Sync, EventsResetManuallyOrAutomatically) {
    struct Case {
        const char* name;
        BOOL manual;
    } cases[] = {{nullptr, TRUE}, {nullptr, FALSE}, {"Global\\ev_manual", TRUE}, {"auto", FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "unnamed") + (c.manual ? " manual" : " auto"));
        HANDLE e = CreateEventA(nullptr, c.manual, FALSE, c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        EXPECT_EQ(WaitForSingleObject(e, 20), WAIT_TIMEOUT);
        EXPECT_TRUE(SetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
        // The wait before this one used up an auto-reset event, while a manual-reset event stays
        // set until it is reset.
        EXPECT_EQ(WaitForSingleObject(e, 0), c.manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        // No wait comes between set and reset, so both kinds end unset, which the waiting thread
        // below needs in order to block.
        EXPECT_TRUE(SetEvent(e));
        EXPECT_TRUE(ResetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);

        // A waiting thread wakes when the event is set.
        std::atomic<DWORD> result{WAIT_FAILED};
        // The result starts as WAIT_FAILED, so a wait that never stored its outcome cannot pass.
        std::thread waiter([&] { result = WaitForSingleObject(e, 10000); });
        // Gives the waiter time to block first. If it is late the test still holds, because the
        // event stays set until a wait takes it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(SetEvent(e));
        waiter.join();
        EXPECT_EQ(result.load(), WAIT_OBJECT_0);
        CloseHandle(e);
    }
}

TEST_F(Sync, NamedEventKeepsItsKindAndStateWhenOpened) {
    HANDLE e = CreateEventW(nullptr, TRUE, TRUE, u"Global\\ev_state");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Asks for the opposite kind and state; both are ignored for an existing name. The first wait
    // below shows the event is still set, the second that waiting does not reset it.
    HANDLE again = CreateEventW(nullptr, FALSE, FALSE, u"Global\\ev_state");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);  // still manual-reset
    HANDLE opened = OpenEventA(EVENT_MODIFY_STATE, FALSE, "Global\\ev_state");
    ASSERT_NE(opened, nullptr);
    // Reset through one handle and seen through another: the state belongs to the name, not to the
    // handle.
    EXPECT_TRUE(ResetEvent(opened));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    for (HANDLE h : {e, again, opened}) CloseHandle(h);

    // Gone with its last handle: a new creator gets its own kind and state.
    EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "Global\\ev_state"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Auto-reset and set, where the earlier event was manual-reset and left unset. The first wait
    // succeeds and uses it up, the second times out, so neither property was carried over.
    HANDLE fresh = CreateEventA(nullptr, FALSE, TRUE, "Global\\ev_state");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
    CloseHandle(fresh);
}

TEST_F(Sync, WrongHandles) {
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Both handles are valid but of the wrong kind, and fail with the same error as the closed
    // handle further down.
    EXPECT_FALSE(SetEvent(m));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReleaseMutex(e));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(m);
    // Nothing is created between the close and this wait, so the old handle value cannot have been
    // given to a new object.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(e);
}

TEST(CriticalSection, IsRecursiveAndPerThread) {
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
    EnterCriticalSection(&cs);
    // The owner enters a second time, so two leaves are needed: after the first another thread is
    // still kept out, after the second it gets in.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    EXPECT_FALSE(onOtherThread([&] { return TryEnterCriticalSection(&cs); }));
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(onOtherThread([&] { return TryEnterCriticalSection(&cs); }));
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(onOtherThread([&] {
        // Left on the thread that entered, since ownership is per thread and the main thread could
        // not leave on its behalf.
        BOOL entered = TryEnterCriticalSection(&cs);
        if (entered) LeaveCriticalSection(&cs);
        return entered;
    }));
    DeleteCriticalSection(&cs);
    // The same storage can be set up again once deleted, and works as before.
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}
