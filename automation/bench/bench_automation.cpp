// The automation service on a private bus, against the bus's own round trip:
//   BM_FaxCycle  CreateApplication, 3 recipients, 5 attachments, sendfax
//                through the test gateway, Release
//   BM_PeerPing  org.freedesktop.DBus.Peer.Ping to the same service
//   BM_LiveObjects  the service's resident memory with 200 live objects
//                (counter rss_mb)
//   BM_CallBesideFlood  another user floods the service: four connections of
//                `nobody` send HandOver with a 30 MiB string again and again;
//                one call of this user per iteration (time: its latency;
//                counters p50_ms, p90_ms, max_ms), on its connection
//                (own_connection), on a new connection each (new_connection,
//                as every gdbus call is) and, for the bus alone, GetId to the
//                bus on its connection (bus_alone); how many flood calls were
//                refused per second, the CPU time that the bus and the
//                service spent per refused call, and the service's resident
//                memory now and at its peak (rss_mb, peak_rss_mb). Needs
//                root and setpriv.
// Run: build/benchmarks/bench_bxfaxapi (1,000 iterations of each; 50 beside
// the flood).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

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
        // Other users may connect: the flood's senders are `nobody`.
        bus = std::make_unique<PrivateBus>(box, true);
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

// A field of /proc/<pid>/status in MiB.
double statusMb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0;
}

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
    state.counters["rss_mb"] = statusMb(w.bus->ownerPid("org.ulv.Bxfaxapi"), "VmRSS");
    for (const auto& o : live) w.call(o, kApp, QStringLiteral("Release"));
}
BENCHMARK(BM_LiveObjects)->Iterations(1)->Unit(benchmark::kMillisecond);

// Seconds of CPU time (user and system) the process has used.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Another user's flood: four senders as `nobody` (pyclient.py flood 30),
// running from their first refusals until the end of the benchmarks.
struct Flood {
    std::vector<std::unique_ptr<Background>> senders;
    std::string unavailable;
    QString detached;  // an object that new connections may call

    explicit Flood(World& w) {
        if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
            unavailable = "needs root and setpriv to flood as the user nobody";
            return;
        }
        QDBusMessage r = w.call(QStringLiteral("/org/ulv/Bxfaxapi"), QStringLiteral("org.ulv.Bxfaxapi"),
                                QStringLiteral("CreateDetachedApplication"), {QVariant::fromValue(3600u)});
        if (!r.arguments().isEmpty()) detached = r.arguments().first().value<QDBusObjectPath>().path();
        const std::string script = w.box.path("pyclient.py");
        ulvtest::writeFile(script, ulvtest::readFile(std::string(ULV_AUTOMATION_TESTS) + "/pyclient.py"));
        chmod(script.c_str(), 0644);
        for (int i = 0; i < 4; ++i)
            senders.push_back(std::make_unique<Background>(
                std::vector<std::string>{"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                         "/usr/bin/python3", script, "flood", "30"},
                w.box.path("flood" + std::to_string(i) + ".out")));
        for (auto& s : senders)
            if (!s->waitForOutput("refused\n", 120)) unavailable = "the flood was not refused: " + s->output();
    }
    std::size_t refused() const {
        std::size_t n = 0;
        for (const auto& s : senders) {
            const std::string out = s->output();
            for (std::size_t at = out.find("refused\n"); at != std::string::npos; at = out.find("refused\n", at + 1))
                ++n;
        }
        return n;
    }
};

Flood& flood() {
    static Flood f(world());
    return f;
}

enum class Caller { OwnConnection, NewConnection, BusAlone };

void BM_CallBesideFlood(benchmark::State& state, Caller caller) {
    World& w = world();
    Flood& f = flood();
    if (!f.unavailable.empty()) {
        state.SkipWithError(f.unavailable.c_str());
        return;
    }
    const pid_t service = w.bus->ownerPid("org.ulv.Bxfaxapi"), daemon = w.bus->daemonPid();
    const std::size_t refusedBefore = f.refused();
    const double serviceCpu = cpuSeconds(service), daemonCpu = cpuSeconds(daemon);
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> latencies;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QDBusMessage reply;
        if (caller == Caller::OwnConnection) {
            reply = w.call(w.keeper, kApp, QStringLiteral("getattachmentcount"));
        } else if (caller == Caller::NewConnection) {
            const QString name = QStringLiteral("fresh%1").arg(++n);
            QDBusConnection fresh = QDBusConnection::connectToBus(QString::fromStdString(w.bus->address()), name);
            QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.ulv.Bxfaxapi"), f.detached, kApp,
                                                            QStringLiteral("getattachmentcount"));
            reply = fresh.call(m);
            QDBusConnection::disconnectFromBus(name);
        } else {
            reply = w.conn->call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                                QStringLiteral("/org/freedesktop/DBus"),
                                                                QStringLiteral("org.freedesktop.DBus"),
                                                                QStringLiteral("GetId")));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000.0);
        if (reply.type() != QDBusMessage::ReplyMessage) state.SkipWithError(reply.errorMessage().toUtf8().constData());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // calls spread over the flood
    }
    std::sort(latencies.begin(), latencies.end());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double refused = static_cast<double>(f.refused() - refusedBefore);
    state.counters["p50_ms"] = latencies[latencies.size() / 2];
    state.counters["p90_ms"] = latencies[latencies.size() * 9 / 10];
    state.counters["max_ms"] = latencies.back();
    state.counters["refused_per_s"] = refused / elapsed;
    if (refused > 0) {
        state.counters["bus_cpu_ms_per_refused"] = (cpuSeconds(daemon) - daemonCpu) * 1000.0 / refused;
        state.counters["service_cpu_ms_per_refused"] = (cpuSeconds(service) - serviceCpu) * 1000.0 / refused;
    }
    state.counters["rss_mb"] = statusMb(service, "VmRSS");
    state.counters["peak_rss_mb"] = statusMb(service, "VmHWM");
}
BENCHMARK_CAPTURE(BM_CallBesideFlood, own_connection, Caller::OwnConnection)
    ->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CallBesideFlood, new_connection, Caller::NewConnection)
    ->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CallBesideFlood, bus_alone, Caller::BusAlone)
    ->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
