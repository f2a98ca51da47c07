// The long waits: the print wait's whole 120 s (a wait that no file ends
// answers FALSE, the object stays waiting, and a file handed over later
// still attaches), and sends that outlast D-Bus's default reply time of 25 s.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "servicefixture.h"

using namespace bxfaxapitest;

namespace {

TEST_F(ServiceTest, WaitTimesOutAndALateFileStillAttaches) {
    QString a = create();
    ASSERT_TRUE(app(a, QStringLiteral("addattachment"), {QStringLiteral("wait.print.setup")}).toBool());
    QDBusPendingCall wait = waitForPrint(a);
    wait.waitForFinished();
    ASSERT_EQ(wait.reply().type(), QDBusMessage::ReplyMessage) << wait.reply().errorMessage().toStdString();
    EXPECT_FALSE(wait.reply().arguments().first().toBool());
    EXPECT_EQ(app(a, QStringLiteral("getattachmentcount")).toInt(), 0);

    std::string late = printedFile("fax0000CCCC.fax");
    ASSERT_EQ(run({programPath("bxfaxapi"), late}).exitCode, 0);
    EXPECT_EQ(app(a, QStringLiteral("getattachmentpath"), {0}).toString().toStdString(), late);
    // Nothing waits any more: the next wait returns at once.
    EXPECT_TRUE(app(a, QStringLiteral("addattachment"), {QStringLiteral("wait.print.")}).toBool());
}

// The gdbus script and the Python client as the documentation writes them,
// both sending while the gateway holds the first send past the default reply
// time: each is told its result, and each fax goes once.
TEST_F(ServiceTest, DocumentedClientsAreToldTheResultOfALongSend) {
    const std::string hold = box.path("hold");
    const std::string doc = box.path("order.pdf");
    ulvtest::writeFile(hold, "");
    ulvtest::writeFile(doc, "%PDF-1.4");
    gw.configure({"stall=" + hold});
    const std::string tests = ULV_AUTOMATION_TESTS;
    Background script({"/bin/sh", tests + "/gdbus_send.sh", doc}, box.path("script.out"));
    Background python({"/usr/bin/python3", tests + "/pyclient.py", "send", doc}, box.path("python.out"));
    ASSERT_TRUE(script.started() && python.started());
    ASSERT_TRUE(ulvtest::waitUntil([&] { return !gw.calls("cgwSendMessageEx").empty(); }));
    // Held past the default reply time (the scenario itself, not a wait for
    // state): neither client gives up meanwhile.
    EXPECT_FALSE(ulvtest::waitUntil([&] { return !script.running() || !python.running(); }, std::chrono::seconds(30)))
        << script.output() << python.output();
    std::filesystem::remove(hold);
    EXPECT_EQ(script.wait(120), 0) << script.output();
    EXPECT_EQ(python.wait(120), 0) << python.output();
    EXPECT_NE(script.output().find("(true,)\n(true,)\n(true,)\n()\n(true,)\n(0,)\n()\n"), std::string::npos)
        << script.output();
    const std::string out = python.output();
    auto result = nlohmann::json::parse(out.substr(0, out.find('\n')), nullptr, false);
    EXPECT_TRUE(result.is_object() && result["sent"] == true && result["error"] == 0) << out;
    EXPECT_EQ(gw.calls("cgwSendMessageEx").size(), 2u);
}

}  // namespace
