// The CSV file: header, rows, names and the earlier generation's format.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foreignlock.h"
#include "otheruser.h"
#include "log_test.h"
#include "ulvlog/log_context.h"
#include "ulvlog/log_file.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/text.h"

using logtest::expectedRow;
using logtest::kHeader;
using ulvtest::readFile;

namespace {

// Checks the CSV log on disk: the bytes of its header and rows, how the names given to a start
// become files, and what a write reports when its file cannot or must not be opened. Most tests
// start a log with startPath, write, stop it and compare the file with rows built by expectedRow,
// which match only while LogTest's fixed clock is set. A start succeeds even for a file that is
// later refused; the failure shows in the write's result and the last error. ForeignHands adds the
// cases that need root, with another user's files and locks in the way.
class CsvFile : public logtest::LogTest {
protected:
    // Level 4 lets the info rows of level 3 through, which a start without settings would skip. A
    // failed start is an EXPECT, so the test goes on and the caller may receive a null log.
    ulv_log_c* startPath(const std::string& path, int limit = 0) {
        ulv_log_c* log = nullptr;
        EXPECT_EQ(ulvlog_start_ex(&log, "%source;%csvlogpath;%csvlimit;%loglevel", "bxfrm", path.c_str(), limit, 4), 1);
        return log;
    }
};

// A name without an extension gets ".ulv_log.txt". Carriage return and line feed each become a
// blank, so an event stays on one line; quotes are doubled; and the unknown type 9 is still
// written, as "n/a" without the padding of the known types.
TEST_F(CsvFile, FirstEventWritesHeaderAndRowByteForByte) {
    std::string file = path("logs/bxfrm.ulv_log.txt");
    ulvtest::writeFile(path("logs/keep"), "");
    ulv_log_c* log = startPath(path("logs/bxfrm"));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(ulvlog_log(log, ULVLOG_INFO, 3, nullptr, 0, "%s", "started"), 1);
    EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "line\r\nbreak \"quoted\" %d", 7), 1);
    EXPECT_EQ(ulvlog_log(log, 9, 1, nullptr, 0, "odd type"), 1);
    ulvlog_stop(log);
    // 3 bytes of byte order mark, 83 of column names and 4 for the two line ends make 90.
    EXPECT_EQ(kHeader.size(), 90u);
    EXPECT_EQ(readFile(file), kHeader + expectedRow("info   ", "bxfrm", "started") +
                                  expectedRow("error  ", "bxfrm", "line  break \"\"quoted\"\" 7") +
                                  expectedRow("n/a", "bxfrm", "odd type"));
}

// What counts is that the file is not empty, not what it holds: "earlier" is no header, yet none
// is added. The wide form must give the same UTF-8 row as the narrow one.
TEST_F(CsvFile, FileWithContentGetsNoHeader) {
    std::string file = path("old.ulv_log.txt");
    ulvtest::writeFile(file, "earlier\r\n");
    ulv_log_c* log = startPath(file);
    ulvlog_log_w(log, ULVLOG_WARNING, 2, nullptr, 0, u"%s", u"w");
    ulvlog_stop(log);
    EXPECT_EQ(readFile(file), "earlier\r\n" + expectedRow("warning", "bxfrm", "w"));
}

// If the finished text went through a formatter again, its %s and %n would take arguments that
// nobody passed.
TEST_F(CsvFile, TextIsNeverAFormat) {
    std::string file = path("fmt.ulv_log.txt");
    ulv_log_c* log = startPath(file);
    // The caller's format is formatted once; what it produced is data.
    ulvlog_log(log, ULVLOG_INFO, 3, nullptr, 0, "%s", "100% %s %n done");
    ulvlog_stop(log);
    EXPECT_EQ(readFile(file), kHeader + expectedRow("info   ", "bxfrm", "100% %s %n done"));
}

