// The print wait's whole 120 s: a wait that no file ends answers FALSE, the
// object stays waiting, and a file handed over later still attaches.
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

}  // namespace
