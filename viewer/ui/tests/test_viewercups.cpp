// `viewer -p` through a real CUPS: a private cupsd with a raw queue whose
// device writes a file in the sandbox; the queue receives every page as PDF.
// Where cupsd cannot run here, the test says so and skips (the file road is
// in the window tests).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "childprogram.h"
#include "pctest.h"
#include "privatecups.h"
#include "sandbox.h"
#include "viewerfaxes.h"

namespace {

TEST(ViewerCups, PrintsEveryPageToAQueue) {
    const std::string why = pctest::PrivateCups::cannotRun();
    if (!why.empty()) GTEST_SKIP() << "no private cupsd here: " << why;
    ulvtest::Sandbox box;
    viewertest::setClientLanguage();
    const std::string fax = box.path("3page.tif");
    ASSERT_TRUE(viewertest::writeFax(fax, 3));
    pctest::openSandbox(box.dir());
    pctest::PrivateCups cups(box.path("cups"), box.path("root"));
    // The queue's device: a backend of this scheduler only that copies the
    // job into the file its URI names (root-owned 0700, so it runs as root).
    const std::string backend = cups.serverBin() + "/backend/viewerfile";
    ::unlink(backend.c_str());
    ASSERT_TRUE(ulvtest::writeFile(backend,
                                   "#!/bin/sh\n"
                                   "[ $# -eq 0 ] && { echo 'direct viewerfile \"Unknown\" \"Sandbox file\"'; exit 0; }\n"
                                   "cat \"${6:-/dev/stdin}\" > \"${DEVICE_URI#viewerfile:}\"\n"));
    ::chmod(backend.c_str(), 0700);
    ASSERT_TRUE(cups.start()) << cups.why();
    box.setEnv("CUPS_SERVER", cups.socket());

    // The scheduler writes the device file as its own user.
    const std::string out = box.path("spool-out");
    ::mkdir(out.c_str(), 0777);
    ::chmod(out.c_str(), 0777);
    const std::string device = out + "/job.pdf";
    std::string log;
    ASSERT_EQ(pctest::run({"/usr/sbin/lpadmin", "-p", "viewerq", "-E", "-v", "viewerfile:" + device, "-m", "raw"}, &log,
                          {{"CUPS_SERVER", cups.socket()}}),
              0)
        << log;

    box.setEnv("ULV_VIEWER_PRINTER", "viewerq");
    box.setEnv("QT_QPA_PLATFORM", "offscreen");
    std::string says;
    EXPECT_EQ(pctest::run({std::string(VIEWER_BIN_DIR) + "/viewer", "-p", fax}, &says, {}), 0) << says;
    // The job reaches the device once the scheduler has run it.
    EXPECT_TRUE(pctest::waitFor([&] { return viewertest::pdfPages(device) == 3; }, std::chrono::seconds(30)))
        << "pages " << viewertest::pdfPages(device) << ", see " << cups.errorLog();
    cups.stop();
}

}  // namespace
