// Test helpers of print capture: registry values, a second user ("nobody")
// with a private home and runtime folder inside the sandbox, programs run as
// that user without a shell, and bounded waits.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pctest {

bool setString(bool machine, const std::u16string& key, const std::u16string& name, const std::string& value);
bool setDword(bool machine, const std::u16string& key, const std::u16string& name, unsigned value);

// Makes the sandbox's folders passable for other users (mkdtemp makes 0700).
void openSandbox(const std::string& sandboxDir);

struct User {
    uid_t uid = 65534;
    gid_t gid = 65534;
    std::string name = "nobody";
    std::map<std::string, std::string> env;  // HOME, XDG_*, ULV_ROOT, PATH
    std::string runtime;                     // its XDG_RUNTIME_DIR
    std::string temp() const { return runtime + "/ulv/tmp"; }
};
// nobody's folders under base (created, owned by nobody), ULV_ROOT shared.
User makeNobody(const std::string& base);

// Starts argv as the user (setresuid in the child) with exactly env; -1 on failure.
pid_t spawnAs(const User& user, const std::vector<std::string>& argv,
              const std::map<std::string, std::string>& extraEnv = {}, const std::string& stderrFile = "");
// Waits up to timeout for the child; true with its exit status when it ended.
bool waitExit(pid_t pid, std::chrono::milliseconds timeout, int* status = nullptr);
// SIGTERM, then SIGKILL after 3 s; reaps.
void stop(pid_t pid);

// Runs argv (this process's environment plus extraEnv) with stdout and
// stderr into *output; the exit status, or -1 when it did not end in time
// (then it is killed).
int run(const std::vector<std::string>& argv, std::string* output,
        const std::map<std::string, std::string>& extraEnv = {},
        std::chrono::milliseconds timeout = std::chrono::seconds(60));

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Sends a datagram to a mailslot as the given user (forked child), or as
// this process when user is null.
bool sendMailslot(const std::string& slot, const std::string& bytes, const User* user);

std::string utf16le(const std::u16string& text);
std::vector<std::string> listDir(const std::string& dir);

}  // namespace pctest

namespace pctest {

// A small PDF: `pages` pages of width x height points, each drawn with the
// same content stream (PDF operators).
std::string makePdf(int pages, double width, double height, const std::string& content);
// The test page: a frame 5 mm inside the edges, a black box and a 50 % gray
// box, each box 150 pt square, 100 pt below the top (left at 100 and 350 pt).
std::string testPageContent(double width, double height);

}  // namespace pctest
