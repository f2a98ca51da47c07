// The service on a private bus, started by activation: gdbus and Python
// clients composing and sending, properties and their signals, objects
// released with their client, the print wait and its hand-over from a
// second process, the saved client program, and the program's start modes.
#include <fcntl.h>
#include <pwd.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <QDBusConnectionInterface>

#include <nlohmann/json.hpp>

#include "bxkfixture.h"
#include "servicefixture.h"

using namespace bxfaxapitest;
namespace fs = std::filesystem;

namespace {

const std::string kPython = "/usr/bin/python3";

std::vector<std::string> tempFiles() {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(w32::folders::userTemp(), ec)) out.push_back(e.path().string());
    return out;
}

TEST_F(ServiceTest, GdbusScriptComposesSendsAndReleasesADetachedObject) {
    std::string doc = box.path("order.pdf");
    ulvtest::writeFile(doc, "%PDF-1.4");
    RunResult r = run({"/bin/sh", std::string(ULV_AUTOMATION_TESTS) + "/gdbus_send.sh", doc});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("object /org/ulv/Bxfaxapi/Application/1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(true,)\n(true,)\n(true,)\n()\n(true,)\n(0,)\n()\n"), std::string::npos) << r.out;
    auto sends = gw.calls("cgwSendMessageEx");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0]["subject"], "Order 12");
    EXPECT_EQ(sends[0]["recipients"][0]["company"], "Berg AB");
    EXPECT_EQ(sends[0]["attachments"][0]["path"], doc);
    EXPECT_EQ(sends[0]["bodyFileBytes"], "\xEF\xBB\xBFHello from a shell script\r\n");
    // Release took the body file, and the service ends after its last object.
    EXPECT_TRUE(tempFiles().empty());
    EXPECT_TRUE(bus->waitNameGone("org.ulv.Bxfaxapi"));
}

TEST_F(ServiceTest, PythonClientRoundTripsPropertiesAndSends) {
    std::string job = box.path("print.bxk");
    ASSERT_TRUE(writePrintedJob(job));
    RunResult r = run({kPython, std::string(ULV_AUTOMATION_TESTS) + "/pyclient.py", "send", job});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto result = nlohmann::json::parse(r.out);
    nlohmann::json expect = {{"subject", "Quote 7 \u00e9"}, {"year", 2031}, {"month", 2}, {"day", 28},
                             {"hour", 23}, {"minutes", 59}, {"schedule", true}, {"highres", true},
                             {"coverpage", "Standard"}, {"silentmode", true}};
    EXPECT_EQ(result["roundtrip"], expect);
    ASSERT_EQ(result["changed"].size(), 10u);
    EXPECT_EQ(result["changed"][0], nlohmann::json({{"subject", "Quote 7 \u00e9"}}));
    EXPECT_EQ(result["changed"][9], nlohmann::json({{"silentmode", true}}));
    EXPECT_TRUE(result["recipient"] && result["attach"] && result["body"] && result["sent"]);
    EXPECT_EQ(result["error"], 0);
    auto job0 = gw.calls("cgwSendMessageEx").at(0);
    EXPECT_EQ(job0["flags"], 0x01 | 0x02 | 0x08 | 0x10 | 0x80);
    EXPECT_EQ(job0["schedule"], nlohmann::json({2031, 2, 0, 28, 23, 59, 0, 0}));
    // The printed job went as a converted fax, which the release deleted.
    std::string fax = job0["attachments"][0]["path"];
    EXPECT_EQ(fax.substr(fax.size() - 4), ".fax");
    EXPECT_FALSE(fs::exists(fax));
    EXPECT_TRUE(fs::exists(job));
}

// A send whose gateway holds it (until the test lets go): the bus is served
// meanwhile, and what reaches the sending object waits for the send.
class HeldSendTest : public ServiceTest {
public:
    std::string hold = box.path("hold");
    std::string doc = box.path("order.pdf");