// The limit counts UTF-16 units, not bytes: a row may have 4,095 of them, its closing quote and
// line end included. The 4,000 Chinese characters therefore stay whole although they take 12,000
// bytes.
TEST_F(CsvFile, LongRowsKeepTheirEndAndNonLatinRowsAreNotDropped) {
    std::string file = path("long.ulv_log.txt");
    ulv_log_c* log = startPath(file);
    std::string latin(5000, 'x');
    std::u16string cjk(4000, u'\u6F22');  // three UTF-8 bytes each: more than 8,192 bytes in all
    ulvlog_log(log, ULVLOG_INFO, 3, nullptr, 0, "%s", latin.c_str());
    ulvlog_log_w(log, ULVLOG_INFO, 3, nullptr, 0, u"%s", cjk.c_str());
    ulvlog_stop(log);
    std::string bytes = readFile(file).substr(kHeader.size());
    std::string prefix = expectedRow("info   ", "bxfrm", "");
    prefix.resize(prefix.size() - 3);  // without the closing quote and CR LF
    // The prefix is 69 characters here, so 4095 - 69 - 3 leaves 4,023: the 5,000 x are cut to
    // that, while substr keeps all 4,000 characters of the second text.
    std::size_t room = 4095 - prefix.size() - 3;
    std::string row1 = prefix + std::string(room, 'x') + "\"\r\n";
    ASSERT_GE(bytes.size(), row1.size());
    EXPECT_EQ(bytes.substr(0, row1.size()), row1);
    std::string row2 = prefix + w32::text::utf16ToUtf8(cjk.substr(0, room)) + "\"\r\n";
    EXPECT_EQ(bytes.substr(row1.size()), row2);
}

// The fields of one CSV row (quoted fields with doubled quotes).
std::vector<std::string> csvFields(const std::string& row) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        char c = row[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one: the first is appended and i++ steps
            // over the second, so "a""b" reads as a"b. This test must come before the one for the
            // closing quote, which would otherwise end the field too early.
            if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') fields.back() += row[i++];
            else if (c == '"') quoted = false;
            else fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r' && c != '\n') {
            // The line end is dropped only outside quotes. In a field whose closing quote went
            // missing it stays in the text, which lets the caller notice the broken row.
            fields.back() += c;
        }
    }
    return fields;
}

// Shortening must not split a doubled quote. A lone half would pair up with the closing quote, the
// field would never end, and the CR LF would land in its text and fail the starts_with check.
TEST_F(CsvFile, QuotesInTextsAreDoubledAndLongRowsStayWhole) {
    struct Case {
        std::string source;
        std::string text;
    } cases[] = {
        {"bx\"frm", "say \"hi\", then \"bye\""},
        {"src", "\""},
        {"src", std::string(5000, '"')},               // cut inside the run of quotes
        {"src", std::string(4000, 'x') + "\"\"\"\"\""},   // cut right at a quote
    };
    for (const auto& c : cases) {
        std::string file = path("q" + std::to_string(&c - cases) + ".ulv_log.txt");
        ulv_log_c* log = nullptr;
        ASSERT_EQ(ulvlog_start_ex(&log, "%source;%csvlogpath;%loglevel", c.source.c_str(), file.c_str(), 4), 1);
        ulvlog_log(log, ULVLOG_INFO, 3, nullptr, 0, "%s", c.text.c_str());
        ulvlog_stop(log);
        std::string row = readFile(file).substr(kHeader.size());
        // An upper bound, not an exact size: with source "src" the text has room for 4,025
        // characters, an odd number, so a run of doubled quotes can fill only 4,024 of them and
        // the row ends at 4,094.
        EXPECT_LE(row.size(), 4095u);
        ASSERT_TRUE(row.ends_with("\"\r\n")) << row.substr(row.size() > 40 ? row.size() - 40 : 0);
        auto fields = csvFields(row);
        // Nine fields for the nine columns of the header; the comma in "say "hi", then "bye"" must
        // not open a tenth.
        ASSERT_EQ(fields.size(), 9u) << row.substr(0, 200);
        EXPECT_EQ(fields[7], c.source);
        if (c.text.size() < 100) {
            EXPECT_EQ(fields[8], c.text);
        } else {
            EXPECT_TRUE(c.text.starts_with(fields[8]));
            EXPECT_GT(fields[8].size(), 1000u);
        }
    }
}

