// The job starter: its judgement of messages and its client name in
// process, and the running program as the user "nobody", fed by root as
// the backend is, with a stand-in client that records its argv.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bxstart/starter.h"
#include "bxprint/settings.h"
#include "pctest.h"
#include "sandbox.h"
#include "waits.h"
#include "w32/folders.h"
#include "w32/mailslot.h"
#include "w32/text.h"

using namespace std::chrono_literals;
using bxstart::MessageKind;

// The sender's uid decides as much as the text: "stop" counts only when it comes from self, a path
// only when it comes from uid 0. Every other pairing in the table is Dropped, whatever the bytes
// say.
TEST(StarterMessages, Table) {
    struct Case {
        const char* what;
        // A std::string holds the raw bytes with their length, since UTF-16LE text is full of zero
        // bytes that would end a C string.
        std::string bytes;
        uid_t sender;
        MessageKind kind;
    };
    const uid_t self = 1000;
    // "stop" takes 8 bytes in UTF-16LE, so "stopx" with 10 is no longer the stop word and, coming
    // from root, is judged a Path. The 3-byte row cannot be whole UTF-16 units, and it needs the
    // explicit length to keep its inner zero.
    const Case cases[] = {
        {"stop from the user", pctest::utf16le(u"stop"), self, MessageKind::Stop},
        {"Stop in any case", pctest::utf16le(u"Stop"), self, MessageKind::Stop},
        {"STOP", pctest::utf16le(u"STOP"), self, MessageKind::Stop},
        {"stop from root is not the user's", pctest::utf16le(u"stop"), 0, MessageKind::Dropped},
        {"stop from another user", pctest::utf16le(u"stop"), 1001, MessageKind::Dropped},
        {"10 bytes are a path", pctest::utf16le(u"stopx"), 0, MessageKind::Path},
        {"a path from the user is not taken", pctest::utf16le(u"/spool/a.bxk"), self, MessageKind::Dropped},
        {"odd length", std::string("/\0a", 3), 0, MessageKind::Dropped},
        {"empty", "", 0, MessageKind::Dropped},
        {"embedded zero", pctest::utf16le(std::u16string(u"/a\0b", 4)), 0, MessageKind::Dropped},
    };
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(bxstart::classify(c.bytes, c.sender, self, &path), c.kind) << c.what;
    }
    std::string path;
    // The accented letter U+00E9 travels as the bytes E9 00 and must come out as the two UTF-8
    // bytes C3 A9; the blank stays as it is.
    ASSERT_EQ(bxstart::classify(pctest::utf16le(u"/s/fax \u00e9.tif"), 0, self, &path), MessageKind::Path);
    EXPECT_EQ(path, "/s/fax \xC3\xA9.tif");
}

// The rule these cases fix: the folder, given with its closing slash, must be followed by exactly
// one name, which is neither empty nor "..". "/s/uv/a.bxk" fails because it shares only "/s/u"
// with the folder, not "/s/u/". An empty folder matches nothing.
TEST(StarterMessages, DirectlyInTheSpoolFolder) {
    EXPECT_TRUE(bxstart::directlyIn("/s/u/a.bxk", "/s/u/"));
    EXPECT_FALSE(bxstart::directlyIn("/s/u/x/a.bxk", "/s/u/"));
    EXPECT_FALSE(bxstart::directlyIn("/s/u/../v/a.bxk", "/s/u/"));
    EXPECT_FALSE(bxstart::directlyIn("/s/uv/a.bxk", "/s/u/"));
    EXPECT_FALSE(bxstart::directlyIn("/s/u/..", "/s/u/"));
    EXPECT_FALSE(bxstart::directlyIn("/s/u/", "/s/u/"));
    EXPECT_FALSE(bxstart::directlyIn("/s/u/a", ""));
}

