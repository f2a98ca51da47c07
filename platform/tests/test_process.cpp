// Command-line rules, starting children, waits, exit codes, termination,
// reaping and ShellExecute, with the ulvtest_exitwith helper as the child.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "sandbox.h"
#include "w32/error.h"
#include "w32/handle.h"
#include "w32/process.h"
#include "w32/text.h"
#include "waits.h"

using namespace w32;

namespace {

// Starts real child processes and compares what they report with what the caller asked for. The
// helper leaves its arguments, folder and environment in the file named by ULVTEST_OUT, and
// report() reads that file back once its closing "end" line is there. run() starts a child, waits
// for it and returns its exit code, while awaitReport() polls the file for children started by
// ShellExecuteW, which hands back no process to wait on. The command-line tests need no child:
// they check splitting and quoting against each other and against fixed text.
const std::string kHelper = ulvtest::helperProgram("ulvtest_exitwith");

std::u16string u16(const std::string& s) { return text::utf8ToUtf16(s); }

// The helper's report: "argN" and the other keys; empty until it is complete.
std::map<std::string, std::string> report(const std::string& file) {
    std::map<std::string, std::string> out;
    std::ifstream in(file);
    std::string line;
    bool complete = false;
    while (std::getline(in, line)) {
        // The child may still be writing when the file is read, so without this line the result is
        // an empty map, not a partial one.
        if (line == "end") complete = true;
        // Splitting at the first '=' keeps later ones in the value: "arg1=--exit=0" gives key
        // "arg1" and value "--exit=0". A key that occurs twice keeps its last value.
        const auto eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return complete ? out : std::map<std::string, std::string>();
}

// Waits (bounded, generous) for a report written by a child nobody waits for.
std::map<std::string, std::string> awaitReport(const std::string& file) {
    // 1000 tries with 10 ms between them give the child about ten seconds.
    for (int i = 0; i < 1000; ++i) {
        auto r = report(file);
        if (!r.empty()) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// Runs a command line to its end; returns the exit code.
DWORD run(const std::u16string& commandLine, const char16_t* application = nullptr,
          const char16_t* directory = nullptr) {
    // CreateProcessW takes a writable command line, so it gets a copy and the caller's string
    // stays const.
    std::u16string line = commandLine;
    PROCESS_INFORMATION pi{};
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (!CreateProcessW(application, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, directory, &si,
                        &pi)) {
        ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
        // Lies outside the 0 to 255 of a normal exit, so a failed start cannot match a code that a
        // test expects.
        return 0xDEAD;
    }
    // The 30 second limit turns a hanging child into a failed expectation. The exit code is read
    // after the wait, since before it the answer could still be STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// A reaped child leaves no /proc entry; a zombie keeps one until reaped.
bool isReaped(pid_t pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

}  // namespace

TEST(CommandLine, SplitsByTheWindowsRules) {
    struct Case {
        const char16_t* line;
        // The whole list is compared, so a missing, extra or empty argument shows up. Quotes may
        // open and close inside one argument: in a"b c"d the blank is protected, the quotes vanish
        // and the result is the single argument "ab cd".
        std::vector<std::u16string> args;
    } cases[] = {
        {u"prog a b", {u"prog", u"a", u"b"}},
        {u"\"C:\\Program Files\\x.exe\" \"a b\" c", {u"C:\\Program Files\\x.exe", u"a b", u"c"}},
        {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},       // 3 backslashes + quote: one backslash, a quote
        {u"p \"a\\\\\" x", {u"p", u"a\\", u"x"}},   // 2 backslashes + quote: one backslash, quote ends
        {u"p a\\\\b c:\\dir\\", {u"p", u"a\\\\b", u"c:\\dir\\"}},  // literal backslashes
        {u"p \"\" x", {u"p", u"", u"x"}},
        {u"p \"a\"\"b\"", {u"p", u"a\"b"}},         // "" inside quotes
        {u"p a\"b c\"d", {u"p", u"ab cd"}},
        {u"p   a\t b  ", {u"p", u"a", u"b"}},
        {u" leading", {u"", u"leading"}},            // argv[0] is empty
        {u"p \"open ended", {u"p", u"open ended"}},
        {u"C:\\dir\\\"quoted\"\\p.exe x", {u"C:\\dir\\quoted\\p.exe", u"x"}},  // the program: plain backslashes
    };
    for (const Case& c : cases) EXPECT_EQ(CommandLineToArgvW(c.line), c.args) << text::utf16ToUtf8(c.line);

    // An empty command line does not give an empty list: it gives the running program's own path.
    const auto self = CommandLineToArgvW(u"");
    ASSERT_EQ(self.size(), 1u);
    EXPECT_EQ(self[0], u16(std::filesystem::read_symlink("/proc/self/exe").string()));
}

TEST(CommandLine, QuotingRoundTrips) {
    const std::vector<std::u16string> args = {
        u"/opt/my programs/p", u"", u"a b", u"a\"b", u"a\\", u"a\\\"", u"\\\\server\\share\\", u"tab\there",
        u"end\\ with\\", u"\"", u"\u00fcn\u00efcode \u20ac", u"plain", u"\\\\\"\\",
    };
    const std::u16string line = argvToCommandLine(args);
    EXPECT_EQ(CommandLineToArgvW(line.c_str()), args);
    EXPECT_EQ(argvToCommandLine({u"p", u"a b", u"c\"d", u"e\\", u"\"f g\\\""}),
              u"p \"a b\" \"c\\\"d\" e\\ \"\\\"f g\\\\\\\"\"");
}

TEST(CommandLine, OwnCommandLineMatchesTheArguments) {
    std::ifstream in("/proc/self/cmdline");
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::u16string> argv;
    // Arguments in /proc/self/cmdline are each ended by a NUL, the last one too, which the loop
    // relies on to advance. Two NULs in a row yield an empty argument instead of being skipped.
    for (std::size_t start = 0; start < raw.size();) {
        const std::size_t end = raw.find('\0', start);
        argv.push_back(u16(raw.substr(start, end - start)));
        start = end + 1;
    }
    EXPECT_EQ(CommandLineToArgvW(GetCommandLineW()), argv);
    EXPECT_EQ(std::string(GetCommandLineA()), text::utf16ToUtf8(GetCommandLineW()));
}

TEST(Processes, ExitCodes) {
    for (DWORD code : {0u, 3u, 255u}) {
        EXPECT_EQ(run(u16("\"" + kHelper + "\" --exit=" + std::to_string(code))), code);
    }
}

TEST(Processes, ArgumentsArriveAsTheCommandLineSays) {
    ulvtest::Sandbox sandbox;
    const std::string out = sandbox.path("report.txt");
    sandbox.setEnv("ULVTEST_OUT", out);
    // After the C++ escapes, the child's line holds quote\"inside, back\\slash and "trail\\". The
    // backslashes before a quote are halved, so the last gives trail\, while those in back\\slash
    // stay two. The empty pair of quotes is arg5 and --exit=0 is arg6, so there is no arg7.
    ASSERT_EQ(run(u16("\"" + kHelper + "\" \"two words\" quote\\\"inside back\\\\slash \"trail\\\\\" \"\" --exit=0")), 0u);
    auto r = report(out);
    EXPECT_EQ(r["arg0"], kHelper);
    EXPECT_EQ(r["arg1"], "two words");
    EXPECT_EQ(r["arg2"], "quote\"inside");
    EXPECT_EQ(r["arg3"], "back\\\\slash");
    EXPECT_EQ(r["arg4"], "trail\\");
    EXPECT_EQ(r["arg5"], "");
    EXPECT_EQ(r.count("arg7"), 0u);

    // The job starter's form: an application and " <path>" (argv[0] empty).
    ASSERT_EQ(run(u" /tmp/fax0001.fax --cmdline", u16(kHelper).c_str()), 0u);
    r = report(out);
    // The line starts with a blank, so its argv[0] is empty; the child sees the application's path
    // there instead, also in its joined command line.
    EXPECT_EQ(r["arg0"], kHelper);
    EXPECT_EQ(r["arg1"], "/tmp/fax0001.fax");
    EXPECT_EQ(r["cmdline"], kHelper + " /tmp/fax0001.fax --cmdline");
}

TEST(Processes, WorkingFolderEnvironmentAndProgramFolder) {
    ulvtest::Sandbox sandbox;
    const std::string out = sandbox.path("report.txt");
    sandbox.setEnv("ULVTEST_OUT", out);
    ASSERT_EQ(run(u16("\"" + kHelper + "\" --cwd"), nullptr, u16(sandbox.dir()).c_str()), 0u);
    // The child reports its folder with links resolved, so the expected path is made canonical
    // too.
    EXPECT_EQ(report(out)["cwd"], std::filesystem::canonical(sandbox.dir()).string());

    // A bare name is the program folder's (the tests live beside the helper).
    const auto cwd = std::filesystem::current_path();
    // Moving away from the program folder keeps the current folder from being the reason the bare
    // name is found.
    ASSERT_EQ(chdir(sandbox.dir().c_str()), 0);
    EXPECT_EQ(run(u"ulvtest_exitwith --exit=5"), 5u);
    std::filesystem::current_path(cwd);

    // An environment block replaces the environment.
    const std::u16string block = u"ULVTEST_OUT=" + u16(out) + u'\0' + u"ULVTEST_X=\u00e9" + u'\0' + u'\0';
    // HOME is left out of the block, so "(unset)" in the report shows that the block replaced the
    // parent's environment and was not merged into it.
    std::u16string line = u16("\"" + kHelper + "\" --env=ULVTEST_X --env=HOME");
    PROCESS_INFORMATION pi{};
    // The flag marks the block as UTF-16. Its entries each end in a NUL and one more NUL closes
    // the list, so the string is built with its NULs embedded.
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                               const_cast<char16_t*>(block.c_str()), nullptr, nullptr, &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 30000), WAIT_OBJECT_0);  // the thread ends with the process
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::ifstream in(out);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The raw text is searched because both answers have the key "env" and report() would keep
    // just the second. The bytes c3 a9 are the UTF-8 form of the block's U+00E9.
    EXPECT_NE(all.find("env=\xc3\xa9\nenv=(unset)\n"), std::string::npos) << all;
}

TEST(Processes, WaitTimesOutAndTerminateSetsTheCode) {
    // A sleep of 60 seconds far outlasts the short waits below, so they time out on a child that
    // is still running.
    std::u16string line = u16("\"" + kHelper + "\" --sleep=60000");
    PROCESS_INFORMATION pi{};
    STARTUPINFOW si{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_GT(pi.dwProcessId, 0u);
    // The main thread of a Linux process has the process's own id.
    EXPECT_EQ(pi.dwThreadId, pi.dwProcessId);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    ASSERT_TRUE(TerminateProcess(pi.hProcess, 77));
    // The code is checked after this wait, because termination need not be complete when
    // TerminateProcess returns.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 77u);
    // Clearing the last error makes sure the ERROR_ACCESS_DENIED checked below was set by this
    // call.
    SetLastError(0);
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));  // already ended
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    // The value of a closed handle is refused, so the exit code has to be fetched before
    // CloseHandle.
    EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Processes, DeathBySignalGives128PlusTheSignal) {
    std::u16string line = u16("\"" + kHelper + "\" --sleep=60000");
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    // Another thread waits while the child is killed from outside.
    DWORD waited = WAIT_FAILED;
    // waited starts as WAIT_FAILED, so it cannot pass unless the wait really returned
    // WAIT_OBJECT_0. It is read after join(), which orders the two threads. The kill may land
    // before or after the wait begins, and the result must be the same.
    std::thread waiter([&] { waited = WaitForSingleObject(pi.hProcess, INFINITE); });
    ASSERT_EQ(kill(static_cast<pid_t>(pi.dwProcessId), SIGTERM), 0);
    waiter.join();
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    // SIGTERM is 15, so the code is 143, as a shell would report it.
    EXPECT_EQ(code, 128u + SIGTERM);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST(Processes, StartErrors) {
    ulvtest::Sandbox sandbox;
    ASSERT_TRUE(ulvtest::writeFile(sandbox.path("script"), "no interpreter line\n"));
    chmod(sandbox.path("script").c_str(), 0755);
    ASSERT_TRUE(ulvtest::writeFile(sandbox.path("plain"), "data\n"));
    // Taken before the failing starts and compared at the end, so a handle left behind by one of
    // the error paths is noticed.
    const std::size_t handlesBefore = handles::count();
    // With no application given, the program comes from the first word of the line. "plain/below"
    // uses a file as a folder and so is a path error, unlike a missing name in an existing folder.
    // "script" may be executed but has no format the system can run.
    struct Case {
        std::string line;
        DWORD error;
    } cases[] = {
        {sandbox.path("missing") + " x", ERROR_FILE_NOT_FOUND},
        {sandbox.path("plain/below"), ERROR_PATH_NOT_FOUND},
        {sandbox.path("plain"), ERROR_ACCESS_DENIED},
        {sandbox.dir(), ERROR_ACCESS_DENIED},
        {sandbox.path("script"), ERROR_BAD_EXE_FORMAT},
        {"ulvtest_no_such_program_anywhere", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        std::u16string line = u16(c.line);
        PROCESS_INFORMATION pi{};
        SetLastError(0);
        EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi))
            << c.line;
        EXPECT_EQ(GetLastError(), c.error) << c.line;
    }
    std::u16string line = u16(kHelper);
    PROCESS_INFORMATION pi{};
    // The program exists here, so ERROR_DIRECTORY can only be about the working folder.
    EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                u16(sandbox.path("nofolder")).c_str(), nullptr, &pi));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                                nullptr, &pi));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(CreateProcessW(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(handles::count(), handlesBefore);
}

TEST(Processes, ChildrenWhoseHandlesAreClosedAreReaped) {
    std::vector<pid_t> pids;
    // One child ends at once and the other is likely still running when its handles are closed,
    // which covers both orders of exit and close.
    for (const char* sleepArg : {"--sleep=0", "--sleep=200"}) {
        std::string narrow = "\"" + kHelper + "\" " + sleepArg;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, narrow.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);  // while it may still run
        pids.push_back(static_cast<pid_t>(pi.dwProcessId));
    }
    for (pid_t pid : pids) {
        // Nobody waits for these children through a handle, so the test polls until their /proc
        // entries are gone.
        EXPECT_TRUE(ulvtest::waitUntil([&] { return isReaped(pid); })) << "pid " << pid << " left as a zombie";
    }
}