    void SetUp() override {
        ServiceTest::SetUp();
        ulvtest::writeFile(hold, "");
        ulvtest::writeFile(doc, "%PDF-1.4");
        gw.configure({"stall=" + hold});
    }
    void TearDown() override {
        fs::remove(hold);
        ServiceTest::TearDown();
    }
    // The sendfax of a new composed object of `c`, sent.
    QDBusPendingCall send(QDBusConnection& c, QString& path) {
        QDBusMessage made = c.call(QDBusMessage::createMethodCall(kName, QStringLiteral("/org/ulv/Bxfaxapi"),
                                                                  QStringLiteral("org.ulv.Bxfaxapi"),
                                                                  QStringLiteral("CreateApplication")));
        EXPECT_EQ(made.type(), QDBusMessage::ReplyMessage) << made.errorMessage().toStdString();
        path = made.arguments().value(0).value<QDBusObjectPath>().path();
        QDBusMessage attach = QDBusMessage::createMethodCall(kName, path, kApp, QStringLiteral("addattachment"));
        attach << QString::fromStdString(doc);
        EXPECT_TRUE(c.call(attach).arguments().value(0).toBool());
        QDBusMessage recipient = QDBusMessage::createMethodCall(kName, path, kApp, QStringLiteral("addrecipient"));
        recipient.setArguments({QStringLiteral("Bo"), QStringLiteral("Berg"), QString(), QString(),
                                QStringLiteral("0789"), QString(), QString()});
        EXPECT_TRUE(c.call(recipient).arguments().value(0).toBool());
        return c.asyncCall(QDBusMessage::createMethodCall(kName, path, kApp, QStringLiteral("sendfax")), 240000);
    }
    // As send(), and under way in the gateway.
    QDBusPendingCall sendHeld(QDBusConnection& c, QString& path) {
        QDBusPendingCall sent = send(c, path);
        EXPECT_TRUE(ulvtest::waitUntil([&] { return !gw.calls("cgwSendMessageEx").empty(); }))
            << "the send did not reach the gateway";
        return sent;
    }
    // The fixture's connection is answered at once, from a new object.
    void expectServed() {
        QDBusMessage made = call(QStringLiteral("/org/ulv/Bxfaxapi"), QStringLiteral("org.ulv.Bxfaxapi"),
                                 QStringLiteral("CreateApplication"), {}, 10000);
        ASSERT_EQ(made.type(), QDBusMessage::ReplyMessage) << made.errorMessage().toStdString();
        const QString own = made.arguments().first().value<QDBusObjectPath>().path();
        QDBusMessage count = call(own, kApp, QStringLiteral("getattachmentcount"), {}, 10000);
        ASSERT_EQ(count.type(), QDBusMessage::ReplyMessage) << count.errorMessage().toStdString();
        EXPECT_EQ(count.arguments().first().toInt(), 0);
    }
};

TEST_F(HeldSendTest, OtherCallersAreServedAndTheSendingObjectWaits) {
    const QString first = connectionName + QStringLiteral("-first");
    const QString second = connectionName + QStringLiteral("-second");
    {
        QDBusConnection a = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), first);
        QDBusConnection b = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), second);
        ASSERT_TRUE(a.isConnected() && b.isConnected());
        QString pathA, pathB;
        QDBusPendingCall sendA = sendHeld(a, pathA);
        // A second send, of another object: it reaches the service before
        // the next call (the bus has read it once it answers b).
        QDBusPendingCall sendB = send(b, pathB);
        ASSERT_TRUE(b.interface()->isServiceRegistered(kName).value());
        expectServed();
        EXPECT_FALSE(sendA.isFinished() || sendB.isFinished());
        ASSERT_TRUE(fs::exists(hold));
        // The sender's own calls on its object come after its send.
        QDBusMessage remove = QDBusMessage::createMethodCall(kName, pathA, kApp, QStringLiteral("removeattachment"));
        remove << 0;
        QDBusPendingCall removed = a.asyncCall(remove, 240000);
        fs::remove(hold);
        removed.waitForFinished();
        EXPECT_TRUE(sendA.isFinished());
        for (QDBusPendingCall* s : {&sendA, &sendB}) {
            s->waitForFinished();
            ASSERT_EQ(s->reply().type(), QDBusMessage::ReplyMessage) << s->reply().errorMessage().toStdString();
            EXPECT_TRUE(s->reply().arguments().first().toBool());
        }
        EXPECT_TRUE(removed.reply().arguments().value(0).toBool());
    }
    QDBusConnection::disconnectFromBus(first);
    QDBusConnection::disconnectFromBus(second);
    // One job each, with the attachment it had; the second send entered the
    // gateway only after the first had logged off.
    std::vector<std::string> order;
    for (auto& c : gw.calls())
        if (c["call"] == "cgwSendMessageEx" || c["call"] == "cgwLogoff") order.push_back(c["call"]);
    EXPECT_EQ(order, (std::vector<std::string>{"cgwSendMessageEx", "cgwLogoff", "cgwSendMessageEx", "cgwLogoff"}));
    for (auto& job : gw.calls("cgwSendMessageEx")) EXPECT_EQ(job["attachments"][0]["path"], doc);
}

TEST_F(HeldSendTest, CallerThatHangsUpMidSendLeavesTheServiceServing) {
    const QString name = connectionName + QStringLiteral("-gone");
    QString path;
    {
        QDBusConnection sender = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), name);
        ASSERT_TRUE(sender.isConnected());
        QDBusPendingCall send = sendHeld(sender, path);
        (void)send;
    }
    QDBusConnection::disconnectFromBus(name);
    expectServed();
    fs::remove(hold);
    // The object goes once its send is done; the service serves on.
    EXPECT_TRUE(ulvtest::waitUntil([&] {
        return call(path, kApp, QStringLiteral("getlasterror"), {}, 10000).errorName() ==
               QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
    }));
    expectServed();
    EXPECT_EQ(gw.calls("cgwSendMessageEx").size(), 1u);
}

// The bus goes while the gateway holds a send: the service ends within the
// bound it gives a running send, not when the gateway lets go.
TEST_F(HeldSendTest, ServiceEndsSoonAfterItsBusIsLostMidSend) {
    QString path;
    QDBusPendingCall send = sendHeld(*conn, path);
    const pid_t service = bus->ownerPid("org.ulv.Bxfaxapi");
    ASSERT_GT(service, 0);
    ASSERT_EQ(::kill(bus->daemonPid(), SIGTERM), 0);
    EXPECT_TRUE(ulvtest::waitUntil([&] { return !ulvtest::running(service); }, std::chrono::seconds(60)));
    EXPECT_TRUE(fs::exists(hold));
}

