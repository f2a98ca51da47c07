#include "service.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>

#include "applicationobject.h"
#include "bxfaxapi/printhandover.h"
#include "bxfaxapi/registration.h"
#include "ulvhlps/completefile.h"
#include "w32/text.h"

namespace bxfaxapi {

CAutomationService::CAutomationService(const QDBusConnection& bus, const ApiEnvironment& env, const ApiTexts& texts,
                                       IApiUi& ui, const std::u16string& selfPath, QObject* parent)
    : QObject(parent), bus_(bus), env_(env), texts_(texts), ui_(ui), self_(selfPath) {
    watcher_.setConnection(bus_);
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &CAutomationService::ownerGone);
    exitTimer_.setSingleShot(true);
    exitTimer_.setTimerType(Qt::PreciseTimer);
    connect(&exitTimer_, &QTimer::timeout, this, [] { QCoreApplication::quit(); });
    connectionCheck_.setInterval(1000);
    connect(&connectionCheck_, &QTimer::timeout, this, [this] {
        if (!bus_.isConnected()) QCoreApplication::quit();
    });
}

CAutomationService::~CAutomationService() {
    auto objects = objects_;
    for (auto& [serial, object] : objects) release(object);
}

bool CAutomationService::start() {
    if (!bus_.isConnected()) return false;
    if (!bus_.registerObject(QString::fromLatin1(kServicePath), this, QDBusConnection::ExportAllSlots)) return false;
    if (!bus_.registerService(QString::fromLatin1(kServiceName))) return false;
    // What conversions of a service killed meanwhile left (none while
    // another conversion into the folder is at work).
    ulvhlps::removeunfinishedfiles(env_.tempFolder, kUnfinishedPrefix);
    scheduleExit(kNoObjectExitMs);
    connectionCheck_.start();
    return true;
}

void CAutomationService::scheduleExit(int ms) { exitTimer_.start(ms); }

CApplicationObject* CAutomationService::create(const QString& owner, uint idleSeconds) {
    auto* object = new CApplicationObject(*this, nextSerial_++, owner, idleSeconds, env_, texts_, ui_);
    // The adaptor serves the properties interface; the properties are
    // exported for introspection.
    if (!bus_.registerObject(object->path(), object,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                 QDBusConnection::ExportAdaptors)) {
        delete object;
        return nullptr;
    }
    objects_[object->serial()] = object;
    if (!owner.isEmpty() && watched_.insert(owner).second) {
        // A caller stays watched until it leaves the bus, so that its next
        // objects cost no further calls to the bus.
        watcher_.addWatchedService(owner);
        // The caller may have left before the watch was set up.
        if (!bus_.interface()->isServiceRegistered(owner).value()) {
            QMetaObject::invokeMethod(this, [this, owner] { ownerGone(owner); }, Qt::QueuedConnection);
        }
    }
    exitTimer_.stop();
    return object;
}

bool CAutomationService::isOwnUser(const QString& sender) {
    auto known = ownUser_.find(sender);
    if (known != ownUser_.end()) return known->second;
    QDBusReply<uint> uid = bus_.interface()->serviceUid(sender);
    const bool own = uid.isValid() && uid.value() == getuid();
    // Callers that are gone leave their answer behind: keep the table small.
    if (ownUser_.size() >= kMaxKnownCallers) ownUser_.clear();
    ownUser_.emplace(sender, own);
    return own;
}

bool CAutomationService::admitCaller() {
    if (!calledFromDBus() || isOwnUser(message().service())) return true;
    sendErrorReply(QDBusError::AccessDenied, QString::fromLatin1(kOtherUserRefused));
    return false;
}

QDBusObjectPath CAutomationService::CreateApplication() {
    if (!admitCaller()) return {};
    CApplicationObject* object = create(calledFromDBus() ? message().service() : QString(), 0);
    if (!object) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("the object could not be exported"));
        return {};
    }
    return QDBusObjectPath(object->path());
}

QDBusObjectPath CAutomationService::CreateDetachedApplication(uint idleSeconds) {
    if (!admitCaller()) return {};
    if (idleSeconds == 0) idleSeconds = 1;
    if (idleSeconds > kMaxIdleSeconds) idleSeconds = kMaxIdleSeconds;
    CApplicationObject* object = create(QString(), idleSeconds);
    if (!object) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("the object could not be exported"));
        return {};
    }
    return QDBusObjectPath(object->path());
}

void CAutomationService::release(CApplicationObject* object) {
    auto it = objects_.find(object->serial());
    if (it == objects_.end()) return;
    objects_.erase(it);
    bus_.unregisterObject(object->path());
    dropSetup(object);
    object->abandonWaits();
    // The files go before Release answers; the object itself goes later,
    // since this may run inside one of its own calls.
    object->core().reset(false);
    object->deleteLater();
    if (objects_.empty()) scheduleExit(kLastObjectExitMs);
}

void CAutomationService::ownerGone(const QString& service) {
    if (watched_.erase(service)) watcher_.removeWatchedService(service);
    std::vector<CApplicationObject*> gone;
    for (auto& [serial, object] : objects_)
        if (object->owner() == service) gone.push_back(object);
    for (auto* object : gone) release(object);
}

bool CAutomationService::setupPrintWait(CApplicationObject* object, bool first) {
    if (!switchClientToSelf(self_)) return false;
    setupHolders_.insert(object);
    object->core().waiting = true;
    if (first) object->core().insertFirst = true;
    return true;
}

bool CAutomationService::closePrintWait(CApplicationObject* object) {
    // An object that closed takes no more printed files.
    object->core().waiting = false;
    object->core().insertFirst = false;
    if (!setupHolders_.erase(object)) return false;
    return setupHolders_.empty() ? restoreClient() : true;
}

void CAutomationService::dropSetup(CApplicationObject* object) {
    if (setupHolders_.erase(object) && setupHolders_.empty()) restoreClient();
}

bool CAutomationService::HandOver(const QString& path) {
    if (!calledFromDBus() || !admitCaller()) return false;
    std::string file = path.toStdString();
    HandedFile kind = classifyHandedFile(file, getuid(), env_.tempFolder, userSpoolFolder());
    if (kind == HandedFile::Refused) return false;
    for (auto& [serial, object] : objects_) {
        if (!object->core().waiting) continue;
        std::u16string wide = w32::text::utf8ToUtf16(file);
        object->takePrintedFile(wide);
        // A printed-job file from the spool folder is gone once it was converted.
        if (kind == HandedFile::PrintedJob) {
            const auto& list = object->core().attachments();
            bool attachedItself = false;
            for (const auto& a : list) attachedItself = attachedItself || a == wide;
            if (!attachedItself) unlink(file.c_str());
        }
        return true;
    }
    return false;
}

}  // namespace bxfaxapi
