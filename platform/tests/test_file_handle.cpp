// CreateFile dispositions, share modes (in one process and against another
// process), delete-on-close, positions past 4 GiB, overlapped offsets.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "sandbox.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/sync.h"
#include "w32/text.h"

// Handed to posix_spawn, so that the helper programs get the same environment as the test.
extern char** environ;

using namespace w32;

namespace {

// Follows links, and any failure of stat counts as "not there".
bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// -1 for a missing file keeps it apart from an empty one, which gives 0.
off_t sizeOf(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_size : -1;
}

// Shortens the calls below to what varies between them. It stands beside the POSIX open as an
// overload: a std::string and share modes select this one, and the POSIX call is written ::open
// where it is needed. A failure is INVALID_HANDLE_VALUE, not null.
HANDLE open(const std::string& p, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING, DWORD flags = 0) {
    return CreateFileA(p.c_str(), access, share, nullptr, disposition, flags | FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// Takes all five dispositions through both situations, file missing and file present.
TEST(CreateFile, Dispositions) {
    struct Case {
        DWORD disposition;
        bool existing;
        bool opens;
        DWORD error;
        off_t sizeAfter;  // -1: no file
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, 0},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, 3},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, 3},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 3},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
    };
    ulvtest::Sandbox box;
    int n = 0;
    for (const Case& c : cases) {
        // Every row gets a name of its own, f0 to f9, so no row meets a file left by another.
        std::string p = box.path("f" + std::to_string(n++));
        if (c.existing) {
            // The three bytes make the size tell what happened: 3 means that the contents were
            // kept, 0 that the file was emptied or newly made.
            ASSERT_TRUE(ulvtest::writeFile(p, "old"));
        }
        // A value that no row expects. The rows with ERROR_SUCCESS therefore show that a
        // successful open resets the last error and does not leave it alone.
        SetLastError(12345);
        HANDLE h = open(p, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " existing " << c.existing);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        // ERROR_ALREADY_EXISTS comes with a valid handle for CREATE_ALWAYS and OPEN_ALWAYS. It
        // tells the caller that a file was there before and is no failure.
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        EXPECT_EQ(sizeOf(p), c.sizeAfter);
    }
}