// Ended while the gateway holds a send (past the bound it gives a running
// send), the service still removes the body files of its other objects.
TEST_F(HeldSendTest, TerminatedMidSendLeavesNoOtherObjectsBodyFile) {
    QString idle = create();
    ASSERT_TRUE(app(idle, QStringLiteral("setbodytext"), {QStringLiteral("not being sent")}).toBool());
    ASSERT_EQ(tempFiles().size(), 1u);
    QString path;
    QDBusPendingCall send = sendHeld(*conn, path);
    const pid_t service = bus->ownerPid("org.ulv.Bxfaxapi");
    ASSERT_GT(service, 0);
    ASSERT_EQ(::kill(service, SIGTERM), 0);
    EXPECT_TRUE(ulvtest::waitUntil([&] { return !ulvtest::running(service); }, std::chrono::seconds(60)));
    EXPECT_TRUE(fs::exists(hold));  // the send was still held
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(ServiceTest, ObjectGoesWithItsKilledClient) {
    std::string job = box.path("print.bxk");
    ASSERT_TRUE(writePrintedJob(job));
    std::string out = box.path("hold.out");
    const std::string script = std::string(ULV_AUTOMATION_TESTS) + "/pyclient.py";
    int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(outFd, 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        execl(kPython.c_str(), "python3", script.c_str(), "hold", job.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(outFd);
    const std::string fax = ulvtest::waitForLine(out, pid).value_or("");
    if (fax.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_FALSE(fax.empty()) << "the client printed no fax: " << ulvtest::readFile(out);
    ASSERT_TRUE(fs::exists(fax));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(ulvtest::waitUntil([&] { return !fs::exists(fax); }));
    EXPECT_TRUE(bus->waitNameGone("org.ulv.Bxfaxapi"));
}

// Ended by SIGTERM (or SIGINT) the service removes its objects' body files,
// as when its bus is lost.
TEST_F(ServiceTest, TerminatedServiceLeavesNoBodyFile) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        QString a = create();
        ASSERT_TRUE(app(a, QStringLiteral("setbodytext"), {QStringLiteral("kept until the end")}).toBool());
        ASSERT_EQ(tempFiles().size(), 1u);
        const pid_t service = bus->ownerPid("org.ulv.Bxfaxapi");
        ASSERT_GT(service, 0);
        ASSERT_EQ(::kill(service, sig), 0);
        EXPECT_TRUE(ulvtest::waitUntil([&] { return !ulvtest::running(service); }));
        ASSERT_TRUE(bus->waitNameGone("org.ulv.Bxfaxapi"));
        EXPECT_TRUE(tempFiles().empty());
    }
}

TEST_F(ServiceTest, BusErrorsOnlyForBusFaults) {
    QString a = create();
    QDBusMessage unknown = call(QStringLiteral("/org/ulv/Bxfaxapi/Application/99"), kApp,
                                QStringLiteral("getattachmentcount"));
    EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
    QDBusMessage wrong = call(a, kApp, QStringLiteral("addrecipient"), {QStringLiteral("only one")});
    EXPECT_EQ(wrong.type(), QDBusMessage::ErrorMessage);
    // Everything else is the object's own FALSE, "" or 0.
    EXPECT_EQ(app(a, QStringLiteral("getattachmentpath"), {5}).toString(), QString());
    EXPECT_FALSE(app(a, QStringLiteral("removeattachment"), {-1}).toBool());
    EXPECT_FALSE(app(a, QStringLiteral("addattachment"), {QStringLiteral("/no/such/file")}).toBool());
    EXPECT_FALSE(app(a, QStringLiteral("addattachment"), {QStringLiteral("open.dlg.")}).toBool());  // no display
    EXPECT_EQ(app(a, QStringLiteral("getlasterror")).toInt(), 0);
    app(a, QStringLiteral("about"));
    // Object paths are never reused.
    app(a, QStringLiteral("Release"));
    QString b = create();
    EXPECT_NE(a, b);
    EXPECT_EQ(call(a, kApp, QStringLiteral("getlasterror")).type(), QDBusMessage::ErrorMessage);
}

// The first calls of a new connection wait while the service learns the
// caller's user; sent at once, they still run in their order.
TEST_F(ServiceTest, CallsOfANewConnectionRunInTheirOrder) {
    QDBusMessage made = call(QStringLiteral("/org/ulv/Bxfaxapi"), QStringLiteral("org.ulv.Bxfaxapi"),
                             QStringLiteral("CreateDetachedApplication"), {QVariant::fromValue(120u)});
    ASSERT_EQ(made.type(), QDBusMessage::ReplyMessage);
    const QString path = made.arguments().first().value<QDBusObjectPath>().path();
    std::vector<std::string> docs;
    for (int i = 0; i < 30; ++i) {
        docs.push_back(box.path("doc" + std::to_string(i) + ".pdf"));
        ulvtest::writeFile(docs.back(), "%PDF");
    }
    const QString name = connectionName + QStringLiteral("-fresh");
    {
        QDBusConnection fresh = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), name);
        ASSERT_TRUE(fresh.isConnected());
        std::vector<QDBusPendingCall> pending;
        for (const auto& d : docs) {
            QDBusMessage m = QDBusMessage::createMethodCall(kName, path, kApp, QStringLiteral("addattachment"));
            m << QString::fromStdString(d);
            pending.push_back(fresh.asyncCall(m, 25000));
        }
        for (auto& p : pending) {
            p.waitForFinished();
            EXPECT_TRUE(p.reply().type() == QDBusMessage::ReplyMessage && p.reply().arguments().first().toBool());
        }
    }
    QDBusConnection::disconnectFromBus(name);
    for (int i = 0; i < static_cast<int>(docs.size()); ++i)
        EXPECT_EQ(app(path, QStringLiteral("getattachmentpath"), {i}).toString().toStdString(), docs[i]);
}

