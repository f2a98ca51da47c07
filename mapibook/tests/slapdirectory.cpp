/*
 * Runs slapd as a child process on loopback, filled with a small fixed set of entries. The
 * constructor writes the configuration and the LDIF, loads the data with slapadd, then chooses
 * ports and calls start() until the server answers. pid_ is set only once it does, and is what
 * started(), start() and stop() go by. The ports outlive stop(), so a restarted server has the
 * same URIs. Separately, the kernel's socket table tells a test when the server has dropped its
 * connection.
 */
#include "slapdirectory.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "childprogram.h"
#include "peerprocess.h"
#include "pipechild.h"
#include "sandbox.h"
#include "waits.h"

extern char** environ;

namespace mbtest {
namespace {

constexpr const char* kSlapd = "/usr/sbin/slapd";
constexpr const char* kSlapadd = "/usr/sbin/slapadd";

// Port 0 lets the system choose. The listener is closed again at once, so the number is only
// likely to be still free when slapd binds it.
int freePort() {
    int port = 0;
    ::close(ulvtest::listenOnLoopback(port, 1));
    return port;
}

// A completed TCP connect is enough; no LDAP message is exchanged.
bool answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

std::string configuration(const std::string& folder, const SlapDirectory::Options& o) {
    std::ostringstream c;
    c << "include /etc/ldap/schema/core.schema\n"
         "include /etc/ldap/schema/cosine.schema\n"
         "include /etc/ldap/schema/inetorgperson.schema\n"
      << "pidfile " << folder << "/slapd.pid\n"
      << "argsfile " << folder << "/slapd.args\n"
      << "modulepath /usr/lib/ldap\n"
         "moduleload back_mdb\n";
    // Global settings, this one and the TLS files, must stand before the database line; what
    // follows that line applies to the database alone.
    if (o.idleTimeout > 0) c << "idletimeout " << o.idleTimeout << "\n";
    if (!o.certFile.empty())
        c << "TLSCertificateFile " << o.certFile << "\nTLSCertificateKeyFile " << o.keyFile << "\n";
    c << "database mdb\nmaxsize 16777216\n"
      << "suffix \"" << SlapDirectory::kBase << "\"\n"
      << "rootdn \"" << SlapDirectory::kAdminDn << "\"\n"
      << "rootpw " << SlapDirectory::kAdminPassword << "\n"
      << "directory " << folder << "/db\n";
    return c.str();
}

// Parents come before their children, and a blank line ends each entry. Fax numbers follow the
// array order, ann 1001 to dan 1004, and the tests expect exactly these.
std::string entries() {
    const std::string base = SlapDirectory::kBase;
    std::ostringstream d;
    d << "dn: " << base << "\nobjectClass: dcObject\nobjectClass: organization\ndc: example\no: Example\n\n"
      << "dn: ou=people," << base << "\nobjectClass: organizationalUnit\nou: people\n\n"
      << "dn: ou=groups," << base << "\nobjectClass: organizationalUnit\nou: groups\n\n";
    const char* people[][3] = {{"ann", "Ann", "Arbor"}, {"bob", "Bob", "Baker"}, {"cat", "Cat", "Cole"},
                               {"dan", "Dan", "Dale"}};
    int fax = 1001;
    for (const auto& p : people)
        d << "dn: " << SlapDirectory::memberDn(p[0]) << "\nobjectClass: inetOrgPerson\nuid: " << p[0] << "\ncn: " << p[1]
          << " " << p[2] << "\ngivenName: " << p[1] << "\nsn: " << p[2] << "\nfacsimileTelephoneNumber: +49 30 "
          << fax++ << "\n\n";
    d << "dn: cn=Sales,ou=groups," << base << "\nobjectClass: groupOfNames\ncn: Sales\n";
    // Members are named by the full DN of their person entries, which a client must look up to get
    // name and number.
    for (const auto& p : people) d << "member: " << SlapDirectory::memberDn(p[0]) << "\n";
    return d.str();
}

}  // namespace

SlapDirectory::SlapDirectory(const std::string& folder, const Options& options) : folder_(folder) {
    std::filesystem::create_directories(folder_ + "/db");
    const std::string conf = folder_ + "/slapd.conf";
    if (!ulvtest::writeFile(conf, configuration(folder_, options)) ||
        !ulvtest::writeFile(folder_ + "/entries.ldif", entries()))
        return;
    // slapadd writes the database files directly, so it runs before slapd opens them and needs the
    // db folder in place. A failure here leaves pid_ at -1, and started() tells the test.
    if (ulvtest::runProgram(kSlapadd, {"-q", "-f", conf, "-l", folder_ + "/entries.ldif"}, {}, 60000) != 0) return;
    // A port taken between the choice and slapd's bind: choose again.
    for (int attempt = 0; attempt < 3 && !started(); ++attempt) {
        port_ = freePort();
        tlsPort_ = options.certFile.empty() ? 0 : freePort();
        start();
    }
}

SlapDirectory::~SlapDirectory() { stop(); }

std::string SlapDirectory::uri() const { return "ldap://127.0.0.1:" + std::to_string(port_); }
std::string SlapDirectory::ldapsUri() const { return "ldaps://127.0.0.1:" + std::to_string(tlsPort_); }

bool SlapDirectory::start() {
    if (started()) return true;
    std::string listen = uri() + "/";
    if (tlsPort_) listen += " " + ldapsUri() + "/";
    // Giving -d, even with level 0, keeps slapd in the foreground, so the spawned pid remains the
    // server's. Both URLs go into one -h argument, separated by a space.
    std::vector<std::string> argv = {kSlapd, "-d", "0", "-h", listen, "-f", folder_ + "/slapd.conf"};
    std::vector<char*> args;
    // These pointers lead into the strings of argv, which must not change or go away before the
    // spawn.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // In its own folder, its output in a file there.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Actions run in the order added, so the later paths are resolved after this change of folder;
    // folder_ therefore has to be absolute.
    posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    const std::string log = folder_ + "/slapd.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, kSlapd, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    // Ends early when the child exits, as it does when a port is taken, instead of waiting out the
    // limit.
    ulvtest::waitUntil([&] { return !ulvtest::running(pid) || (answers(port_) && (!tlsPort_ || answers(tlsPort_))); });
    if (!ulvtest::running(pid) || !answers(port_)) {
        ulvtest::stopChild(pid);
        return false;
    }
    // Recorded only now, so a failed attempt leaves started() false and the constructor's loop can
    // try new ports.
    pid_ = pid;
    return true;
}

void SlapDirectory::stop() {
    if (pid_ > 0) ulvtest::stopChild(pid_);
    // Makes a second stop(), or the destructor after one, do nothing.
    pid_ = -1;
}

bool peerClosedConnectionTo(int port) {
    std::istringstream table(ulvtest::readFile("/proc/net/tcp"));
    std::string line;
    std::getline(table, line);  // the heading
    bool closed = false;
    bool open = false;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const auto colon = remote.find(':');
        // Addresses are written in hex, as 0100007F:1F90 for port 8080. Matching the remote column
        // picks the client's end; the server's own sockets carry the port in the local column.
        if (colon == std::string::npos || std::stoi(remote.substr(colon + 1), nullptr, 16) != port) continue;
        if (state == "08") closed = true;  // CLOSE_WAIT: the peer has closed its side
        if (state == "01") open = true;    // ESTABLISHED
    }
    // With no connection in either state the answer is false, and one still established outweighs
    // those already closed.
    return closed && !open;
}

}  // namespace mbtest