TEST(Processes, CurrentProcessAndThread) {
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(gettid()));
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, GetCurrentThreadId());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // The pseudo handles are fixed values, -1 for the process and -2 for the thread, not entries
    // that a caller has to close.
    EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)));
    EXPECT_EQ(GetCurrentThread(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)));
}

TEST(Processes, ExitProcessAndTerminatingItself) {
    // The threadsafe style runs the test program anew for the child instead of going on from a
    // bare fork. The calls end that child, and the test run itself continues.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitProcess(9), testing::ExitedWithCode(9), "");
    EXPECT_EXIT(TerminateProcess(GetCurrentProcess(), 4), testing::ExitedWithCode(4), "");
}

TEST(ShellExecute, StartsAProgramWithParametersAndFolder) {
    ulvtest::Sandbox sandbox;
    const std::string out = sandbox.path("report.txt");
    sandbox.setEnv("ULVTEST_OUT", out);
    HINSTANCE r = ShellExecuteW(nullptr, nullptr, u16(kHelper).c_str(), u" -parenthwnd:123 \"a b\" --cwd",
                                u16(sandbox.dir()).c_str(), SW_SHOWNORMAL);
    // ShellExecuteW returns a number dressed as a handle: above 32 means success, and lower values
    // are error codes such as SE_ERR_FNF.
    ASSERT_GT(reinterpret_cast<INT_PTR>(r), 32);
    auto rep = awaitReport(out);
    EXPECT_EQ(rep["arg0"], kHelper);
    EXPECT_EQ(rep["arg1"], "-parenthwnd:123");
    EXPECT_EQ(rep["arg2"], "a b");
    EXPECT_EQ(rep["cwd"], std::filesystem::canonical(sandbox.dir()).string());
}

