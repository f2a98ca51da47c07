/*
 * Starts child processes with posix_spawn and puts them behind process and thread handles that can
 * be waited on, queried and killed. A create call converts its strings to UTF-8, settles the
 * program's path, spawns it and wraps the pid in a ProcessObject, which the thread handle shares.
 * That object collects the exit status under its lock, whichever call notices the end first. When
 * both handles are gone while the child still runs, the pid passes to a background thread that
 * reaps it, so no zombie is left. Where the system gives no pidfd, waiting falls back to short
 * sleeps.
 */
#include "w32/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "copy_out.h"
#include "spawn.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/handle.h"
#include "w32/text.h"

extern char** environ;

namespace w32 {

namespace detail {

namespace {

// Children that nobody waits for any more, reaped by one background thread
// that runs while there are some.
class Reaper {
public:
    // Takes over the pidfd, which run() closes once the child is reaped. Starting the thread and
    // deciding to end it both happen under lock_, so an orphan added just as the thread finishes
    // gets a new thread.
    void adopt(pid_t pid, int pidfd) {
        std::lock_guard g(lock_);
        orphans_.push_back({pid, pidfd});
        if (wake_ < 0) wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (!running_) {
            running_ = true;
            std::thread([this] { run(); }).detach();
        } else if (wake_ >= 0) {
            // A running thread may be asleep in poll with a set that lacks the new pidfd; this
            // wakes it to build a new one. A thread just started needs no wake, as it scans the
            // list first.
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
        }
    }

private:
    struct Orphan {
        pid_t pid;
        int pidfd;
    };

    // Each round reaps what has ended, gathers descriptors under the lock, then sleeps without it
    // so that adopt() is not held up.
    void run() {
        for (;;) {
            std::vector<pollfd> fds;
            bool polling = false;  // an orphan without pidfd: look again soon
            {
                std::lock_guard g(lock_);
                for (std::size_t i = 0; i < orphans_.size();) {
                    int status;
                    // Zero means still running. A pid, or an error such as no such child, drops
                    // the entry; `i` then stays put because the erase moves the next orphan into
                    // its place.
                    const pid_t r = waitpid(orphans_[i].pid, &status, WNOHANG);
                    if (r == 0) {
                        ++i;
                        continue;
                    }
                    if (orphans_[i].pidfd >= 0) close(orphans_[i].pidfd);
                    orphans_.erase(orphans_.begin() + static_cast<std::ptrdiff_t>(i));
                }
                if (orphans_.empty()) {
                    running_ = false;
                    return;
                }
                for (const Orphan& o : orphans_) {
                    if (o.pidfd >= 0) fds.push_back({o.pidfd, POLLIN, 0});
                    else polling = true;
                }
                if (wake_ >= 0) fds.push_back({wake_, POLLIN, 0});
            }
            // 100 ms when some orphan has no pidfd to report its end, otherwise 5 s as a fallback
            // beside the descriptors.
            poll(fds.data(), fds.size(), polling ? 100 : 5000);
            std::uint64_t drained;
            // Resets the eventfd's counter, without which poll would return at once from then on.
            // The descriptor is non-blocking, so this does not hang when no wake was written.
            if (wake_ >= 0) [[maybe_unused]] ssize_t n = read(wake_, &drained, sizeof drained);
        }
    }