// The steps build on each other. The machine value is still in place when the user value is added,
// so the later results show precedence and not merely the last value written.
TEST(StarterClientName, UserValueFirstThenMachine) {
    ulvtest::Sandbox box;
    EXPECT_EQ(bxstart::clientName(), "");
    ASSERT_TRUE(pctest::setString(true, bxstart::kGeneralKey, u"ClientName", "/opt/machine"));
    EXPECT_EQ(bxstart::clientName(), "/opt/machine");
    ASSERT_TRUE(pctest::setString(false, bxstart::kGeneralKey, u"ClientName", "/opt/user"));
    EXPECT_EQ(bxstart::clientName(), "/opt/user");
    // A user value that exists wins even when empty.
    ASSERT_TRUE(pctest::setString(false, bxstart::kGeneralKey, u"ClientName", ""));
    EXPECT_EQ(bxstart::clientName(), "");
}

namespace {

const char kJob[] = "<sf><op><a4><fr><sp>";

// The number in each tag equals the count of data bytes behind it. The job is 20 bytes of opening,
// ten lines of 7 + 216 bytes and 8 bytes of closing, 2258 in all.
std::string validJob() {
    std::string s = kJob;
    for (int i = 0; i < 10; ++i) s += "<sl216>" + std::string(216, '\xFF');
    return s + "<ep><ef>";
}

// The program running as nobody, with a client that writes its argv to a
// record file per start.
class StarterProcess : public ::testing::Test {
protected:
    // Prepares folders, client and registry values but starts nothing, so that a test can first
    // put a job into the spool. The starter's settings have to stand before start() is called.
    void SetUp() override {
        // Root is needed for chown and for switching to another uid. After a skip the test body
        // does not run but TearDown does, and it finds pid_ still at -1.
        if (geteuid() != 0) GTEST_SKIP() << "SKIPPED: needs root to run the starter as another user";
        pctest::openSandbox(box_.dir());
        user_ = pctest::makeNobody(box_.path("nobody"));
        // The closing slash is kept in spool_ and mine_, because file names are appended to them
        // directly.
        spool_ = box_.path("root/var/spool/ulv/print/");
        ASSERT_TRUE(w32::folders::makeDirs(spool_, 0755));
        mine_ = spool_ + "nobody/";
        mkdir(mine_.c_str(), 0700);
        // Removing or moving a job needs write permission on its folder, so the folder must belong
        // to the user the starter runs as.
        chown(mine_.c_str(), user_.uid, user_.gid);
        records_ = box_.path("records");
        mkdir(records_.c_str(), 0777);
        // mkdir's mode is cut by the umask, for example 0777 to 0755 under 022, and the client
        // running as nobody could then write no record. chmod is not cut.
        chmod(records_.c_str(), 0777);
        client_ = box_.path("client.sh");
        // The stand-in client: one line per argument.
        ulvtest::writeFile(client_, "#!/bin/sh\nf=\"" + records_ +
                                        "/$(date +%s%N)-$$\"\nprintf '%s\\n' \"$0\" \"$@\" > \"$f.tmp\" && mv \"$f.tmp\" \"$f.rec\"\n");
        chmod(client_.c_str(), 0755);
        ASSERT_TRUE(pctest::setString(true, bxprint::kMonitorKey, bxprint::kTempDirectoryValue, spool_));
        ASSERT_TRUE(pctest::setString(true, bxstart::kGeneralKey, u"ClientName", client_));
        slot_ = bxstart::mailslotName("nobody");
    }
    void TearDown() override {
        // Tests set pid_ back to -1 once they have seen the starter end. It has been reaped by
        // then, and its number could already belong to another process.
        if (pid_ > 0) pctest::stop(pid_);
    }

    std::string program() const { return std::string(ULV_PROGRAM_DIR) + "/bxstart"; }

    void start() {
        pid_ = pctest::spawnAs(user_, {program()}, {}, box_.path("bxstart.log"));
        ASSERT_GT(pid_, 0);
        // The starter is ready for messages only when its mailslot socket exists; a message sent
        // before that would find no slot to go to.
        ASSERT_TRUE(pctest::waitFor([&] { return !w32::mailslot::socketPath(slot_).empty() &&
                                                 access(w32::mailslot::socketPath(slot_).c_str(), F_OK) == 0; },
                                    10s));
    }

    // Written by root and then given away, because the starter's treatment of a file depends on
    // its owner, as the "a file of root" row shows.
    std::string fileOfNobody(const std::string& path, const std::string& bytes) {
        ulvtest::writeFile(path, bytes);
        chown(path.c_str(), user_.uid, user_.gid);
        return path;
    }

