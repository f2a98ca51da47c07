// The private cupsd recipe of docs/PRINTCAPTURE.md, run as the page gives
// it: the scheduler it starts hands the exported ULV_ROOT to its backends.
// The recipe is read from the page, so that the page and this test cannot
// drift apart; between its start and its stop a backend that writes its
// environment down takes one job.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pctest.h"
#include "sandbox.h"

namespace {

// The recipe's lines: the block indented by six spaces that starts with
// "d=$(mktemp -d)", without the indentation.
std::vector<std::string> recipeLines(const std::string& page) {
    std::vector<std::string> lines;
    std::istringstream in(page);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        const bool indented = line.rfind("      ", 0) == 0;
        if (!inside && indented && line.find("d=$(mktemp -d)") != std::string::npos) inside = true;
        if (!inside) continue;
        if (!indented) break;
        lines.push_back(line.substr(6));
    }
    return lines;
}

// The backend: without arguments it names its device, with a job it writes
// its environment to `report` (through a hidden name, whole or not at all).
std::string envBackend(const std::string& report) {
    return "#!/bin/sh\n"
           "[ $# -eq 0 ] && { echo 'direct envreport:/ \"Env\" \"Environment report\"'; exit 0; }\n"
           "env > '" + report + ".part' && mv '" + report + ".part' '" + report + "'\n";
}

TEST(CupsRecipe, ThePrivateSchedulerHandsUlvRootToItsBackends) {
    if (access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "SKIPPED: cupsd is not installed";
    if (geteuid() != 0) GTEST_SKIP() << "SKIPPED: the recipe runs cupsd as root";

    const std::vector<std::string> recipe =
        recipeLines(ulvtest::readFile(std::string(ULV_SOURCE_DIR) + "/docs/PRINTCAPTURE.md"));
    // Started up to the wait for its socket; the set-up of the fax queue
    // (the line with bxprnsetup) is this test's own; stopped by the last line.
    std::size_t setup = 0;
    while (setup < recipe.size() && recipe[setup].find("bxprnsetup") == std::string::npos) ++setup;
    ASSERT_GE(recipe.size(), 3u) << "no private cupsd recipe in docs/PRINTCAPTURE.md";
    ASSERT_LT(setup, recipe.size()) << "the recipe sets up no queue with bxprnsetup";
    ASSERT_EQ(recipe.back().rfind("kill \"$cupsd\"", 0), 0u) << "the recipe does not end by stopping cupsd";

    ulvtest::Sandbox box;
    pctest::openSandbox(box.dir());
    const std::string tmp = box.path("tmp"), root = box.path("root");
    for (const std::string& dir : {tmp, root}) {
        std::filesystem::create_directories(dir);
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0) << dir;
    }
    box.setEnv("TMPDIR", tmp);
    box.setEnv("ULV_ROOT", root);

    // Each step says its name; whatever fails, cupsd is stopped.
    std::string script = "set -eu\nstep=start\ncupsd=\n"
                         "trap 'rc=$?; [ -z \"$cupsd\" ] || { kill \"$cupsd\"; wait \"$cupsd\"; } 2>/dev/null || true; "
                         "[ $rc -eq 0 ] || echo \"FAILED at: $step\"' EXIT\n";
    for (std::size_t i = 0; i < setup; ++i) script += recipe[i] + "\n";
    script += "step='cupsd came up'; [ -S \"$d/run/cups.sock\" ]\n";
    script += "step='the reporting backend'; cat > \"$d/bin/backend/envreport\" <<'EOF'\n" +
              envBackend(box.path("env.txt")) + "EOF\nchmod 700 \"$d/bin/backend/envreport\"\n";
    script += "step='the queue'; lpadmin -p envreport -E -v envreport:/ 2>&1\n";
    script += "step='the job'; echo page > \"$d/page.txt\"; lp -d envreport \"$d/page.txt\"\n";
    script += "step='the backend ran'; for i in $(seq 300); do [ -f " + box.path("env.txt") +
              " ] && break; sleep 0.1; done; [ -f " + box.path("env.txt") + " ]\n";
    script += "step='the recipe stopped cupsd'; " + recipe.back() + "\ncupsd=\nstep=done\n";
    ASSERT_TRUE(ulvtest::writeFile(box.path("recipe.sh"), script));

    std::string out;
    const int status = pctest::run({"/bin/bash", box.path("recipe.sh")}, &out, {}, std::chrono::seconds(120));
    ASSERT_EQ(status, 0) << out << "\n--- the script\n" << script;
    const std::string env = "\n" + ulvtest::readFile(box.path("env.txt"));
    EXPECT_NE(env.find("\nULV_ROOT=" + root + "\n"), std::string::npos)
        << "the backend did not get ULV_ROOT; its environment:" << env;
}

}  // namespace
