/*
 * Builds a throwaway folder tree for cupsd, writes its two configuration files, runs the scheduler
 * as a child process and ends it again. The constructor only prepares files, start() forks and
 * waits for the socket to take a connection, and stop(), which the destructor also calls, ends the
 * child. The tree's folder and the child's pid are the state that ties these steps together.
 * startForTest runs the whole sequence for a test and points the sandbox's environment at the
 * result only once cupsd is up.
 */
#include "privatecups.h"

#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "pctest.h"
#include "sandbox.h"
#include "waits.h"

namespace pctest {

namespace {

// Makes each missing parent in turn: for "/a/b" it tries "/a", then "/a/b". Errors from mkdir are
// ignored, so existing folders are fine. The closing chmod gives the last folder its exact mode,
// since the umask may have trimmed what mkdir set.
void mkdirs(const std::string& path, unsigned mode) {
    std::string partial;
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') {
            partial = path.substr(0, i);
            mkdir(partial.c_str(), mode);
        }
    chmod(path.c_str(), mode);
}

// What the set-up copies into ServerBin: the suite's filter and backend.
constexpr const char* kSuitePrograms[] = {"rastertobxk", "bxfax"};

// Every entry of a system folder of CUPS as a link, so that the private
// folder has the system's filters and backends beside the suite's. The
// suite's own (an installed package's) are left out: the set-up copies the
// build's into the private folder, and through a link it would replace the
// machine's.
void linkAll(const std::string& from, const std::string& to) {
    mkdirs(to, 0755);
    // A folder that cannot be opened leaves the private one empty, without an error.
    if (DIR* d = opendir(from.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == ".." || std::find(std::begin(kSuitePrograms), std::end(kSuitePrograms), n) !=
                                             std::end(kSuitePrograms))
                continue;
            // A name that already exists in the private folder is kept, as symlink never replaces
            // anything.
            symlink((from + "/" + n).c_str(), (to + "/" + n).c_str());
        }
        closedir(d);
    }
}

// Appended last to cupsd.conf. "@SYSTEM" means the SystemGroup set in cups-files.conf, here root,
// and "AuthType Default" takes the DefaultAuthType written above the policies. Under "default"
// anyone may submit a job, while changing printers needs @SYSTEM; "authenticated" also asks for a
// valid user to submit one.
const char* kPolicies = R"(<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit Create-Job Print-Job Print-URI Validate-Job>
    Order deny,allow
  </Limit>
  <Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs Set-Job-Attributes Create-Job-Subscription Renew-Subscription Cancel-Subscription Get-Notifications Reprocess-Job Cancel-Current-Job Suspend-Current-Job Resume-Job Cancel-My-Jobs Close-Job CUPS-Move-Job CUPS-Get-Document>
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class CUPS-Delete-Class CUPS-Set-Default CUPS-Get-Devices Pause-Printer Resume-Printer Enable-Printer Disable-Printer Cancel-Jobs CUPS-Accept-Jobs CUPS-Reject-Jobs>
    AuthType Default
    Require user @SYSTEM
    Order deny,allow
  </Limit>
  <Limit Cancel-Job CUPS-Authenticate-Job>
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
<Policy authenticated>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit Create-Job Print-Job Print-URI Validate-Job>
    AuthType Default
    Require valid-user
    Order deny,allow
  </Limit>
  <Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs Set-Job-Attributes Create-Job-Subscription Renew-Subscription Cancel-Subscription Get-Notifications Reprocess-Job Cancel-Current-Job Suspend-Current-Job Resume-Job Cancel-My-Jobs Close-Job CUPS-Move-Job CUPS-Get-Document>
    AuthType Default
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class CUPS-Delete-Class CUPS-Set-Default CUPS-Get-Devices Pause-Printer Resume-Printer Enable-Printer Disable-Printer Cancel-Jobs CUPS-Accept-Jobs CUPS-Reject-Jobs>
    AuthType Default
    Require user @SYSTEM
    Order deny,allow
  </Limit>
  <Limit Cancel-Job CUPS-Authenticate-Job>
    AuthType Default
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)";

}  // namespace

std::string PrivateCups::cannotRun() {
    if (geteuid() != 0) return "cupsd must run as root";
    if (access("/usr/sbin/cupsd", X_OK) != 0) return "cupsd is not installed";
    std::ifstream profiles("/sys/kernel/security/apparmor/profiles");
    // Only a profile in enforce mode counts: one listed as "(complain)" passes. If the list cannot
    // be read, the loop does not run and cupsd counts as unconfined.
    for (std::string line; std::getline(profiles, line);)
        if (line.find("cupsd") != std::string::npos && line.find("(enforce)") != std::string::npos)
            return "AppArmor confines cupsd";
    return {};
}