TEST_F(ServiceTest, DetachedObjectEndsAfterItsIdleTime) {
    QDBusMessage r = call(QStringLiteral("/org/ulv/Bxfaxapi"), QStringLiteral("org.ulv.Bxfaxapi"),
                          QStringLiteral("CreateDetachedApplication"), {QVariant::fromValue(1u)});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage);
    QString path = r.arguments().first().value<QDBusObjectPath>().path();
    ASSERT_TRUE(app(path, QStringLiteral("setbodytext"), {QStringLiteral("x")}).toBool());
    ASSERT_EQ(tempFiles().size(), 1u);
    // Watched without calls (each call would start the idle time again).
    EXPECT_TRUE(ulvtest::waitUntil([&] { return tempFiles().empty(); }));
    EXPECT_EQ(call(path, kApp, QStringLiteral("getlasterror")).type(), QDBusMessage::ErrorMessage);
}

TEST_F(ServiceTest, PrintedFileGoesToTheOldestWaitingObjectOnly) {
    const std::string self = programPath("bxfaxapi");
    QString a = create(), b = create();
    std::string doc = box.path("letter.pdf");
    ulvtest::writeFile(doc, "%PDF");
    ASSERT_TRUE(app(a, QStringLiteral("addattachment"), {QString::fromStdString(doc)}).toBool());
    ASSERT_TRUE(app(a, QStringLiteral("addattachment"), {QStringLiteral("wait.print.setup.first")}).toBool());
    ASSERT_TRUE(app(b, QStringLiteral("addattachment"), {QStringLiteral("wait.print.setup")}).toBool());
    EXPECT_EQ(user(u"ClientName"), self);
    EXPECT_EQ(user(u"ClientNameBackup"), std::string());  // the per-user value was absent
    QDBusPendingCall waitA = waitForPrint(a), waitB = waitForPrint(b);
    spin(200);
    EXPECT_FALSE(waitA.isFinished() || waitB.isFinished());

    // The job starter starts this program with the converted file.
    std::string first = printedFile("fax0000AAAA.fax");
    RunResult r = run({self, first});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    waitA.waitForFinished();
    ASSERT_TRUE(waitA.reply().type() == QDBusMessage::ReplyMessage);
    EXPECT_TRUE(waitA.reply().arguments().first().toBool());
    spin(200);
    EXPECT_FALSE(waitB.isFinished());
    EXPECT_EQ(app(a, QStringLiteral("getattachmentpath"), {0}).toString().toStdString(), first);
    EXPECT_EQ(app(a, QStringLiteral("getattachmentpath"), {1}).toString().toStdString(), doc);
    EXPECT_EQ(app(b, QStringLiteral("getattachmentcount")).toInt(), 0);

    std::string second = printedFile("fax0000BBBB.fax");
    ASSERT_EQ(run({self, second}).exitCode, 0);
    waitB.waitForFinished();
    EXPECT_TRUE(waitB.reply().arguments().first().toBool());
    EXPECT_EQ(app(b, QStringLiteral("getattachmentpath"), {0}).toString().toStdString(), second);
    EXPECT_FALSE(fs::exists(standInArgs));  // nothing went past the objects

    // The client program returns when the last object that set up closes.
    EXPECT_TRUE(app(a, QStringLiteral("addattachment"), {QStringLiteral("wait.print.close")}).toBool());
    EXPECT_EQ(user(u"ClientName"), self);
    EXPECT_TRUE(app(b, QStringLiteral("addattachment"), {QStringLiteral("wait.print.close")}).toBool());
    EXPECT_FALSE(user(u"ClientName") || user(u"ClientNameBackup"));
    EXPECT_FALSE(app(b, QStringLiteral("addattachment"), {QStringLiteral("wait.print.close")}).toBool());
    // reset(FALSE) deletes the handed-over files.
    app(a, QStringLiteral("reset"), {false});
    EXPECT_FALSE(fs::exists(first));
    app(b, QStringLiteral("Release"));
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(ServiceTest, HandOverTakesOnlyFilesOfThePrintFolders) {
    QString a = create();
    ASSERT_TRUE(app(a, QStringLiteral("addattachment"), {QStringLiteral("wait.print.setup")}).toBool());
    std::string outside = box.path("elsewhere.fax");
    ulvtest::writeFile(outside, "II*\0");
    fs::create_symlink(outside, w32::folders::userTemp() + "/link.fax");
    for (const std::string& path : {outside, w32::folders::userTemp() + "/link.fax"}) {
        QDBusMessage r = call(QStringLiteral("/org/ulv/Bxfaxapi"), QStringLiteral("org.ulv.Bxfaxapi"),
                              QStringLiteral("HandOver"), {QString::fromStdString(path)});
        ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage);
        EXPECT_FALSE(r.arguments().first().toBool()) << path;
    }
    EXPECT_EQ(app(a, QStringLiteral("getattachmentcount")).toInt(), 0);

    // A printed-job file in the user's spool folder is converted, then deleted.
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    std::string spool = w32::folders::machinePath("var/spool/ulv/print/") + pw->pw_name;
    fs::create_directories(spool);
    std::string job = spool + "/{0F}.bxk";
    ASSERT_TRUE(writePrintedJob(job));
    QDBusMessage r = call(QStringLiteral("/org/ulv/Bxfaxapi"), QStringLiteral("org.ulv.Bxfaxapi"),
                          QStringLiteral("HandOver"), {QString::fromStdString(job)});
    EXPECT_TRUE(r.arguments().first().toBool());
    std::string fax = app(a, QStringLiteral("getattachmentpath"), {0}).toString().toStdString();
    EXPECT_EQ(fs::path(fax).parent_path().string(), w32::folders::userTemp());
    EXPECT_TRUE(fs::exists(fax));
    EXPECT_FALSE(fs::exists(job));
}

