// The service with windows on a private Xvfb, a box held open by one call
// (the version box of about(), the warning box of a refused sendfax) while
// others call: other connections, gdbus calls and the print hand-over are
// served meanwhile; the box's caller's later calls and the calls on its
// object wait until it returns, in order. The box closes with Escape
// (xdotool).
#include <unistd.h>

#include <QDBusMetaType>

#include <filesystem>

#include "servicefixture.h"
#include "xserver.h"

using namespace bxfaxapitest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr const char* kMonitor = "/usr/bin/dbus-monitor";
constexpr const char* kXprop = "/usr/bin/xprop";
const QString kFactory = QStringLiteral("/org/ulv/Bxfaxapi");
const QString kFactoryInterface = QStringLiteral("org.ulv.Bxfaxapi");

class BoxTest : public ServiceTest {
public:
    std::unique_ptr<ulvtest::XServer> x;
    std::vector<QString> extraConnections;

    void SetUp() override {
        if (!ulvtest::XServer::installed(false) || access(kXdotool, X_OK) != 0 || access(kMonitor, X_OK) != 0 ||
            access(kXprop, X_OK) != 0)
            GTEST_SKIP() << "needs Xvfb, xdotool, xprop and dbus-monitor";
        ServiceTest::SetUp();
        if (HasFatalFailure()) return;
        x = std::make_unique<ulvtest::XServer>(box, false);
        ASSERT_TRUE(x->ready()) << "Xvfb did not start";
        // The service, started by the bus, shows its windows there.
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
        QMap<QString, QString> env{{QStringLiteral("DISPLAY"), QString::fromStdString(x->display())},
                                   {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}};
        qDBusRegisterMetaType<QMap<QString, QString>>();
        m << QVariant::fromValue(env);
        QDBusMessage r = conn->call(m);
        ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    }
    void TearDown() override {
        for (const QString& name : extraConnections) QDBusConnection::disconnectFromBus(name);
        ServiceTest::TearDown();
        x.reset();
    }

    QDBusConnection connectAgain() {
        const QString name = connectionName + QStringLiteral("-%1").arg(extraConnections.size());
        extraConnections.push_back(name);
        return QDBusConnection::connectToBus(QString::fromStdString(bus->address()), name);
    }
    static QDBusPendingCall callLater(QDBusConnection& c, const QString& path, const QString& iface,
                                      const QString& method) {
        return c.asyncCall(QDBusMessage::createMethodCall(kName, path, iface, method), 130000);
    }
    // The object path a factory call answered; empty when it failed.
    static QString madePath(const QDBusMessage& r) {
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return {};
        return r.arguments().first().value<QDBusObjectPath>().path();
    }
    static int serialOf(const QString& path) { return path.section(QLatin1Char('/'), -1).toInt(); }

    // The service's visible modal windows, its boxes (X window ids): not
    // dialog 102, which shows while a fax is sent.
    static std::vector<std::string> windows() {
        RunResult r = run({kXdotool, "search", "--onlyvisible", "--class", "bxfaxapi"});
        std::vector<std::string> ids;
        for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string id = r.out.substr(at, end - at);
            if (run({kXprop, "-id", id, "_NET_WM_STATE"}).out.find("_NET_WM_STATE_MODAL") != std::string::npos)
                ids.push_back(id);
        }
        return ids;
    }
    // Waits for the box (up to kStartWait: the service starts and shows it);
    // its window id, empty when none showed.
    static std::string waitForBox() {
        std::string shown;
        ulvtest::waitUntil([&] {
            if (auto ids = windows(); !ids.empty()) shown = ids.front();
            return !shown.empty();
        });
        return shown;
    }
    static bool shows(const std::string& window) {
        for (const auto& id : windows())
            if (id == window) return true;
        return false;
    }
    // Escape to the box, focused; waits up to kStartWait for its window to go.
    static bool closeBox(const std::string& window) {
        run({kXdotool, "windowfocus", "--sync", window, "key", "Escape"});
        return ulvtest::waitUntil([&] { return !shows(window); });
    }
    // Waits up to kStartWait for the reply; whether it came and is no error.
    static bool finish(QDBusPendingCall& c) {
        const auto until = std::chrono::steady_clock::now() + ulvtest::kStartWait;
        while (!c.isFinished() && std::chrono::steady_clock::now() < until) spin(10);
        return c.isFinished() && c.reply().type() == QDBusMessage::ReplyMessage;
    }
};

