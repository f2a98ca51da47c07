// Started on a machine whose client configuration lacks the "language"
// value, each program that needs it ends at once with 1 and one line on
// stderr that names the value, instead of ending silently as if it had run;
// one that misses its resource module names the file it looked for. Without
// a display it is the same; configured, they end there as Qt ends them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sandbox.h"
#include "waits.h"
#include "ulvhlps/registry.h"

namespace {

struct Ended {
    bool inTime = false;
    int code = -1;
    std::string err;
};

// Runs program (no shell) with stderr into a file; waits at most 20 s.
Ended run(const ulvtest::Sandbox& box, const std::vector<std::string>& argv) {
    Ended e;
    const std::string errFile = box.path("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return e;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + ulvtest::kStartWait;
    pid_t got = 0;
    while ((got = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) usleep(10000);
    if (got == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return e;
    }
    e.inTime = true;
    e.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    e.err = ulvtest::readFile(errFile);
    return e;
}

}  // namespace

// Also where no display can be opened: the settings are read before the
// window system is needed.
TEST(UnconfiguredPrograms, EndWithOneNamingTheMissingValue) {
    ulvtest::Sandbox box;  // an empty machine registry: no "language"
    const std::string dir = ULV_PROGRAM_DIR;
    struct Display {
        const char* name;
        std::optional<std::string> platform;
    } displays[] = {{"offscreen", "offscreen"}, {"no display", std::nullopt}};
    struct Case {
        std::vector<std::string> argv;
        const char* prefix;
    } cases[] = {
        {{dir + "/bxform"}, "bxform: "},
        {{dir + "/bxform", "-sms"}, "bxform: "},
        {{dir + "/bxbook"}, "bxbook: "},
        {{dir + "/viewer"}, "viewer: "},
    };
    for (const Display& d : displays) {
        SCOPED_TRACE(d.name);
        box.setEnv("QT_QPA_PLATFORM", d.platform);
        box.setEnv("DISPLAY", std::nullopt);
        box.setEnv("WAYLAND_DISPLAY", std::nullopt);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.argv.back());
            Ended e = run(box, c.argv);
            ASSERT_TRUE(e.inTime);
            EXPECT_EQ(e.code, 1) << e.err;
            EXPECT_EQ(e.err.rfind(c.prefix, 0), 0u) << e.err;
            EXPECT_NE(e.err.find("\"language\""), std::string::npos) << e.err;
            EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
        }
    }
}

// Configured, without a display: Qt's own messages and end, as before (the
// messages it gave while it looked for a window system are not lost).
TEST(UnconfiguredPrograms, ConfiguredWithoutADisplayEndAsQtEnds) {
    ulvtest::Sandbox box;
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) box.setEnv(v, std::nullopt);
    ulvhlps::registry_c config(ulvhlps::registry_c::localmachine);
    ASSERT_TRUE(
        config.open(u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config", ulvhlps::registry_c::readwriteaccess));
    ASSERT_TRUE(config.setstring(u"language", u"english", 0));
    config.close();
    for (const char* program : {"bxform", "bxbook", "viewer"}) {
        SCOPED_TRACE(program);
        Ended e = run(box, {std::string(ULV_PROGRAM_DIR) + "/" + program});
        ASSERT_TRUE(e.inTime);
        EXPECT_NE(e.code, 0);
        EXPECT_NE(e.code, 1);
        EXPECT_NE(e.err.find("could not connect to display"), std::string::npos) << e.err;
        EXPECT_NE(e.err.find("no Qt platform plugin could be initialized"), std::string::npos) << e.err;
    }
}

// Configured, but started from a folder without its resource module: the
// line names the file that was looked for.
TEST(UnconfiguredPrograms, NameTheResourceFileLookedFor) {
    ulvtest::Sandbox box;
    box.setEnv("QT_QPA_PLATFORM", "offscreen");
    ulvhlps::registry_c config(ulvhlps::registry_c::localmachine);
    ASSERT_TRUE(
        config.open(u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config", ulvhlps::registry_c::readwriteaccess));
    ASSERT_TRUE(config.setstring(u"language", u"english", 0));
    config.close();
    const std::string folder = box.path("programs");
    std::filesystem::create_directories(folder);
    struct Case {
        const char* program;
        const char* resources;
    } cases[] = {{"bxform", "bxformres.res"}, {"bxbook", "bxbookres.res"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string program = folder + "/" + c.program;
        std::filesystem::copy_file(std::string(ULV_PROGRAM_DIR) + "/" + c.program, program);
        Ended e = run(box, {program});
        ASSERT_TRUE(e.inTime);
        EXPECT_EQ(e.code, 1) << e.err;
        EXPECT_NE(e.err.find(folder + "/" + c.resources), std::string::npos) << e.err;
        EXPECT_EQ(e.err.find(".dll"), std::string::npos) << e.err;
        EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
    }
}
