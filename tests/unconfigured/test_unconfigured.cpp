// Started on a machine whose client configuration lacks the "language"
// value, each program that needs it ends at once, non-zero, with one line
// on stderr that names the value, instead of ending silently as if it had run.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "sandbox.h"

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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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

TEST(UnconfiguredPrograms, EndNonZeroNamingTheMissingValue) {
    ulvtest::Sandbox box;  // an empty machine registry: no "language"
    box.setEnv("QT_QPA_PLATFORM", "offscreen");
    const std::string dir = ULV_PROGRAM_DIR;
    struct Case {
        std::vector<std::string> argv;
        const char* prefix;
    } cases[] = {
        {{dir + "/bxform"}, "bxform: "},
        {{dir + "/bxform", "-sms"}, "bxform: "},
        {{dir + "/bxbook"}, "bxbook: "},
        {{dir + "/viewer"}, "viewer: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.back());
        Ended e = run(box, c.argv);
        ASSERT_TRUE(e.inTime);
        EXPECT_NE(e.code, 0);
        EXPECT_EQ(e.err.rfind(c.prefix, 0), 0u) << e.err;
        EXPECT_NE(e.err.find("\"language\""), std::string::npos) << e.err;
        EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
    }
}