    std::vector<std::vector<std::string>> records() {
        std::vector<std::vector<std::string>> all;
        for (const auto& n : pctest::listDir(records_)) {
            // The length is tested first: for a name shorter than 4, size() - 4 would wrap round
            // and substr would throw. Files still named .tmp are passed over here.
            if (n.size() < 4 || n.substr(n.size() - 4) != ".rec") continue;
            std::istringstream in(ulvtest::readFile(records_ + "/" + n));
            std::vector<std::string> argv;
            for (std::string l; std::getline(in, l);) argv.push_back(l);
            all.push_back(argv);
        }
        return all;
    }

    // Sends a message as root and waits until a sentinel behind it has
    // been handed on: every message before it has been dealt with.
    std::size_t settle(std::size_t before) {
        // The count in the name makes each sentinel a new file. A .tif is handed on without
        // conversion, so even the content "x" will do.
        const std::string sentinel = fileOfNobody(mine_ + "sentinel" + std::to_string(before) + ".tif", "x");
        EXPECT_TRUE(pctest::sendMailslot(slot_, pctest::utf16le(w32::text::utf8ToUtf16(sentinel)), nullptr));
        EXPECT_TRUE(pctest::waitFor([&] { return records().size() >= before + 1; }, 15s));
        return records().size();
    }

    ulvtest::Sandbox box_;
    pctest::User user_;
    std::string spool_, mine_, records_, client_, slot_;
    pid_t pid_ = -1;
};

}  // namespace

