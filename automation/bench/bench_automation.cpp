// The automation service on a private bus, against the bus's own round trip:
//   BM_FaxCycle  CreateApplication, 3 recipients, 5 attachments, sendfax
//                through the test gateway, Release
//   BM_PeerPing  org.freedesktop.DBus.Peer.Ping to the same service
//   BM_LiveObjects  the service's resident memory with 200 live objects
//                (counter rss_mb)
// Run: build/benchmarks/bench_bxfaxapi (1,000 iterations of each).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <fstream>
#include <memory>
#include <sstream>

#include "busfixture.h"
#include "sandbox.h"
#include "testgateway_client.h"
#include "ulvhlps/registry.h"
#include "w32/text.h"

namespace {

using namespace bxfaxapitest;

struct World {
    ulvtest::Sandbox box;
    testgw::Control gw{box};
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<QDBusConnection> conn;
    std::vector<QString> attachments;
    QString keeper;  // keeps the service from ending between benchmarks

    World() {
        static int argc = 1;
        static char name[] = "bench_bxfaxapi";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        ulvhlps::registry_c reg(ulvhlps::registry_c::currentuser);
        reg.open(u"Software\\Ulv FAX & VOICE\\Brevonix client", ulvhlps::registry_c::readwriteaccess);
        reg.setstring(u"clientgateway", w32::text::utf8ToUtf16(testgw::path()).c_str(), 0);
        reg.close();
        bus = std::make_unique<PrivateBus>(box);
        run({programPath("bxfaxapi")});
        conn = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus->address()), QStringLiteral("bench")));
        for (int i = 0; i < 5; ++i) {
            std::string p = box.path("doc" + std::to_string(i) + ".pdf");
            ulvtest::writeFile(p, "%PDF-1.4\n");
            attachments.push_back(QString::fromStdString(p));
        }
        keeper = create();
    }
    QDBusMessage call(const QString& path, const QString& iface, const QString& method, const QVariantList& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.ulv.Bxfaxapi"), path, iface, method);
        m.setArguments(args);
        return conn->call(m);
    }
    QString create() {
        QDBusMessage r = call(QStringLiteral("/org/ulv/Bxfaxapi"), QStringLiteral("org.ulv.Bxfaxapi"),
                              QStringLiteral("CreateApplication"));
        return r.arguments().isEmpty() ? QString() : r.arguments().first().value<QDBusObjectPath>().path();
    }
};

World& world() {
    static World w;
    return w;
}

const QString kApp = QStringLiteral("org.ulv.Bxfaxapi.Application");

void BM_FaxCycle(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        QString o = w.create();
        for (int i = 0; i < 3; ++i)
            w.call(o, kApp, QStringLiteral("addrecipient"),
                   {QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Lee AB"), QStringLiteral("Sales"),
                    QStringLiteral("012345%1").arg(i), QString(), QStringLiteral("ann@lee.example")});
        for (const auto& a : w.attachments) w.call(o, kApp, QStringLiteral("addattachment"), {a});
        QDBusMessage sent = w.call(o, kApp, QStringLiteral("sendfax"));
        if (sent.arguments().isEmpty() || !sent.arguments().first().toBool()) state.SkipWithError("sendfax failed");
        w.call(o, kApp, QStringLiteral("Release"));
    }
    w.gw.clearCalls();
}
BENCHMARK(BM_FaxCycle)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_PeerPing(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) w.call(QStringLiteral("/org/ulv/Bxfaxapi"), QStringLiteral("org.freedesktop.DBus.Peer"),
                                QStringLiteral("Ping"));
}
BENCHMARK(BM_PeerPing)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_LiveObjects(benchmark::State& state) {
    World& w = world();
    std::vector<QString> live;
    for (auto _ : state)
        for (int i = 0; i < 200; ++i) {
            QString o = w.create();
            w.call(o, kApp, QStringLiteral("addrecipient"),
                   {QStringLiteral("Ann"), QStringLiteral("Lee"), QString(), QString(), QStringLiteral("0123"),
                    QString(), QString()});
            live.push_back(o);
        }
    pid_t pid = w.bus->ownerPid("org.ulv.Bxfaxapi");
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    double rssKb = 0;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) rssKb = std::stod(line.substr(6));
    state.counters["rss_mb"] = rssKb / 1024.0;
    for (const auto& o : live) w.call(o, kApp, QStringLiteral("Release"));
}
BENCHMARK(BM_LiveObjects)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
