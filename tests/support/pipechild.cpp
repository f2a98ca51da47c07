/*
 * Runs test code in a forked child with SIGPIPE at its default and reports how that child ended,
 * and gives the scripted peer a loopback socket and a signal mask. The signal's action belongs to
 * the whole process and its mask to a thread, so the child resets both while a peer's thread only
 * blocks.
 */
#include "pipechild.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace ulvtest {

void defaultPipeSignal() {
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
}

PipeChildEnd runWithDefaultPipeSignal(const std::function<int()>& body, unsigned timeoutSeconds) {
    PipeChildEnd end;
    const pid_t pid = ::fork();
    if (pid < 0) {
        end.how = "fork failed";
        return end;
    }
    if (pid == 0) {
        defaultPipeSignal();
        // The exit status when body throws; _exit then skips the atexit handlers and static
        // destructors that came with the fork.
        int code = 125;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    pid_t done = 0;
    // WNOHANG gives 0 while the child runs, so a 0 left after the loop means the deadline passed
    // and the child must be killed and reaped.
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        end.how = "did not end in time";
        return end;
    }
    if (WIFSIGNALED(status)) {
        end.how = std::string("ended by signal ") + ::strsignal(WTERMSIG(status));
        return end;
    }
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : -1;
    end.how = "exited with " + std::to_string(end.code);
    return end;
}

int listenOnLoopback(int& port, int backlog) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port lets the kernel choose one, which only getsockname can tell after bind.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("no loopback listener");
    }
    port = ntohs(a.sin_port);
    return fd;
}

void holdPipeSignalOnThisThread() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace ulvtest