TEST_F(StarterProcess, MessagesFromTheBackend) {
    // A job left from before the session is taken at start.
    const std::string left = fileOfNobody(mine_ + "{LEFT}.bxk", validJob());
    start();
    ASSERT_TRUE(pctest::waitFor([&] { return records().size() == 1; }, 15s));
    EXPECT_NE(access(left.c_str(), F_OK), 0);

    struct Case {
        const char* what;
        std::string bytes;
        bool handedOn;
    };
    const std::string outside = fileOfNobody(box_.path("elsewhere.tif"), "x");
    const std::string rootsFile = mine_ + "roots.tif";
    // Left without a chown on purpose: it lies in the right folder with a right name, and only its
    // owner, root, speaks against it.
    ulvtest::writeFile(rootsFile, "x");
    const Case cases[] = {
        {"Stop from root", pctest::utf16le(u"Stop"), false},
        {"10 bytes", pctest::utf16le(u"stopx"), false},
        {"oversized", std::string(3000, 'a'), false},
        {"outside the spool", pctest::utf16le(w32::text::utf8ToUtf16(outside)), false},
        {"a missing file", pctest::utf16le(w32::text::utf8ToUtf16(mine_ + "gone.bxk")), false},
        {"a file of root", pctest::utf16le(w32::text::utf8ToUtf16(rootsFile)), false},
    };
    // From here on n carries the number of records from step to step, sentinels included, so the
    // steps below depend on their order.
    std::size_t n = records().size();
    for (const auto& c : cases) {
        ASSERT_TRUE(pctest::sendMailslot(slot_, c.bytes, nullptr)) << c.what;
        // A message that ended the starter would show here too, since the sentinel behind it would
        // then not be recorded.
        const std::size_t after = settle(n);
        // With one record before the first row, a dropped message gives 2: the old record and the
        // sentinel's own.
        EXPECT_EQ(after, n + 1 + (c.handedOn ? 1 : 0)) << c.what;
        n = after;
    }
    // A refused file must be left where it is, neither moved nor deleted.
    EXPECT_EQ(access(outside.c_str(), F_OK), 0);

    // ".BXK" converts into the private temp folder, the job file goes.
    const std::string upper = fileOfNobody(mine_ + "{UPPER}.BXK", validJob());
    ASSERT_TRUE(pctest::sendMailslot(slot_, pctest::utf16le(w32::text::utf8ToUtf16(upper)), nullptr));
    ASSERT_TRUE(pctest::waitFor([&] { return records().size() == n + 1; }, 15s));
    n = records().size();
    EXPECT_NE(access(upper.c_str(), F_OK), 0);
    // A .tif with a blank and a non-ASCII name goes on unchanged, as one argument.
    const std::string tif = fileOfNobody(mine_ + "my fax \xC3\xA9.tif", "II*\0");
    ASSERT_TRUE(pctest::sendMailslot(slot_, pctest::utf16le(w32::text::utf8ToUtf16(tif)), nullptr));
    ASSERT_TRUE(pctest::waitFor([&] { return records().size() == n + 1; }, 15s));
    n = records().size();
    // The client was given the spool path itself, so the file has to be there still when the
    // client opens it.
    EXPECT_EQ(access(tif.c_str(), F_OK), 0);
    // A job file that cannot be converted is moved out of the spool and handed on.
    const std::string bad = fileOfNobody(mine_ + "{BAD}.bxk", "not a job");
    ASSERT_TRUE(pctest::sendMailslot(slot_, pctest::utf16le(w32::text::utf8ToUtf16(bad)), nullptr));
    ASSERT_TRUE(pctest::waitFor([&] { return records().size() == n + 1; }, 15s));
    EXPECT_NE(access(bad.c_str(), F_OK), 0);

    // Which argv each start had.
    bool sawUpper = false, sawTif = false, sawBad = false, sawLeft = false;
    // temp() has no closing slash, but directlyIn wants its folder with one.
    const std::string temp = user_.temp() + "/";
    for (const auto& argv : records()) {
        // The client's own path and one argument. Had the blank in "my fax" split the path, there
        // would be three lines.
        ASSERT_EQ(argv.size(), 2u);
        EXPECT_EQ(argv[0], client_);
        const std::string& p = argv[1];
        if (p == tif) sawTif = true;
        if (p == temp + "{BAD}.bxk") sawBad = true;
        // The name of a converted fax does not tell which job it came from. The first one found is
        // therefore counted as {LEFT} and the second as {UPPER}; both flags are set only when
        // there are at least two.
        if (bxstart::directlyIn(p, temp) && p.find("/fax") != std::string::npos && p.size() > 4 &&
            p.substr(p.size() - 4) == ".fax") {
            const std::string bytes = ulvtest::readFile(p);
            // These are the opening bytes of a little-endian TIFF. The length 4 is given because
            // the literal alone would end at its zero.
            EXPECT_EQ(bytes.substr(0, 4), std::string("II*\0", 4)) << p;
            (sawLeft ? sawUpper : sawLeft) = true;
        }
    }
    EXPECT_TRUE(sawLeft);
    EXPECT_TRUE(sawUpper);
    EXPECT_TRUE(sawTif);
    EXPECT_TRUE(sawBad);

    // A second instance ends at once; "stop" from the user ends the first.
    int status = -1;
    const pid_t second = pctest::spawnAs(user_, {program()});
    ASSERT_TRUE(pctest::waitExit(second, 10s, &status));
    EXPECT_EQ(status, 0);
    // The second instance must not have disturbed the first, which has to be still running after
    // 200 ms.
    EXPECT_FALSE(pctest::waitExit(pid_, 200ms));
    // Sent through a child that has become nobody, because the same word from root is dropped, as
    // the table above showed.
    ASSERT_TRUE(pctest::sendMailslot(slot_, pctest::utf16le(u"Stop"), &user_));
    ASSERT_TRUE(pctest::waitExit(pid_, 10s, &status));
    pid_ = -1;
    EXPECT_EQ(status, 0);
}

TEST_F(StarterProcess, StopOnTheCommandLineInCapitals) {
    start();
    const pid_t stopper = pctest::spawnAs(user_, {program(), "STOP"});
    int status = -1;
    // The stopper is a child of the test as well, so it is waited for and reaped first. Both waits
    // write status; the check below reads the value of the starter.
    ASSERT_TRUE(pctest::waitExit(stopper, 10s, &status));
    ASSERT_TRUE(pctest::waitExit(pid_, 10s, &status));
    pid_ = -1;
    EXPECT_EQ(status, 0);
}

