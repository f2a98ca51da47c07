// The tests that the sandbox tests start as a caller would, each asked for
// by name: what a test does at its first call, and a test that leaves the
// environment pointing outside its sandbox. A test program like any other
// (its sandbox and guard linked in), but none of the suite's tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "sandbox.h"
#include "sandboxprobe.h"
#include "w32/folders.h"

using namespace sandboxtest;

// The first call of a test clears the suite's settings and uses the
// user's private temporary folder, before any Sandbox of its own (as the
// gateway tests did).
TEST(ProgramSandboxChild, ClearsTheSuitesSettingsAtItsFirstCall) {
    for (w32::HKEY root : {w32::HKEY_LOCAL_MACHINE, w32::HKEY_CURRENT_USER}) {
        w32::RegDeleteKeyA(root, kSuiteKey);
        setValue(root, "SOFTWARE\\Ulv FAX & VOICE\\Written", "by the test");
    }
    const std::string temp = w32::folders::userTemp();
    EXPECT_FALSE(temp.empty());
    EXPECT_TRUE(ulvtest::writeFile(temp + "/scratch", "x"));
}

TEST(ProgramSandboxChild, LeavesHomeOutside) { setenv("HOME", "/nonexistent/elsewhere", 1); }
TEST(ProgramSandboxChild, RunsAfterIt) { std::printf("next test's HOME=%s\n", std::getenv("HOME")); }

