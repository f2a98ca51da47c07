// A helper process for multi-process tests: started with pipes on its
// standard input and output, read line by line with a bounded wait, killed
// and reaped when the test is done with it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "waits.h"

extern char** environ;

namespace ulvtest {

class PeerProcess {
public:
    explicit PeerProcess(std::vector<std::string> args) {
        signal(SIGPIPE, SIG_IGN);  // a peer that died must not end the test
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    ~PeerProcess() {
        closeInput();
        if (fromChild_ >= 0) close(fromChild_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // The next line of output (without its line end), or "" when none
    // came within kStartWait (waits.h) or at its end.
    std::string readLine() {
        std::string line;
        for (;;) {
            pollfd p{fromChild_, POLLIN, 0};
            if (poll(&p, 1, kStartWaitMs) <= 0) return line;
            char c;
            if (read(fromChild_, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
    }
    void writeLine(const std::string& line) {
        std::string s = line + "\n";
        if (write(toChild_, s.data(), s.size()) < 0) closeInput();
    }
    void closeInput() {
        if (toChild_ >= 0) close(toChild_);
        toChild_ = -1;
    }
    void killHard() {
        if (pid_ > 0) kill(pid_, SIGKILL);
    }
    // Exit status, or -1 when it did not end normally.
    int wait() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

}  // namespace ulvtest
