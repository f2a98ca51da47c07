/*
 * Gives the tests a private file root and registry, then helpers to fill and inspect them. The
 * environment object builds one sandbox before the first test and drops it after the last; in
 * between, SetUp wipes the registry trees and the share root and routes log texts into the
 * fixture. The registry helpers open their own registry_c per call, so they share no state except
 * the registry itself. run starts a child program on three pipes and collects its output before it
 * waits for the exit code.
 */
#include "setupfixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "setuplog.h"
#include "ulvhlps/registry.h"
#include "w32/folders.h"
#include "w32/text.h"

namespace setuptest {
namespace {

class Environment : public testing::Environment {
public:
    void SetUp() override { sandbox_ = std::make_unique<ulvtest::Sandbox>(); }
    void TearDown() override { sandbox_.reset(); }

private:
    std::unique_ptr<ulvtest::Sandbox> sandbox_;
};

// Registered during static initialisation, thus before the tests start. GoogleTest owns the object
// from here on and deletes it.
[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new Environment);

std::u16string w(const std::string& s) { return w32::text::utf8ToUtf16(s); }

// Reads until end of file, which comes only once no process holds the pipe's write end. A read
// error ends it too, with what came so far.
std::string drain(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
}

}  // namespace

// Table tests call this again between rows, so it has to be repeatable. It does not empty logs; a
// test that needs that calls logs.clear() itself.
void SetupTest::SetUp() {
    ulvhlps::registry_c reg;
    reg.deletetree(u"SOFTWARE\\Ulv FAX & VOICE");
    reg.deletetree(u"SOFTWARE\\Microsoft");
    reg.deletetree(u"SYSTEM");
    reg.deletetree(u"Software\\Classes");
    std::filesystem::remove_all(root() + "/mnt");
    // The sink captures this, so TearDown has to take it out before the fixture dies.
    bxsetup::setlogsink([this](int, const std::string& text) { logs.push_back(text); });
}

void SetupTest::TearDown() { bxsetup::setlogsink(nullptr); }

bool SetupTest::logged(const std::string& text) const {
    for (auto& l : logs)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

std::string SetupTest::root() { return w32::folders::root(); }

std::string SetupTest::share(const std::string& server, const std::string& name) {
    std::string dir = root() + "/mnt/ulv/" + server + "/" + name;
    std::filesystem::create_directories(dir);
    return dir;
}

void SetupTest::touch(const std::string& path, const std::string& bytes) { ASSERT_TRUE(ulvtest::writeFile(path, bytes)); }

// A missing key, a missing value and an empty text all give ""; hasvalue tells them apart where it
// matters.
std::string getstring(const std::string& key, const std::string& value) {
    ulvhlps::registry_c reg;
    if (!reg.open(w(key).c_str(), ulvhlps::registry_c::readaccess)) return "";
    w32::WCHAR buf[2048] = {};
    if (!reg.getstring(w(value).c_str(), buf, 2048)) return "";
    return w32::text::utf16ToUtf8(w32::text::view(buf));
}

bool hasvalue(const std::string& key, const std::string& value) {
    ulvhlps::registry_c reg;
    if (!reg.open(w(key).c_str(), ulvhlps::registry_c::readaccess)) return false;
    w32::BYTE buf[4096];
    return reg.getbinary(w(value).c_str(), buf, sizeof buf) != 0;
}

bool haskey(const std::string& key) {
    ulvhlps::registry_c reg;
    return reg.open(w(key).c_str(), ulvhlps::registry_c::readaccess) != 0;
}

unsigned getdword(const std::string& key, const std::string& value, unsigned missing) {
    ulvhlps::registry_c reg;
    w32::DWORD v = missing;
    if (!reg.open(w(key).c_str(), ulvhlps::registry_c::readaccess)) return missing;
    if (!reg.getdword(w(value).c_str(), &v)) return missing;
    return v;
}

// A failed ASSERT here leaves only this helper; the calling test is marked failed but runs on.
void setstring(const std::string& key, const std::string& value, const std::string& text) {
    ulvhlps::registry_c reg;
    ASSERT_TRUE(reg.open(w(key).c_str(), ulvhlps::registry_c::readwriteaccess));
    ASSERT_TRUE(reg.setstring(w(value).c_str(), w(text).c_str(), 0));
}

void setdword(const std::string& key, const std::string& value, unsigned number) {
    ulvhlps::registry_c reg;
    ASSERT_TRUE(reg.open(w(key).c_str(), ulvhlps::registry_c::readwriteaccess));
    ASSERT_TRUE(reg.setdword(w(value).c_str(), number));
}

// code keeps its -1 when no pipe can be made or the child is killed.
run_result run(const std::vector<std::string>& argv, const std::string& input) {
    run_result r;
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // With this end left open the child would hold its own stdin open and never see its end.
        close(in[1]);
        close(out[0]);
        close(err[0]);
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        // Reached only when execv fails; _exit skips the exit handlers inherited from the test
        // program.
        _exit(127);
    }
    // The parent's copies of the child's ends must go, or drain would never meet end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (write(in[1], input.data(), input.size()) < 0) {
    }
    close(in[1]);
    // The outputs are small: read them, then reap the child within 60 s.
    r.out = drain(out[0]);
    r.err = drain(err[0]);
    close(out[0]);
    close(err[0]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The blocking wait after the kill reaps the child, so no zombie is left.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string host() { return std::string(ULV_PROGRAM_DIR) + "/bxsetuphost"; }

}  // namespace setuptest
