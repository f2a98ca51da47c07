// The level rule, the settings lookup, the parameter list and the logger's
// lifecycle.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "log_test.h"
#include "ulvlog/log_context.h"
#include "w32/registry.h"
#include "w32/text.h"

using ulvtest::readFile;

namespace {

// Checks which events get written and why: the level rule, the settings that turn debug on, the
// parameter list of a start, and how logs, the default one included, begin and end. Many tests put
// settings into the product_ folder, start "src" there with start() and pass the log to
// writtenLevels, which reports the levels found in the file. The log's file is appended to, so
// tests that start it repeatedly remove it between cases.
class Levels : public logtest::LogTest {
protected:
    void SetUp() override {
        LogTest::SetUp();
        product_ = path("product");
        ulvtest::writeFile(product_ + "/keep", "");
    }
    // Starts "src" in the product folder with the given extra parameters
    // appended; counts which of levels 1..3 reach the file.
    std::string product_;
    // Takes the log over: it is stopped here and must not be used afterwards, which is also why
    // its path is read first. Each write must return 1, whether its row is kept or skipped. The
    // result has bit n set for level n, so levels 1 and 3 alone would give 2 + 8 = 10.
    int writtenLevels(ulv_log_c* log) {
        std::string file = w32::text::utf16ToUtf8(log->csvoutput().path());
        for (int level = 1; level <= 3; ++level) EXPECT_EQ(ulvlog_log(log, ULVLOG_INFO, level, nullptr, 0, "L%d", level), 1);
        ulvlog_stop(log);
        std::string text = readFile(file);
        int mask = 0;
        for (int level = 1; level <= 3; ++level)
            if (text.find("\"L" + std::to_string(level) + "\"") != std::string::npos) mask |= 1 << level;
        return mask;
    }
    // Gives no %loglevel, so the level comes from the settings that the test has put in place.
    ulv_log_c* start() {
        ulv_log_c* log = nullptr;
        EXPECT_EQ(ulvlog_start_ex(&log, "%productdirectory;%source;%csvlogname", product_.c_str(), "src", "src"), 1);
        return log;
    }
    // Returns void because the ASSERT macros need it; a failed one leaves only this helper, not
    // the test.
    static void setDebugDword(w32::HKEY root, const char16_t* key, w32::DWORD value) {
        w32::HKEY h = nullptr;
        ASSERT_EQ(w32::RegCreateKeyExW(root, key, 0, nullptr, 0, w32::KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
        ASSERT_EQ(w32::RegSetValueExW(h, u"debug", 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&value), 4), 0);
        w32::RegCloseKey(h);
    }
};

// Level 1 alone, value 2; kAll is 2 + 4 + 8 = 14. The level decides, not the type: writtenLevels
// writes info events throughout.
constexpr int kOnlyErrors = 1 << 1;
constexpr int kAll = (1 << 1) | (1 << 2) | (1 << 3);

// Setting 0 to 3 takes effect as given, and other numbers, 4 among them, give 1. With -1 the
// settings decide: 3 with debug on, otherwise 1. A log started at 4 stays there, with one
// exception in the table: -1 with debug on brings it to 3.
TEST_F(Levels, LevelRuleTable) {
    struct Case {
        int start;  // through %loglevel (4) or setloglevel
        int set;
        bool debug;
        int expected;
    } cases[] = {
        {1, 3, false, 3}, {1, 2, false, 2}, {1, 0, false, 0}, {1, 7, false, 1},  {1, -5, false, 1},
        {1, -1, false, 1}, {1, -1, true, 3},  {1, 4, false, 1}, {4, 2, false, 4},  {4, -1, false, 4},
        {4, -1, true, 3},  {3, 7, true, 1},
    };
    for (const auto& c : cases) {
        std::string dir = path("rule" + std::to_string(&c - cases));
        ulvtest::writeFile(dir + "/ulv_log.ini", c.debug ? "[src]\ndebug=1\n" : "");
        ulv_log_c* log = nullptr;
        ASSERT_EQ(ulvlog_start_ex(&log, "%productdirectory;%source;%csvlogname;%loglevel", dir.c_str(), "src", "src",
                                  c.start == 4 ? 4 : 1),
                  1);
        // Level 3 is reached by a first call, so the table's own value is the second change on the
        // same log.
        if (c.start == 3) ulvlog_setloglevel(log, 3);
        ulvlog_setloglevel(log, c.set);
        EXPECT_EQ(log->level(), c.expected) << "case " << (&c - cases);
        ulvlog_stop(log);
    }
}

TEST_F(Levels, WithoutSettingsOnlyErrorsAreWrittenAndSkippedEventsSucceed) {
    EXPECT_EQ(writtenLevels(start()), kOnlyErrors);
}

// A regroot or usekey names a registry key, whose "config" subkey holds the debug value. The three
// keys are set for all cases, but they count only where a file points to them: the last case stays
// off although they exist.
TEST_F(Levels, DebugFromEachPlaceOfTheLookup) {
    struct Case {
        const char* ini;
        const char* registryini;
    } cases[] = {
        {"[src]\ndebug=1\n", nullptr},
        {"[default]\ndebug=1\n", nullptr},
        {"[src]\nregroot=HKCU\\Software\\Src\n", nullptr},
        {"[default]\nregroot=hklm\\Software\\Dflt\n", nullptr},
        {"", "[registrykey]\nusekey=Software\\Used\n"},
        {"[src]\ndebug=0\n[default]\ndebug=1\n", nullptr},  // the source's section comes first: off
    };
    setDebugDword(w32::HKEY_CURRENT_USER, u"Software\\Src\\config", 1);
    setDebugDword(w32::HKEY_LOCAL_MACHINE, u"Software\\Dflt\\config", 1);
    setDebugDword(w32::HKEY_LOCAL_MACHINE, u"Software\\Used\\config", 1);
    for (const auto& c : cases) {
        ulvtest::writeFile(product_ + "/ulv_log.ini", c.ini);
        // Left from an earlier case, this file could switch debug on for the next one.
        std::remove((product_ + "/registrykey.ini").c_str());
        if (c.registryini) ulvtest::writeFile(product_ + "/registrykey.ini", c.registryini);
        // All cases write the same file, so old rows would be counted as this case's.
        std::remove((product_ + "/src.ulv_log.txt").c_str());
        EXPECT_EQ(writtenLevels(start()), &c == &cases[5] ? kOnlyErrors : kAll) << c.ini;
    }
}

// The whole text must be a number equal to 1: blanks around it, a plus sign and leading zeros do
// no harm, but "1x" and a bare "+" are not numbers, and 2 or 10 do not count as on.
TEST_F(Levels, DebugIsOnWhenTheTextReadsAsTheNumberOne) {
    struct Case {
        const char* value;
        bool on;
    } cases[] = {
        {"1", true},   {"01", true},   {"+1", true},  {"0001", true}, {" 1 ", true}, {"0", false},
        {"10", false}, {"-1", false},  {"1x", false}, {"2", false},   {"+", false},  {"00", false},
    };
    for (const auto& c : cases) {
        ulvtest::writeFile(product_ + "/ulv_log.ini", std::string("[src]\ndebug=") + c.value + "\n");
        std::remove((product_ + "/src.ulv_log.txt").c_str());
        EXPECT_EQ(writtenLevels(start()), c.on ? kAll : kOnlyErrors) << "debug=" << c.value;
    }
}

TEST_F(Levels, ProductRegistryKeyDecides) {
    setDebugDword(w32::HKEY_LOCAL_MACHINE, u"Software\\Prod\\config", 1);
    ulv_log_c* log = nullptr;
    ASSERT_EQ(ulvlog_start_ex(&log, "%ProductRegistry; %Source; %CSV Log Path", "HKEY_LOCAL_MACHINE\\Software\\Prod",
                              "src", path("p.ulv_log.txt").c_str()),
              0);  // %csvlogpath does not go with %productregistry
    ASSERT_EQ(ulvlog_start_ex(&log, "%ProductRegistry; %Source; %CSV Log Name", "HKLM\\Software\\Prod", "src",
                              path("p.ulv_log.txt").c_str()),
              1);
    // Level 3 comes from the debug value under the key's "config" subkey, as no %loglevel was
    // given.
    EXPECT_EQ(log->level(), 3);
    ulvlog_stop(log);
    EXPECT_EQ(ulvlog_start_ex(&log, "%productregistry;%source;%csvlogname", "hklm\\Software\\Prod", "src", "x"), 0);
}

TEST_F(Levels, LevelFourWritesEverythingWhateverTheSettings) {
    ulv_log_c* log = nullptr;
    ASSERT_EQ(ulvlog_start_ex(&log, "%productdirectory;%source;%csvlogname;%loglevel", product_.c_str(), "src", "src", 4), 1);
    // A log at level 4 cannot be lowered this way; all three levels are still expected in the
    // file.
    ulvlog_setloglevel(log, 1);
    EXPECT_EQ(writtenLevels(log), kAll);
    EXPECT_EQ(ulvlog_start("src", "x", ULVLOG_OUTPUT_CSV, 4, 0, nullptr, 0, &log), 0);
}

TEST_F(Levels, ParameterListRules) {
    std::string pd = product_;
    std::string name = "lst";
    ulv_log_c* log = nullptr;
    // Written with blanks and capitals, or bare: the same start.
    ASSERT_EQ(ulvlog_start_ex(&log, "%Product Directory; %Source; %CSV Log Name; %Log Level; %CSV Limit; %Locking",
                              pd.c_str(), "src", name.c_str(), 3, 6553600, 1),
              1);
    // Kept as a copy, because the log is stopped before the second start is compared with it.
    std::u16string spaced = log->csvoutput().path();
    ulvlog_stop(log);
    ASSERT_EQ(ulvlog_start_ex_w(&log, u"%productdirectory;%source;%csvlogname;%loglevel;%csvlimit;%locking",
                                w32::text::utf8ToUtf16(pd).c_str(), u"src", u"lst", 3, 6553600, 1),
              1);
    EXPECT_EQ(log->csvoutput().path(), spaced);
    ulvlog_stop(log);

    EXPECT_EQ(ulvlog_start_ex(&log, "%csvlogname;%locking", "x", 1), 0);                         // no %source
    EXPECT_EQ(ulvlog_start_ex(&log, "%productdirectory;%productregistry;%source", "a", "HKLM\\b", "c"), 0);  // both
    EXPECT_EQ(ulvlog_start_ex(&log, "%source;%csvlogname;%outputtype", "s", "n", 1), 0);          // neither bit 2 nor 4
    EXPECT_EQ(ulvlog_start_ex(&log, "%source;%csvlogname;%locking", "s", "n", 3), 0);             // locking 3
    EXPECT_EQ(ulvlog_start_ex(&log, ""), 0);
    EXPECT_EQ(ulvlog_start_ex(&log, "%source;%csvlogname", "s", nullptr), 0);  // a string that cannot be read
    // %stop ends the list: the parameters after it take no values.
    ASSERT_EQ(ulvlog_start_ex(&log, "%source;%csvlogpath;%stop;%locking;%loglevel", "s",
                              path("stop.ulv_log.txt").c_str()),
              1);
    ulvlog_stop(log);
    // Unknown parameters take a value and are ignored.
    ASSERT_EQ(ulvlog_start_ex(&log, "%source;%whatever;%csvlogpath", "s", 42, path("u.ulv_log.txt").c_str()), 1);
    // The 42 must have been used up by the unknown parameter; otherwise %csvlogpath would have
    // taken it for its string.
    EXPECT_EQ(w32::text::utf16ToUtf8(log->csvoutput().path()), path("u.ulv_log.txt"));
    ulvlog_stop(log);
}

// Data and length go together: a pointer with length 0 and a length without a pointer both fail,
// as does a missing format.
TEST_F(Levels, WritesCheckTheirArguments) {
    ulv_log_c* log = start();
    char data[4] = {};
    EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, data, 0, "x"), 0);
    EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 4, "x"), 0);
    EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, nullptr), 0);
    EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, data, 4, "x"), 1);
    ulvlog_stop(log);
}

