// Size checks and rotation: one process, a stale flag left by a process
// that died, two processes writing one log while it rotates, and a row
// written in the middle of another process's rotation.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "../../../platform/tests/peer_process.h"
#include "log_test.h"
#include "ulvlog/log_file.h"
#include "w32/handle.h"
#include "w32/mapping.h"
#include "w32/text.h"

using logtest::expectedRow;
using logtest::kHeader;
using ulvtest::readFile;

namespace {

class Rotation : public logtest::LogTest {
protected:
    ulv_log_c* start(const std::string& file, int limit) {
        ulv_log_c* log = nullptr;
        EXPECT_EQ(ulvlog_start_ex(&log, "%source;%csvlogpath;%csvlimit", "rot", file.c_str(), limit), 1);
        return log;
    }
};

TEST_F(Rotation, FirstRowRotatesAnOversizedFileAndTheNextCheckComes1024RowsLater) {
    std::string file = path("x.ulv_log.txt");
    std::string old = kHeader + std::string(1500, 'o') + "\r\n";
    ulvtest::writeFile(file, old);
    ulv_log_c* log = start(file, 1000);
    ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "first");
    EXPECT_EQ(readFile(path("x.ulv_log.bak")), old);
    EXPECT_EQ(readFile(file), kHeader + expectedRow("error  ", "rot", "first"));
    // Rows 2 to 1,024 grow the file past the limit without a check.
    for (int i = 2; i <= 1024; ++i) ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "r");
    EXPECT_GT(readFile(file).size(), 1000u);
    EXPECT_EQ(readFile(path("x.ulv_log.bak")), old);
    ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "row 1025");  // the check: rotates
    ulvlog_stop(log);
    EXPECT_EQ(readFile(file), kHeader + expectedRow("error  ", "rot", "row 1025"));
    EXPECT_NE(readFile(path("x.ulv_log.bak")), old);
}

// A process that starts a log and never writes makes none of the shared
// objects; the first event makes them.
TEST_F(Rotation, SharedFlagIsMadeAtTheFirstEvent) {
    std::string file = path("lazy.ulv_log.txt");
    std::u16string name = ulv_log_file::flagname(w32::text::utf8ToUtf16(file));
    ulv_log_c* log = start(file, 1000);
    EXPECT_EQ(w32::OpenFileMappingW(w32::FILE_MAP_READ, w32::FALSE, name.c_str()), nullptr);
    ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "first");
    w32::HANDLE flag = w32::OpenFileMappingW(w32::FILE_MAP_READ, w32::FALSE, name.c_str());
    EXPECT_NE(flag, nullptr);
    if (flag) w32::CloseHandle(flag);
    ulvlog_stop(log);
    EXPECT_EQ(readFile(file), kHeader + expectedRow("error  ", "rot", "first"));
}

TEST_F(Rotation, FlagOfAProcessThatDiedIsTakenBack) {
    std::string file = path("stale.ulv_log.txt");
    ulvtest::writeFile(file, kHeader + std::string(3000, 's'));
    pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);  // a process id nobody uses now
    std::u16string name = ulv_log_file::flagname(w32::text::utf8ToUtf16(file));
    w32::HANDLE mapping = w32::CreateFileMappingW(w32::INVALID_HANDLE_VALUE, nullptr, w32::PAGE_READWRITE, 0, 4, name.c_str());
    ASSERT_NE(mapping, nullptr);
    auto* flag = static_cast<std::uint32_t*>(w32::MapViewOfFile(mapping, w32::FILE_MAP_WRITE, 0, 0, 4));
    ASSERT_NE(flag, nullptr);
    *flag = static_cast<std::uint32_t>(child);  // "rotating", by a process that crashed
    ulv_log_c* log = start(file, 1000);
    ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "after");
    ulvlog_stop(log);
    EXPECT_EQ(*flag, 0u);
    EXPECT_EQ(readFile(file), kHeader + expectedRow("error  ", "rot", "after"));
    w32::UnmapViewOfFile(flag);
    w32::CloseHandle(mapping);
}

TEST_F(Rotation, EarlierGenerationChecksEveryRowWithoutSharedObjects) {
    ulvlog::setGeneration(ulvlog::Generation::v197);
    std::string file = path("v197.ulv_log.txt");
    ulv_log_c* log = start(file, 400);
    for (int i = 0; i < 5; ++i) ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "row %d", i);
    ulvlog_stop(log);
    // Each row is ~80 bytes: the file passes 400 after the 5th row and is emptied at once.
    EXPECT_EQ(readFile(file), kHeader);
    EXPECT_EQ(readFile(path("v197.ulv_log.bak")).substr(0, kHeader.size()), kHeader);
}