// This connection's object shows a box: the version box of about(), or the
// warning box of a send the gateway refuses (after dialog 102). Another
// connection and gdbus calls are answered while it shows; this connection's
// next call, seen passing the bus before them, is answered only after the
// box's call.
TEST_F(BoxTest, OtherCallersAreServedWhileABoxShowsAndItsCallerWaits) {
    struct Case {
        const char* method;
        bool sent;  // what the call answers
    } cases[] = {{"about", true}, {"sendfax", false}};
    gw.configure({"sendex=4"});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const QString mine = create();
        ASSERT_FALSE(mine.isEmpty());
        QDBusPendingCall shown = callLater(*conn, mine, kApp, QString::fromLatin1(c.method));
        const std::string window = waitForBox();
        ASSERT_FALSE(window.empty()) << "the box did not show";

        Background monitor({kMonitor, "--address", bus->address(), "type='method_call',member='CreateApplication'"},
                           box.path("monitor" + std::to_string(n++) + ".out"));
        ASSERT_TRUE(monitor.waitForOutput("member=NameLost")) << "the monitor did not start: " << monitor.output();
        QDBusPendingCall later = callLater(*conn, kFactory, kFactoryInterface, QStringLiteral("CreateApplication"));
        ASSERT_TRUE(monitor.waitForOutput("member=CreateApplication")) << "the second call did not pass the bus";

        QDBusConnection other = connectAgain();
        ASSERT_TRUE(other.isConnected());
        QDBusMessage made = other.call(QDBusMessage::createMethodCall(kName, kFactory, kFactoryInterface,
                                                                      QStringLiteral("CreateApplication")));
        const QString theirs = madePath(made);
        ASSERT_FALSE(theirs.isEmpty()) << "another connection was not served: " << made.errorMessage().toStdString();
        QDBusMessage added =
            other.call(QDBusMessage::createMethodCall(kName, theirs, kApp, QStringLiteral("addrecipient"))
                       << "Bo" << "" << "" << "" << "0123" << "" << "");
        ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
        EXPECT_TRUE(added.arguments().first().toBool());
        // The box's object refuses another connection at once, as always.
        QDBusMessage refused =
            other.call(QDBusMessage::createMethodCall(kName, mine, kApp, QStringLiteral("getlasterror")));
        EXPECT_EQ(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
        RunResult g = run({"/usr/bin/gdbus", "call", "-e", "-d", kName.toStdString(), "-o", kFactory.toStdString(),
                           "-m", "org.ulv.Bxfaxapi.CreateDetachedApplication", "60"},
                          {}, 60);
        ASSERT_EQ(g.exitCode, 0) << "a gdbus call was not served: " << g.err;
        const QString detached = QString::fromStdString(g.out).section(QLatin1Char('\''), 1, 1);

        // Still showing, and its caller's calls still wait.
        EXPECT_TRUE(shows(window)) << "the box closed by itself";
        EXPECT_FALSE(shown.isFinished()) << "the call returned while its box showed";
        EXPECT_FALSE(later.isFinished()) << "the box's caller was served while the box showed";
        ASSERT_TRUE(closeBox(window)) << "the box did not close with Escape";
        ASSERT_TRUE(finish(shown)) << "the call did not return after its box closed";
        if (!shown.reply().arguments().isEmpty()) EXPECT_EQ(shown.reply().arguments().first().toBool(), c.sent);
        ASSERT_TRUE(finish(later)) << "the second call was not answered after the box";
        // The objects' numbers tell the order in which the service made them.
        const QString second = madePath(later.reply());
        EXPECT_LT(serialOf(mine), serialOf(theirs));
        EXPECT_LT(serialOf(theirs), serialOf(detached)) << g.out;
        EXPECT_LT(serialOf(detached), serialOf(second)) << "the box's caller's second call went before the others";
    }
    EXPECT_EQ(gw.calls("cgwSendMessageEx").size(), 1u);
}