// A null log stands for the default one. Without it writes fail, while setting a level or stopping
// does nothing.
TEST_F(Levels, DefaultLogRules) {
    std::string file = path("default.ulv_log.txt");
    EXPECT_EQ(ulvlog_error1(nullptr, 0, "no default log"), 0);
    ulvlog_setloglevel(nullptr, 3);  // nothing to act on
    ulvlog_stop(nullptr);
    // A failed start of the default log leaves nothing behind.
    EXPECT_EQ(ulvlog_start_ex(nullptr, "%source;%csvlogname;%locking", "d", "d", 3), 0);
    ASSERT_EQ(ulvlog_start_ex(nullptr, "%source;%csvlogpath;%loglevel", "d", file.c_str(), 4), 1);
    EXPECT_EQ(ulvlog_start_ex(nullptr, "%source;%csvlogpath", "d", file.c_str()), 0);  // one exists
    EXPECT_EQ(ulvlog_error1(nullptr, 0, "e%d", 1), 1);
    // The digit in the name is the event's level, so at level 4 all three of these reach the file.
    EXPECT_EQ(ulvlog_warning2_w(nullptr, 0, u"w%d", 2), 1);
    EXPECT_EQ(ulvlog_info3(nullptr, 0, "i%d", 3), 1);
    // The explicit form replaces the default log.
    std::string second = "path://" + path("second");
    ASSERT_EQ(ulvlog_start("d2", second.c_str(), ULVLOG_OUTPUT_CSV, 1, 0, nullptr, 0, nullptr), 1);
    // The new default log runs at level 1: this event of level 2 is skipped and still succeeds.
    EXPECT_EQ(ulvlog_error2(nullptr, 0, "skipped"), 1);
    EXPECT_EQ(ulvlog_error1_w(nullptr, 0, u"to second"), 1);
    ulvlog_stop(nullptr);
    EXPECT_EQ(ulvlog_info1(nullptr, 0, "gone"), 0);
    EXPECT_EQ(readFile(file), logtest::kHeader + logtest::expectedRow("error  ", "d", "e1") +
                                  logtest::expectedRow("warning", "d", "w2") + logtest::expectedRow("info   ", "d", "i3"));
    EXPECT_EQ(readFile(path("second.ulv_log.txt")), logtest::kHeader + logtest::expectedRow("error  ", "d2", "to second"));
}