// A name without a dot gets ".ulv_log.txt"; one with a dot, even "a.b", is taken as it stands. The
// folder is the logdir of the settings file.
TEST_F(CsvFile, NamesFromTheParameterList) {
    // logdir from ulv_log.ini in the product directory.
    std::string product = path("product");
    ulvtest::writeFile(product + "/ulv_log.ini", "[default]\nlogdir=" + path("logdir") + "\n");
    ulvtest::writeFile(path("logdir/keep"), "");
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {{"bxfrm", "bxfrm.ulv_log.txt"}, {"bxp_drv.txt", "bxp_drv.txt"}, {"a.b", "a.b"}};
    for (const auto& c : cases) {
        ulv_log_c* log = nullptr;
        ASSERT_EQ(ulvlog_start_ex(&log, "%Product Directory; %Source; %CSV Log Name", product.c_str(), "src", c.name), 1);
        EXPECT_EQ(w32::text::utf16ToUtf8(log->csvoutput().path()), path("logdir/") + c.file);
        EXPECT_EQ(w32::text::utf16ToUtf8(log->csvlognamew()), c.file);
        ulvlog_stop(log);
    }
    ulv_log_c* log = nullptr;
    // A full path and a bare name exclude each other, so giving both is refused.
    EXPECT_EQ(ulvlog_start_ex(&log, "%source;%csvlogpath;%csvlogname", "s", "/x/y", "y"), 0);
    EXPECT_EQ(log, nullptr);
    EXPECT_EQ(ulvlog_start_ex(&log, "%source;%locking", "s", 1), 0);  // no log name at all
    EXPECT_EQ(ulvlog_start_ex(&log, "%source;%stop;%csvlogname", "s"), 0);  // the name comes after %stop
}

TEST_F(CsvFile, ExplicitStartPutsPathNamesWhereTheySay) {
    ulv_log_c* log = nullptr;
    std::string target = "path://" + path("explicit/out");
    ulvtest::writeFile(path("explicit/keep"), "");
    ASSERT_EQ(ulvlog_start("src", target.c_str(), ULVLOG_OUTPUT_CSV, 1, 0, nullptr, 1, &log), 1);
    EXPECT_EQ(w32::text::utf16ToUtf8(log->csvoutput().path()), path("explicit/out.ulv_log.txt"));
    // A null log means the default log. This one was handed out through the pointer and is not the
    // default, so the row must not turn up in its file.
    ulvlog_error1(nullptr, 0, "not the default log");
    EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "e"), 1);
    ulvlog_stop(log);
    EXPECT_EQ(readFile(path("explicit/out.ulv_log.txt")), kHeader + expectedRow("error  ", "src", "e"));
}

// The three characters after the last dot of the file name are overwritten with "bak": ".b" grows
// to ".bak", while ".text" loses "tex" and keeps its last letter, giving ".bakt". A dot in a
// folder name, as in /l.d/noext, does not count, and ".bak" is appended.
TEST_F(CsvFile, BackupAndFlagNames) {
    struct Case {
        const char16_t* path;
        const char16_t* backup;
    } cases[] = {{u"/l/x.ulv_log.txt", u"/l/x.ulv_log.bak"},
                 {u"/l/noext", u"/l/noext.bak"},
                 {u"/l.d/noext", u"/l.d/noext.bak"},
                 {u"/l/a.b", u"/l/a.bak"},
                 {u"/l/a.text", u"/l/a.bakt"}};
    for (const auto& c : cases) EXPECT_EQ(ulv_log_file::backupname(c.path), c.backup);
    // Colon, backslash and slash all become '|', so the path fits into one object name behind the
    // "Global\" prefix.
    EXPECT_EQ(ulv_log_file::flagname(u"C:\\logs\\a.ulv_log.txt"), u"Global\\C||logs|a.ulv_log.txt");
    EXPECT_EQ(ulv_log_file::flagname(u"/var/log/a.txt"), u"Global\\|var|log|a.txt");
}

TEST_F(CsvFile, PrivilegedWriterDoesNotFollowLinksAndFilesAreNotWorldWritable) {
    // With the usual mask the system itself would clear the write bit for others; a mask of 0
    // shows the mode the log asks for.
    mode_t old = umask(0);
    std::string file = path("perm.ulv_log.txt");
    ulv_log_c* log = startPath(file);
    ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "x");
    ulvlog_stop(log);
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IWOTH, 0u);

    // The mode check above has already run for everyone; only the link checks below need root.
    if (geteuid() != 0) GTEST_SKIP() << "the link checks apply to privileged writers";
    std::string victim = path("victim.txt");
    ulvtest::writeFile(victim, "precious");
    ASSERT_EQ(symlink(victim.c_str(), path("link.ulv_log.txt").c_str()), 0);
    ulvtest::writeFile(path("real/keep"), "");
    ASSERT_EQ(symlink(path("real").c_str(), path("linkdir").c_str()), 0);
    // One target is itself a link, the other is a plain name behind a linked folder; both must be
    // refused.
    for (std::string target : {path("link.ulv_log.txt"), path("linkdir/a.ulv_log.txt")}) {
        log = startPath(target);
        // Cleared after the start, so that the error read below can only come from the write.
        w32::SetLastError(0);
        EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "attack"), 0) << target;
        EXPECT_EQ(w32::GetLastError(), w32::ERROR_ACCESS_DENIED) << target;
        ulvlog_stop(log);
    }
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_EQ(readFile(path("real/a.ulv_log.txt")), "");
}

