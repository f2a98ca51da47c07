// Which names are the program's standard output: descriptor 1's own names
// always, another name only when its file is the regular file or FIFO that
// descriptor 1 is; a character device on descriptor 1 only by those names.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <sys/wait.h>

#include "sandbox.h"
#include "w32/stdstreams.h"

using w32::stdstreams::isStandardOutput;

namespace {

// Descriptor 1 onto `fd` while it lives, then back.
class StdoutOnto {
public:
    explicit StdoutOnto(int fd) : saved_(dup(1)) {
        fflush(stdout);
        dup2(fd, 1);
    }
    ~StdoutOnto() {
        fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }

private:
    int saved_;
};

TEST(StandardOutput, ByNameAndByFile) {
    ulvtest::Sandbox box;
    const std::string file = box.path("out.txt"), other = box.path("other.txt"), link = box.path("link");
    ASSERT_TRUE(ulvtest::writeFile(other, ""));
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    {
        StdoutOnto onto(fd);
        for (const std::string& name : {std::string("/dev/stdout"), std::string("/dev/fd/1"), std::string("/proc/self/fd/1"),
                                       "/proc/" + std::to_string(getpid()) + "/fd/1"})
            EXPECT_TRUE(isStandardOutput(name)) << name;
        EXPECT_TRUE(isStandardOutput(file));
        EXPECT_TRUE(isStandardOutput(link));
        EXPECT_FALSE(isStandardOutput(other));
        EXPECT_FALSE(isStandardOutput(box.path("missing")));
        EXPECT_FALSE(isStandardOutput(""));
        EXPECT_FALSE(isStandardOutput("/dev/fd/2"));
    }
    close(fd);

    int pipefd[2];
    ASSERT_EQ(pipe2(pipefd, O_CLOEXEC), 0);
    {
        StdoutOnto onto(pipefd[1]);
        EXPECT_TRUE(isStandardOutput("/dev/stdout"));
        EXPECT_TRUE(isStandardOutput("/proc/self/fd/" + std::to_string(pipefd[1])));
        EXPECT_FALSE(isStandardOutput(file));
    }
    close(pipefd[0]);
    close(pipefd[1]);

    // A terminal: its own name (/dev/pts/N) shows what is written and the
    // texts alike, so only descriptor 1's names count.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
        const std::string pts = ptsname(master);
        const int terminal = open(pts.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(terminal, 0);
        {
            StdoutOnto onto(terminal);
            EXPECT_FALSE(isStandardOutput(pts));
            EXPECT_TRUE(isStandardOutput("/dev/stdout"));
        }
        close(terminal);
    }
    if (master >= 0) close(master);

    // /dev/null on descriptor 1 and named: a device, written and silent.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    {
        StdoutOnto onto(null);
        EXPECT_FALSE(isStandardOutput("/dev/null"));
        EXPECT_TRUE(isStandardOutput("/dev/stdout"));
    }
    close(null);
}

// A library's line on standard error neither ends its host when nobody
// reads it any more (SIGPIPE at its default) nor waits on for a reader that
// lets the pipe fill: the line is given up, the host goes on.
TEST(StandardError, WriteErrorSurvivesAGoneOrStuckReader) {
    for (const bool gone : {true, false}) {
        SCOPED_TRACE(gone ? "reader gone" : "pipe full");
        int pipefd[2];
        ASSERT_EQ(pipe(pipefd), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGPIPE, SIG_DFL);
            dup2(pipefd[1], STDERR_FILENO);
            close(pipefd[0]);
            close(pipefd[1]);
            const std::string line(4096, 'x');
            bool refused = false;
            for (int i = 0; i < 64 && !refused; ++i) refused = !w32::stdstreams::writeError(line);
            _exit(refused ? 0 : 1);
        }
        close(pipefd[1]);
        if (gone) close(pipefd[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!gone) close(pipefd[0]);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