TEST_F(Levels, UserFunctionsSeeEveryStep) {
    // Static, because the functions below must convert to plain function pointers and so cannot
    // capture anything. It is cleared since it would keep its entries if the test ran again in the
    // same process.
    static std::vector<std::string> seen;
    seen.clear();
    ulvlog_userfunctions fns{};
    fns.openlist = [](void*, const char* list, va_list) { seen.push_back(std::string("open ") + list); return 1; };
    fns.write = [](void*, int type, int level, const void*, w32::DWORD, const char* text) {
        seen.push_back("write " + std::to_string(type) + "/" + std::to_string(level) + " " + text);
        return 1;
    };
    fns.close = [](w32::DWORD limit) { seen.push_back("close " + std::to_string(limit)); return 1; };
    ulv_log_c* log = nullptr;
    ASSERT_EQ(ulvlog_start_ex(&log, "%source;%outputtype;%userfunctions", "u", 4, &fns), 1);
    // With no log name in the list, the source serves as one.
    EXPECT_EQ(w32::text::utf16ToUtf8(log->csvlognamew()), "u");
    ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "e");
    ulvlog_stop(log);
    EXPECT_EQ(seen, (std::vector<std::string>{"open %source;%outputtype;%userfunctions", "write 0/1 e", "close 0"}));

    fns.write = [](void*, int, int, const void*, w32::DWORD, const char*) { return 0; };
    ASSERT_EQ(ulvlog_start_ex(&log, "%source;%outputtype;%userfunctions", "u", 4, &fns), 1);
    EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "e"), 0);  // a failing output fails the write
    ulvlog_stop(log);
}