// The counterpart of the link checks: double slashes, "." and ".." are not links and must not cost
// rows. x/real is a true folder, so x/real/../c is simply x/c.
TEST_F(CsvFile, PrivilegedWriterKeepsRowsOfPathsSpelledWithoutLinks) {
    if (geteuid() != 0) GTEST_SKIP() << "the link checks apply to privileged writers";
    ulvtest::writeFile(path("x/real/keep"), "");
    struct Case {
        std::string spelled, file;
    } cases[] = {
        {path("x//a.ulv_log.txt"), path("x/a.ulv_log.txt")},
        {path("x/./b.ulv_log.txt"), path("x/b.ulv_log.txt")},
        {path("x/real/../c.ulv_log.txt"), path("x/c.ulv_log.txt")},
        {path("x/real/./d.ulv_log.txt"), path("x/real/d.ulv_log.txt")},
    };
    for (const auto& c : cases) {
        ulv_log_c* log = startPath(c.spelled);
        ASSERT_NE(log, nullptr) << c.spelled;
        EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "kept"), 1);
        ulvlog_stop(log);
        EXPECT_EQ(readFile(c.file), kHeader + expectedRow("error  ", "bxfrm", "kept")) << c.spelled;
    }
}

TEST_F(CsvFile, LogThatCannotOpenFailsItsWritesWithTheSystemError) {
    // A folder that cannot be made (a plain file stands in its place): every
    // write says so, and the log keeps trying until the folder appears.
    ulvtest::writeFile(path("plain"), "not a folder");
    std::string file = path("plain/a.ulv_log.txt");
    ulv_log_c* log = startPath(file);
    ASSERT_NE(log, nullptr);
    // Two rounds, because the second write must try again and report the same error, not just
    // repeat a cleared or stale one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        w32::SetLastError(0);
        EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "lost"), 0);
        EXPECT_EQ(w32::GetLastError(), w32::ERROR_PATH_NOT_FOUND);
    }
    ASSERT_EQ(unlink(path("plain").c_str()), 0);
    ulvtest::writeFile(path("plain/keep"), "");
    // The same log object recovers without a new start.
    EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "kept"), 1);
    ulvlog_stop(log);
    // Rows that failed are gone, not queued: only "kept" follows the header.
    EXPECT_EQ(readFile(file), kHeader + expectedRow("error  ", "bxfrm", "kept"));
}

// Another user's hand on a privileged writer's log and its shared objects.
class ForeignHands : public CsvFile {
protected:
    // The base SetUp must run first, since it makes the sandbox used below. A skip here also keeps
    // the test body from running.
    void SetUp() override {
        CsvFile::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
        ASSERT_TRUE(w32::folders::makeMachineRuntime());
        // The other user has to be able to pass through the sandbox folder to reach the files in
        // it.
        ASSERT_EQ(chmod(sandbox_->dir().c_str(), 0755), 0);
        ulvtest::writeFile(path("log/keep"), "");
    }
    // Starts the log, writes one event and says how long that took.
    std::chrono::milliseconds logOnce(const std::string& file, const char* text) {
        // The clock covers start, write and stop together, so a wait in any of them counts.
        const auto start = std::chrono::steady_clock::now();
        ulv_log_c* log = startPath(file);
        EXPECT_EQ(ulvlog_log(log, ULVLOG_INFO, 3, nullptr, 0, "%s", text), 1);
        ulvlog_stop(log);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }
};

