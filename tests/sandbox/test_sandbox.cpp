// Every test program runs in a sandbox of its own from its first call: a
// caller whose ULV_ROOT, HOME and XDG folders hold settings (a stand-in for
// the machine and the user running the tests) keeps them whatever a test does
// before or without a Sandbox, and a test that leaves the environment
// pointing outside every sandbox fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "processsandbox.h"
#include "sandbox.h"
#include "sandboxprobe.h"
#include "w32/registry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace sandboxtest;

// What the program's environment was when its first static object was made.
const std::string g_rootAtStart = std::getenv("ULV_ROOT") ? std::getenv("ULV_ROOT") : "";
const std::string g_homeAtStart = std::getenv("HOME") ? std::getenv("HOME") : "";

std::string getValue(w32::HKEY root, const char* key) {
    w32::HKEY k = nullptr;
    if (w32::RegOpenKeyExA(root, key, 0, w32::KEY_QUERY_VALUE, &k) != 0) return "(no key)";
    char buf[64] = {};
    w32::DWORD type = 0, size = sizeof buf - 1;
    const bool ok = w32::RegQueryValueExA(k, "x", nullptr, &type, reinterpret_cast<w32::BYTE*>(buf), &size) == 0;
    w32::RegCloseKey(k);
    return ok ? std::string(buf) : "(no value)";
}

std::map<std::string, std::string> settingsOf() {
    return {{"HKLM suite", getValue(w32::HKEY_LOCAL_MACHINE, kSuiteKey)},
            {"HKLM other", getValue(w32::HKEY_LOCAL_MACHINE, kOtherKey)},
            {"HKCU suite", getValue(w32::HKEY_CURRENT_USER, kSuiteKey)},
            {"HKCU other", getValue(w32::HKEY_CURRENT_USER, kOtherKey)}};
}

// Everything under dir but the registry's own files (which a read may touch).
std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string p = e.path().string();
        if (p.find("/ulv/registry/") == std::string::npos) names.push_back(p);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs a program of the build as a caller would start it: with the
// environment as it is now (the stand-in's), outside any sandbox of this
// program. Its output goes to outFile; the exit status is returned.
int runAsCaller(const std::vector<std::string>& args, const std::string& outFile) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind(std::string(ulvtest::kSandboxList) + "=", 0) != 0) env.push_back(*e);
    std::vector<char*> envp, argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    int status = -1;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The child test program's tests of the filter.
int runTestsAsCaller(const std::string& filter, const std::string& outFile) {
    return runAsCaller({ulvtest::helperProgram("ulvtest_sandboxchild"), "--gtest_filter=" + filter}, outFile);
}

// The caller's machine and home: settings of the suite and of another
// vendor in both hives.
class CallerWithSettings : public ::testing::Test {
protected:
    void SetUp() override {
        for (w32::HKEY root : {w32::HKEY_LOCAL_MACHINE, w32::HKEY_CURRENT_USER}) {
            ASSERT_TRUE(setValue(root, kSuiteKey, "ours"));
            ASSERT_TRUE(setValue(root, kOtherKey, "theirs"));
        }
        before_ = settingsOf();
        files_ = listing(caller.dir());
    }
    void expectUnchanged() {
        EXPECT_EQ(settingsOf(), before_);
        EXPECT_EQ(listing(caller.dir()), files_);
    }
    ulvtest::Sandbox caller;
    std::map<std::string, std::string> before_;
    std::vector<std::string> files_;
};

}  // namespace

TEST(ProgramSandbox, TheProgramsFirstObjectsAlreadySeeIt) {
    const std::string& dir = ulvtest::processSandboxDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(g_rootAtStart, dir + "/root");
    EXPECT_EQ(g_homeAtStart, dir + "/home");
    EXPECT_TRUE(fs::is_directory(dir + "/root"));
    EXPECT_EQ(ulvtest::variableOutsideSandbox(), "");
}

TEST_F(CallerWithSettings, ATestsFirstCallsReachNothingOfTheCaller) {
    // With the caller's runtime folder, then without it (the home's cache).
    for (const bool runtimeFolder : {true, false}) {
        if (!runtimeFolder) caller.setEnv("XDG_RUNTIME_DIR", std::nullopt);
        EXPECT_EQ(runTestsAsCaller("ProgramSandboxChild.ClearsTheSuitesSettingsAtItsFirstCall",
                              caller.path("child.log")),
                  0)
            << ulvtest::readFile(caller.path("child.log"));
        fs::remove(caller.path("child.log"));
        expectUnchanged();
    }
}

TEST_F(CallerWithSettings, ATestLeftOutsideItsSandboxFailsAndTheNextRunsInside) {
    const std::string log = caller.path("child.log");
    EXPECT_EQ(runTestsAsCaller("ProgramSandboxChild.LeavesHomeOutside:ProgramSandboxChild.RunsAfterIt", log),
              1);
    const std::string out = ulvtest::readFile(log);
    fs::remove(log);
    EXPECT_NE(out.find("The test ends with HOME=/nonexistent/elsewhere outside its sandbox"), std::string::npos) << out;
    EXPECT_NE(out.find("[  FAILED  ] ProgramSandboxChild.LeavesHomeOutside"), std::string::npos) << out;
    EXPECT_EQ(out.find("[  FAILED  ] ProgramSandboxChild.RunsAfterIt"), std::string::npos) << out;
    const auto at = out.find("next test's HOME=");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string home = out.substr(at + 17, out.find('\n', at) - at - 17);
    EXPECT_NE(home.find("/ulvtest-"), std::string::npos) << home;
    EXPECT_EQ(home.rfind(caller.dir(), 0), std::string::npos) << home;
    expectUnchanged();
}

// A corpus replay (the MIME parser's, which makes the user's private
// temporary folder) is sandboxed as every test program is.
TEST_F(CallerWithSettings, ACorpusReplayReachesNothingOfTheCaller) {
    const std::string replay = ulvtest::helperProgram("fuzz_mime_parser_replay");
    if (!fs::exists(replay)) GTEST_SKIP() << "SKIPPED: no corpus replays in a fuzz build";
    for (const bool runtimeFolder : {true, false}) {
        if (!runtimeFolder) caller.setEnv("XDG_RUNTIME_DIR", std::nullopt);
        const std::string log = caller.path("replay.log");
        EXPECT_EQ(runAsCaller({replay, std::string(ULV_SOURCE_DIR) + "/mime/fuzz/parser"}, log), 0)
            << ulvtest::readFile(log);
        fs::remove(log);
        expectUnchanged();
    }
}