TEST(ShellExecute, OpensADocumentWithTheDesktopOpener) {
    ulvtest::Sandbox sandbox;
    const std::string out = sandbox.path("report.txt");
    sandbox.setEnv("ULVTEST_OUT", out);
    // A stand-in opener, first in PATH.
    std::filesystem::create_directories(sandbox.path("bin"));
    // The helper under the opener's name records how it was called, so the test needs no desktop
    // and can check the arguments.
    std::filesystem::create_symlink(kHelper, sandbox.path("bin/xdg-open"));
    sandbox.setEnv("PATH", sandbox.path("bin") + ":/usr/bin:/bin");
    ASSERT_TRUE(ulvtest::writeFile(sandbox.path("help.chm"), "help"));

    // The verb is matched without regard to case, and the relative "help.chm" is resolved against
    // the given folder: the opener receives the full path.
    HINSTANCE r = ShellExecuteW(nullptr, u"OPEN", u"help.chm", nullptr, u16(sandbox.dir()).c_str(), SW_SHOWNORMAL);
    ASSERT_GT(reinterpret_cast<INT_PTR>(r), 32);
    auto rep = awaitReport(out);
    EXPECT_EQ(rep["arg0"], sandbox.path("bin/xdg-open"));
    EXPECT_EQ(rep["arg1"], sandbox.path("help.chm"));

    // The file is looked up before an opener is sought, so a missing one gives SE_ERR_FNF. An
    // existing document with a verb other than open has no handler and gives SE_ERR_NOASSOC.
    struct Case {
        const char16_t* verb;
        std::string file;
        INT code;
    } cases[] = {
        {nullptr, sandbox.path("missing.chm"), SE_ERR_FNF},
        {nullptr, sandbox.path("help.chm/below"), SE_ERR_PNF},
        {u"print", sandbox.path("help.chm"), SE_ERR_NOASSOC},
        {nullptr, "", SE_ERR_FNF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, c.verb, u16(c.file).c_str(), nullptr, nullptr, 1)),
                  c.code)
            << c.file;
    }
    // The document still exists, but PATH now leads to no opener, so the same call that worked
    // before reports that nothing is associated.
    sandbox.setEnv("PATH", sandbox.path("nothing-here"));
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, u16(sandbox.path("help.chm")).c_str(), nullptr,
                                                      nullptr, 1)),
              SE_ERR_NOASSOC);
}
