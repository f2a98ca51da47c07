// One process finds another by its window class and hands it a file path.
#include <gtest/gtest.h>

#include "../../platform/tests/child_process.h"
#include "sandbox.h"

using ulvtest::Child;

TEST(DemoHandover, SecondInstanceHandsItsPathToTheRunningOne) {
    ulvtest::Sandbox box;
    const std::string dir = ULV_TEST_BINARY_DIR;
    const std::string path = "/home/user/Faxes/Fax 0001 Müller.tif";

    Child none({dir + "/demo_handover_viewer_sender", path});
    EXPECT_EQ(none.readLine(), "no running instance");
    EXPECT_EQ(none.wait(), 1);

    Child viewer({dir + "/demo_handover_viewer_receiver"});
    // The receiver prints this line only once its window exists, so reading it first keeps the
    // second sender from searching for the class too early. The rfind at position 0 is a prefix
    // test, because the id after "ready " differs from run to run.
    auto ready = viewer.readLine();
    ASSERT_TRUE(ready && ready->rfind("ready ", 0) == 0) << ready.value_or("(nothing)");
    Child second({dir + "/demo_handover_viewer_sender", path});
    EXPECT_EQ(second.readLine(), "handed over");
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(viewer.readLine(), "path " + path);
    EXPECT_EQ(viewer.wait(), 0);
}