// A detached object's call shows the box: another connection's call on that
// object waits for it, and that connection's later calls behind it, while a
// third connection is served.
TEST_F(BoxTest, CallsOnTheBoxsObjectWaitForItsCall) {
    const auto makeDetached = [] {
        return QDBusMessage::createMethodCall(kName, kFactory, kFactoryInterface,
                                              QStringLiteral("CreateDetachedApplication"))
               << 60u;
    };
    const QString shower = madePath(conn->call(makeDetached()));
    ASSERT_FALSE(shower.isEmpty());
    QDBusPendingCall about = callLater(*conn, shower, kApp, QStringLiteral("about"));
    const std::string window = waitForBox();
    ASSERT_FALSE(window.empty()) << "the version box did not show";

    Background monitor({kMonitor, "--address", bus->address(), "type='method_call',member='CreateDetachedApplication'"},
                       box.path("monitor.out"));
    ASSERT_TRUE(monitor.waitForOutput("member=NameLost")) << "the monitor did not start: " << monitor.output();
    QDBusConnection second = connectAgain();
    ASSERT_TRUE(second.isConnected());
    QDBusPendingCall onObject = callLater(second, shower, kApp, QStringLiteral("getattachmentcount"));
    QDBusPendingCall behind = second.asyncCall(makeDetached(), 130000);
    ASSERT_TRUE(monitor.waitForOutput("member=CreateDetachedApplication")) << "the calls did not pass the bus";

    QDBusConnection third = connectAgain();
    ASSERT_TRUE(third.isConnected());
    const QString served = madePath(third.call(makeDetached()));
    ASSERT_FALSE(served.isEmpty()) << "a third connection was not served while the box showed";
    EXPECT_TRUE(shows(window)) << "the box closed by itself";
    EXPECT_FALSE(onObject.isFinished()) << "a call reached the object in the middle of its call";
    ASSERT_TRUE(closeBox(window)) << "the box did not close with Escape";
    ASSERT_TRUE(finish(about)) << "about() did not return after its box closed";
    ASSERT_TRUE(finish(onObject)) << "the call on the box's object was not answered after the box";
    EXPECT_EQ(onObject.reply().arguments().first().toInt(), 0);
    ASSERT_TRUE(finish(behind)) << "the later call was not answered after the box";
    EXPECT_LT(serialOf(served), serialOf(madePath(behind.reply()))) << "the later call went before the waiting one";
}