// The service killed while it converts a printed job: no fax is left half
// made in the temporary folder, and the service's next start removes what
// the conversion left there.
TEST_F(ServiceTest, KilledWhileConvertingLeavesNoFaxAndTheNextStartClearsUp) {
    const QString a = create();
    const std::string job = box.path("long.bxk"), temp = w32::folders::userTemp();
    ASSERT_TRUE(ulvtest::writeFile(job, longPrintedJob(12)));
    const pid_t service = bus->ownerPid("org.ulv.Bxfaxapi");
    ASSERT_GT(service, 0);
    // Killed at the first file it makes in the temporary folder.
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, temp.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    QDBusMessage m = QDBusMessage::createMethodCall(kName, a, kApp, QStringLiteral("addattachment"));
    m << QString::fromStdString(job);
    QDBusPendingCall pending = conn->asyncCall(m, 60000);
    pollfd p{watch, POLLIN, 0};
    const bool made = poll(&p, 1, ulvtest::kStartWaitMs) == 1;
    kill(service, SIGKILL);
    close(watch);
    ASSERT_TRUE(made) << "the service made no file";
    pending.waitForFinished();
    ASSERT_TRUE(bus->waitNameGone("org.ulv.Bxfaxapi"));
    for (const auto& f : tempFiles()) {  // only a conversion complete before the kill may stand
        const std::string name = fs::path(f).filename().string();
        if (name[0] != '.')
            EXPECT_EQ(ulvtest::readFile(f).substr(0, 4), std::string("II*\0", 4)) << name << " is left half made";
    }

    create();
    for (const auto& f : tempFiles()) EXPECT_NE(fs::path(f).filename().string()[0], '.') << f << " is left";
    EXPECT_TRUE(fs::exists(job));
}

TEST_F(ServiceTest, FileNoObjectTakesGoesToTheSavedClient) {
    const std::string self = programPath("bxfaxapi");
    // A service that waits for nothing: the file goes on to the client program.
    QString a = create();
    std::string file = printedFile("fax00001111.fax");
    ASSERT_EQ(run({self, file}).exitCode, 0);
    EXPECT_EQ(ulvtest::waitForLine(standInArgs), file);
    EXPECT_EQ(ulvtest::readFile(standInArgs), file + "\n");
    app(a, QStringLiteral("Release"));
    ASSERT_TRUE(bus->waitNameGone("org.ulv.Bxfaxapi"));

    // No service (it died while switched): the old client returns and takes the file.
    fs::remove(standInArgs);
    setValue(ulvhlps::registry_c::currentuser, kGeneralKey, u"ClientName", self);
    setValue(ulvhlps::registry_c::currentuser, kGeneralKey, u"ClientNameBackup", standIn);
    std::string late = printedFile("fax00002222.fax");
    ASSERT_EQ(run({self, late}).exitCode, 0);
    EXPECT_EQ(user(u"ClientName"), standIn);
    EXPECT_FALSE(user(u"ClientNameBackup"));
    EXPECT_EQ(ulvtest::waitForLine(standInArgs), late);
    EXPECT_EQ(ulvtest::readFile(standInArgs), late + "\n");
    EXPECT_EQ(bus->ownerPid("org.ulv.Bxfaxapi"), 0);  // the hand-over started no service
}

TEST_F(ServiceTest, SetUpWithoutAClientProgramFailsAndWritesNothing) {
    ulvhlps::registry_c machine(ulvhlps::registry_c::localmachine);
    ASSERT_TRUE(machine.open(kGeneralKey, ulvhlps::registry_c::readwriteaccess));
    machine.setstring(u"ClientName", u"", 0);
    machine.close();
    QString a = create();
    EXPECT_FALSE(app(a, QStringLiteral("addattachment"), {QStringLiteral("wait.print.setup")}).toBool());
    EXPECT_FALSE(user(u"ClientName") || user(u"ClientNameBackup"));
    // Not waiting: the wait returns at once.
    EXPECT_TRUE(app(a, QStringLiteral("addattachment"), {QStringLiteral("wait.print.")}).toBool());
}