PrivateCups::PrivateCups(const std::string& dir, const std::string& ulvRoot, const std::string& systemBin,
                         const std::string& logLevel)
    : dir_(dir), ulvRoot_(ulvRoot) {
    for (const char* sub : {"etc", "cache", "state", "log", "run", "spool/tmp"}) mkdirs(dir_ + "/" + sub, 0755);
    mkdirs(dir_ + "/etc/ppd", 0755);
    mkdirs(dir_ + "/serverbin", 0755);
    // These folders are linked whole. filter and backend are real folders with a link per entry,
    // because the set-up adds programs of its own there.
    for (const char* sub : {"daemon", "notifier", "cgi-bin", "driver", "monitor"})
        symlink((systemBin + "/" + sub).c_str(), (serverBin() + "/" + sub).c_str());
    linkAll(systemBin + "/filter", serverBin() + "/filter");
    linkAll(systemBin + "/backend", serverBin() + "/backend");
    std::ofstream files(filesConf());
    // cupsd does not hand its own environment on to filters and backends, so ULV_ROOT has to go
    // through SetEnv.
    files << "ServerRoot " << dir_ << "/etc\n"
          << "ServerBin " << serverBin() << "\n"
          << "CacheDir " << dir_ << "/cache\n"
          << "StateDir " << dir_ << "/state\n"
          << "RequestRoot " << dir_ << "/spool\n"
          << "TempDir " << dir_ << "/spool/tmp\n"
          << "AccessLog " << dir_ << "/log/access_log\n"
          << "ErrorLog " << dir_ << "/log/error_log\n"
          << "PageLog " << dir_ << "/log/page_log\n"
          // Without it a root cupsd rewrites the machine's printcap.
          << "Printcap " << dir_ << "/state/printcap\n"
          << "ServerKeychain " << dir_ << "/etc/ssl\n"
          << "User lp\nGroup lp\nSystemGroup root\nFileDevice No\n"
          << "SetEnv ULV_ROOT " << ulvRoot_ << "\n";
    files.close();
    std::ofstream conf(dir_ + "/etc/cupsd.conf");
    // The socket file is the only Listen, so no network port is taken that a system CUPS might
    // hold.
    conf << "LogLevel " << logLevel << "\nListen " << socket() << "\nBrowsing Off\nWebInterface No\nDefaultAuthType Basic\n"
         << "MaxJobs 500\nPreserveJobHistory No\nPreserveJobFiles No\n"
         << "<Location />\n  Order allow,deny\n</Location>\n<Location /admin>\n  Order allow,deny\n</Location>\n"
         << kPolicies;
}

PrivateCups::~PrivateCups() { stop(); }

bool PrivateCups::start() {
    const std::string conf = dir_ + "/etc/cupsd.conf", files = filesConf();
    const pid_t pid = fork();
    if (pid == 0) {
        // Keeps only the standard streams, so cupsd does not hold the test's other files and pipes
        // open.
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        // With -f cupsd stays in the foreground, so the forked pid remains the scheduler's and
        // stop() can reach it.
        execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
        // Not exit(), which would run the test program's exit handlers and flush its copied
        // buffers in the child.
        _exit(127);
    }
    if (pid < 0) {
        why_ = "cannot start cupsd";
        return false;
    }
    pid_ = pid;
    // Up once a connection is taken: the socket file is there from its bind,
    // a moment before cupsd listens on it.
    const bool up = waitFor(
        [&] {
            struct stat st;
            if (!ulvtest::running(pid_)) return true;  // ended: told below
            if (stat(socket().c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // The terminating null must fit too: with Linux's 108 bytes, the longest path is 107.
            if (socket().size() >= sizeof addr.sun_path) return false;
            std::memcpy(addr.sun_path, socket().c_str(), socket().size() + 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) return false;
            const bool taken = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
            close(fd);
            return taken;
        },
        ulvtest::kStartWait);
    // The wait above also succeeds when cupsd has ended, so this tells the two apart. Clearing the
    // pid keeps stop() from signalling a process that is gone.
    const bool ended = waitExit(pid_, std::chrono::milliseconds(0));
    if (ended) pid_ = -1;
    if (!up || ended) {
        why_ = "cupsd did not come up (see " + errorLog() + ")";
        stop();
        return false;
    }
    return true;
}

void PrivateCups::stop() {
    // The guard matters because -1 as a pid addresses every process in kill(). It also makes
    // repeated calls harmless.
    if (pid_ > 0) pctest::stop(pid_);
    pid_ = -1;
}

std::unique_ptr<PrivateCups> startForTest(ulvtest::Sandbox& box, std::string& why, bool* failed,
                                          const std::string& systemBin, const std::string& logLevel) {
    // Null with this still false means skip; it turns true only when start() fails.
    if (failed) *failed = false;
    why = PrivateCups::cannotRun();
    if (!why.empty()) return nullptr;
    // Comes before the start because cupsd runs filters as lp, which must be able to pass through
    // the sandbox's folders.
    openSandbox(box.dir());
    auto cups = std::make_unique<PrivateCups>(box.path("cups"), box.path("root"), systemBin, logLevel);
    if (!cups->start()) {
        // Copied out first, since returning null destroys the object that holds the text.
        why = cups->why();
        if (failed) *failed = true;
        return nullptr;
    }
    // libcups takes a value starting with a slash as a socket path. The caller must keep the
    // returned pointer while clients print, as dropping it stops cupsd.
    box.setEnv("CUPS_SERVER", cups->socket());
    box.setEnv("CUPS_SERVERBIN", cups->serverBin());
    return cups;
}

}  // namespace pctest