// A printed file handed over while a box shows reaches the waiting object:
// at once when the box is another object's, when the box's call returns
// when it is the waiting object's own. Nothing goes to the client program.
TEST_F(BoxTest, PrintHandedOverUnderABoxReachesTheWaitingObject) {
    const std::string self = programPath("bxfaxapi");
    struct Case {
        const char* box;
        bool ownBox;
    } cases[] = {{"another connection's object shows the box", false},
                 {"the waiting object shows the box", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const QString waiting = create();
        ASSERT_TRUE(app(waiting, QStringLiteral("addattachment"), {QStringLiteral("wait.print.setup")}).toBool());
        QDBusPendingCall wait = waitForPrint(waiting);
        QDBusConnection other = connectAgain();
        ASSERT_TRUE(other.isConnected());
        QString shower = waiting;
        if (!c.ownBox) {
            shower = madePath(other.call(
                QDBusMessage::createMethodCall(kName, kFactory, kFactoryInterface, QStringLiteral("CreateApplication"))));
            ASSERT_FALSE(shower.isEmpty());
        }
        QDBusPendingCall about = callLater(c.ownBox ? *conn : other, shower, kApp, QStringLiteral("about"));
        const std::string window = waitForBox();
        ASSERT_FALSE(window.empty()) << "the version box did not show";

        const std::string file = printedFile("fax0000BOX" + std::to_string(n++) + ".fax");
        RunResult r = run({self, file}, {}, 60);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        if (!c.ownBox) {
            ASSERT_TRUE(finish(wait)) << "the wait did not end while the box showed";
            EXPECT_TRUE(wait.reply().arguments().first().toBool());
            EXPECT_EQ(app(waiting, QStringLiteral("getattachmentpath"), {0}).toString().toStdString(), file);
        }
        EXPECT_TRUE(shows(window)) << "the box closed by itself";
        EXPECT_FALSE(about.isFinished()) << "about() returned while its box showed";
        ASSERT_TRUE(closeBox(window)) << "the box did not close with Escape";
        ASSERT_TRUE(finish(about)) << "about() did not return after its box closed";
        ASSERT_TRUE(finish(wait)) << "the wait did not end after the box";
        EXPECT_TRUE(wait.reply().arguments().first().toBool());
        EXPECT_EQ(app(waiting, QStringLiteral("getattachmentcount")).toInt(), 1);
        EXPECT_EQ(app(waiting, QStringLiteral("getattachmentpath"), {0}).toString().toStdString(), file);
        EXPECT_FALSE(fs::exists(standInArgs)) << "the file went to the client program";
        app(waiting, QStringLiteral("Release"));
    }
}

// A detached object's idle time does not run out while its call shows a box:
// another object of the same idle time, made after the box showed, goes
// first, and the box's object keeps its body file and answers afterwards.
TEST_F(BoxTest, DetachedObjectStaysWhileItsBoxShows) {
    // Made on another connection: this one's calls wait for the box.
    QDBusConnection other = connectAgain();
    ASSERT_TRUE(other.isConnected());
    const auto detached = [&] {
        return madePath(other.call(QDBusMessage::createMethodCall(kName, kFactory, kFactoryInterface,
                                                                  QStringLiteral("CreateDetachedApplication"))
                                   << 1u));
    };
    const auto bodies = [] {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(w32::folders::userTemp()))
            if (e.path().extension() == ".bdy") out.push_back(e.path().string());
        return out;
    };
    const QString shower = detached();
    ASSERT_FALSE(shower.isEmpty());
    ASSERT_TRUE(app(shower, QStringLiteral("setbodytext"), {QStringLiteral("kept")}).toBool());
    const std::vector<std::string> kept = bodies();
    ASSERT_EQ(kept.size(), 1u);
    QDBusPendingCall about = callLater(*conn, shower, kApp, QStringLiteral("about"));
    const std::string window = waitForBox();
    ASSERT_FALSE(window.empty()) << "the version box did not show";

    const QString idle = detached();
    ASSERT_FALSE(idle.isEmpty());
    QDBusMessage body = other.call(QDBusMessage::createMethodCall(kName, idle, kApp, QStringLiteral("setbodytext"))
                                   << QStringLiteral("goes"));
    ASSERT_TRUE(body.type() == QDBusMessage::ReplyMessage && body.arguments().first().toBool());
    ASSERT_EQ(bodies().size(), 2u);
    // Watched without calls (a call would start its idle time again).
    ulvtest::waitUntil([&] { return bodies().size() <= 1; });
    EXPECT_EQ(bodies(), kept) << "the box's object went during its call, or the other one stayed";

    ASSERT_TRUE(closeBox(window)) << "the box did not close with Escape";
    ASSERT_TRUE(finish(about)) << "about() did not return after its box closed";
    QDBusMessage after = call(shower, kApp, QStringLiteral("getlasterror"));
    EXPECT_EQ(after.type(), QDBusMessage::ReplyMessage) << "the box's object is gone: " << after.errorMessage().toStdString();
}

}  // namespace
