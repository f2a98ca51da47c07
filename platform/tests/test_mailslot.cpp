// Mailslots: names, one reader, whole messages in order, limits, time-outs,
// writers that never block, and senders of another user. Multi-process cases
// run the ulvtest_mailslot_peer helper.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "child_process.h"
#include "sandbox.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/mailslot.h"

using namespace w32;
using ulvtest::Child;

namespace {

// The helper's first argument picks its part. "write" sends the words after the slot name and
// reports "ok" for each, "hold" makes the slot and reports "ready" or "fail" with the error, and
// "read" reports each message with its sender's uid. Tests read these lines to know how far the
// child has come.
const std::string kPeer = ulvtest::helperProgram("ulvtest_mailslot_peer");
// This name resolves inside the runtime folder of the process that uses it, so children started
// with another XDG_RUNTIME_DIR get a slot of their own under the same name.
const char* const kSlot = "\\\\.\\mailslot\\ulv\\test\\jobs";

// Copies the name at once, as getpwuid may reuse its storage at the next call. The effective user
// needs an entry in the user database.
std::string ownUser() { return getpwuid(geteuid())->pw_name; }

// Returns the result instead of asserting it, because some tests expect the write to fail and then
// look at GetLastError. The length is compared only after success: a message goes out whole or not
// at all. An empty string sends a message of zero bytes.
BOOL writeTo(HANDLE writer, const std::string& bytes) {
    DWORD written = 0;
    BOOL ok = handles::get<StreamObject>(writer)->write(bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (ok) {
        EXPECT_EQ(written, bytes.size());
    }
    return ok;
}

// A failure comes back as the text "error" and its code, so one comparison covers both outcomes
// and an empty message, which gives "", is told from no message. A message longer than size is
// such a failure, so tests with larger messages pass their own size.
std::string readFrom(HANDLE slot, DWORD size = 4096) {
    std::string buf(size, '\0');
    DWORD got = 0;
    if (!handles::get<StreamObject>(slot)->read(buf.data(), size, &got, nullptr)) return "error " + std::to_string(GetLastError());
    return buf.substr(0, got);
}

}  // namespace

TEST(MailslotNames, MapToTheRuntimeFolders) {
    ulvtest::Sandbox box;
    std::string user = ownUser();
    // The whole name behind the prefix becomes one file name: its backslashes are written as %5C,
    // so no part of it can act as a folder.
    EXPECT_EQ(mailslot::socketPath("\\\\.\\mailslot\\ulv\\bxclient\\" + user),
              folders::userRuntime() + "/mailslots/ulv%5Cbxclient%5C" + user);
    // Upper and lower case name the same slot, so a reader and a writer that spell it differently
    // still meet at one socket.
    EXPECT_EQ(mailslot::socketPath("\\\\.\\MAILSLOT\\ULV\\BXCLIENT\\" + user),
              mailslot::socketPath("\\\\.\\mailslot\\ulv\\bxclient\\" + user));
    EXPECT_EQ(mailslot::socketPath("\\\\.\\mailslot\\ulv\\BXserver"), folders::machinePath("run/ulv-mailslots/ulv%5Cbxserver"));
    // The empty part from the doubled backslash is kept as a leading %5C, and the dot is escaped
    // too.
    EXPECT_EQ(mailslot::socketPath("\\\\.\\mailslot\\\\logs\\app.csv"), folders::userRuntime() + "/mailslots/%5Clogs%5Capp%2Ecsv");
    // A Linux socket address has room for a path of about a hundred bytes, so 300 characters
    // cannot be used as they are; such a name gets a file name that starts with '#'.
    std::string longName = "\\\\.\\mailslot\\" + std::string(300, 'x');
    std::string hashed = mailslot::socketPath(longName);
    EXPECT_EQ(hashed.substr(hashed.rfind('/') + 1, 1), "#");

    // Two kinds of failure: a well-formed name whose owner cannot be found gives "file not found",
    // and a name that is not a mailslot's, or is empty behind the prefix, gives "invalid name".
    struct Case { std::string name; DWORD error; } failing[] = {
        {"\\\\.\\mailslot\\ulv\\bxclient\\no_such_user_here", ERROR_FILE_NOT_FOUND},
        {"\\\\.\\mailslot\\ulv\\bxclient\\", ERROR_FILE_NOT_FOUND},  // a job without owner
        {"\\\\.\\pipe\\ulv", ERROR_INVALID_NAME},
        {"\\\\.\\mailslot\\", ERROR_INVALID_NAME},
    };
    for (const auto& c : failing) {
        EXPECT_EQ(mailslot::socketPath(c.name), "") << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
}

TEST(Mailslots, MessagesArriveWholeInOrderWithTheirSender) {
    ulvtest::Sandbox box;
    // The two zeros are the largest message size, where 0 sets no limit, and the read time-out,
    // where 0 means that a read on an empty slot returns at once.
    HANDLE slot = CreateMailslotA(kSlot, 0, 0, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    HANDLE writer = INVALID_HANDLE_VALUE;
    // CreateFile reaches the writer through the device names.
    ASSERT_TRUE(devices::open("\\\\.\\MailSlot\\ulv\\test\\JOBS", 0x40000000, 3, 3, &writer));
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(writeTo(writer, "first"));
    ASSERT_TRUE(writeTo(writer, std::string(2048, 'p')));
    // A message without bytes still takes its place in the queue, which the count of 3 below and
    // the third read confirm.
    ASSERT_TRUE(writeTo(writer, ""));

    // max and timeout start at 1 so that the zeros expected below must have been written by the
    // call.
    DWORD max = 1, next = 0, count = 0, timeout = 1;
    ASSERT_TRUE(GetMailslotInfo(slot, &max, &next, &count, &timeout));
    EXPECT_EQ(max, 0u);
    // The size of the first message in the queue, not of all three together.
    EXPECT_EQ(next, 5u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(timeout, 0u);

    char buf[4096];
    DWORD got = 0;
    mailslot::Sender sender;
    // Reads like the stream's read, and also tells who sent the message. Writer and reader are
    // both in this process, so the sender is the test itself.
    ASSERT_TRUE(mailslot::readMessage(slot, buf, sizeof buf, &got, &sender));
    EXPECT_EQ(std::string(buf, got), "first");
    EXPECT_EQ(sender.uid, geteuid());
    EXPECT_EQ(sender.pid, getpid());
    EXPECT_EQ(readFrom(slot), std::string(2048, 'p'));
    EXPECT_EQ(readFrom(slot), "");
    // The queue is empty now, and with time-out 0 that is reported as a time-out rather than as an
    // empty message.
    EXPECT_EQ(readFrom(slot), "error " + std::to_string(ERROR_SEM_TIMEOUT));
    // Values the caller does not want may be null. An empty queue reports MAILSLOT_NO_MESSAGE as
    // the next size, since 0 would mean an empty message is waiting.
    ASSERT_TRUE(GetMailslotInfo(slot, nullptr, &next, &count, nullptr));
    EXPECT_EQ(next, MAILSLOT_NO_MESSAGE);
    EXPECT_EQ(count, 0u);
    CloseHandle(writer);
    CloseHandle(slot);
}

TEST(Mailslots, ShortBufferLeavesTheMessageQueued) {
    ulvtest::Sandbox box;
    HANDLE slot = CreateMailslotA(kSlot, 0, 0, nullptr);
    HANDLE writer = mailslot::openWriter(kSlot);
    ASSERT_TRUE(writeTo(writer, "0123456789"));
    // Nine bytes cannot take a message of ten. The read fails without cutting or losing it, so the
    // caller can come back with a larger buffer, as the next line does.
    EXPECT_EQ(readFrom(slot, 9), "error " + std::to_string(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(readFrom(slot, 10), "0123456789");
    CloseHandle(writer);
    CloseHandle(slot);
}

TEST(Mailslots, TooLongMessagesAreDroppedAndReadingGoesOn) {
    ulvtest::Sandbox box;
    HANDLE slot = CreateMailslotA(kSlot, 100, 0, nullptr);
    HANDLE writer = mailslot::openWriter(kSlot);
    // One byte over the limit of 100. The write still succeeds: the limit is applied on the
    // reader's side, and the sender learns nothing of the loss.
    ASSERT_TRUE(writeTo(writer, std::string(101, 'a')));
    ASSERT_TRUE(writeTo(writer, std::string(100, 'b')));
    ASSERT_TRUE(writeTo(writer, std::string(kMaxMailslotMessage + 1, 'c')));
    ASSERT_TRUE(writeTo(writer, "d"));
    // The read steps over the 101 bytes of 'a' and returns the next message that fits, so a
    // message of exactly 100 bytes is still allowed.
    EXPECT_EQ(readFrom(slot), std::string(100, 'b'));
    EXPECT_EQ(readFrom(slot), "d");
    // One drop for each oversized message, 'a' and the first 'c'. They are counted as the reads
    // above pass them.
    EXPECT_EQ(mailslot::droppedMessages(slot), 2u);
    CloseHandle(writer);
    CloseHandle(slot);
    // Without a limit of its own a slot still ends at the layer's limit.
    slot = CreateMailslotA(kSlot, 0, 0, nullptr);
    writer = mailslot::openWriter(kSlot);
    ASSERT_TRUE(writeTo(writer, std::string(kMaxMailslotMessage + 1, 'c')));
    ASSERT_TRUE(writeTo(writer, std::string(kMaxMailslotMessage, 'e')));
    // The buffer has exactly the limit's size, so the longest allowed message just fits.
    EXPECT_EQ(readFrom(slot, kMaxMailslotMessage), std::string(kMaxMailslotMessage, 'e'));
    CloseHandle(writer);
    CloseHandle(slot);
}

TEST(Mailslots, ReadTimeoutsAndWaitingForever) {
    ulvtest::Sandbox box;
    // With nothing sent, the read gives up after the slot's own 50 milliseconds.
    HANDLE slot = CreateMailslotA(kSlot, 0, 50, nullptr);
    EXPECT_EQ(readFrom(slot), "error " + std::to_string(ERROR_SEM_TIMEOUT));
    CloseHandle(slot);

    slot = CreateMailslotA(kSlot, 0, MAILSLOT_WAIT_FOREVER, nullptr);
    std::string got;
    // The read has to wait in a thread of its own so that this one can start the writer. Whichever
    // comes first, the outcome is the same, as a message sent early waits in the queue.
    std::thread reader([&] { got = readFrom(slot); });
    Child writer({kPeer, "write", kSlot, "late"});
    EXPECT_EQ(writer.readLine(), "ok");
    // got belongs to the reader thread until the join; it may be compared only after it.
    reader.join();
    EXPECT_EQ(got, "late");
    CloseHandle(slot);
}

TEST(Mailslots, OneReaderAtATimeAndADeadReadersSlotIsFree) {
    ulvtest::Sandbox box;
    HANDLE slot = CreateMailslotA(kSlot, 0, 0, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    // The name is taken even for the same process that holds the slot.
    EXPECT_EQ(CreateMailslotA(kSlot, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(slot);

    // The test's own slot was closed just before, which frees the name for the child. "ready"
    // tells that the child holds it; without that wait the next create could win the name.
    Child holder({kPeer, "hold", kSlot});
    ASSERT_EQ(holder.readLine(), "ready");
    EXPECT_EQ(CreateMailslotA(kSlot, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Connected while the holder lives, this writer stays tied to the holder's socket and shows
    // below what happens to it after a change of reader.
    HANDLE oldWriter = mailslot::openWriter(kSlot);
    ASSERT_NE(oldWriter, INVALID_HANDLE_VALUE);
    // A killed process runs no clean-up, so its socket file stays behind, unlike after
    // CloseHandle.
    holder.killHard();
    // The dead reader's socket is still there, but nobody reads it.
    EXPECT_TRUE(std::filesystem::exists(mailslot::socketPath(kSlot)));
    // For a writer a socket without a reader counts as no slot at all, whatever the file system
    // shows.
    EXPECT_EQ(mailslot::openWriter(kSlot), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // A left-over socket must not block the name for ever: the create takes its place.
    slot = CreateMailslotA(kSlot, 0, 0, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    // The old writer does not move over to the new slot of the same name. It reports the end of
    // its own, and a writer has to be opened again to reach the new reader.
    EXPECT_FALSE(writeTo(oldWriter, "to the dead one"));
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    HANDLE writer = mailslot::openWriter(kSlot);
    ASSERT_TRUE(writeTo(writer, "to the new one"));
    EXPECT_EQ(readFrom(slot), "to the new one");
    // Closing the slot removes the socket file and ends the writers still connected to it, as the
    // checks below show.
    CloseHandle(slot);
    EXPECT_FALSE(writeTo(writer, "after close"));
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    EXPECT_FALSE(std::filesystem::exists(mailslot::socketPath(kSlot)));
    CloseHandle(writer);
    CloseHandle(oldWriter);
}

TEST(Mailslots, WritersInOtherProcessesAndMissingSlots) {
    ulvtest::Sandbox box;
    EXPECT_EQ(mailslot::openWriter(kSlot), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE slot = CreateMailslotA(kSlot, 0, 0, nullptr);
    Child writer({kPeer, "write", kSlot, "alpha", "beta", "gamma"});
    // One "ok" for each of the three messages.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(writer.readLine(), "ok");
    // The writer has ended before the first read, so the messages and the identity of their sender
    // must outlast it.
    EXPECT_EQ(writer.wait(), 0);
    char buf[64];
    DWORD got;
    mailslot::Sender sender;
    for (const char* expected : {"alpha", "beta", "gamma"}) {
        ASSERT_TRUE(mailslot::readMessage(slot, buf, sizeof buf, &got, &sender));
        EXPECT_EQ(std::string(buf, got), expected);
        EXPECT_EQ(sender.pid, writer.pid() > 0 ? writer.pid() : sender.pid);
        EXPECT_EQ(sender.uid, geteuid());
    }
    CloseHandle(slot);
}

TEST(Mailslots, AWriterNeverBlocksOnAFullSlot) {
    ulvtest::Sandbox box;
    HANDLE slot = CreateMailslotA(kSlot, 0, 0, nullptr);
    HANDLE writer = mailslot::openWriter(kSlot);
    std::string message(1000, 'm');
    int accepted = 0;
    DWORD error = 0;
    // Sends until the first refusal, which must come as an error and not as a wait. The bound only
    // ends the loop should no refusal come.
    for (int i = 0; i < 100000 && !error; ++i) {
        if (writeTo(writer, message)) ++accepted;
        else error = GetLastError();
    }
    // A full slot is told from a closed one, which gives ERROR_HANDLE_EOF, so a writer can know
    // that trying again may help.
    EXPECT_EQ(error, ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_GT(accepted, 0);
    EXPECT_EQ(readFrom(slot), message);  // the reader empties the socket
    EXPECT_TRUE(writeTo(writer, message));
    CloseHandle(writer);
    CloseHandle(slot);
}

// The printer's announcement: a service running as root writes to the job
// owner's slot in the owner's runtime folder; the owner's reader takes root's
// messages only when it says so, and never those of a third user.
TEST(Mailslots, SendersOfOtherUsers) {
    auto other = ulvtest::otherUser();
    if (!other) GTEST_SKIP() << "needs root and the user nobody to run processes as another user";
    passwd* nobody = getpwuid(other->uid);
    ulvtest::Sandbox box;
    // A copy of its own, because each child is handed a pointer to it.
    ulvtest::Identity reader = *other;
    // The owner's session: its runtime folder where a service finds it.
    std::string run = folders::machinePath("run/user/" + std::to_string(reader.uid));
    std::filesystem::create_directories(run);
    // The test runs as root and so made this folder as root; its owner must be able to create the
    // slot in it.
    ASSERT_EQ(chown(run.c_str(), reader.uid, reader.gid), 0);
    ASSERT_EQ(chmod(run.c_str(), 0700), 0);
    // 0711 lets the other user pass through the sandbox to the paths below without being able to
    // list it.
    chmod(box.dir().c_str(), 0711);
    std::string name = std::string("\\\\.\\mailslot\\ulv\\bxclient\\") + nobody->pw_name;
    // The owner's processes and the root writer must arrive at the same folder: the owner's by
    // this variable, root by the user name at the end of the slot name.
    std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", run}};

    for (bool acceptRoot : {false, true}) {
        SCOPED_TRACE(acceptRoot);
        // The last argument is the number of messages after which the reader ends.
        std::vector<std::string> args{kPeer, "read", name, "0", "2"};
        if (acceptRoot) args.push_back("root");
        Child slot(args, env, ulvtest::become, &reader);
        // The socket exists only once the reader says so; opening the writer earlier would find no
        // slot.
        ASSERT_EQ(slot.readLine(), "ready");
        HANDLE writer = mailslot::openWriter(name);
        ASSERT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
        EXPECT_TRUE(writeTo(writer, "from-root"));  // a datagram is accepted even when the reader drops it
        CloseHandle(writer);
        // Sends two messages so that the reader reaches its count of 2 in both rounds: with root
        // accepted it takes "from-root" and "from-owner" and leaves "end", without it the count is
        // filled by "from-owner" and "end".
        Child own({kPeer, "write", name, "from-owner", "end"}, env, ulvtest::become, &reader);
        EXPECT_EQ(own.readLine(), "ok");
        std::string owner = std::to_string(reader.uid);
        if (acceptRoot) {
            EXPECT_EQ(slot.readLine(), "msg from-root 0");
        }
        EXPECT_EQ(slot.readLine(), "msg from-owner " + owner);
        if (!acceptRoot) {
            EXPECT_EQ(slot.readLine(), "msg end " + owner);
        }
        EXPECT_EQ(slot.wait(), 0);
    }
}

// The printing user may change their own runtime folder while root writes
// to their slot: a link in place of the socket or of the slot folder, or a
// socket of another user put there, gets root's message to nobody.
TEST(Mailslots, RootFollowsNoLinkOfTheSlotsUserAndWritesOnlyToTheirSocket) {
    auto other = ulvtest::otherUser();
    if (!other) GTEST_SKIP() << "needs root and the user nobody to run processes as another user";
    ulvtest::Sandbox box;
    chmod(box.dir().c_str(), 0711);
    const ulvtest::Identity printing = *other;
    // Only has to be a user other than root and the printing one. It needs no entry in the user
    // database, since its runtime folder is given by the environment.
    const ulvtest::Identity third{printing.uid - 1, printing.gid - 1};
    const std::string name = std::string("\\\\.\\mailslot\\ulv\\bxclient\\") + getpwuid(printing.uid)->pw_name;
    const std::string slots = folders::machinePath("run/user/" + std::to_string(printing.uid) + "/ulv/mailslots");
    std::filesystem::create_directories(slots);
    // The folders were made by root, so each level from the slot folder up to the uid's own folder
    // is handed to the printing user. The loop stops before "run/user", which stays root's.
    for (std::string d = slots; d != folders::machinePath("run/user"); d = d.substr(0, d.rfind('/')))
        ASSERT_EQ(chown(d.c_str(), printing.uid, printing.gid), 0) << d;
    // Guards the test itself: if root looked somewhere else, the planted files would lie where
    // nobody looks and the cases would pass for nothing.
    const std::string planted = mailslot::socketPath(name);
    ASSERT_EQ(planted, slots + "/ulv%5Cbxclient%5C" + getpwuid(printing.uid)->pw_name);

    // The third user's job starter, which takes root's messages.
    const std::string thirdRun = box.path("run-third");
    std::filesystem::create_directories(thirdRun);
    ASSERT_EQ(chown(thirdRun.c_str(), third.uid, third.gid), 0);
    chmod(thirdRun.c_str(), 0700);
    const std::map<std::string, std::string> thirdEnv{{"XDG_RUNTIME_DIR", thirdRun}};
    // Each case plants, in the printing user's own folders, a way to the
    // third user's socket.
    struct Places {
        std::string planted, slots, elsewhere, thirdsSocket;
    };
    // Lambdas without captures, so that they fit a function pointer; all paths come in through
    // Places. In the third case the hard link leads to the very socket of the third user: there is
    // no symbolic link to refuse, and only the owner of the file tells it apart.
    struct Case {
        const char* what;
        void (*plant)(const Places& p);
    } cases[] = {
        {"a link in place of the socket", [](const Places& p) { symlink(p.thirdsSocket.c_str(), p.planted.c_str()); }},
        {"the slot folder a link",
         [](const Places& p) {
             std::filesystem::remove_all(p.slots);
             std::filesystem::create_directories(p.elsewhere);
             symlink(p.thirdsSocket.c_str(), (p.elsewhere + p.planted.substr(p.planted.rfind('/'))).c_str());
             symlink(p.elsewhere.c_str(), p.slots.c_str());
         }},
        {"a socket of another user in place of the own",
         [](const Places& p) { link(p.thirdsSocket.c_str(), p.planted.c_str()); }},
    };
    // This reader takes root's messages and ends after one message per case, so anything root
    // sends to the wrong place would be seen here.
    Child reader({kPeer, "read", kSlot, "0", std::to_string(std::size(cases)), "root"}, thirdEnv, ulvtest::become, &third);
    ASSERT_EQ(reader.readLine(), "ready");
    Places places{planted, slots, box.path("elsewhere"), {}};
    // The socket is found by listing the folder, because socketPath in this process would resolve
    // the name in the test's own runtime folder.
    for (const auto& e : std::filesystem::directory_iterator(thirdRun + "/ulv/mailslots"))
        if (e.is_socket()) places.thirdsSocket = e.path().string();
    ASSERT_FALSE(places.thirdsSocket.empty());

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant(places);
        HANDLE writer = mailslot::openWriter(name);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        // Should the open succeed after all, the message is really sent, so that the reader's next
        // line shows where it went.
        if (writer != INVALID_HANDLE_VALUE) {
            writeTo(writer, "planted");
            CloseHandle(writer);
        }
        // The third user's own message is the first to arrive.
        Child own({kPeer, "write", kSlot, "own"}, thirdEnv, ulvtest::become, &third);
        EXPECT_EQ(own.readLine(), "ok");
        // The reader gets messages in order, so a message of root's would have come before this
        // one.
        EXPECT_EQ(reader.readLine(), "msg own " + std::to_string(third.uid));
        // Undone: the printing user's folder as it was.
        std::filesystem::remove_all(slots);
        std::filesystem::remove_all(places.elsewhere);
        std::filesystem::create_directories(slots);
        // Root made the folder anew, so it has to be given back to the printing user before the
        // next case plants something in it.
        ASSERT_EQ(chown(slots.c_str(), printing.uid, printing.gid), 0);
    }
    // A clean end means that the reader has received its one message per case.
    EXPECT_EQ(reader.wait(), 0);
}

namespace {

// Unlike the other names here, this one belongs to the machine: it resolves to one folder shared
// by all users, whatever runtime folder a process has.
const char* const kServerSlot = "\\\\.\\mailslot\\ulv\\bxserver";

// A sandbox with a second user's view of it: the folders they must pass are
// open for search, and the user has a runtime folder of their own.
struct SharedSandbox {
    ulvtest::Sandbox box;
    ulvtest::Identity other;
    std::map<std::string, std::string> env;
    // Must run as root, since it gives a folder to another user. The folder is closed to others
    // with 0700, and env carries it to the children, whose own paths would otherwise lead to a
    // place that is not theirs.
    explicit SharedSandbox(ulvtest::Identity who) : other(who) {
        chmod(box.dir().c_str(), 0711);
        std::string run = box.path("run-other");
        std::filesystem::create_directories(run);
        chown(run.c_str(), other.uid, other.gid);
        chmod(run.c_str(), 0700);
        env["XDG_RUNTIME_DIR"] = run;
    }
};

}  // namespace

TEST(MachineSlots, LiveApartInAFolderOnlyTheMachinesOwnerMayChange) {
    ulvtest::Sandbox box;
    const std::string dir = folders::machineMailslots();
    EXPECT_EQ(mailslot::socketPath(kServerSlot), dir + "/ulv%5Cbxserver");
    // rfind with position 0 gives 0 only if the path starts with that prefix. The slash at its end
    // keeps a neighbouring folder whose name merely begins alike from counting as inside.
    EXPECT_NE(dir.rfind(folders::machineRuntime() + "/", 0), 0u) << "not inside the folder open to all";

    // Folders that someone else could have placed or may still change.
    struct Case {
        const char* what;
        void (*make)(const std::string& dir, const std::string& elsewhere);
    } refused[] = {
        {"open to all", [](const std::string& d, const std::string&) { mkdir(d.c_str(), 0700), chmod(d.c_str(), 0777); }},
        {"writable by the group", [](const std::string& d, const std::string&) { mkdir(d.c_str(), 0700), chmod(d.c_str(), 0775); }},
        {"a link to a folder", [](const std::string& d, const std::string& e) { mkdir(e.c_str(), 0755), symlink(e.c_str(), d.c_str()); }},
        {"a file", [](const std::string& d, const std::string&) { ulvtest::writeFile(d, "x"); }},
    };
    // The cases use mkdir, which makes one level only, so the parent has to be there.
    std::filesystem::create_directories(folders::machinePath("run"));
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // Removing a link leaves its target alone, so the folder behind the link is removed by
        // itself on the next line.
        std::filesystem::remove_all(dir);
        std::filesystem::remove_all(box.path("elsewhere"));
        c.make(dir, box.path("elsewhere"));
        // The create refuses the folder it finds and does not put its mode or owner right.
        EXPECT_EQ(CreateMailslotA(kServerSlot, 0, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        // A writer is turned away as well, but its error differs from case to case, so only its
        // presence is checked.
        EXPECT_EQ(mailslot::openWriter(kServerSlot), INVALID_HANDLE_VALUE);
        EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    }

    std::filesystem::remove_all(dir);
    // Opening a writer on a missing folder reports a missing slot; the create below is what makes
    // the folder.
    EXPECT_EQ(mailslot::openWriter(kServerSlot), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE slot = CreateMailslotA(kServerSlot, 0, 0, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE) << GetLastError();
    struct stat st;
    // lstat looks at the entry itself, so a link in its place would not pass for the folder.
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    // The mask keeps the sticky and set-id bits too: the mode has to be exactly 0755, which lets
    // others pass but not add or replace anything.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(lstat(mailslot::socketPath(kServerSlot).c_str(), &st), 0);
    // On Linux connecting to a socket file needs write permission on it. The folder's mode, not
    // the socket's, is what stops others from replacing the file.
    EXPECT_EQ(st.st_mode & 0777, 0666u);  // every user's writers may connect
    HANDLE writer = mailslot::openWriter(kServerSlot);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(writeTo(writer, "job"));
    EXPECT_EQ(readFrom(slot), "job");
    CloseHandle(writer);
    CloseHandle(slot);
}

// The print system's filter runs as its own user and writes to root's
// server slot; no other user may read that slot, take its name first or
// put a socket of their own where root's writers look.
TEST(MachineSlots, OtherUsersMayWriteButNotTakeOrSwapTheSlot) {
    auto other = ulvtest::otherUser();
    if (!other) GTEST_SKIP() << "needs root and the user nobody to run processes as another user";
    SharedSandbox shared(*other);
    const std::string dir = folders::machineMailslots();

    // First comer: the other user cannot take the name before root.
    Child squatter({kPeer, "hold", kServerSlot}, shared.env, ulvtest::become, &shared.other);
    // Waiting for the answer fixes the order: the child has tried and failed before root creates
    // the slot.
    EXPECT_EQ(squatter.readLine(), "fail " + std::to_string(ERROR_ACCESS_DENIED));
    HANDLE slot = CreateMailslotA(kServerSlot, 0, 0, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE) << GetLastError();
    Child second({kPeer, "hold", kServerSlot}, shared.env, ulvtest::become, &shared.other);
    // The same refusal as before, not ERROR_ALREADY_EXISTS: being the wrong user matters here, and
    // not that the name is in use.
    EXPECT_EQ(second.readLine(), "fail " + std::to_string(ERROR_ACCESS_DENIED));

    // Their messages arrive; the reader drops them unless it judges senders itself.
    Child dropped({kPeer, "write", kServerSlot, "dropped"}, shared.env, ulvtest::become, &shared.other);
    // "ok" means that the message has been sent, so the read below cannot come too early with its
    // time-out of 0.
    EXPECT_EQ(dropped.readLine(), "ok");
    // The sender's write succeeded, yet the reader sees an empty slot; only the drop count tells
    // of the message.
    EXPECT_EQ(readFrom(slot), "error " + std::to_string(ERROR_SEM_TIMEOUT));
    EXPECT_EQ(mailslot::droppedMessages(slot), 1u);
    // From here on the slot hands over messages of any user, and the reader has to look at the
    // sender itself. That is why the next read goes through readMessage, which reports the uid.
    ASSERT_TRUE(mailslot::acceptAllSenders(slot, true));
    Child taken({kPeer, "write", kServerSlot, "taken"}, shared.env, ulvtest::become, &shared.other);
    EXPECT_EQ(taken.readLine(), "ok");
    char buf[64];
    DWORD got = 0;
    mailslot::Sender sender;
    ASSERT_TRUE(mailslot::readMessage(slot, buf, sizeof buf, &got, &sender));
    EXPECT_EQ(std::string(buf, got), "taken");
    EXPECT_EQ(sender.uid, other->uid);

    // A socket that is not root's, or a folder another user owns, gets no message.
    const std::string socket = mailslot::socketPath(kServerSlot);
    // Only the owner of the socket file changes; the slot behind it is still open and read by
    // root. A writer therefore judges the file before it sends.
    ASSERT_EQ(lchown(socket.c_str(), other->uid, other->gid), 0);
    EXPECT_EQ(mailslot::openWriter(kServerSlot), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(slot);
    // Now the folder itself is the other user's. Its mode is unchanged, so the refusals below rest
    // on the owner alone.
    ASSERT_EQ(chown(dir.c_str(), other->uid, other->gid), 0);
    EXPECT_EQ(CreateMailslotA(kServerSlot, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(mailslot::openWriter(kServerSlot), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Opening the server slot first leaves the machine's kernel-object folder to
// its own rules: other users still create "Global\" objects.
TEST(MachineSlots, LeaveTheGlobalObjectFolderOpenToAll) {
    auto other = ulvtest::otherUser();
    if (!other) GTEST_SKIP() << "needs root and the user nobody to run processes as another user";
    SharedSandbox shared(*other);
    // The slot is created before the other user's process starts, so the folders it needs are
    // already there, made by root, when the child creates its mutex.
    HANDLE slot = CreateMailslotA(kServerSlot, 0, 0, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE) << GetLastError();
    Child user({ulvtest::helperProgram("ulvtest_kernel_peer"), "mutex-hold", "Global\\users_own"}, shared.env,
               ulvtest::become, &shared.other);
    // "held" comes back only if the other user could create the global object beside root's slot.
    EXPECT_EQ(user.readLine(), "held");
    CloseHandle(slot);
}