// Started without XDG_RUNTIME_DIR, where another user made $TMPDIR/ulv-<uid>
// first: the starter runs in a folder of its own all the same, with or
// without the session folder, and delivers the job left from before.
TEST_F(StarterProcess, AFolderTakenFirstInTmpStopsNoJob) {
    // The round with the session folder has to come first: the other one deletes that folder and
    // nothing puts it back.
    for (const bool sessionFolder : {true, false}) {
        SCOPED_TRACE(sessionFolder ? "with the session folder" : "without the session folder");
        // A new folder and a new log for each round, so that mkdir of the taken folder succeeds
        // and the log holds only this round's text.
        const std::string tmp = box_.path(sessionFolder ? "tmp1" : "tmp2");
        std::filesystem::create_directories(tmp);
        // The mode of /tmp: anyone may create entries, but the sticky bit lets nobody remove or
        // rename the folder that root made there.
        chmod(tmp.c_str(), 01777);
        const std::string taken = tmp + "/ulv-" + std::to_string(user_.uid);  // root's
        ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
        if (!sessionFolder) std::filesystem::remove_all(user_.runtime);
        pctest::User user = user_;
        user.env.erase("XDG_RUNTIME_DIR");
        user.env["TMPDIR"] = tmp;
        // Emptied so that a count of 1 can only mean this round's job.
        std::filesystem::remove_all(records_);
        mkdir(records_.c_str(), 0777);
        chmod(records_.c_str(), 0777);
        fileOfNobody(mine_ + "{LEFT}.bxk", validJob());
        const std::string log = box_.path(sessionFolder ? "bxstart1.log" : "bxstart2.log");
        pid_ = pctest::spawnAs(user, {program()}, {}, log);
        ASSERT_GT(pid_, 0);
        bool ended = false;
        int status = -1;
        EXPECT_TRUE(pctest::waitFor(
            [&] {
                // A timeout of 0 makes this a probe. Once it has reaped the child, a further
                // waitExit would return false, so ended is tested first and keeps its value.
                ended = ended || pctest::waitExit(pid_, 0ms, &status);
                return ended || records().size() == 1;
            },
            15s));
        EXPECT_FALSE(ended) << ulvtest::readFile(log);
        EXPECT_EQ(records().size(), 1u) << ulvtest::readFile(log);
        if (!ended) {
            const pid_t stopper = pctest::spawnAs(user, {program(), "stop"});
            ASSERT_TRUE(pctest::waitExit(stopper, 10s));
            EXPECT_TRUE(pctest::waitExit(pid_, 10s, &status));
            EXPECT_EQ(status, 0);
        }
        pid_ = -1;
        EXPECT_EQ(ulvtest::readFile(log).find("another instance"), std::string::npos) << ulvtest::readFile(log);
        struct stat st;
        // lstat looks at the entry itself, so a symbolic link put in its place would not pass for
        // the folder behind it.
        ASSERT_EQ(lstat(taken.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);  // left to its owner, unused
    }
}

// A private folder that is not the user's own ends the starter with an
// error naming it, not with word of another instance; the job stays.
TEST_F(StarterProcess, APrivateFolderNotTheUsersOwnEndsItNamingTheFolder) {
    std::filesystem::remove_all(user_.runtime);
    const std::string cache = user_.env["HOME"] + "/.cache";
    ASSERT_TRUE(w32::folders::makeDirs(cache + "/ulv", 0755));  // made by root first
    // Only .cache goes to nobody; the ulv folder inside stays root's with 0755, so the starter can
    // enter it but create nothing there.
    chown(cache.c_str(), user_.uid, user_.gid);
    pctest::User user = user_;
    user.env.erase("XDG_RUNTIME_DIR");
    user.env["TMPDIR"] = box_.path("tmp");
    std::filesystem::create_directories(box_.path("tmp"));
    chmod(box_.path("tmp").c_str(), 01777);
    const std::string job = fileOfNobody(mine_ + "{KEPT}.bxk", validJob());
    const std::string log = box_.path("bxstart.log");
    // Not through start(), which waits for a mailslot socket and would fail here, where the
    // starter is expected to end.
    pid_ = pctest::spawnAs(user, {program()}, {}, log);
    ASSERT_GT(pid_, 0);
    int status = -1;
    ASSERT_TRUE(pctest::waitExit(pid_, 10s, &status)) << "it runs on in a folder of its own";
    pid_ = -1;
    // A second instance ends with 0, so a status other than 0 tells the two cases apart.
    EXPECT_NE(status, 0);
    const std::string text = ulvtest::readFile(log);
    EXPECT_NE(text.find(cache + "/ulv/run-"), std::string::npos) << text;
    EXPECT_EQ(text.find("another instance"), std::string::npos) << text;
    EXPECT_EQ(access(job.c_str(), F_OK), 0);
    EXPECT_TRUE(records().empty());
}

// bxstart killed while it converts a job: no fax file is left half made,
// the next start clears what the conversion left and delivers the job,
// and the fax is the user's alone (0600).
TEST(StarterConversion, KilledMidwayLeavesNoFaxAndTheNextStartDeliversTheJob) {
    ulvtest::Sandbox box;
    const std::string spool = box.path("spool/"), temp = box.path("temp");
    ASSERT_TRUE(w32::folders::makePrivateDir(box.path("spool")));
    ASSERT_TRUE(w32::folders::makePrivateDir(temp));
    // This client ends at once and leaves the fax alone, so the fax can be examined afterwards.
    ASSERT_TRUE(pctest::setString(true, bxstart::kGeneralKey, u"ClientName", "/bin/true"));
    // Pages enough that the conversion takes a while.
    std::string bytes = "<sf><op><a4><fr><sp>";
    // 12 pages of 2287 lines at 223 bytes each make about 6.1 million bytes.
    for (int page = 0; page < 12; ++page) {
        // The opening already starts the first page and the closing ends the last, so the break is
        // written only between pages.
        if (page) bytes += "<ep><sp>";
        for (int line = 0; line < 2287; ++line) {
            bytes += "<sl216>";
            for (int i = 0; i < 216; ++i) bytes += static_cast<char>((line * 7 + i * 13 + page) % 251);
        }
    }
    bytes += "<ep><ef>";
    const std::string job = spool + "{KILLED}.bxk";
    ASSERT_TRUE(ulvtest::writeFile(job, bytes));

    // Killed at the first file it makes in the temp folder.
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // The watch is set before the fork, so the child's first file cannot slip by unseen. Both a
    // file created in the folder and one renamed into it count.
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, temp.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    const pid_t child = fork();
    if (child == 0) {
        bxstart::JobStarter(spool, temp).runJob(job);
        // _exit runs no destructors, so the child does not tear down the sandbox the parent is
        // still using.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    pollfd p{watch, POLLIN, 0};
    const bool made = poll(&p, 1, ulvtest::kStartWaitMs) == 1;
    // Kill and wait come before the check of made, so the child is reaped even if the poll timed
    // out. SIGKILL cannot be caught, which leaves the child no chance to tidy up.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(watch);
    ASSERT_TRUE(made) << "the starter made no file";
    const auto faxFiles = [&] {
        std::vector<std::string> out;
        for (const auto& n : pctest::listDir(temp))
            if (n.rfind("fax", 0) == 0) out.push_back(temp + "/" + n);
        return out;
    };
    for (const auto& f : faxFiles())  // only a conversion complete before the kill may stand
        EXPECT_EQ(ulvtest::readFile(f).substr(0, 4), std::string("II*\0", 4)) << f << " is left half made";

    // The next start.
    bxstart::JobStarter next(spool, temp);
    // Must run before the job is tried again: the checks below allow no dot file and, at the end,
    // exactly one file in the folder.
    next.removeUnfinished();
    for (const auto& n : pctest::listDir(temp)) EXPECT_NE(n[0], '.') << n << " is left";
    // The kill may have come after the conversion was complete and the job removed. Then the fax
    // is already there and must be the only one.
    if (access(job.c_str(), F_OK) == 0) {
        ASSERT_TRUE(next.runJob(job));
        EXPECT_NE(access(job.c_str(), F_OK), 0);
    }
    const auto faxes = faxFiles();
    ASSERT_EQ(faxes.size(), 1u);
    EXPECT_EQ(pctest::listDir(temp).size(), 1u);
    struct stat st;
    ASSERT_EQ(stat(faxes[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ulvtest::readFile(faxes[0]).substr(0, 4), std::string("II*\0", 4));
}
