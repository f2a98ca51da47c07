// A client of the automation service waits for a printed document while
// `nobody` prints to the private CUPS queue: the wait returns TRUE with the
// converted fax attached. Needs root, cupsd, setpriv and the print-capture
// programs in the program folder; skips loudly without them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "busfixture.h"
#include "sandbox.h"

namespace {

TEST(PrintWait, PrintedDocumentReachesTheWaitingObject) {
    if (getuid() != 0) GTEST_SKIP() << "the print wait needs root for its private cupsd";
    std::string missing;
    for (const char* name : {"bxstart", "bxprnsetup", "rastertobxk", "bxfax", "brevonix.ppd", "bxfaxapi", "bxform", "ulvreg"})
        if (!std::filesystem::exists(std::string(ULV_PROGRAM_DIR) + "/" + name)) missing += std::string(" ") + name;
    for (const char* tool : {"/usr/sbin/cupsd", "/usr/bin/setpriv", "/usr/bin/lp", "/usr/bin/dbus-run-session"})
        if (!std::filesystem::exists(tool)) missing += std::string(" ") + tool;
    if (!missing.empty()) {
        std::fprintf(stderr, "SKIPPED: the print wait needs the print-capture programs and tools:%s\n", missing.c_str());
        GTEST_SKIP() << "missing:" << missing;
    }
    ulvtest::Sandbox box;
    auto r = bxfaxapitest::run({"/bin/sh", std::string(ULV_SOURCE_DIR) + "/tests/printwait/printwait.sh",
                                ULV_PROGRAM_DIR, box.dir()},
                               {}, 240);
    // The script says which step failed ("FAILED at: ..."); each answer of
    // the client is checked by its own name.
    ASSERT_EQ(r.exitCode, 0) << "the print wait script failed (-1: timed out)\n" << r.out << r.err;
    EXPECT_NE(r.out.find("SETUP True\n"), std::string::npos) << "the set-up of the wait\n" << r.out;
    EXPECT_NE(r.out.find("WAIT True\n"), std::string::npos) << "the wait for the printed page\n" << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("ATTACHED /.*/fax[0-9A-F]{8}\\.fax\n")))
        << "the converted fax as the attachment\n" << r.out;
    EXPECT_NE(r.out.find("CLOSE True\n"), std::string::npos) << "the close of the wait\n" << r.out;
}

}  // namespace