// The rows of a log and its backup, checked with Python's csv reader: every
// row has the nine columns, and for each writer the numbers that survive
// form one run without gaps. Older backups are replaced by design, so only
// a prefix may be missing: a writer that finished early may have all its
// rows rotated away, but a writer with rows in the current file ends with
// its last row there, and the writer that finished last always keeps it.
const char* kChecker = R"PY(
import csv, io, sys
count = int(sys.argv[1]); tags = sys.argv[2].split(',')
seen = {t: [] for t in tags}
current = {t: [] for t in tags}
for name in sys.argv[3:]:
    data = open(name, 'rb').read()
    header = b'\xef\xbb\xbfDate,Time,Milliseconds,Log Level,Process ID,Thread ID,Event Type,Source,Description\r\n\r\n'
    if not data.startswith(header): sys.exit('no header in ' + name)
    body = data[len(header):].decode('utf-8')
    if body and not body.endswith('\r\n'): sys.exit('torn end in ' + name)
    for row in csv.reader(io.StringIO(body, newline='')):
        if len(row) != 9: sys.exit('torn row %r' % (row,))
        tag, n = row[8].split(' ')
        seen[tag].append(int(n))
        if name == sys.argv[-1]: current[tag].append(int(n))
for t in tags:
    s = seen[t]
    if s and s != list(range(s[0], s[-1] + 1)): sys.exit('%s: rows lost or out of order' % t)
    if current[t] and current[t][-1] != count - 1: sys.exit('%s: last row missing' % t)
if not any(seen[t] and seen[t][-1] == count - 1 for t in tags): sys.exit('no writer kept its last row')
print('OK')
)PY";

TEST_F(Rotation, TwoProcessesWritingOneLogWhileItRotatesLoseNoRows) {
    std::string file = path("shared.ulv_log.txt");
    const int count = 20000;
    std::string writer = ulvtest::helperProgram("ulvtest_logwriter");
    ulvtest::PeerProcess a({writer, file, "150000", std::to_string(count), "a"});
    ulvtest::PeerProcess b({writer, file, "150000", std::to_string(count), "b"});
    ASSERT_EQ(a.readLine(), "ready");
    ASSERT_EQ(b.readLine(), "ready");
    a.writeLine("go");
    b.writeLine("go");
    for (auto* p : {&a, &b}) {
        std::string line;
        // As long as the writer works; its end (no more output) ends the wait.
        for (int i = 0; i < 30 && line.empty(); ++i) line = p->readLine();
        ASSERT_EQ(line, "done");
        EXPECT_EQ(p->wait(), 0);
    }
    std::string bak = path("shared.ulv_log.bak");
    ASSERT_FALSE(readFile(bak).empty()) << "the log never rotated";
    std::string script = path("check.py");
    ulvtest::writeFile(script, kChecker);
    std::string cmd = "/usr/bin/python3 " + script + " " + std::to_string(count) + " a,b " + bak + " " + file + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    std::string out;
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    EXPECT_EQ(out, "OK\n");
}

// A writes its row just while B rotates: after B copied the log to the
// backup and before B empties it. The rows lock holds A's row until the
// rotation is over, so it lands in the emptied log instead of being cut
// away with the old content.
TEST_F(Rotation, RowWrittenDuringAnotherProcessesRotationIsKept) {
    std::string file = path("held.ulv_log.txt");
    std::string writer = ulvtest::helperProgram("ulvtest_pausedwriter");
    ulvtest::PeerProcess a({writer, file, "1000", "a", "write"});
    ASSERT_EQ(a.readLine(), "ready");
    ASSERT_EQ(a.readLine(), "paused");  // past its size check, before its write
    {
        std::ofstream grow(file, std::ios::binary | std::ios::app);
        for (int i = 0; i < 100; ++i) grow << "filler row " << i << "\r\n";
    }
    ulvtest::PeerProcess b({writer, file, "1000", "b", "rotate"});
    ASSERT_EQ(b.readLine(), "ready");
    ASSERT_EQ(b.readLine(), "paused");  // copied to the backup, not yet emptied
    a.writeLine("go");
    // Time for A's row to reach the file if nothing held it (with the lock
    // it waits for B, which any length of this pause cannot change).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    b.writeLine("go");
    for (auto* p : {&b, &a}) {
        ASSERT_EQ(p->readLine(), "done");
        EXPECT_EQ(p->wait(), 0);
    }
    std::string bak = readFile(path("held.ulv_log.bak")), log = readFile(file);
    EXPECT_NE(bak.find("filler row 99\r\n"), std::string::npos) << "the log never rotated";
    EXPECT_EQ(log.rfind(kHeader, 0), 0u);
    auto count = [](const std::string& text, const std::string& row) {
        std::size_t n = 0;
        for (std::size_t at = text.find(row); at != std::string::npos; at = text.find(row, at + 1)) ++n;
        return n;
    };
    for (const char* tag : {"a", "b"}) {
        std::string row = std::string("\"error  \",\"rot\",\"") + tag + "\"\r\n";
        EXPECT_EQ(count(bak, row) + count(log, row), 1u) << tag << "\nbackup:\n" << bak << "\nlog:\n" << log;
    }
}

}  // namespace
