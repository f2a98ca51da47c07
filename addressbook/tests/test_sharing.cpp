// Two programs reading a phone book while a third one writes it: readers
// share the file, the writer is exclusive, and no reader ever sees a torn
// contact or a refused listing.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "bxbook/phonebookfile.h"
#include "fixtures.h"
#include "sandbox.h"

extern char** environ;

namespace {

pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int waitFor(pid_t pid, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

}  // namespace

TEST(Sharing, TwoReadersWhileOneWrites) {
    ulvtest::Sandbox box;
    const std::string path = box.path("shared.fpb");
    bxbook::PhoneBookFile book;
    ASSERT_EQ(book.Create(bxtest::u16(path), u"Shared"), 1);
    const std::string helper = ulvtest::helperProgram("bxbook_bookload");
    pid_t r1 = spawn({helper, "read", path, "300"});
    pid_t r2 = spawn({helper, "read", path, "300"});
    pid_t w = spawn({helper, "write", path, "300"});
    ASSERT_GT(r1, 0);
    ASSERT_GT(r2, 0);
    ASSERT_GT(w, 0);
    EXPECT_EQ(waitFor(w, 90000), 0);
    EXPECT_EQ(waitFor(r1, 90000), 0);
    EXPECT_EQ(waitFor(r2, 90000), 0);
    EXPECT_EQ(ulvtest::readFile(path).size(), 324u + 300 * 705);
}