TEST_F(ServiceTest, StartModes) {
    const std::string self = programPath("bxfaxapi");
    const std::string file = box.path("home/.local/share/dbus-1/services/org.ulv.Bxfaxapi.service");
    EXPECT_EQ(ulvtest::readFile(file), "[D-BUS Service]\nName=org.ulv.Bxfaxapi\nExec=" + self + " -automation\n");
    RunResult r = run({self, "/uninstall"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.empty() && r.err.empty());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(run({self, "-UNINSTALL"}).exitCode, 0);  // not the switch: registers again
    EXPECT_TRUE(fs::exists(file));

    // A registration that could not be written, or removed, ends the run
    // non-zero and says so.
    fs::remove(file);
    fs::create_directories(file + "/kept");
    RunResult blocked = run({self});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_NE(blocked.err.find("could not be written: cannot write " + file + ": it is a folder"), std::string::npos)
        << blocked.err;
    RunResult stays = run({self, "-uninstall"});
    EXPECT_EQ(stays.exitCode, 1);
    EXPECT_NE(stays.err.find(file + " could not be removed: "), std::string::npos) << stays.err;
    EXPECT_TRUE(fs::exists(file + "/kept"));
    fs::remove_all(file);

    for (const auto& argv : {std::vector<std::string>{self, "-automation"}, std::vector<std::string>{self}}) {
        RunResult none = run(argv, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + box.path("no-bus")}});
        EXPECT_EQ(none.exitCode, 1);
        EXPECT_EQ(none.err, "OLE initialization failed.  Make sure that the OLE libraries are the correct version.\n");
    }
}

// Root with another account's XDG_DATA_HOME (kept across su or sudo -E)
// registers in its own data folder: nothing is made in that account's home,
// and root's uninstall removes root's own file.
TEST_F(ServiceTest, RootWithAnotherAccountsDataHomeRegistersInItsOwn) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another account";
    const std::string self = programPath("bxfaxapi");
    const std::string own = box.path("home/.local/share/dbus-1/services/org.ulv.Bxfaxapi.service");
    fs::remove(own);
    const std::string account = box.path("account");
    fs::create_directory(account);
    ASSERT_EQ(chown(account.c_str(), 65534, 65534), 0);
    const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", account + "/.local/share"}};
    RunResult r = run({self}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(account));
    EXPECT_EQ(ulvtest::readFile(own), "[D-BUS Service]\nName=org.ulv.Bxfaxapi\nExec=" + self + " -automation\n");
    EXPECT_EQ(run({self, "-uninstall"}, env).exitCode, 0);
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(fs::is_empty(account));
}

