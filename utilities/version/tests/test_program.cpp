// ulv_ver as a program without a display: the printed report for a seeded
// machine hive, and exit code 0 whatever it finds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "sandbox.h"
#include "seed.h"

namespace {

// Each test gets a new sandbox with both display variables removed, seeds product keys, then
// starts the real binary through run() and compares its whole standard output and exit code.
class Program : public testing::Test {
protected:
    Program() {
        box_.setEnv("DISPLAY", std::nullopt);
        box_.setEnv("WAYLAND_DISPLAY", std::nullopt);
    }
    // Runs ulv_ver with the arguments (shell-quoted by the caller).
    std::string run(const std::string& args, int* exitCode) {
        std::string out;
        // ULV_PROGRAM_DIR has to be a string literal, since it is joined to the program name at
        // compile time. popen hands the line to a shell and captures standard output only.
        FILE* pipe = popen((std::string(ULV_PROGRAM_DIR "/ulv_ver ") + args).c_str(), "r");
        if (!pipe) return out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        // Called after reading to end of file, so the program can't block on a full pipe or lose
        // its reader. An end by signal becomes -1, which no test accepts.
        const int status = pclose(pipe);
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }

    ulvtest::Sandbox box_;
};

// Seeded in reverse to show that the output order isn't the seeding order. Service pack 0 is left
// out of the version line but kept in the report: 16, 0, 0, 120 gives 16.0.0.120. Values that were
// not seeded print as -1.
TEST_F(Program, PrintsOneReportPerInstalledProduct) {
    vertest::ProductKey("SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client")
        .text(u"ProductName", u"Brevonix Client")
        .number(u"MajorVer", 16)
        .number(u"MinorVer", 0)
        .number(u"ServicePack", 0)
        .number(u"Build", 120);
    vertest::ProductKey("SOFTWARE\\Ulv FAX & VOICE\\Brevonix").text(u"ProductName", u"Brevonix");
    int code = -1;
    EXPECT_EQ(run("", &code),
              "Brevonix\nVersion -1.-1 (Build -1: Service Pack -1)\nVersion to report: -1.-1.-1.-1\n"
              "\n"
              "Brevonix Client\nVersion 16.0 (Build 120)\nVersion to report: 16.0.0.120\n");
    EXPECT_EQ(code, 0);
}

TEST_F(Program, SubkeyMachineAndNothingToShow) {
    vertest::ProductKey("SOFTWARE\\Ulv FAX & VOICE\\Kestrin\\3.0").text(u"ProductName", u"Kestrin");
    vertest::ProductKey("SOFTWARE\\Ulv FAX & VOICE\\Brevonix").text(u"ProductName", u"Brevonix");
    int code = -1;
    // The single quotes keep the shell from splitting at the blanks and from taking & as its
    // background operator. Brevonix is seeded too, so its absence shows that the subkey limits the
    // report.
    EXPECT_EQ(run("'-subkey:SOFTWARE\\Ulv FAX & VOICE\\Kestrin\\3.0' -parenthwnd:42", &code),
              "Kestrin\nVersion -1.-1 (Build -1: Service Pack -1)\nVersion to report: -1.-1.-1.-1\n");
    EXPECT_EQ(code, 0);
    // Unquoted here, so the shell halves the two backslashes and the program receives
    // SOFTWARE\Missing.
    EXPECT_EQ(run("-subkey:SOFTWARE\\\\Missing", &code), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(run("'-machine:\\\\faxsrv'", &code), "");  // another machine cannot be reached
    EXPECT_EQ(code, 0);
    EXPECT_NE(run("-machine:localhost", &code), "");
    EXPECT_EQ(code, 0);
}

TEST_F(Program, UnreachableDisplayGivesThePrintedReport) {
    vertest::ProductKey("SOFTWARE\\Ulv FAX & VOICE\\Brevonix").text(u"ProductName", u"Brevonix");
    // Unlike in the other tests the variables are set, but to names nothing is expected to serve,
    // so a check for their mere presence would not be enough.
    box_.setEnv("DISPLAY", ":987");
    box_.setEnv("WAYLAND_DISPLAY", "no-such-wayland");
    int code = -1;
    EXPECT_EQ(run("", &code), "Brevonix\nVersion -1.-1 (Build -1: Service Pack -1)\nVersion to report: -1.-1.-1.-1\n");
    EXPECT_EQ(code, 0);
}

}  // namespace
