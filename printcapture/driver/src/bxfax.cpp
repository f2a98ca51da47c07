// bxfax: the fax printer's CUPS backend (URI "bxfax:/"). Runs as root (the
// file is root's with mode 0700), checks the job stream, writes it as the
// owner's printed-job file and announces it to the fax server and to the
// owner's job starter.
//
//   bxfax                                 discovery line
//   bxfax job user title copies options [file]
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bxprint/announce.h"
#include "bxprint/events.h"
#include "bxprint/jobstream.h"
#include "bxprint/settings.h"
#include "bxprint/spoolfile.h"
#include "w32/folders.h"

namespace {

using namespace bxprint;

// CUPS backend exit codes.
constexpr int kOk = 0;
// CUPS applies the queue's error policy to 1, while 5 cancels the job. So 5 is returned where the
// job itself is at fault: an owner that lookupOwner does not find, or a malformed stream.
constexpr int kFailed = 1;
constexpr int kCancel = 5;

// _exit runs no destructors, so ~SpoolFile never gets to remove the temporary file here;
// abortFromSignal has to do it first. Both calls are ones a signal handler may make, which an
// event log call or a std::string is not.
void onTerminate(int) {
    SpoolFile::abortFromSignal();
    _exit(kFailed);
}

// getpwnam_r returns 0 with a null result when there is no such user, so both are tested. A failed
// lookup also gives false and leaves uid and gid untouched.
bool lookupOwner(const char* name, uid_t& uid, gid_t& gid) {
    std::vector<char> buf(16384);
    passwd pw;
    passwd* found = nullptr;
    if (getpwnam_r(name, &pw, buf.data(), buf.size(), &found) != 0 || !found) return false;
    uid = found->pw_uid;
    gid = found->pw_gid;
    return true;
}

int run(int argc, char** argv) {
    // CUPS runs a backend without arguments to list devices, so this answer comes before the root
    // check and opens no log.
    if (argc == 1) {
        std::printf("direct bxfax:/ \"Brevonix\" \"Brevonix Fax Printer\"\n");
        return kOk;
    }
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job user title copies options [file]\n", argv[0]);
        return kFailed;
    }
    struct sigaction sa = {};
    // The handler stands before SpoolFile creates anything, so a SIGTERM finds either no file or
    // one it can remove.
    sa.sa_handler = onTerminate;
    sigaction(SIGTERM, &sa, nullptr);
    // With SIGPIPE ignored, a write to a closed pipe returns an error instead of ending the
    // process before its cleanup.
    signal(SIGPIPE, SIG_IGN);

    events::start();
    if (geteuid() != 0) {
        events::error("bxfax: must run as root (the backend file must be root's with mode 0700)");
        return kFailed;
    }
    const std::string owner = argv[2];
    uid_t uid = 0;
    gid_t gid = 0;
    if (owner.empty() || !lookupOwner(owner.c_str(), uid, gid)) {
        events::error("bxfax: unknown job owner '%s'", owner.c_str());
        return kCancel;
    }
    const std::string root = readSpoolRoot();
    if (root.empty()) {
        events::error("GetProcessFolder: failed to query Temp_Directory registry value");
        return kFailed;
    }
    events::info("Temp folder[%s]", root.c_str());

    // Descriptor 0 is standard input, used when CUPS passes no file name (argc 6).
    int in = 0;
    if (argc == 7 && (in = open(argv[6], O_RDONLY | O_CLOEXEC)) < 0) {
        events::error("bxfax: cannot open %s: %s", argv[6], std::strerror(errno));
        return kFailed;
    }
    // From here on a plain return is enough to drop an unfinished job, because the destructor
    // calls abort.
    SpoolFile file;
    if (!file.create(root, owner, uid, gid)) {
        events::error("CreateNewJob: cannot create image file: %s", file.error().c_str());
        return kFailed;
    }
    StreamJoiner joiner([&file](const void* d, std::size_t n) { return file.write(d, n); });
    std::vector<char> buf(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t n = read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            events::error("bxfax: cannot read the job: %s", std::strerror(errno));
            file.abort();
            return kFailed;
        }
        if (n == 0) break;
        // False means either a malformed stream or a failed write; the two are told apart after
        // the loop.
        if (!joiner.feed(buf.data(), static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    if (ok) ok = joiner.finish();
    if (!ok) {
        file.abort();
        // abort leaves the error text in place. Text in the file object means that writing failed;
        // an empty one means that the joiner refused the stream.
        if (!file.error().empty()) {
            events::error("WritePrinter: failed to write data to image file: %s", file.error().c_str());
            return kFailed;
        }
        events::error("bxfax: not a fax printer job (%s)", joiner.error().c_str());
        return kCancel;
    }
    const std::string path = file.commit();
    if (path.empty()) {
        events::error("bxfax: %s", file.error().c_str());
        return kFailed;
    }
    events::info("CreateNewJob: created image file[%s], %d page(s)", path.c_str(), joiner.pages());
    // Root's own session runtime folder is the one under run/user, as for
    // every other owner (the backend runs outside any session).
    if (uid == geteuid()) setenv("XDG_RUNTIME_DIR", w32::folders::machinePath("run/user/" + std::to_string(uid)).c_str(), 1);
    // The committed file stays whatever the announcement returns: both results are only logged and
    // the job still ends with kOk.
    const AnnounceResult a = announceJob(path, owner);
    events::info("bxfax: announced to server %d, to %s %d", a.server, owner.c_str(), a.owner);
    events::stop();
    return kOk;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