TEST_F(ForeignHands, ObjectsAnotherUserMadeFirstNeitherStallNorStopTheLog) {
    const std::string file = path("log/machine.ulv_log.txt");
    // Shared objects are named after the log's path with '|' for each slash, as in flagname but
    // without the "Global\" prefix.
    std::string shared = file;
    for (char& c : shared)
        if (c == '/') c = '|';
    // Made first by another user (0666), their guard and ownership bytes held.
    std::vector<std::unique_ptr<ulvtest::ForeignLock>> others;
    for (const std::string& name :
         {std::string("mapping.ulv_debuglog_services"), "mapping." + shared, "event.ev_" + shared}) {
        // The locks stay in the vector until the test ends, so they are still held while logOnce
        // runs.
        others.push_back(std::make_unique<ulvtest::ForeignLock>(
            ulvtest::ForeignLock::Request{w32::folders::machineRuntime() + "/" + name, true, true, {1}, 2}));
        // Without this check a lock that was never taken would let the timing below pass and prove
        // nothing.
        ASSERT_TRUE(others.back()->holds()) << name << ": " << std::strerror(others.back()->error());
    }
    EXPECT_LT(logOnce(file, "alone").count(), 5000);  // well under the 10 s another user could cause
    EXPECT_EQ(readFile(file), kHeader + expectedRow("info   ", "bxfrm", "alone"));
}

// Mode 0600 is what keeps the others out: their open already fails with EACCES, so they never get
// as far as a lock.
TEST_F(ForeignHands, APrivilegedWritersLogIsItsOwnAlone) {
    const std::string file = path("log/printer_install.ulv_log.txt");
    logOnce(file, "first");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Another user cannot open it to hold the rows byte (stalling each start
    // 10 s) or a share record (refusing the writer's open: events lost).
    constexpr off_t kRowsByte = (off_t(0x3FFFFFFF) << 32) | 0xFFFFFFF0;
    // Both bytes lie around 2^62 (this one at 2^62 + 4, the rows byte at 2^62 - 16), far behind
    // any row, so locking them never overlaps the text.
    constexpr off_t kDenyWrite = (off_t(1) << 62) + 4;
    for (off_t byte : {kRowsByte, kDenyWrite}) {
        ulvtest::ForeignLock other({file, false, false, {byte}, 1});
        EXPECT_FALSE(other.holds());
        EXPECT_EQ(other.error(), EACCES) << other.failedStep();
        EXPECT_LT(logOnce(file, "again").count(), 5000);
    }
    // Two "again" rows, one for each byte tried, and a single header, because the later starts
    // find content.
    EXPECT_EQ(readFile(file), kHeader + expectedRow("info   ", "bxfrm", "first") +
                                  expectedRow("info   ", "bxfrm", "again") + expectedRow("info   ", "bxfrm", "again"));
    // One an earlier version left open to all is closed to others at the
    // writer's next open.
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    logOnce(file, "narrowed");
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A log that another user made first where others may make files is not a
// privileged writer's: refused at once, nothing written into it, no wait
// for the locks that user holds on it.
TEST_F(ForeignHands, APrivilegedWriterRefusesALogAnotherUserMadeFirst) {
    ulvtest::writeFile(path("shared/keep"), "");
    // Everyone may make files in this folder, but the sticky bit keeps users from removing each
    // other's.
    ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
    const std::string file = path("shared/printer_install.ulv_log.txt");
    constexpr off_t kRowsByte = (off_t(0x3FFFFFFF) << 32) | 0xFFFFFFF0;
    ulvtest::ForeignLock other({file, true, true, {kRowsByte, off_t(1) << 62}, 8});
    // The other user's file and locks must be in place before the log starts, or the test would
    // show nothing.
    ASSERT_TRUE(other.holds()) << other.failedStep() << ": " << std::strerror(other.error());
    const auto start = std::chrono::steady_clock::now();
    ulv_log_c* log = startPath(file);
    w32::SetLastError(0);
    EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "secret"), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_ACCESS_DENIED);
    ulvlog_stop(log);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              5000);
    EXPECT_EQ(readFile(file), "");
}

