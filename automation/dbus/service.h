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
// - Only this user's connections are served (callergate.h): every call of
//   another uid gets org.freedesktop.DBus.Error.AccessDenied before its
//   arguments are read (a session bus may admit other users: shared,
//   containerised or TCP buses). An object made by CreateApplication serves
//   only the connection that made it; a detached one any connection of this
//   user.
// - The print hand-over: set-up makes this program the job starter's client
//   program (printhandover.h) for as long as any object holds a set-up;
//   HandOver(path) gives an accepted file to the oldest waiting object and
//   ends its wait; a wait is a delayed reply that never blocks the event
//   loop.
// - A call that may show a window (about, addattachment("open.dlg.")) runs
//   after the bus's turn, with the reply sent when it returns, so that the
//   bus is served inside the window's own event loop: other callers' calls,
//   other objects' calls and the hand-over go on while a box shows.
// - sendfax runs off the bus loop, on the sending thread (sendqueue.h), and
//   is answered when the gateway is done: the bus is served meanwhile,
//   however long the gateway takes. Sends run one at a time in their order,
//   whichever object they come from (a gateway module is the process's);
//   their boxes and dialog 102 show on the main thread (mainthreadui.h).
//   A caller gone meanwhile gets no answer; its object goes after the send.
// - Until such a call returns, the later calls of its caller and the calls
//   on its object wait (callergate.h): a second sendfax, an attachment
//   added or removed, a property set run after it, so that nothing changes
//   the object under the gateway. A printed file handed over for the object
//   meanwhile is taken at once and given to it then (to the next waiting
//   object or the saved client program, when the object goes with its
//   client meanwhile), and its idle time does not run. Boxes nest: a box
//   opened over another returns first.
// - The process quits 5 s after its last object is gone, 30 s after a start
//   that made none, and when its bus connection is lost; a send still
//   running then gets 5 s, after which the process ends under it.
#pragma once

#include <systemd/sd-bus.h>

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bxfaxapi/automationobject.h"
#include "bxfaxapi/printhandover.h"
#include "busloop.h"
#include "callergate.h"
#include "mainthreadui.h"
#include "sendqueue.h"

namespace bxfaxapi {

class CApplicationObject;

inline constexpr const char* kServicePath = "/org/ulv/Bxfaxapi";
inline constexpr const char* kServiceInterface = "org.ulv.Bxfaxapi";
inline constexpr const char* kApplicationInterface = "org.ulv.Bxfaxapi.Application";
inline constexpr int kPrintWaitMs = 120000;
inline constexpr int kLastObjectExitMs = 5000;
inline constexpr int kNoObjectExitMs = 30000;
inline constexpr unsigned kMaxIdleSeconds = 3600;
// What a running send gets when the service ends.
inline constexpr int kSendEndMs = 5000;
inline constexpr const char* kOtherConnectionRefused = "the object serves only the connection that created it";

class CAutomationService : public QObject {
    Q_OBJECT

public:
    CAutomationService(BusLoop& loop, const ApiEnvironment& env, const ApiTexts& texts, IApiUi& ui,
                       const std::u16string& selfPath, QObject* parent = nullptr);
    ~CAutomationService() override;

    // Admits this user's callers, exports the factory and takes the bus name;
    // false when any fails, with the reason in `failure` (when another
    // connection holds the name: its unique name, uid and, if the bus says,
    // process id).
    bool start(std::string& failure);
    BusLoop& loop() { return loop_; }

    // The print commands of addattachment, for the objects.
    bool setupPrintWait(CApplicationObject* object, bool first);
    bool closePrintWait(CApplicationObject* object);
    // Unexports and deletes the object (its temporary files go); an object
    // inside a call that runs after the turn goes when that call returns.
    void release(CApplicationObject* object);
    // Runs `work` (which replies to `call`) after the bus's turn, for a call
    // that may show a window; returns what the handler returns.
    using Work = std::function<int(CApplicationObject& object, sd_bus_message* call)>;
    int runAfterTurn(CApplicationObject* object, sd_bus_message* call, Work work);
    // Runs `send` on the sending thread and answers `call` with its result
    // when it returns; returns what the handler returns.
    using Send = std::function<bool(CAutomationObject& object)>;
    int runOffLoop(CApplicationObject* object, sd_bus_message* call, Send send);
    std::size_t objectCount() const { return objects_.size(); }

    // The factory's methods, as the bus calls them.
    static int onCreateApplication(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int onCreateDetachedApplication(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int onHandOver(sd_bus_message* call, void* userdata, sd_bus_error* error);

private:
    int answerCreated(sd_bus_message* call, CApplicationObject* object, sd_bus_error* error);
    bool handOver(const std::string& path);
    // The file attached to the object, its waits answered.
    void give(CApplicationObject* object, const std::string& file, HandedFile kind, bool first);
    // A call that runs after the turn or off the loop begins (its caller
    // and object busy; the caller's name returned) or returned.
    std::string callBegins(CApplicationObject* object, sd_bus_message* call);
    void callReturned(std::uint64_t serial, const std::string& caller);
    // Whether a call must wait for a call running after the turn.
    bool mustWait(sd_bus_message* call) const;
    CApplicationObject* objectAt(const char* path) const;
    void finishRelease(CApplicationObject* object);
    CApplicationObject* create(const std::string& owner, unsigned idleSeconds);
    void ownerGone(const std::string& uniqueName);
    void dropSetup(CApplicationObject* object);
    void scheduleExit(int ms);
    // Who holds the service's name, for the failure text.
    std::string nameHolder();

    BusLoop& loop_;
    BusLoop questions_;  // the gate's questions to the bus
    CallerGate gate_;
    ApiEnvironment env_;
    const ApiTexts& texts_;
    IApiUi& ui_;
    MainThreadUi objectsUi_;  // the objects' windows, from either thread
    std::u16string self_;
    sd_bus_slot* factory_ = nullptr;
    std::map<std::uint64_t, CApplicationObject*> objects_;  // by serial: oldest first
    std::set<CApplicationObject*> setupHolders_;
    // The callers whose call runs after the turn.
    std::set<std::string> busyCallers_;
    // Printed files taken for an object inside such a call, in their order.
    struct Handed {
        std::string file;
        HandedFile kind;
        bool first;
    };
    std::map<std::uint64_t, std::vector<Handed>> handedLater_;
    QTimer exitTimer_;
    std::uint64_t nextSerial_ = 1;
    SendQueue sends_;  // last: gone first, while what the sends use is still there
};

}  // namespace bxfaxapi
