/*
 * Starts child processes for the tests with fork and exec, without a shell, and turns the way they
 * end into one exit code. A one-shot run collects its output from temporary files, a background
 * program writes to a named file that is polled, and the bus daemon reports its address through a
 * pipe. Run, background wait and daemon stop share one bounded wait, which kills a child that
 * outlasts its time. The bus counts as up once its address is stored, and owner queries are
 * themselves one-shot runs against that address.
 */
#include "busfixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace bxfaxapitest {
namespace {

using Clock = std::chrono::steady_clock;

// Polls every 5 ms instead of blocking, so that the time limit holds. pid must be a child that
// nobody has reaped yet. A status of -1 marks the kill, which callers pass on as exit code -1.
void waitOrKill(pid_t pid, int seconds, int* status) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (waitpid(pid, status, WNOHANG) == 0) {
        if (Clock::now() > until) {
            ::kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait only reaps the child and leaves no
            // zombie.
            waitpid(pid, status, 0);
            *status = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

std::string programPath(const std::string& name) { return std::string(ULV_PROGRAM_DIR) + "/" + name; }

RunResult run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, int seconds) {
    RunResult r;
    char outName[] = "/tmp/bxfaxapi-out-XXXXXX";
    char errName[] = "/tmp/bxfaxapi-err-XXXXXX";
    int out = mkstemp(outName), err = mkstemp(errName);
    // The files live on through their descriptors alone, so nothing stays in /tmp even if the test
    // dies. Files, unlike pipes, also cannot fill up and block the child while the parent waits
    // for its end.
    unlink(outName);
    unlink(errName);
    // Everything the child needs is made before the fork: the test process
    // has other threads, so the child only duplicates descriptors and execs.
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Inherited entries that env replaces are left out, so each overridden name occurs once:
        // with A=1 inherited and A set to 2, the child gets only A=2.
        if (!env.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
    }
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    // These pointers lead into envText, which must not change from here until the exec.
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out, 1);
        dup2(err, 2);
        dup2(devnull, 0);
        // No PATH search takes place, so argv[0] has to be a path.
        execve(args[0], args.data(), envp.data());
        // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers
        // copied from the test process.
        _exit(127);
    }
    close(devnull);
    int status = 0;
    waitOrKill(pid, seconds, &status);
    // An exit with 3 gives 3, an end by SIGTERM (15) gives 143, and the time-out gives -1.
    r.exitCode = status == -1 ? -1 : (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    for (auto [fd, text] : {std::pair{out, &r.out}, std::pair{err, &r.err}}) {
        // The child wrote through duplicates that share this file offset, so it stands at the end
        // until set back.
        lseek(fd, 0, SEEK_SET);
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) text->append(buf, static_cast<std::size_t>(n));
        close(fd);
    }
    return r;
}

// A file that cannot be opened leaves pid_ at -1, so started() is false. A failed exec still
// counts as started and shows up as exit code 127.
Background::Background(const std::vector<std::string>& argv, const std::string& outPath) : out_(outPath) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || devnull < 0) {
        if (out >= 0) close(out);
        if (devnull >= 0) close(devnull);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(devnull, 0);
        dup2(out, 1);
        dup2(out, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out);
    close(devnull);
}

Background::~Background() {
    // Without this test, kill with a pid of -1 would signal every process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string Background::output() const { return ulvtest::readFile(out_); }

bool Background::waitForOutput(const std::string& text, int seconds) const {
    auto written = [&] { return output().find(text) != std::string::npos; };
    // The output is read once more after the wait, because the program may write the text and end
    // between the two checks inside it.
    return ulvtest::waitUntil([&] { return written() || !ulvtest::running(pid_); }, std::chrono::seconds(seconds)) &&
           written();
}

int Background::wait(int seconds) {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitOrKill(pid_, seconds, &status);
    // The child is reaped and its pid may be used again, so the destructor must not signal it.
    pid_ = -1;
    return status == -1 ? -1 : (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// Returns with address_ empty when the daemon gives no complete address line in time, and up() is
// then false. A daemon already forked is still stopped by the destructor.
PrivateBus::PrivateBus(ulvtest::Sandbox& box, bool admitOtherUsers) : box_(box) {
    const std::string dataHome = box.dir() + "/home/.local/share";
    const std::string config = box.path("session.conf");
    ulvtest::writeFile(config,
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n  <type>session</type>\n"
                       "  <listen>unix:path=" + box.path("bus") + "</listen>\n"
                       "  <servicedir>" + dataHome + "/dbus-1/services</servicedir>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n" +
                           std::string(admitOtherUsers ? "    <allow user=\"*\"/>\n" : "") +
                           "  </policy>\n</busconfig>\n");
    // Others may pass through the folder to the socket but cannot list it.
    if (admitOtherUsers) chmod(box.dir().c_str(), 0711);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    const std::string configArg = "--config-file=" + config;
    int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    daemon_ = fork();
    if (daemon_ == 0) {
        dup2(pipeFds[1], 1);
        dup2(devnull, 0);
        dup2(devnull, 2);
        execl("/usr/bin/dbus-daemon", "dbus-daemon", configArg.c_str(), "--nofork", "--print-address",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(devnull);
    // With the parent's write end closed, read returns 0 as soon as the daemon dies, instead of
    // the loop running to its deadline.
    close(pipeFds[1]);
    std::string line;
    const auto until = Clock::now() + ulvtest::kStartWait;
    while (Clock::now() < until && line.find('\n') == std::string::npos) {
        pollfd p{pipeFds[0], POLLIN, 0};
        // The short poll lets the loop look at the deadline again while the daemon is silent.
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[512];
        ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    if (line.find('\n') == std::string::npos) return;
    address_ = line.substr(0, line.find('\n'));
    // Set after the fork, so these changes do not reach the environment the daemon started with.
    box_.setEnv("DBUS_SESSION_BUS_ADDRESS", address_);
    box_.setEnv("DISPLAY", std::nullopt);
    box_.setEnv("WAYLAND_DISPLAY", std::nullopt);
}

// Asks the bus driver, not the named service, so the question does not activate it. The reply
// reads like "u 1234", of which the part after the first two characters is the pid. A failed call,
// as for a name without owner, gives 0.
pid_t PrivateBus::ownerPid(const std::string& name) const {
    if (address_.empty()) return 0;
    RunResult r = run({"/usr/bin/busctl", "--address=" + address_, "call", "org.freedesktop.DBus",
                       "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID", "s", name});
    if (r.exitCode != 0 || r.out.rfind("u ", 0) != 0) return 0;
    return static_cast<pid_t>(std::atol(r.out.c_str() + 2));
}

bool PrivateBus::waitNameGone(const std::string& name, int seconds) const {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        if (ownerPid(name) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

PrivateBus::~PrivateBus() {
    if (daemon_ <= 0) return;
    // The service goes first, while the daemon can still tell its pid.
    if (pid_t service = ownerPid("org.ulv.Bxfaxapi"); service > 0) {
        ::kill(service, SIGTERM);
        // The service is not this process's child and cannot be waited for, so signal 0 probes
        // whether it exists, for about 2 seconds (200 times 10 ms).
        for (int i = 0; i < 200 && ::kill(service, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(daemon_, SIGTERM);
    int status = 0;
    waitOrKill(daemon_, 5, &status);
}

}  // namespace bxfaxapitest