    std::mutex lock_;
    std::vector<Orphan> orphans_;
    bool running_ = false;
    int wake_ = -1;
};

Reaper& reaper() {
    static Reaper* r = new Reaper;  // its thread may outlive static destruction
    return *r;
}

}  // namespace

// The caller gives up both pid and pidfd: it must not wait for the one or close the other
// afterwards.
void reapLater(pid_t pid, int pidfd) { reaper().adopt(pid, pidfd); }

// Gives -1 where the headers or the kernel lack the call; the waiting code then polls by time. The
// pid must belong to a child not yet reaped, or it could name another process.
int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#endif
    return -1;
}

// Returns 0 for a file that can be run, else the Windows error. A path that goes through a plain
// file, as in "/a/file/x", fails with ENOTDIR and becomes ERROR_PATH_NOT_FOUND.
DWORD checkProgram(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
    // Directories are tested apart because X_OK on a directory means it may be searched, so
    // access() alone would let one pass.
    if (S_ISDIR(st.st_mode) || access(path.c_str(), X_OK) != 0) return ERROR_ACCESS_DENIED;
    return 0;
}

DWORD spawn(const SpawnRequest& request, pid_t* pid) {
    // Checked ahead of the spawn because posix_spawn would report a missing directory with the
    // same errno as a missing program.
    if (!request.directory.empty()) {
        struct stat st;
        if (stat(request.directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_DIRECTORY;
    }
    if (DWORD err = checkProgram(request.program)) return err;

    // These arrays point into the request's strings, which must stay unchanged until posix_spawn
    // returns. Both lists end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // No environment given means the child gets the parent's. An empty one is different: envp then
    // holds just the null pointer and the child starts with no variables.
    if (request.environment) {
        for (const std::string& e : *request.environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The child starts clean: no blocked signals, default dispositions (a
    // parent that ignores SIGPIPE must not pass that on).
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // The mask and the default set take effect only with these flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!request.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());
    // Closes descriptors 3 and up in the child and leaves standard input, output and error. With
    // inheritance on, those marked close-on-exec still close.
    if (!request.inheritDescriptors) posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    const int rc = posix_spawn(pid, request.program.c_str(), &actions, &attr, argv.data(),
                               request.environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, so errno is not consulted.
    return rc == 0 ? 0 : ErrorFromErrno(rc);
}

// Resolves against the parent's current folder, since the child may change to another before the
// program is run. In "/srv", "bin/tool" becomes "/srv/bin/tool"; ".." parts are kept as they are.
// If the current folder cannot be had, the path comes back unchanged.
std::string absolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

std::string findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    const std::string all = path;
    std::size_t start = 0;
    // For PATH "/a::bin:/b" this tries "/a" and "/b" and skips the empty and the relative entry.
    // After the last entry `start` is one past the length, which ends the loop.
    while (start <= all.size()) {
        std::size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        const std::string dir = all.substr(start, end - start);
        start = end + 1;
        if (dir.empty() || dir.front() != '/') continue;  // never the current folder
        const std::string candidate = dir + "/" + name;
        if (checkProgram(candidate) == 0) return candidate;
    }
    return {};
}

}  // namespace detail

namespace {

// A child process behind a handle. Reaping happens only under the lock, so
// that the pid cannot be reused while it is signalled.
class ProcessObject : public KernelObject {
public:
    // Owns the pidfd from here on; -1 is allowed and makes wait() sleep in steps.
    ProcessObject(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

    ~ProcessObject() override {
        std::lock_guard g(lock_);
        // Closing the last handle does not kill the child. If it is still running, the pidfd goes
        // along to the reaper and must not be closed here.
        if (exited_ || reapLocked()) {
            if (pidfd_ >= 0) close(pidfd_);
        } else {
            detail::reapLater(pid_, pidfd_);
        }
    }

    DWORD wait(DWORD ms) override {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            {
                // The lock covers just the check, so other threads can terminate or query the
                // child while this one sleeps below.
                std::lock_guard g(lock_);
                if (exited_ || reapLocked()) return WAIT_OBJECT_0;
            }
            // -1 lets poll wait without limit. For a finite wait the time left is worked out
            // afresh each round, and with `ms` 0 the state is checked once before WAIT_TIMEOUT.
            int slice = -1;
            if (ms != INFINITE) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0) return WAIT_TIMEOUT;
                // `ms` can exceed what poll takes: 3000000000 is cut to 2147483647, and the loop
                // goes on with the rest.
                slice = static_cast<int>(std::min<long long>(left, INT_MAX));
            }
            if (pidfd_ >= 0) {
                // A pidfd becomes readable when the process ends, without being used up, so
                // several threads can wait on it. One of them reaps and the others find exited_
                // set.
                pollfd p{pidfd_, POLLIN, 0};
                poll(&p, 1, slice);  // EINTR or a wake: look again
            } else {
                // Without a pidfd the child is looked at every 10 ms, or sooner when less time is
                // left: a slice of 25 sleeps 10, a slice of 4 sleeps 4.
                std::this_thread::sleep_for(std::chrono::milliseconds(slice < 0 || slice > 10 ? 10 : slice));
            }
        }
    }

    // The exit code, or STILL_ACTIVE.
    DWORD exitCode() {
        // Tries to reap as well, so an ended child is noticed without a prior wait.
        std::lock_guard g(lock_);
        return exited_ || reapLocked() ? code_ : STILL_ACTIVE;
    }

    bool terminate(UINT code) {
        std::lock_guard g(lock_);
        // A child that has already ended keeps its own exit code, and the caller gets false.
        if (exited_ || reapLocked()) return false;
        // Recorded before the lock is released, so whoever reaps the child finds the code to
        // report. The call does not wait for the child's end.
        terminated_ = true;
        terminateCode_ = code;
        kill(pid_, SIGKILL);
        return true;
    }

private:
    // Call with lock_ held and exited_ still false. After a successful reap a second waitpid would
    // fail and replace the saved code with 0xFFFFFFFF.
    bool reapLocked() {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == 0) return false;
        exited_ = true;
        // Exit status 3 gives 3 and death by signal 11 gives 139. SIGKILL gives the code passed to
        // terminate(), or 137 when terminate() was not called.
        if (r < 0) code_ = 0xFFFFFFFFu;  // reaped elsewhere (SIGCHLD ignored): the code is lost
        else if (WIFEXITED(status)) code_ = static_cast<DWORD>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            code_ = terminated_ && WTERMSIG(status) == SIGKILL ? terminateCode_ : 128u + static_cast<DWORD>(WTERMSIG(status));
        return true;
    }

    // Guards the state below and the waitpid and kill calls on pid_.
    std::mutex lock_;
    const pid_t pid_;
    const int pidfd_;
    bool exited_ = false;
    DWORD code_ = STILL_ACTIVE;
    bool terminated_ = false;
    DWORD terminateCode_ = 0;
};

// The child's main thread: its wait ends with the process.
class ThreadObject : public KernelObject {
public:
    explicit ThreadObject(std::shared_ptr<ProcessObject> process) : process_(std::move(process)) {}
    DWORD wait(DWORD ms) override { return process_->wait(ms); }

private:
    // Shared with the process handle, so the child is not handed to the reaper while either handle
    // is open.
    std::shared_ptr<ProcessObject> process_;
};

// Fixed values that are not entries in the handle table, so functions that accept them compare
// before looking a handle up.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

std::vector<std::string> toUtf8(const std::vector<std::u16string>& v) {
    std::vector<std::string> out;
    for (const auto& s : v) out.push_back(text::utf16ToUtf8(s));
    return out;
}

// NAME=VALUE strings of an environment block, up to the empty one.
template <class C>
std::vector<std::string> environmentBlock(const C* block) {
    // For "A=1", "B=2" and an empty string, each step moves 4 characters: the entry and its
    // terminator. A block that starts with the empty string yields no entries.
    std::vector<std::string> out;
    for (const C* p = block; *p;) {
        std::basic_string<C> entry(p);
        p += entry.size() + 1;
        out.push_back(detail::fromCaller(entry.c_str()));
    }
    return out;
}

// The program a command line names when no application is given.
std::string resolveProgram(const std::string& token) {
    // A name with a slash is taken as a path and not searched for. A bare name is looked for in
    // the program's folder first, then along PATH.
    if (token.empty()) return {};
    if (token.find('/') != std::string::npos) return detail::absolutePath(token);
    const std::string beside = folders::programFolder() + "/" + token;
    if (detail::checkProgram(beside) == 0) return beside;
    const std::string found = detail::findInPath(token);
    return found.empty() ? beside : found;  // the error then names the program folder's file
}

BOOL createProcess(const std::optional<std::u16string>& application, const std::optional<std::u16string>& commandLine,
                   BOOL inheritHandles, DWORD flags, const std::vector<std::string>* environment,
                   const std::string& directory, LPPROCESS_INFORMATION info) {
    if (!info || (!application && !commandLine)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (flags & CREATE_SUSPENDED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::vector<std::u16string> args;
    // An empty command line leaves `args` empty, so below argv[0] becomes the program's path.
    if (commandLine && !commandLine->empty()) args = CommandLineToArgvW(commandLine->c_str());
    detail::SpawnRequest request;
    if (application) {
        // A given application is not searched for; it is just made absolute. The command line then
        // supplies argv alone, so argv[0] may differ from the program that runs.
        request.program = detail::absolutePath(text::utf16ToUtf8(*application));
    } else {
        request.program = resolveProgram(args.empty() ? std::string() : text::utf16ToUtf8(args[0]));
        if (request.program.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
    }
    request.argv = toUtf8(args);
    if (request.argv.empty()) request.argv.push_back(request.program);
    else if (request.argv[0].empty()) request.argv[0] = request.program;
    request.environment = environment;
    request.directory = directory;
    request.inheritDescriptors = inheritHandles != FALSE;

    pid_t pid = 0;
    if (DWORD err = detail::spawn(request, &pid)) {
        SetLastError(err);
        return FALSE;
    }
    // Made before the handles, so that both refer to the same object and see one exit code.
    auto process = std::make_shared<ProcessObject>(pid, detail::openPidfd(pid));
    info->hProcess = handles::insert(process);
    info->hThread = handles::insert(std::make_shared<ThreadObject>(process));
    info->dwProcessId = static_cast<DWORD>(pid);
    // On Linux a process's main thread has the process id as its thread id.
    info->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

template <class C>
std::optional<std::u16string> wideOrNone(const C* s) {
    // Null and empty are kept apart: createProcess refuses a call where both strings are null, but
    // accepts an empty command line.
    if (!s) return std::nullopt;
    if constexpr (sizeof(C) == 1) return text::toWide(s);
    else return std::u16string(text::view(s));
}

template <class C>
BOOL createProcessT(const C* application, const C* commandLine, BOOL inheritHandles, DWORD flags, LPVOID environment,
                    const C* directory, LPPROCESS_INFORMATION info) {
    // Holds the converted block until createProcess returns, as only a pointer to it is passed on.
    // The flag, not C, decides how the block is read, so the A call can take a UTF-16 block.
    std::optional<std::vector<std::string>> env;
    if (environment)
        env = flags & CREATE_UNICODE_ENVIRONMENT ? environmentBlock(static_cast<const WCHAR*>(environment))
                                                 : environmentBlock(static_cast<const char*>(environment));
    return createProcess(wideOrNone(application), wideOrNone(commandLine), inheritHandles, flags,
                         env ? &*env : nullptr, detail::fromCaller(directory), info);
}

}  // namespace

// The security attributes and startup information are ignored; the child keeps the parent's
// standard descriptors.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                    LPSTARTUPINFOW, LPPROCESS_INFORMATION processInformation) {
    return createProcessT(applicationName, commandLine, inheritHandles, creationFlags, environment, currentDirectory,
                          processInformation);
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                    LPSTARTUPINFOA, LPPROCESS_INFORMATION processInformation) {
    return createProcessT(applicationName, commandLine, inheritHandles, creationFlags, environment, currentDirectory,
                          processInformation);
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (process == kCurrentProcess) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto object = handles::get<ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = object->exitCode();
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    // Ends this process at once, without exit handlers or static destructors, which ExitProcess
    // does run.
    if (process == kCurrentProcess) _exit(static_cast<int>(exitCode));
    auto object = handles::get<ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // False means the child had already ended; its own exit code stays readable.
    if (!object->terminate(exitCode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }
HANDLE GetCurrentProcess() { return kCurrentProcess; }
HANDLE GetCurrentThread() { return kCurrentThread; }
// A waiting parent sees the low 8 bits of the code, so 256 arrives as 0.
void ExitProcess(UINT exitCode) { std::exit(static_cast<int>(exitCode)); }

}  // namespace w32