// A bus that admits other users (shared, containerised or TCP buses): the
// service serves its own user only, an object made by CreateApplication only
// the connection that made it, and a change is signalled to its caller.
class SharedBusTest : public ServiceTest {
public:
    SharedBusTest() { admitOtherUsers = true; }
    void SetUp() override {
        if (geteuid() != 0 || access(kSetpriv, X_OK) != 0)
            GTEST_SKIP() << "needs root and setpriv to call the bus as the user nobody";
        ServiceTest::SetUp();
    }
    static constexpr const char* kSetpriv = "/usr/bin/setpriv";
    // The prefix that runs a program as nobody.
    static std::vector<std::string> asNobody() {
        return {kSetpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    QString createDetached() {
        QDBusMessage r = call(QStringLiteral("/org/ulv/Bxfaxapi"), QStringLiteral("org.ulv.Bxfaxapi"),
                              QStringLiteral("CreateDetachedApplication"), {QVariant::fromValue(120u)});
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        return r.arguments().isEmpty() ? QString() : r.arguments().first().value<QDBusObjectPath>().path();
    }
};

TEST_F(SharedBusTest, EveryCallOfAnotherUserOrConnectionIsRefused) {
    const QString attached = create(), detached = createDetached();
    const std::string doc = box.path("mine.pdf");
    ulvtest::writeFile(doc, "%PDF");
    chmod(doc.c_str(), 0600);
    for (const QString& o : {attached, detached}) {
        ASSERT_TRUE(app(o, QStringLiteral("addattachment"), {QString::fromStdString(doc)}).toBool());
        ASSERT_TRUE(app(o, QStringLiteral("addrecipient"), {"Bo", "", "", "", "0123", "", ""}).toBool());
    }
    const std::string fax = printedFile("fax0000CCCC.fax");

    const std::string a = "org.ulv.Bxfaxapi.Application", p = "org.freedesktop.DBus.Properties";
    const std::vector<std::vector<std::string>> factoryCalls = {
        {"org.ulv.Bxfaxapi.CreateApplication"},
        {"org.ulv.Bxfaxapi.CreateDetachedApplication", "60"},
        {"org.ulv.Bxfaxapi.HandOver", fax},
    };
    const std::vector<std::vector<std::string>> objectCalls = {
        {a + ".addrecipient", "Eve", "", "", "", "0999", "", ""},
        {a + ".addattachment", doc},
        {a + ".setbodytext", "from Eve"},
        {a + ".setbodyfile", doc},
        {a + ".sendfax"},
        {a + ".about"},
        {a + ".getattachmentcount"},
        {a + ".getattachmentpath", "0"},
        {a + ".removeattachment", "0"},
        {a + ".reset", "false"},
        {a + ".getlasterrorstring"},
        {a + ".getlasterror"},
        {p + ".Get", a, "subject"},
        {p + ".Set", a, "subject", "<'from Eve'>"},
        {p + ".GetAll", a},
        {a + ".Release"},
    };
    // Each caller: the factory, the object bound to this test's connection,
    // the detached object (whose calls run last: the served ones change it).
    struct Caller {
        const char* who;
        bool otherUser;
        bool factory, attachedObject, detachedObject;  // served
    } callers[] = {
        {"another user", true, false, false, false},
        {"another connection of this user", false, true, false, true},
    };
    for (const Caller& c : callers) {
        SCOPED_TRACE(c.who);
        const auto callAs = [&](const std::string& object, const std::vector<std::string>& method, bool served) {
            std::vector<std::string> argv = c.otherUser ? asNobody() : std::vector<std::string>{};
            for (const std::string& w : {"/usr/bin/gdbus", "call", "-e", "-d", "org.ulv.Bxfaxapi", "-o"}) argv.push_back(w);
            argv.push_back(object);
            argv.push_back("-m");
            argv.insert(argv.end(), method.begin(), method.end());
            RunResult r = run(argv);
            const bool refused = r.err.find("org.freedesktop.DBus.Error.AccessDenied") != std::string::npos;
            EXPECT_EQ(refused, !served) << method[0] << " on " << object << ": " << r.out << r.err;
            if (!served) {
                EXPECT_NE(r.exitCode, 0) << method[0] << " on " << object;
            }
        };
        for (const auto& m : factoryCalls) callAs("/org/ulv/Bxfaxapi", m, c.factory);
        for (const auto& m : objectCalls) callAs(attached.toStdString(), m, c.attachedObject);
        if (!c.detachedObject)
            for (const auto& m : objectCalls) callAs(detached.toStdString(), m, false);

        // Nothing of the owner's objects changed, nothing was sent.
        for (const QString& o : {attached, detached}) {
            EXPECT_EQ(app(o, QStringLiteral("getattachmentcount")).toInt(), 1);
            EXPECT_EQ(app(o, QStringLiteral("getattachmentpath"), {0}).toString().toStdString(), doc);
            QDBusMessage subject = call(o, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {kApp, QStringLiteral("subject")});
            ASSERT_EQ(subject.type(), QDBusMessage::ReplyMessage);
            EXPECT_EQ(subject.arguments().first().value<QDBusVariant>().variant().toString(), QString());
        }
        EXPECT_TRUE(gw.calls("cgwSendMessageEx").empty());
        EXPECT_TRUE(gw.calls("cgwSendMessage").empty());
        EXPECT_TRUE(fs::exists(fax));

        if (c.detachedObject)
            for (const auto& m : objectCalls) callAs(detached.toStdString(), m, true);
    }
    // The detached object served this user's second connection up to its Release.
    EXPECT_EQ(call(detached, kApp, QStringLiteral("getlasterror")).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(app(attached, QStringLiteral("getattachmentcount")).toInt(), 1);
}

TEST_F(SharedBusTest, PropertyChangesGoToTheirCallerOnly) {
    // Listeners: another user, and another connection of this user.
    const std::string script = box.path("pyclient.py");
    ulvtest::writeFile(script, ulvtest::readFile(std::string(ULV_AUTOMATION_TESTS) + "/pyclient.py"));
    chmod(script.c_str(), 0644);
    std::vector<std::string> nobodyArgv = asNobody();
    for (const std::string& w : {kPython, script, std::string("listen")}) nobodyArgv.push_back(w);
    Background other(nobodyArgv, box.path("other.out"));
    Background second({kPython, script, "listen"}, box.path("second.out"));
    ASSERT_TRUE(other.waitForOutput("ready\n")) << other.output();
    ASSERT_TRUE(second.waitForOutput("ready\n")) << second.output();

    // The owner sets every property and receives each change.
    std::string job = box.path("print.bxk");
    ASSERT_TRUE(writePrintedJob(job));
    RunResult r = run({kPython, script, "send", job});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["changed"].size(), 10u);

    // The bus has passed on everything of the owner's before this signal.
    ASSERT_TRUE(conn->send(QDBusMessage::createSignal(QStringLiteral("/org/ulv/Test"), QStringLiteral("org.ulv.Test"),
                                                      QStringLiteral("Done"))));
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(other.output(), "ready\nchanges 0\n");
    EXPECT_EQ(second.output(), "ready\nchanges 0\n");
}

}  // namespace

namespace {

// A copy of a test script in the sandbox, where another user may read it.
std::string readableScript(ulvtest::Sandbox& box, const std::string& name) {
    const std::string copy = box.path(name);
    ulvtest::writeFile(copy, ulvtest::readFile(std::string(ULV_AUTOMATION_TESTS) + "/" + name));
    chmod(copy.c_str(), 0644);
    return copy;
}

uid_t nobodyUid() {
    const passwd* pw = getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

}  // namespace

// Another user's program took the service's name while this user's service
// was not running, and says yes to everything.
class ImpostorTest : public SharedBusTest {
public:
    std::unique_ptr<Background> impostor;
    void SetUp() override {
        SharedBusTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::vector<std::string> argv = asNobody();
        argv.push_back(kPython);
        argv.push_back(readableScript(box, "impostor.py"));
        impostor = std::make_unique<Background>(argv, box.path("impostor.out"));
        ASSERT_TRUE(impostor->waitForOutput("ready\n")) << impostor->output();
    }
    void TearDown() override {
        impostor.reset();
        SharedBusTest::TearDown();
    }
};

TEST_F(ImpostorTest, PrintedFileGoesToTheSavedClientNotToAnotherUsersHolder) {
    const std::string self = programPath("bxfaxapi");
    // Switched for a print wait of a service that has ended since.
    setValue(ulvhlps::registry_c::currentuser, kGeneralKey, u"ClientName", self);
    setValue(ulvhlps::registry_c::currentuser, kGeneralKey, u"ClientNameBackup", standIn);
    const std::string file = printedFile("fax00003333.fax");
    RunResult r = run({self, file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("uid " + std::to_string(nobodyUid())), std::string::npos) << r.err;
    // As when no service runs: the old client returns and takes the file.
    EXPECT_EQ(user(u"ClientName"), standIn);
    EXPECT_FALSE(user(u"ClientNameBackup"));
    EXPECT_EQ(ulvtest::waitForLine(standInArgs), file);
    EXPECT_EQ(ulvtest::readFile(standInArgs), file + "\n");
    EXPECT_EQ(impostor->output(), "ready\n");
}

TEST_F(ImpostorTest, ServiceStartNamesTheHolderOfTheName) {
    const pid_t holder = bus->ownerPid("org.ulv.Bxfaxapi");
    ASSERT_GT(holder, 0);
    RunResult r = run({programPath("bxfaxapi"), "-automation"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("uid " + std::to_string(nobodyUid())), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("pid " + std::to_string(holder)), std::string::npos) << r.err;
}

TEST_F(ImpostorTest, ScriptsAsDocumentedGiveAnotherUsersHolderNothing) {
    const std::string doc = box.path("order.pdf");
    ulvtest::writeFile(doc, "%PDF-1.4");
    const std::vector<std::vector<std::string>> clients = {
        {"/bin/sh", std::string(ULV_AUTOMATION_TESTS) + "/gdbus_send.sh", doc},
        {kPython, std::string(ULV_AUTOMATION_TESTS) + "/pyclient.py", "send", doc},
    };
    for (const auto& argv : clients) {
        RunResult r = run(argv, {}, 60);
        EXPECT_NE(r.exitCode, 0) << argv[1] << ": " << r.out;
        EXPECT_NE(r.err.find("not by this user"), std::string::npos) << argv[1] << ": " << r.err;
    }
    EXPECT_EQ(impostor->output(), "ready\n");  // neither the fax number nor the body went out
}

// Big calls of another user beside this user's calls: the flood is refused
// unread and this user's calls are answered meanwhile, on its connection and
// on new ones (how long they take: bench_bxfaxapi).
TEST_F(SharedBusTest, BigCallsOfAnotherUserLeaveThisUsersCallsAnswered) {
    const QString attached = create(), detached = createDetached();
    const std::string script = readableScript(box, "pyclient.py");
    std::vector<std::unique_ptr<Background>> flood;
    for (int i = 0; i < 4; ++i) {
        std::vector<std::string> argv = asNobody();
        for (const std::string& w : {kPython, script, std::string("flood"), std::string("30")}) argv.push_back(w);
        flood.push_back(std::make_unique<Background>(argv, box.path("flood" + std::to_string(i) + ".out")));
    }
    for (auto& f : flood) ASSERT_TRUE(f->waitForOutput("flooding\n")) << f->output();
    const auto refused = [](const Background& f) {
        const std::string out = f.output();
        std::size_t n = 0;
        for (std::size_t at = out.find("refused\n"); at != std::string::npos; at = out.find("refused\n", at + 1)) ++n;
        return n;
    };
    // This user's calls go on until every flooder was refused twice, so that
    // they run beside the flood all along; as long as the flood goes on (a
    // refusal within every kStartWait), however busy the machine.
    std::size_t refusals = 0;
    auto lastRefusal = std::chrono::steady_clock::now();
    for (int i = 0;; ++i) {
        SCOPED_TRACE(i);
        QDBusMessage own = call(attached, kApp, QStringLiteral("getattachmentcount"));
        ASSERT_EQ(own.type(), QDBusMessage::ReplyMessage) << own.errorMessage().toStdString();
        RunResult fresh = run({"/usr/bin/gdbus", "call", "-e", "-d", "org.ulv.Bxfaxapi", "-o", detached.toStdString(),
                               "-m", "org.ulv.Bxfaxapi.Application.getattachmentcount"},
                              {}, 60);
        ASSERT_EQ(fresh.out, "(0,)\n") << fresh.err;
        bool flooded = true;
        std::size_t now = 0;
        for (auto& f : flood) {
            flooded = flooded && refused(*f) >= 2;
            now += refused(*f);
        }
        if (flooded && i >= 10) break;
        if (now > refusals) {
            refusals = now;
            lastRefusal = std::chrono::steady_clock::now();
        }
        ASSERT_LT(std::chrono::steady_clock::now() - lastRefusal, ulvtest::kStartWait) << "the flood was not refused";
    }
}
