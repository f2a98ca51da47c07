// bxfaxapi: the automation service.
//   bxfaxapi -automation   serves org.ulv.Bxfaxapi on the session bus (how
//                          the bus starts it)
//   bxfaxapi -uninstall    removes the per-user activation file
//   bxfaxapi [path]        writes the activation file; with a path (the job
//                          starter's printed file) hands it to the waiting
//                          object, or else on to the saved client program
// Without a session bus: text 100 on stderr, exit 1. Otherwise every start
// but the service's ends with 0 and shows no window, unless the activation
// file could not be written or removed (then 1, the reason on stderr).
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bxfaxapi/apitexts.h"
#include "bxfaxapi/apiui.h"
#include "bxfaxapi/printhandover.h"
#include "bxfaxapi/registration.h"
#include "busloop.h"
#include "qtapiui.h"
#include "service.h"
#include "termination.h"
#include "uikit/display.h"
#include "ulvhlps/options.h"
#include "w32/folders.h"
#include "w32/process.h"
#include "w32/text.h"

namespace {

std::string selfPath() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return w32::folders::programFolder() + "/bxfaxapi";
    return std::string(buffer, static_cast<std::size_t>(n));
}

bool isServeSwitch(const char* arg) {
    std::string a = arg;
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) return false;
    for (auto& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return a.substr(1) == "automation" || a.substr(1) == "embedding";
}

// A service started by the bus finds it in the starter's address.
void adoptStarterBus() {
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* starter = std::getenv("DBUS_STARTER_ADDRESS");
    const char* type = std::getenv("DBUS_STARTER_BUS_TYPE");
    if ((!session || !*session) && starter && *starter && type && std::string(type) == "session")
        setenv("DBUS_SESSION_BUS_ADDRESS", starter, 1);
}

void busMissing(const bxfaxapi::ApiTexts& texts) {
    std::fprintf(stderr, "%s\n", w32::text::utf16ToUtf8(texts.text(bxfaxapi::ids::kOleInitFailed)).c_str());
}

// The connection that holds the service's name, when it is of this user;
// empty otherwise. On a bus that admits other users another uid may take the
// name while this user's service is not running: that holder is no service.
QString ownService(QDBusConnection& bus) {
    const QString name = QString::fromLatin1(bxfaxapi::kServiceName);
    QDBusReply<QString> owner = bus.interface()->serviceOwner(name);
    if (!owner.isValid() || owner.value().isEmpty()) return {};
    QDBusReply<uint> uid = bus.interface()->serviceUid(owner.value());
    if (!uid.isValid()) return {};
    if (uid.value() != getuid()) {
        std::fprintf(stderr, "bxfaxapi: %s is held by uid %u, not by this user: it counts as no service\n",
                     bxfaxapi::kServiceName, uid.value());
        return {};
    }
    return owner.value();
}

// The printed file goes to the waiting object, or else to the saved client
// program, so that a print is never lost.
void handOver(QDBusConnection& bus, bool busUp, const std::string& path, const std::u16string& self) {
    bool taken = false;
    // Called by its unique name, so that the name cannot change hands between
    // the check and the call.
    const QString service = busUp ? ownService(bus) : QString();
    if (!service.isEmpty()) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(bxfaxapi::kServicePath),
                                                           QString::fromLatin1(bxfaxapi::kServiceInterface),
                                                           QStringLiteral("HandOver"));
        call.setAutoStartService(false);
        call << QString::fromStdString(path);
        QDBusReply<bool> reply = bus.call(call, QDBus::Block, 25000);
        taken = reply.isValid() && reply.value();
    } else {
        // No service: nobody waits any more, the old client program returns.
        bxfaxapi::restoreClient();
    }
    if (taken) return;
    std::u16string client = bxfaxapi::savedClient(self);
    if (client.empty() || !bxfaxapi::startClient(client, path))
        std::fprintf(stderr, "bxfaxapi: no program takes the printed file %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    adoptStarterBus();
    const std::string self = selfPath();
    const std::u16string self16 = w32::text::utf8ToUtf16(self);
    bxfaxapi::ApiTexts texts;
    texts.load(w32::folders::programFolder());

    bool serve = false;
    for (int i = 1; i < argc; ++i) serve = serve || isServeSwitch(argv[i]);
    const bool uninstall =
        ulvhlps::hlp_options::hascommandlineswitchw(w32::GetCommandLineW(), u"uninstall", 0) == 1;

    if (serve) {
        const bool windows = uikit::displayAnswers();
        std::unique_ptr<QCoreApplication> app;
        if (windows) {
            auto gui = std::make_unique<QApplication>(argc, argv);
            // The service lives on while no window is open.
            gui->setQuitOnLastWindowClosed(false);
            app = std::move(gui);
        } else
            app = std::make_unique<QCoreApplication>(argc, argv);
        // Ended by a signal, the service still removes its objects' files.
        bxfaxapi::TerminationWatch termination;
        QObject::connect(&termination, &bxfaxapi::TerminationWatch::terminated, [] { QCoreApplication::quit(); });
        termination.install();
        bxfaxapi::BusLoop bus;
        if (!bus.open()) {
            busMissing(texts);
            return 1;
        }
        bxfaxapi::ConsoleApiUi console;
        std::unique_ptr<bxfaxapi::QtApiUi> qtUi;
        if (windows) qtUi = std::make_unique<bxfaxapi::QtApiUi>(texts);
        bxfaxapi::IApiUi& ui = qtUi ? static_cast<bxfaxapi::IApiUi&>(*qtUi) : console;
        bxfaxapi::ApiEnvironment env{w32::folders::programFolder(), w32::folders::userTemp()};
        bxfaxapi::CAutomationService service(bus, env, texts, ui, self16);
        std::string failure;
        if (!service.start(failure)) {
            std::fprintf(stderr, "bxfaxapi: the service %s could not be registered on the session bus: %s\n",
                         bxfaxapi::kServiceName, failure.c_str());
            return 1;
        }
        return app->exec();
    }

    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool busUp = bus.isConnected();
    if (uninstall) {
        if (!busUp) {
            busMissing(texts);
            return 1;
        }
        std::string why;
        if (!bxfaxapi::removeActivationFile(&why)) {
            std::fprintf(stderr, "bxfaxapi: %s could not be removed: %s\n", bxfaxapi::activationFilePath().c_str(),
                         why.c_str());
            return 1;
        }
        return 0;
    }
    // A file that could not be written ends the run non-zero (after the
    // hand-over, which does not need it).
    std::string notWritten;
    const bool written = !busUp || bxfaxapi::writeActivationFile(self, &notWritten);
    if (!written)
        std::fprintf(stderr, "bxfaxapi: %s could not be written%s%s\n", bxfaxapi::activationFilePath().c_str(),
                     notWritten.empty() ? "" : ": ", notWritten.c_str());
    struct stat st {};
    if (argc == 2 && lstat(argv[1], &st) == 0) handOver(bus, busUp, argv[1], self16);
    if (!busUp) {
        busMissing(texts);
        return 1;
    }
    return written ? 0 : 1;
}