TEST(CreateFile, ErrorsAndAccess) {
    ulvtest::Sandbox box;
    std::string p = box.path("data.bin");
    EXPECT_EQ(open(box.path("missing/x"), GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Truncating needs write access. The file does not exist yet, so the answer also shows that
    // the arguments are checked before the file is looked for.
    EXPECT_EQ(open(p, GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(open(box.dir(), GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // Each handle keeps to its access.
    HANDLE w = open(p, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_NEW);
    ASSERT_NE(w, INVALID_HANDLE_VALUE);
    // Starts at a value that a failed read must overwrite with 0.
    DWORD done = 99;
    char buf[8];
    EXPECT_FALSE(ReadFile(w, buf, sizeof buf, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(WriteFile(w, "abc", 3, &done, nullptr));
    EXPECT_EQ(done, 3u);
    // The writer w is still open, so this open has to share writing, just as w had to share
    // reading.
    HANDLE r = open(p, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(r, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(r, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(ReadFile(r, buf, sizeof buf, &done, nullptr));
    EXPECT_EQ(std::string(buf, done), "abc");
    EXPECT_TRUE(ReadFile(r, buf, sizeof buf, &done, nullptr));  // the end is no error
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(GetFileType(r), FILE_TYPE_DISK);
    CloseHandle(w);
    CloseHandle(r);
    // Both handles are closed by now; using one again has to give an error of its own, not a
    // refusal of access.
    EXPECT_FALSE(ReadFile(r, buf, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // A read-only file refuses write access, also to root.
    ASSERT_TRUE(SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(open(p, GENERIC_WRITE, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Read-only refuses writing, but reading goes on as before.
    HANDLE ro = open(p, GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(ro, INVALID_HANDLE_VALUE);
    CloseHandle(ro);
}

TEST(CreateFile, WideNamesAndAppendOnly) {
    ulvtest::Sandbox box;
    std::string p = box.path("Grüße.log");
    std::u16string wide = text::utf8ToUtf16(p);
    // Two appending handles and a truncating one are open on this file at the same time, so each
    // has to share what the others do.
    const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Two appending handles, as several log writers have: rows never overwrite each other.
    HANDLE a = CreateFileW(wide.c_str(), GENERIC_READ | FILE_APPEND_DATA, shareAll, nullptr, OPEN_ALWAYS, 0, nullptr);
    HANDLE b = CreateFileW(wide.c_str(), GENERIC_READ | FILE_APPEND_DATA, shareAll, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    DWORD done;
    // The handles take turns on purpose. If each kept its own position, "two" would start at 0 and
    // overwrite "one".
    EXPECT_TRUE(WriteFile(a, "one\n", 4, &done, nullptr));
    EXPECT_TRUE(WriteFile(b, "two\n", 4, &done, nullptr));
    EXPECT_TRUE(WriteFile(a, "three\n", 6, &done, nullptr));
    // Truncating through a third handle (the log rotation): appends follow the new end.
    HANDLE t = CreateFileW(wide.c_str(), GENERIC_WRITE, shareAll, nullptr, TRUNCATE_EXISTING, 0, nullptr);
    ASSERT_NE(t, INVALID_HANDLE_VALUE);
    // This handle is not for appending and writes from position 0, which leaves a file of two
    // bytes.
    EXPECT_TRUE(WriteFile(t, "H\n", 2, &done, nullptr));
    CloseHandle(t);
    // Lands at offset 2, the new end. At the old end of 4 + 4 + 6 = 14 bytes it would leave a gap
    // of zero bytes after the first row.
    EXPECT_TRUE(WriteFile(b, "four\n", 5, &done, nullptr));
    CloseHandle(a);
    CloseHandle(b);
    EXPECT_EQ(ulvtest::readFile(p), "H\nfour\n");
}

namespace {
// Short names that keep the tables below readable; access rights here, share modes in the next
// line.
constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, D = DELETE;
constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;
// Two opens of the same file, the second tried while the first is still held.
struct ShareCase {
    DWORD access1, share1, access2, share2;
    bool secondOpens;
};
// The rule works in both directions: the second open succeeds if its access is covered by the
// first one's share mode and the first one's access by its own. In the fourth row the first handle
// shares reading, which is all the second wants, yet the second does not share the writing that is
// going on, so it is refused. The tests with locks of other users go through this table as well.
const ShareCase kShareCases[] = {
    {R, SR, R, SR, true},
    {R, SR, W, SR | SW, false},        // the first does not share writing
    {R, SR | SW, W, SR | SW, true},
    {W, SR | SW, R, SR, false},        // the second refuses a writer that exists
    {R, 0, R, SR | SW | SD, false},
    {R | W, SR | SW | SD, R | W, SR | SW | SD, true},
    {0, 0, R | W, 0, true},            // no data access takes no part
    {R, SR | SD, D, SR | SW | SD, true},
    {R, SR, D, SR | SW | SD, false},
    {W, SW, W, SW, true},
    {W, SW, R, SW, false},
};
}  // namespace

TEST(ShareModes, WithinOneProcess) {
    ulvtest::Sandbox box;
    std::string p = box.path("shared");
    ASSERT_TRUE(ulvtest::writeFile(p, "x"));
    for (const ShareCase& c : kShareCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/"
                                        << c.share2);
        // All rows use the same file, so a handle left open in one row would falsify the next.
        HANDLE first = open(p, c.access1, c.share1);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = open(p, c.access2, c.share2);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
        if (second == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
            // Once the first handle is gone, the same open succeeds.
            CloseHandle(first);
            // Marks the handle as closed, so that the line after the block does not close it a
            // second time.
            first = nullptr;
            second = open(p, c.access2, c.share2);
            EXPECT_NE(second, INVALID_HANDLE_VALUE);
        }
        if (first) CloseHandle(first);
        CloseHandle(second);
    }
}

TEST(ShareModes, DeleteAndTruncateRespectSharing) {
    ulvtest::Sandbox box;
    std::string p = box.path("held");
    ASSERT_TRUE(ulvtest::writeFile(p, "keep me"));
    // Shares reading and nothing else. Deleting, renaming and truncating by others all have to
    // bounce off this handle.
    HANDLE h = open(p, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileA(p.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Moving a file takes its name away, so it needs FILE_SHARE_DELETE just as deleting does.
    EXPECT_FALSE(MoveFileExA(p.c_str(), box.path("moved").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // A refused CREATE_ALWAYS must not have truncated the file.
    EXPECT_EQ(open(p, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ulvtest::readFile(p), "keep me");
    CloseHandle(h);

    h = open(p, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // With deletion shared the call succeeds while the handle is open, and the name is gone at
    // once, not when the handle closes.
    EXPECT_TRUE(DeleteFileA(p.c_str()));
    EXPECT_FALSE(exists(p));
    CloseHandle(h);
}

namespace {

// A helper process that holds a file open until it is killed.
class Holder {
public:
    // Starts the helper with path, access and share mode as arguments and waits for its answer on
    // descriptor 3. Waiting matters: without it the test could open the file before the helper
    // has. If the pipe, the start or the wait fails, the answer stays empty, and the tests notice
    // that when they compare it.
    Holder(const std::string& path, DWORD access, DWORD share) {
        int fds[2];
        // O_CLOEXEC keeps both original ends out of the helper; the copy that dup2 puts on 3 does
        // not carry the flag and survives the exec.
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
        char a[16], s[16];
        // The numbers go over in hexadecimal without a prefix.
        std::snprintf(a, sizeof a, "%x", access);
        std::snprintf(s, sizeof s, "%x", share);
        std::string prog = ulvtest::helperProgram("ulvtest_file_holder");
        std::vector<char*> argv = {prog.data(), const_cast<char*>(path.c_str()), a, s, nullptr};
        // After a failed start the value in pid_ cannot be relied on, so it is set back to "no
        // process".
        if (posix_spawn(&pid_, prog.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        // The test's own copy of the write end has to go. Then a helper that dies without an
        // answer ends the poll at once and read returns 0; with the copy open, the poll would last
        // its full time.
        close(fds[1]);
        pollfd pfd{fds[0], POLLIN, 0};
        if (pid_ > 0 && poll(&pfd, 1, ulvtest::kStartWaitMs) == 1) {
            char buf[64];
            ssize_t n = read(fds[0], buf, sizeof buf);
            // read adds no terminating null, so the length is given.
            if (n > 0) answer_.assign(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
    }
    // Also runs when an assertion leaves the test early, so no helper stays behind holding the
    // file.
    ~Holder() { kill(); }
    const std::string& answer() const { return answer_; }
    void kill() {
        // Makes a second call harmless, as when the destructor follows an explicit kill(). It also
        // keeps -1 away from ::kill, where it would mean every process that may be signalled.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status;
        // SIGKILL does not wait. Once waitpid returns the process is gone and its descriptors are
        // closed, so an open right afterwards cannot meet them.
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string answer_;
};

}  // namespace

TEST(ShareModes, AgainstAnotherProcess) {
    ulvtest::Sandbox box;
    std::string p = box.path("job.dat");
    ASSERT_TRUE(ulvtest::writeFile(p, "job"));
    {
        // Share mode 0: as long as the helper lives, any open that wants to read, write or delete
        // must fail.
        Holder holder(p, GENERIC_READ | GENERIC_WRITE, 0);
        ASSERT_EQ(holder.answer(), "ok");
        // Generous sharing on this side does not help, because the first handle's share mode
        // counts too.
        EXPECT_EQ(open(p, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_FALSE(DeleteFileA(p.c_str()));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        // A handle without data access still opens (attribute queries).
        HANDLE q = open(p, 0, 0);
        EXPECT_NE(q, INVALID_HANDLE_VALUE);
        CloseHandle(q);
        // The records die with the process.
        holder.kill();
        // SIGKILL gave the helper no chance to clean up, so success here means that nothing it
        // recorded outlived it.
        HANDLE h = open(p, GENERIC_READ, FILE_SHARE_READ);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        // And this process's handle keeps the other one out.
        Holder second(p, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        // The helper reports a failed open as "error " and the code. Its own share mode would
        // allow the reader; it is refused because h does not share writing.
        EXPECT_EQ(second.answer(), "error " + std::to_string(ERROR_SHARING_VIOLATION));
        CloseHandle(h);
    }
    // The opposite case: two processes whose handles suit each other. The helper reads and shares
    // everything, and w reads and writes but shares reading, so both directions are covered.
    Holder reader(p, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_EQ(reader.answer(), "ok");
    HANDLE w = open(p, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
    EXPECT_NE(w, INVALID_HANDLE_VALUE);
    CloseHandle(w);
}

// A refused open leaves nothing that other opens can meet: a process that
// keeps trying an open its sharing forbids (a sweep of leftovers: read and
// delete, sharing nothing, delete on close) never makes a valid reopen of the
// holder fail, and never gets the file.
TEST(ShareModes, ARefusedOpenInAnotherProcessLeavesNoTrace) {
    ulvtest::Sandbox box;
    std::string p = box.path("x.bxd");
    ASSERT_TRUE(ulvtest::writeFile(p, "job"));
    // Allows other readers and no more. The helper's opens fail on two counts: they want to
    // delete, and they share nothing although this handle reads and writes.
    HANDLE held = open(p, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
    char access[16], flags[16];
    std::snprintf(access, sizeof access, "%x", GENERIC_READ | DELETE);
    std::snprintf(flags, sizeof flags, "%x", FILE_FLAG_DELETE_ON_CLOSE);
    std::string prog = ulvtest::helperProgram("ulvtest_file_opener");
    // The number of tries comes back in the helper's last line, so the text compared at the end
    // has to change with it.
    std::string share = "0", count = "20000";
    // The order of the arguments is path, access, share mode, flags and number of tries.
    std::vector<char*> argv = {prog.data(), p.data(), access, share.data(), flags, count.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    // With this copy closed, fgets sees the end of the pipe if the helper dies, and does not wait
    // for ever.
    close(fds[1]);
    // The stream takes over the descriptor; the fclose below closes both.
    FILE* from = fdopen(fds[0], "r");
    ASSERT_NE(from, nullptr);
    char line[128] = {};
    // The loop must not begin before the helper does, or its first rounds would run without any
    // competition.
    ASSERT_NE(std::fgets(line, sizeof line, from), nullptr);
    EXPECT_STREQ(line, "started\n");

    // Reopen while the other process tries; at least a few thousand times,
    // and on until it has made all its tries.
    long reopened = 0, refused = 0;
    DWORD lastError = 0;
    // Has no condition of its own; the way out is the break below.
    for (long i = 0;; ++i) {
        // A valid open beside held: held shares the reading asked for, and this open shares the
        // reading and writing that held does. Any refusal must therefore come from a trace of the
        // helper's tries.
        HANDLE again = open(p, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (again == INVALID_HANDLE_VALUE) {
            ++refused;
            lastError = GetLastError();
        } else {
            ++reopened;
            CloseHandle(again);
        }
        // waitpid is not asked before i reaches 2000, so there are at least 2001 rounds even if
        // the helper is quick; a finished helper simply waits to be collected. WNOHANG makes the
        // call return 0 while it still runs, and the loop goes on.
        if (i >= 2000 && waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        }
    }
    EXPECT_EQ(refused, 0) << "of " << (reopened + refused) << " reopens, last error " << lastError;
    // The helper has already exited, but what it wrote stays in the pipe until it is read.
    ASSERT_NE(std::fgets(line, sizeof line, from), nullptr);
    // A single successful try would also have deleted the file, because the helper opens with
    // FILE_FLAG_DELETE_ON_CLOSE.
    EXPECT_STREQ(line, "opened 0 refused 20000 other 0\n");
    std::fclose(from);
    CloseHandle(held);
    EXPECT_EQ(GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES, true);
}

namespace {

// A file in the sandbox that another user may open for reading.
bool writeForOthersToRead(const ulvtest::Sandbox& box, const std::string& p, const std::string& bytes) {
    // 0711 lets other users pass through the folder to a name they know without listing it, and
    // 0644 lets them read the file. The steps stop at the first failure, which the callers assert
    // on.
    return chmod(box.dir().c_str(), 0711) == 0 && ulvtest::writeFile(p, bytes) && chmod(p.c_str(), 0644) == 0;
}

}  // namespace

// Another user's program holding an flock on a file (no turn of the opens
// here) holds an open up only briefly: the open goes on without the turn,
// and the share modes still hold between the handles opened meanwhile.
TEST(ShareModes, AnotherUsersFlockDoesNotHoldUpAnOpen) {
    const auto other = ulvtest::otherUser();
    if (!other) GTEST_SKIP() << "needs root, to hold the flock as nobody";
    ulvtest::Sandbox box;
    const std::string p = box.path("book.fpb");
    ASSERT_TRUE(writeForOthersToRead(box, p, "book"));
    // The argument after the script becomes $0, which spares quoting the path. The lock belongs to
    // descriptor 9, and exec hands that on to sleep, so the lock stays for 60 seconds.
    ulvtest::Child holder({"/bin/sh", "-c", "exec 9<\"$0\" && flock -x 9 && echo held && exec sleep 60", p}, {},
                          ulvtest::become, &*other);
    // "held" is printed after flock has succeeded, so from here on the lock is known to be in
    // place.
    ASSERT_EQ(holder.readLine(), "held") << "nobody did not get the flock";

    // A steady clock, so that a change of the system time cannot spoil the measurement.
    const auto start = std::chrono::steady_clock::now();
    HANDLE reader = open(p, GENERIC_READ, FILE_SHARE_READ);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << "the open under the flock failed, error " << GetLastError();
    // Far below the 60 seconds that the lock lasts: an open that waited for its release could not
    // pass.
    EXPECT_LT(took, std::chrono::milliseconds(1500)) << "the open waited out the other user's flock";
    // Reader shares no writing. The refusal shows that its share mode was recorded although the
    // open went ahead without the turn.
    HANDLE writer = open(p, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "a write open that the reader does not share";
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    HANDLE second = open(p, GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(second, INVALID_HANDLE_VALUE) << "a second reader, error " << GetLastError();
    CloseHandle(second);
    CloseHandle(reader);
}

namespace {

// Another user's program holding a byte lock on a file, as Python's
// fcntl.lockf, a shared Java FileChannel.lock() or an OFD lock takes it
// (read access is enough). `kind`: lockf or ofd; the lock starts at `start`
// and is `length` long (0: to the end).
std::unique_ptr<ulvtest::Child> foreignReadLock(const ulvtest::Identity& who, const std::string& path,
                                                const char* kind, unsigned long long start, unsigned long long length) {
    // Arguments begin at sys.argv[1], since "-c" takes place 0. The packed fields are lock type,
    // origin (0: start of the file), start, length and process id, which has to be 0 for an OFD
    // lock. LOCK_NB and F_OFD_SETLK fail rather than wait. The flush is needed because output to a
    // pipe is buffered, and f stays open during the sleep because closing it would drop the lock.
    static const char* kScript =
        "import fcntl, struct, sys, time\n"
        "kind, path, start, length = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])\n"
        "f = open(path, 'rb')\n"
        "if kind == 'lockf':\n"
        "    fcntl.lockf(f, fcntl.LOCK_SH | fcntl.LOCK_NB, length, start)\n"
        "else:\n"
        "    fcntl.fcntl(f, fcntl.F_OFD_SETLK, struct.pack('hhqqi', fcntl.F_RDLCK, 0, start, length, 0))\n"
        "print('held', flush=True)\n"
        "time.sleep(3600)\n";
    return std::make_unique<ulvtest::Child>(
        std::vector<std::string>{"/usr/bin/python3", "-c", kScript, kind, path, std::to_string(start),
                                 std::to_string(length)},
        std::map<std::string, std::string>{}, ulvtest::become, &who);
}

}  // namespace

// Byte locks of other programs are none of the share records: a read lock
// over the whole file (or over the bytes where the records lie) refuses no
// open, and the records of this suite's handles still refuse exactly what
// the share table says, whether they were taken before that lock or after it
// (then the kernel reports the other lock first, and a record lies under it).
TEST(ShareModes, AnotherUsersReadLockIsNoShareRecord) {
    const auto other = ulvtest::otherUser();
    if (!other) GTEST_SKIP() << "needs root, to hold the lock as nobody";
    ulvtest::Sandbox box;
    const std::string p = box.path("prices.txt");
    ASSERT_TRUE(writeForOthersToRead(box, p, "prices"));
    // Lengths and offsets of the locks to try. The records begin at 2^62, and a length of 0 means
    // "to the end, however far".
    constexpr unsigned long long kRecords = 1ULL << 62, kToTheEnd = 0, kBelowTheTop = (1ULL << 63) - 1;
    struct Kind {
        const char* name;
        const char* call;
        unsigned long long start, length;
    };
    // The last two rows lie close around the records: 16 bytes from 2^62 on, and the two bytes
    // 2^62 - 1 and 2^62, of which the second is a record byte. Neither is a lock on exactly one
    // record byte, so neither may count as a record.
    const Kind kinds[] = {
        {"whole-file lockf", "lockf", 0, kToTheEnd},
        {"lockf 0..2^63-1", "lockf", 0, kBelowTheTop},
        {"whole-file OFD lock", "ofd", 0, kToTheEnd},
        {"OFD lock over the records and beyond", "ofd", kRecords, 16},
        {"OFD lock from just below the records", "ofd", kRecords - 1, 2},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        {
            auto lock = foreignReadLock(*other, p, k.call, k.start, k.length);
            ASSERT_EQ(lock->readLine(), "held") << "nobody did not get the lock";
            // Alone, the lock refuses nothing.
            for (const ShareCase& c : kShareCases) {
                // Both halves of the row are opened alone, and the handle is closed again at once.
                // The foreign lock is then the one thing that could refuse them.
                for (auto [access, share] : {std::pair{c.access1, c.share1}, std::pair{c.access2, c.share2}}) {
                    HANDLE h = open(p, access, share);
                    EXPECT_NE(h, INVALID_HANDLE_VALUE) << std::hex << access << "/" << share << ": error "
                                                       << std::dec << GetLastError();
                    CloseHandle(h);
                }
            }
            // Records taken after the lock.
            for (const ShareCase& c : kShareCases) {
                SCOPED_TRACE(testing::Message() << "after the lock: " << std::hex << c.access1 << "/" << c.share1
                                                << " then " << c.access2 << "/" << c.share2);
                // The foreign lock already lies over the record bytes when this handle makes its
                // records, and the second open still has to find them.
                HANDLE first = open(p, c.access1, c.share1);
                ASSERT_NE(first, INVALID_HANDLE_VALUE);
                HANDLE second = open(p, c.access2, c.share2);
                EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
                if (second == INVALID_HANDLE_VALUE) EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
                CloseHandle(second);
                CloseHandle(first);
            }
            // A handle that denies reading keeps copies and deletes out
            // under the lock too.
            HANDLE keeper = open(p, GENERIC_READ, 0);
            // Share mode 0, so the copy below cannot read its source.
            ASSERT_NE(keeper, INVALID_HANDLE_VALUE);
            EXPECT_FALSE(CopyFileA(p.c_str(), box.path("copy").c_str(), FALSE));
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
            EXPECT_FALSE(DeleteFileA(p.c_str()));
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
            CloseHandle(keeper);
            // The same copy succeeds once keeper is closed, which proves that keeper and not the
            // foreign lock refused it before.
            EXPECT_TRUE(CopyFileA(p.c_str(), box.path("copy").c_str(), FALSE)) << "error " << GetLastError();
        }
        // Records taken before the lock.
        for (const ShareCase& c : kShareCases) {
            SCOPED_TRACE(testing::Message() << "before the lock: " << std::hex << c.access1 << "/" << c.share1
                                            << " then " << c.access2 << "/" << c.share2);
            HANDLE first = open(p, c.access1, c.share1);
            ASSERT_NE(first, INVALID_HANDLE_VALUE);
            // The lock has to come after the first handle, so each row starts a process of its
            // own: 5 kinds times 11 rows makes 55 of them.
            auto lock = foreignReadLock(*other, p, k.call, k.start, k.length);
            ASSERT_EQ(lock->readLine(), "held") << "nobody did not get the lock";
            HANDLE second = open(p, c.access2, c.share2);
            EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
            CloseHandle(second);
            CloseHandle(first);
        }
    }
}

// A lock on exactly one of the record bytes is a record, whoever holds it:
// "does not share reading" refuses readers, "opened for reading" refuses
// opens that do not share reading.
TEST(ShareModes, AnotherUsersLockOnARecordByteIsARecord) {
    const auto other = ulvtest::otherUser();
    if (!other) GTEST_SKIP() << "needs root, to hold the lock as nobody";
    ulvtest::Sandbox box;
    const std::string p = box.path("prices.txt");
    ASSERT_TRUE(writeForOthersToRead(box, p, "prices"));
    // Two of the record bytes: the first, at 2^62, stands for "opened for reading", and the one
    // three further on for "does not share reading".
    constexpr unsigned long long kOpenedForRead = 1ULL << 62, kDeniesRead = kOpenedForRead + 3;
    struct Case {
        const char* call;
        unsigned long long byte;
        DWORD access, share;
        bool opens;
    };
    // Each byte is tried with opens it must refuse and with one it must let through. "Does not
    // share reading" stops a reader but not a writer; "opened for reading" stops an open that
    // shares writing alone but not one that shares reading.
    const Case cases[] = {
        {"ofd", kDeniesRead, R, SR | SW | SD, false},
        {"lockf", kDeniesRead, R, SR | SW | SD, false},
        {"ofd", kDeniesRead, W, SR | SW | SD, true},
        {"ofd", kOpenedForRead, R, SR, true},
        {"ofd", kOpenedForRead, W, SW, false},
        {"lockf", kOpenedForRead, W, SW, false},
    };
    for (const Case& c : cases) {
        // Prints the byte relative to the first record, so 0 or 3 and not a number near 2^62.
        SCOPED_TRACE(testing::Message() << c.call << " on record byte " << (c.byte - kOpenedForRead) << ", open "
                                        << std::hex << c.access << "/" << c.share);
        // The length of 1 is what matters here. The longer locks in the test before this one
        // covered record bytes as well and did not count.
        auto lock = foreignReadLock(*other, p, c.call, c.byte, 1);
        ASSERT_EQ(lock->readLine(), "held") << "nobody did not get the lock";
        HANDLE h = open(p, c.access, c.share);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << "error " << GetLastError();
        if (h == INVALID_HANDLE_VALUE) EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        CloseHandle(h);
    }
}

TEST(CreateFile, DeleteOnCloseWhenTheLastHandleCloses) {
    ulvtest::Sandbox box;
    std::string p = box.path("scratch");
    const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // The first handle alone asks for the deletion; b is an ordinary reader.
    HANDLE a = open(p, GENERIC_READ | GENERIC_WRITE, shareAll, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = open(p, GENERIC_READ, shareAll);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    CloseHandle(a);
    // Closing the handle that asked for deletion is not enough while another is open. The file
    // goes with b, the last one, although b never asked for it.
    EXPECT_TRUE(exists(p));
    CloseHandle(b);
    EXPECT_FALSE(exists(p));

    // A file put in its place meanwhile is not removed.
    a = open(p, GENERIC_WRITE, shareAll, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(ulvtest::writeFile(box.path("other"), "other"));
    // Allowed because the open handle shares deletion. Afterwards the name leads to a different
    // file than the one that a has open.
    ASSERT_TRUE(MoveFileExA(box.path("other").c_str(), p.c_str(), MOVEFILE_REPLACE_EXISTING));
    CloseHandle(a);
    // The close therefore has to compare the file it holds with the one now at the name; deleting
    // by name alone would remove "other".
    EXPECT_EQ(ulvtest::readFile(p), "other");
}

TEST(FilePointer, BeyondFourGiB) {
    ulvtest::Sandbox box;
    std::string p = box.path("sparse");
    HANDLE h = open(p, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The high part counts units of 4 GiB, so high 1 and low 16 give position 2^32 + 16. On return
    // the same variable holds the high part of the new position.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    DWORD done;
    // One byte at 2^32 + 16 makes the size 2^32 + 17. The stretch before it is a hole, so the test
    // does not write 4 GiB.
    ASSERT_TRUE(WriteFile(h, "x", 1, &done, nullptr));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 17u);
    EXPECT_EQ(sizeHigh, 1u);
    LARGE_INTEGER size;
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, (1LL << 32) + 17);

    // Without a high part a position past 4 GiB cannot be reported: refused, position kept.
    LARGE_INTEGER zero{}, at{};
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Moving by zero from the current position is the way to ask where the pointer stands.
    EXPECT_TRUE(SetFilePointerEx(h, zero, &at, FILE_CURRENT));
    EXPECT_EQ(at.QuadPart, (1LL << 32) + 17);

    // Moving before the start fails and keeps the position.
    high = -2;
    // High -2 and low 0 make a distance of -8 GiB, which from 4 GiB + 17 leads to before the
    // start.
    EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_TRUE(SetFilePointerEx(h, zero, &at, FILE_CURRENT));
    EXPECT_EQ(at.QuadPart, (1LL << 32) + 17);

    // A valid position whose low part is 0xFFFFFFFF: the result alone is ambiguous, the last error says success.
    high = 0;
    // An old error is put in place first, to show that the successful move clears it. Callers can
    // tell success from failure here by the last error alone.
    SetLastError(ERROR_GEN_FAILURE);
    // Given a high part, the low part counts as unsigned: high 0 and low -1 make 0xFFFFFFFF, one
    // byte below 4 GiB, and not a step backwards.
    EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(high, 0);

    // Relative moves with the high part, then truncation there.
    high = -1;
    // High -1 and low -15 are the two halves of the 64-bit number -15: -2^32 + 0xFFFFFFF1 = -15.
    EXPECT_EQ(SetFilePointer(h, -15, &high, FILE_END), 2u);  // 4 GiB + 17 - 15
    EXPECT_EQ(high, 1);
    // Cuts the file at the current position, which the move before has put at 4 GiB + 2.
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, (1LL << 32) + 2);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
}

namespace {
// A global, because recordSignal is handed nothing but the event and has no other place to store
// it.
std::vector<HANDLE> g_signalled;
void recordSignal(HANDLE e) { g_signalled.push_back(e); }
}  // namespace

TEST(Overlapped, OffsetsCountsAndEvents) {
    ulvtest::Sandbox box;
    std::string p = box.path("ovl");
    HANDLE h = open(p, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_OVERLAPPED);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    g_signalled.clear();  // this run's signals only (--gtest_repeat)
    files::setEventSignaller(recordSignal);
    // Not a real event. It works because recordSignal stores the value and never uses it, so the
    // recording signaller has to be in place before the first write.
    HANDLE event = reinterpret_cast<HANDLE>(0x1234);
    OVERLAPPED o{};
    o.hEvent = event;
    // No count is asked for in the call itself; with an OVERLAPPED it can be fetched through
    // GetOverlappedResult, as is done for the read below.
    EXPECT_TRUE(WriteFile(h, "hello world", 11, nullptr, &o));
    o = OVERLAPPED{};
    // Offset 6 in "hello world" is the "w". The buffer has room for 16 bytes, but the read stops
    // at the end of the file with 5.
    o.Offset = 6;
    o.hEvent = event;
    char buf[16];
    DWORD done = 0;
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, nullptr, &o));
    EXPECT_TRUE(GetOverlappedResult(h, &o, &done, TRUE));
    EXPECT_EQ(std::string(buf, done), "world");
    // One signal for the write and one for the read; fetching the result adds none.
    EXPECT_EQ(g_signalled, (std::vector<HANDLE>{event, event}));

    o = OVERLAPPED{};
    o.Offset = 11;
    // Offset 11 is exactly the end of the file. An overlapped read there fails with
    // ERROR_HANDLE_EOF, while the plain read in ErrorsAndAccess succeeds with 0 bytes.
    EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &done, &o));
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    // Asking for the result repeats the error of the read, which is kept with the operation.
    EXPECT_FALSE(GetOverlappedResult(h, &o, &done, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    // By default the event itself is set.
    files::setEventSignaller(nullptr);
    // Manual reset and not set at first, so the wait with no time allowed finds it unset before
    // the write and set after it.
    HANDLE real = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(real, nullptr);
    o = OVERLAPPED{};
    o.hEvent = real;
    EXPECT_EQ(WaitForSingleObject(real, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(WriteFile(h, "H", 1, nullptr, &o));
    EXPECT_EQ(WaitForSingleObject(real, 0), WAIT_OBJECT_0);
    CloseHandle(real);
    CloseHandle(h);
}

// A FIFO, a socket or a device in a file's place: refused at once, whatever
// the access and disposition, without waiting for a peer at the other end.
TEST(CreateFile, RefusesWhatIsNotAFileOrFolder) {
    ulvtest::Sandbox box;
    std::string fifo = box.path("book.fpb");
    // A blocking open of a FIFO waits until somebody opens the other end. Nobody does here, so an
    // open that does not check first would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string sock = box.path("sock.fpb");
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path is a short array of fixed size and the sandbox path may be long, so the length is
    // checked before the copy. The + 1 below takes the terminating null along.
    ASSERT_LT(sock.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
    // bind creates the socket's name in the file system; nobody needs to listen for this test.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    struct Case {
        const char* what;
        std::string path;
        DWORD access;
        DWORD disposition;
    } cases[] = {
        {"fifo read", fifo, GENERIC_READ, OPEN_EXISTING},
        {"fifo write", fifo, GENERIC_WRITE, OPEN_EXISTING},
        {"fifo read-write", fifo, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING},
        {"fifo open-always", fifo, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
        {"fifo create-always", fifo, GENERIC_WRITE, CREATE_ALWAYS},
        {"fifo append", fifo, FILE_APPEND_DATA, OPEN_EXISTING},
        {"socket read", sock, GENERIC_READ, OPEN_EXISTING},
        {"socket write", sock, GENERIC_WRITE, OPEN_ALWAYS},
        {"device", "/dev/null", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs on a thread of its own, so that an open that hangs becomes a failure and does not
        // stop the whole test run.
        auto call = std::async(std::launch::async, [&c] {
            HANDLE h = open(c.path, c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, c.disposition);
            // The last error belongs to the thread that made the call, so it is read here and
            // returned with the handle.
            return std::make_pair(h, GetLastError());
        });
        if (call.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the open waits for a peer";
            // Opening a FIFO for both directions does not block on Linux and provides the missing
            // peer. Without it the wait below would never end.
            int peer = ::open(c.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // lets it return
            call.wait();
            // Closed after the wait, because the blocked open needs the peer until it has
            // returned.
            if (peer >= 0) close(peer);
        }
        auto [h, error] = call.get();
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(error, ERROR_ACCESS_DENIED);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    struct stat st;
    // The FIFO was also tried with CREATE_ALWAYS, which on a regular file would have emptied it.
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));  // nothing replaced it
    close(s);
}

TEST(CreateFile, RegisteredDevicesComeFirst) {
    std::string seen;
    // The prefix is registered in small letters and opened in capitals below: the match ignores
    // case, and the handler still gets the name exactly as the caller wrote it.
    devices::registerPrefix("\\\\.\\testdev\\", [&](const std::string& name, DWORD, DWORD, DWORD) {
        seen = name;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    });
    EXPECT_EQ(CreateFileA("\\\\.\\TESTDEV\\slot", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(seen, "\\\\.\\TESTDEV\\slot");
}

// Both handles belong to this process, so the test shows that a region is owned by the handle and
// not by the process.
TEST(LockFile, RegionsExcludeOtherHandles) {
    ulvtest::Sandbox box;
    std::string p = box.path("locks");
    const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE a = open(p, GENERIC_READ | GENERIC_WRITE, shareAll, CREATE_NEW);
    HANDLE b = open(p, GENERIC_READ | GENERIC_WRITE, shareAll);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(LockFile(a, 0, 0, 100, 0));
    // Bytes 50 to 59 lie inside the 0 to 99 that a has locked.
    EXPECT_FALSE(LockFile(b, 50, 0, 10, 0));
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
    // Starts at byte 100, directly behind the locked region; neighbours do not collide.
    EXPECT_TRUE(LockFile(b, 100, 0, 10, 0));
    EXPECT_TRUE(UnlockFile(a, 0, 0, 100, 0));
    OVERLAPPED o{};
    o.Offset = 50;
    // LockFileEx takes its offset from the OVERLAPPED, here 50. It is the region refused above,
    // free now that a has unlocked it.
    EXPECT_TRUE(LockFileEx(b, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 10, 0, &o));
    // Byte-range locks leave the share records alone.
    HANDLE c = open(p, GENERIC_READ, shareAll);
    EXPECT_NE(c, INVALID_HANDLE_VALUE);
    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(c);
}
