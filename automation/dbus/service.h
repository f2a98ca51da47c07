// The automation service on the session bus: the factory object
// /org/ulv/Bxfaxapi (interface org.ulv.Bxfaxapi) and one exported
// CApplicationObject per automation object, all in one process.
//
// - CreateApplication binds the new object to the calling connection: it is
//   released by its Release or as soon as that connection leaves the bus.
//   CreateDetachedApplication(idle) makes one for callers whose every call
//   is a new connection (shell scripts): released by Release or after idle
//   seconds (1 to 3600) without a call. Object paths
//   /org/ulv/Bxfaxapi/Application/<n> are never reused.
// - Only this user's connections are served: every call of another uid, on
//   the factory or an object, gets org.freedesktop.DBus.Error.AccessDenied
//   (a session bus may admit other users: shared, containerised or TCP
//   buses). An object made by CreateApplication serves only the connection
//   that made it; a detached one any connection of this user.
// - The print hand-over: set-up makes this program the job starter's client
//   program (printhandover.h) for as long as any object holds a set-up;
//   HandOver(path) gives an accepted file
//   to the oldest waiting object and ends its wait; a wait is a delayed
//   reply that never blocks the event loop.
// - The process quits 5 s after its last object is gone, 30 s after a start
//   that made none, and when its bus connection is lost.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>

#include <map>
#include <set>

#include "bxfaxapi/automationobject.h"

namespace bxfaxapi {

class CApplicationObject;

inline constexpr const char* kServicePath = "/org/ulv/Bxfaxapi";
inline constexpr const char* kServiceInterface = "org.ulv.Bxfaxapi";
inline constexpr const char* kApplicationInterface = "org.ulv.Bxfaxapi.Application";
inline constexpr int kPrintWaitMs = 120000;
inline constexpr int kLastObjectExitMs = 5000;
inline constexpr int kNoObjectExitMs = 30000;
inline constexpr unsigned kMaxIdleSeconds = 3600;
inline constexpr std::size_t kMaxKnownCallers = 4096;
inline constexpr const char* kOtherUserRefused = "the automation service serves only its own user";
inline constexpr const char* kOtherConnectionRefused = "the object serves only the connection that created it";

class CAutomationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.ulv.Bxfaxapi")

public:
    CAutomationService(const QDBusConnection& bus, const ApiEnvironment& env, const ApiTexts& texts, IApiUi& ui,
                       const std::u16string& selfPath, QObject* parent = nullptr);
    ~CAutomationService() override;

    // Exports the factory and takes the bus name; false when either fails.
    bool start();
    QDBusConnection& bus() { return bus_; }

    // The print commands of addattachment, for the objects.
    bool setupPrintWait(CApplicationObject* object, bool first);
    bool closePrintWait(CApplicationObject* object);
    // Unexports and deletes the object (its temporary files go).
    void release(CApplicationObject* object);
    std::size_t objectCount() const { return objects_.size(); }
    // Whether the connection with this unique name is of this user (asked
    // of the bus once per name: unique names are never reused on a bus).
    bool isOwnUser(const QString& sender);

public Q_SLOTS:
    QDBusObjectPath CreateApplication();
    QDBusObjectPath CreateDetachedApplication(uint idleSeconds);
    bool HandOver(const QString& path);

private:
    // A call from another user gets AccessDenied; false then.
    bool admitCaller();
    CApplicationObject* create(const QString& owner, uint idleSeconds);
    void ownerGone(const QString& service);
    void dropSetup(CApplicationObject* object);
    void scheduleExit(int ms);

    QDBusConnection bus_;
    ApiEnvironment env_;
    const ApiTexts& texts_;
    IApiUi& ui_;
    std::u16string self_;
    std::map<quint64, CApplicationObject*> objects_;  // by serial: oldest first
    std::set<CApplicationObject*> setupHolders_;
    std::set<QString> watched_;  // callers whose departure releases their objects
    std::map<QString, bool> ownUser_;  // the bus's answer per unique name
    QDBusServiceWatcher watcher_;
    QTimer exitTimer_;
    QTimer connectionCheck_;
    quint64 nextSerial_ = 1;
};

}  // namespace bxfaxapi
