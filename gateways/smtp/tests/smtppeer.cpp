/*
 * Test support that stands a Python mail server beside the code under test and reads back what it
 * received. The server and the test share one folder: the constructor passes it on the command
 * line, and the accessors look there for numbered .json and .eml files, counted from 1.
 * Short-lived helpers, the mail parser and openssl, go through runCapture, which waits for them to
 * end and returns their standard output.
 */
#include "smtppeer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "sandbox.h"

extern char** environ;

namespace smtptest {
namespace {

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The result points into the strings of argv, so argv must outlive it and stay unchanged. The
// closing null pointer marks the end of the list for posix_spawn.
std::vector<char*> cargs(std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (auto& a : argv) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

SmtpPeer::SmtpPeer(const std::string& folder, const std::vector<std::string>& extra) : folder_(folder) {
    std::string portFile = folder + "/port";
    std::vector<std::string> argv = {"/usr/bin/python3", std::string(SMTP_TEST_DIR) + "/smtppeer.py", "--dir",
                                     folder, "--portfile", portFile, "--lifetime", "300"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    peer_.emplace(std::move(argv), portFile);
}

// Probes 1.json, 2.json and so on up to the first missing number: with 1, 2 and 4 present it
// returns 2.
int SmtpPeer::mailCount() const {
    int n = 0;
    while (exists(folder_ + "/" + std::to_string(n + 1) + ".json")) ++n;
    return n;
}

std::string SmtpPeer::mailPath(int n) const { return folder_ + "/" + std::to_string(n) + ".eml"; }

// The final false turns off exceptions: text that isn't valid JSON gives a discarded value, which
// the caller can test for.
nlohmann::json SmtpPeer::envelope(int n) const {
    return nlohmann::json::parse(ulvtest::readFile(folder_ + "/" + std::to_string(n) + ".json"), nullptr, false);
}

nlohmann::json SmtpPeer::mail(int n) const {
    std::string out = runCapture({"/usr/bin/python3", std::string(SMTP_TEST_DIR) + "/mailinfo.py", mailPath(n)});
    return nlohmann::json::parse(out, nullptr, false);
}

// Starts argv[0] by its path, without a PATH search. The status is the raw one from waitpid, to be
// read with WIFEXITED and the like, or -1 when the spawn failed.
std::string runCapture(const std::vector<std::string>& argvIn, int* status) {
    std::vector<std::string> argv = argvIn;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto args = cargs(argv);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent's write end has to be closed by now, or read would never see the end of the
    // output. Reading comes before waitpid because a child that fills the pipe blocks until
    // someone empties it.
    std::string out;
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
        int st = 0;
        waitpid(pid, &st, 0);
        if (status) *status = st;
    } else if (status) {
        *status = -1;
    }
    ::close(pipeFds[0]);
    return out;
}

bool makeTestCertificates(const std::string& f) {
    int st = 0;
    auto run = [&](std::vector<std::string> argv) {
        runCapture(argv, &st);
        // A failed spawn counts as failure too: -1 has all low seven bits set, so WIFEXITED is
        // false.
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    };
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(f + "/ext.cnf") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    return run({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f + "/ca.key",
                "-out", f + "/ca.pem", "-days", "2", "-subj", "/CN=ulv test CA"}) &&
           run({"/usr/bin/openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", f + "/server.key", "-out",
                f + "/server.csr", "-subj", "/CN=127.0.0.1"}) &&
           run({"/usr/bin/openssl", "x509", "-req", "-in", f + "/server.csr", "-CA", f + "/ca.pem", "-CAkey",
                f + "/ca.key", "-CAcreateserial", "-out", f + "/server.pem", "-days", "2", "-extfile",
                f + "/ext.cnf"});
}

// Port 0 in the zeroed address lets the kernel pick a free port, which getsockname reads back. The
// socket never listens.
int closedPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

}  // namespace smtptest