// A refused log does not drop the writer's rows without a word: it says so
// once on standard error, with the reason, however many rows follow.
TEST_F(ForeignHands, ARefusedLogIsSaidOnceWithWhy) {
    ulvtest::writeFile(path("shared/keep"), "");
    ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
    ASSERT_EQ(symlink(path("shared").c_str(), path("via").c_str()), 0);
    const std::string foreign = path("shared/foreign.ulv_log.txt");
    ASSERT_EQ(ulvtest::asOtherUser([&] {
                  const int fd = open(foreign.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                  return fd >= 0 && close(fd) == 0 ? 0 : 1;
              }),
              0);
    // The link points to a file that does not exist, so writing through it would create one; the
    // access check at the end looks for that.
    ASSERT_EQ(symlink(path("log/elsewhere.txt").c_str(), path("shared/linked.ulv_log.txt").c_str()), 0);
    // Another user's folder that everyone may write, made before the log's.
    ASSERT_EQ(mkdir(path("theirs").c_str(), 0777), 0);
    ASSERT_EQ(chown(path("theirs").c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
    // mkdir's mode is reduced by the process mask, chmod's is not.
    ASSERT_EQ(chmod(path("theirs").c_str(), 0777), 0);
    struct Case {
        std::string file, why;
    } cases[] = {
        {foreign, "the file is another user's (uid " + std::to_string(ulvtest::kOtherUid) + ")"},
        {path("shared/linked.ulv_log.txt"), "not a plain file of one name (a link, a folder, a device or a hard link)"},
        {path("via/mine.ulv_log.txt"), "a symbolic link on the way to its folder"},
        {path("theirs/mine.ulv_log.txt"), "another user may change a folder on the way to it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string err = path("stderr.txt");
        // The message goes to the process's standard error, so the descriptor itself is redirected
        // and this copy kept to put it back.
        const int saved = dup(STDERR_FILENO);
        // Emptied for each case, so that one message cannot be counted for the next.
        const int to = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(to, 0);
        ASSERT_EQ(dup2(to, STDERR_FILENO), STDERR_FILENO);
        close(to);
        ulv_log_c* log = startPath(c.file);
        // Results are only stored here and checked once standard error is back in place.
        const int first = ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "one");
        const int second = ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "two");
        ulvlog_stop(log);
        dup2(saved, STDERR_FILENO);
        close(saved);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 0);
        // The whole file is compared, so a second message for the second row would fail it.
        EXPECT_EQ(readFile(err), "ulvlog: the log " + c.file + " is refused, its rows are not written: " + c.why + "\n");
    }
    EXPECT_EQ(readFile(foreign), "");
    EXPECT_EQ(access(path("log/elsewhere.txt").c_str(), F_OK), -1);
    EXPECT_EQ(access(path("shared/mine.ulv_log.txt").c_str(), F_OK), -1);
    EXPECT_EQ(access(path("theirs/mine.ulv_log.txt").c_str(), F_OK), -1);
}

// This generation puts the event's own level, here 2, into the level column, where the tests of
// v203 expect 1 even for levels 2 and 3. TearDown sets v203 again.
TEST_F(CsvFile, EarlierGenerationWritesLevelsAndHexDumps) {
    ulvlog::setGeneration(ulvlog::Generation::v197);
    std::string file = path("old.ulv_log.txt");
    ulv_log_c* log = startPath(file);
    unsigned char data[18];
    // Steps of 5 from 0x30, except 'A' at index 1. The last two are 0x80 and 0x85, which do not
    // print and show as dots in the text column.
    for (int i = 0; i < 18; ++i) data[i] = static_cast<unsigned char>(i == 1 ? 'A' : 0x30 + i * 5);
    ulvlog_log(log, ULVLOG_WARNING, 2, data, sizeof data, "with data");
    ulvlog_stop(log);
    // 18 bytes make one full line of 16 and a second at offset 10 hex with 2; its empty places are
    // filled with "..". The address is cut to its low 32 bits, and a blank line ends the dump.
    std::string dump = w32::fmt::format("Raw data: [Address:#%08x] [Length:  18]\r\n",
                                        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(data))) +
                       " 00000000  30 41 3A 3F 44 49 4E 53  58 5D 62 67 6C 71 76 7B  0A:?DINSX]bglqv{\r\n"
                       " 00000010  80 85 .. .. .. .. .. ..  .. .. .. .. .. .. .. ..  ..\r\n"
                       "\r\n";
    EXPECT_EQ(readFile(file), kHeader + expectedRow("warning", "bxfrm", "with data", 2) + dump);
    EXPECT_STREQ(ulvlog::versionMarker(ulvlog::Generation::v197), "::[ulvlog v197]::");
}

}  // namespace