// The log is stopped while four threads are in the middle of writing to it. Writes that come after
// the stop find no default log and return 0, which the writers ignore.
TEST_F(Levels, StoppingWhileOtherThreadsWriteIsSafe) {
    std::string file = path("race.ulv_log.txt");
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(ulvlog_start_ex(nullptr, "%source;%csvlogpath", "r", file.c_str()), 1);
        std::atomic<bool> go{true};
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&] {
                while (go.load()) ulvlog_error1(nullptr, 0, "row");
            });
        // Wait (bounded) until this round's writers have reached the file;
        // its size is looked up, never read, since the writers keep it growing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::error_code ec;
        // On an error file_size returns the largest possible number, which would end the wait, so
        // ec is tested as well. In the first round the 90 bytes of header and two rows of 71 make
        // 232 and pass the limit of 200.
        while (std::filesystem::file_size(file, ec) < 200u * (round + 1) || ec) {
            if (std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // An EXPECT and not an ASSERT: leaving the test here would destroy threads that are not
        // yet joined, which ends the whole process.
        EXPECT_GE(std::filesystem::file_size(file, ec), 200u * (round + 1)) << "round " << round;
        // Must come before go is cleared, or the writers might already be idle when the log stops.
        ulvlog_stop(nullptr);
        go = false;
        // The threads use go by reference, so they have to end before it goes out of scope.
        for (auto& w : writers) w.join();
    }
}

}  // namespace
