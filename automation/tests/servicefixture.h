// The service's tests: a sandbox with the test gateway configured, a
// stand-in client program as the machine's "ClientName" (it records its
// arguments), a private bus with the activation file written by a first
// `bxfaxapi` start, and a QtDBus client connection of the test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "busfixture.h"
#include "sandbox.h"
#include "testgateway_client.h"
#include "ulvhlps/registry.h"
#include "w32/folders.h"
#include "w32/text.h"

namespace bxfaxapitest {

inline constexpr const char16_t* kClientKey = u"Software\\Ulv FAX & VOICE\\Brevonix client";
inline constexpr const char16_t* kGeneralKey =
    u"Software\\ULV FAX & VOICE\\Brevonix\\Configuration Mappings\\bxprog.ini\\General";
inline const QString kName = QStringLiteral("org.ulv.Bxfaxapi");
inline const QString kApp = QStringLiteral("org.ulv.Bxfaxapi.Application");

// A failed ASSERT returns from this helper only. The caller goes on, with the failure recorded in
// the test.
inline void setValue(w32::DWORD root, const char16_t* key, const char16_t* name, const std::string& value) {
    ulvhlps::registry_c reg(root);
    ASSERT_TRUE(reg.open(key, ulvhlps::registry_c::readwriteaccess));
    ASSERT_TRUE(reg.setstring(name, w32::text::utf8ToUtf16(value).c_str(), 0));
}
// A key that does not open and a value that cannot be read both give nullopt.
inline std::optional<std::string> getValue(w32::DWORD root, const char16_t* key, const char16_t* name) {
    ulvhlps::registry_c reg(root);
    if (!reg.open(key, ulvhlps::registry_c::readaccess)) return std::nullopt;
    w32::WCHAR buffer[1024] = {};
    if (!reg.getstring(name, buffer, 1024)) return std::nullopt;
    return w32::text::utf16ToUtf8(buffer);
}

class ServiceTest : public ::testing::Test {
public:
    ulvtest::Sandbox box;
    testgw::Control gw{box};
    std::unique_ptr<PrivateBus> bus;
    std::string standIn = box.path("bin/bxform");
    std::string standInArgs = box.path("standin.args");
    QString connectionName;
    std::optional<QDBusConnection> conn;
    bool admitOtherUsers = false;  // set before SetUp

    void SetUp() override {
        // One application object serves all tests of the process and is never deleted. Qt keeps
        // references to argc and argv, hence the statics.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "bxfaxapi_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        setValue(ulvhlps::registry_c::currentuser, kClientKey, u"clientgateway", testgw::path());
        // The script writes one argument per line and replaces the file on each run. The file's
        // absence therefore shows that the client program was not started.
        ulvtest::writeFile(standIn, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + standInArgs + "'\n");
        chmod(standIn.c_str(), 0755);
        setValue(ulvhlps::registry_c::localmachine, kGeneralKey, u"ClientName", standIn);
        bus = std::make_unique<PrivateBus>(box, admitOtherUsers);
        ASSERT_TRUE(bus->up());
        // This start leaves the activation file behind, so that later calls on the bus name can
        // start the service.
        RunResult first = run({programPath("bxfaxapi")});
        ASSERT_EQ(first.exitCode, 0) << first.err;
        static int n = 0;
        // Qt keeps connections by name, so each test takes a new one (test1, test2) rather than
        // meeting an earlier test's connection.
        connectionName = QStringLiteral("test%1").arg(++n);
        conn = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), connectionName);
        ASSERT_TRUE(conn->isConnected());
    }
    // This also runs when SetUp stopped early or was skipped, with conn and bus possibly still
    // empty, which reset() accepts.
    void TearDown() override {
        // Qt closes a connection only once no QDBusConnection object refers to it, so the handle
        // goes before the disconnect. The bus goes last because its destructor ends the service
        // and the daemon.
        conn.reset();
        QDBusConnection::disconnectFromBus(connectionName);
        bus.reset();
    }

    QDBusMessage call(const QString& path, const QString& iface, const QString& method,
                      const QVariantList& args = {}, int timeoutMs = 25000) {
        QDBusMessage m = QDBusMessage::createMethodCall(kName, path, iface, method);
        m.setArguments(args);
        // Blocks the test's thread until the reply or the time-out. Errors arrive as the returned
        // message's type, so callers have to check it.
        return conn->call(m, QDBus::Block, timeoutMs);
    }
    QVariant app(const QString& path, const QString& method, const QVariantList& args = {}) {
        QDBusMessage r = call(path, kApp, method, args);
        // Records a failure but lets the test continue. The result is then converted from whatever
        // the reply holds, and a reply without arguments gives an invalid QVariant, which reads as
        // false or 0.
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        return r.arguments().isEmpty() ? QVariant() : r.arguments().first();
    }
    QString create() {
        QDBusMessage r = call(QStringLiteral("/org/ulv/Bxfaxapi"), QStringLiteral("org.ulv.Bxfaxapi"),
                              QStringLiteral("CreateApplication"));
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        return r.arguments().isEmpty() ? QString() : r.arguments().first().value<QDBusObjectPath>().path();
    }
    // Returns at once, so that the test can hand over a printed file while the call is pending.
    // The reply is seen once events are processed, as spin() does.
    QDBusPendingCall waitForPrint(const QString& path) {
        QDBusMessage m = QDBusMessage::createMethodCall(kName, path, kApp, QStringLiteral("addattachment"));
        m << QStringLiteral("wait.print.");
        // The service answers after its 120 s; the bound is for a service
        // that never answers, with room for a loaded machine.
        return conn->asyncCall(m, 240000);
    }
    // Lets replies in for a moment.
    static void spin(int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            // Handles events for at most about 10 ms a round, and the pause after it keeps the
            // loop from using a whole processor.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // A converted fax where the job starter leaves them.
    std::string printedFile(const std::string& name) {
        // The path follows the user's temporary folder as the code under test sees it, so name is
        // a bare file name.
        std::string path = w32::folders::userTemp() + "/" + name;
        ulvtest::writeFile(path, "II*\0");
        return path;
    }
    std::optional<std::string> user(const char16_t* name) {
        // Reads the current user's copy of the key, whereas SetUp writes ClientName to the
        // machine's.
        return getValue(ulvhlps::registry_c::currentuser, kGeneralKey, name);
    }
};

}  // namespace bxfaxapitest
