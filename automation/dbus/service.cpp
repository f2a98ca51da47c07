/*
 * Exports the factory and the automation objects on the bus and keeps track of which of them is
 * inside a call. A call passes the gate first, which asks mustWait(); the factory's handlers then
 * make objects, which live in objects_ by serial. A long call is marked by callBegins(), runs
 * through runAfterTurn() or runOffLoop(), and ends in callReturned(), which clears the marks,
 * delivers printed files kept meanwhile and lets held calls go on. The busy mark is what
 * release(), handOver() and mustWait() go by: while it is set, an object is neither taken away nor
 * changed.
 */
#include "service.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "applicationobject.h"
#include "bxfaxapi/registration.h"
#include "ulvhlps/completefile.h"
#include "w32/text.h"

namespace bxfaxapi {
namespace {

// With this flag sd-bus makes no privilege check of its own before a handler; which callers get
// that far is the gate's decision.
constexpr std::uint64_t kUnprivileged = SD_BUS_VTABLE_UNPRIVILEGED;

// A handler that answered says so, so that the bus layer adds nothing.
int answered(int r) { return r < 0 ? r : 1; }

constexpr const char* kObjectPrefix = "/org/ulv/Bxfaxapi/Application/";

// The handlers are static; each gets the service back as userdata, the `this` that start() passes
// with the table.
const sd_bus_vtable kFactoryVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("CreateApplication", "", "o", &CAutomationService::onCreateApplication, kUnprivileged),
    SD_BUS_METHOD("CreateDetachedApplication", "u", "o", &CAutomationService::onCreateDetachedApplication,
                  kUnprivileged),
    SD_BUS_METHOD("HandOver", "s", "b", &CAutomationService::onHandOver, kUnprivileged),
    SD_BUS_VTABLE_END,
};

}  // namespace

CAutomationService::CAutomationService(BusLoop& loop, const ApiEnvironment& env, const ApiTexts& texts, IApiUi& ui,
                                       const std::u16string& selfPath, QObject* parent)
    : QObject(parent),
      loop_(loop),
      gate_(loop, questions_, getuid()),
      env_(env),
      texts_(texts),
      ui_(ui),
      objectsUi_(ui, this),
      self_(selfPath),
      sends_(this) {
    gate_.onConnectionGone = [this](const std::string& name) { ownerGone(name); };
    // False holds a call back until gate_.resume(), so whatever makes mustWait() true must end in
    // callReturned().
    gate_.mayPass = [this](sd_bus_message* call) { return !mustWait(call); };
    exitTimer_.setSingleShot(true);
    // A coarse timer may be off by up to 5 percent, 1.5 s of the 30 s.
    exitTimer_.setTimerType(Qt::PreciseTimer);
    connect(&exitTimer_, &QTimer::timeout, this, [] { QCoreApplication::quit(); });
    connect(&loop_, &BusLoop::disconnected, this, [] { QCoreApplication::quit(); });
    connect(&questions_, &BusLoop::disconnected, this, [] { QCoreApplication::quit(); });
}

CAutomationService::~CAutomationService() {
    // The event loop has ended. A send still running uses its object: after
    // its bound the process ends here instead of taking the object away,
    // the files of every other object removed first.
    objectsUi_.close();
    // True also means that no send will start any more, so the objects below can go.
    if (!sends_.finish(std::chrono::milliseconds(kSendEndMs))) {
        // _Exit() runs no destructors, so the temporary files must be deleted here. Busy objects
        // are passed over because the running send may be reading theirs.
        for (auto& [serial, object] : objects_)
            if (!object->busy()) object->core().reset(false);
        // _Exit() does not write out buffered output either, hence the flush before it.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    // A copy, because release() erases from objects_ and would invalidate the iterator of a loop
    // over the map itself.
    auto objects = objects_;
    // No event loop is left to run callReturned(); with the mark still set, release() would only
    // note `going` and the object would stay.
    for (auto& [serial, object] : objects) object->setBusy(false);
    for (auto& [serial, object] : objects) release(object);
    sd_bus_slot_unref(factory_);
}

// The order matters: the gate, then the factory, then the name. A client that sees the name can
// call at once and must find the factory exported and the gate in place. The first failure ends
// the start with its text in `failure`.
bool CAutomationService::start(std::string& failure) {
    sd_bus* bus = loop_.bus();
    if (!questions_.open()) {
        failure = "a second connection to the bus failed";
        return false;
    }
    questions_.start();
    // The gate stands before anything can call.
    if (!gate_.install()) {
        failure = "the bus refused the service's filter";
        return false;
    }
    if (sd_bus_add_object_vtable(bus, &factory_, kServicePath, kServiceInterface, kFactoryVtable, this) < 0) {
        failure = "the factory object could not be exported";
        return false;
    }
    // Without the queue flag a name held by another connection fails at once with -EEXIST instead
    // of waiting for it to come free.
    const int r = sd_bus_request_name(bus, kServiceName, 0);
    if (r < 0) {
        failure = r == -EEXIST ? nameHolder() : std::string(std::strerror(-r));
        return false;
    }
    // What conversions of a service killed meanwhile left (none while
    // another conversion into the folder is at work).
    ulvhlps::removeunfinishedfiles(env_.tempFolder, kUnfinishedPrefix);
    scheduleExit(kNoObjectExitMs);
    loop_.start();
    return true;
}

// Each part is added only when the bus supplies it, so the text may read "the name is held by
// :1.42 of uid 1000, pid 4321", or stop after any part. The unique name belongs to the credentials
// and is copied before they are released.
std::string CAutomationService::nameHolder() {
    sd_bus_creds* creds = nullptr;
    // The bus knows the holder's uid as the effective one of its connection.
    const std::uint64_t mask = SD_BUS_CREDS_UNIQUE_NAME | SD_BUS_CREDS_UID | SD_BUS_CREDS_EUID | SD_BUS_CREDS_PID;
    if (sd_bus_get_name_creds(loop_.bus(), kServiceName, mask, &creds) < 0) return "another connection holds the name";
    std::string text = "the name is held by";
    const char* unique = nullptr;
    if (sd_bus_creds_get_unique_name(creds, &unique) >= 0 && unique) text += std::string(" ") + unique;
    uid_t uid = 0;
    if (sd_bus_creds_get_euid(creds, &uid) >= 0 || sd_bus_creds_get_uid(creds, &uid) >= 0) {
        text += " of uid " + std::to_string(uid);
        if (const passwd* pw = getpwuid(uid)) text += std::string(" (") + pw->pw_name + ")";
    }
    pid_t pid = 0;
    if (sd_bus_creds_get_pid(creds, &pid) >= 0 && pid > 0) text += ", pid " + std::to_string(pid);
    sd_bus_creds_unref(creds);
    return text;
}

void CAutomationService::scheduleExit(int ms) { exitTimer_.start(ms); }

// An empty owner makes a detached object. The serial is used up even when the export fails, so no
// path comes back. Only an exported object enters the map and stops the exit timer.
CApplicationObject* CAutomationService::create(const std::string& owner, unsigned idleSeconds) {
    auto* object = new CApplicationObject(*this, nextSerial_++, owner, idleSeconds, env_, texts_, objectsUi_);
    if (!object->exportOn(loop_.bus())) {
        delete object;
        return nullptr;
    }
    objects_[object->serial()] = object;
    exitTimer_.stop();
    return object;
}

int CAutomationService::answerCreated(sd_bus_message* call, CApplicationObject* object, sd_bus_error* error) {
    if (!object) return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, "the object could not be exported");
    return answered(sd_bus_reply_method_return(call, "o", object->path().c_str()));
}

int CAutomationService::onCreateApplication(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    auto* self = static_cast<CAutomationService*>(userdata);
    const char* sender = sd_bus_message_get_sender(call);
    return self->answerCreated(call, self->create(sender ? sender : "", 0), error);
}

// An idle time out of range is adjusted, not refused: 0 becomes 1 and 7200 becomes 3600. The empty
// owner matches no connection's name, so ownerGone() never picks such an object.
int CAutomationService::onCreateDetachedApplication(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    auto* self = static_cast<CAutomationService*>(userdata);
    std::uint32_t idleSeconds = 0;
    if (int r = sd_bus_message_read(call, "u", &idleSeconds); r < 0) return r;
    if (idleSeconds == 0) idleSeconds = 1;
    if (idleSeconds > kMaxIdleSeconds) idleSeconds = kMaxIdleSeconds;
    return self->answerCreated(call, self->create(std::string(), idleSeconds), error);
}

int CAutomationService::onHandOver(sd_bus_message* call, void* userdata, sd_bus_error*) {
    auto* self = static_cast<CAutomationService*>(userdata);
    const char* path = nullptr;
    if (int r = sd_bus_message_read(call, "s", &path); r < 0) return r;
    // A refused file or the lack of a waiting object is a plain false, not a bus error. sd-bus
    // reads an int for "b", hence 1 or 0.
    return answered(sd_bus_reply_method_return(call, "b", self->handOver(path) ? 1 : 0));
}

// A busy object is only marked here; callReturned() completes the release. An object already out
// of the map is left alone, so a repeated release does nothing.
void CAutomationService::release(CApplicationObject* object) {
    if (!objects_.count(object->serial())) return;
    if (object->busy())
        object->going = true;  // when its call returns
    else
        finishRelease(object);
}

// The object leaves the map first, so that nothing called from the later steps can find it by
// serial or path.
void CAutomationService::finishRelease(CApplicationObject* object) {
    auto it = objects_.find(object->serial());
    if (it == objects_.end()) return;
    objects_.erase(it);
    object->unexport();
    dropSetup(object);
    object->abandonWaits();
    // The files go before Release answers; the object itself goes later,
    // since this may run inside one of its own calls.
    object->core().reset(false);
    object->deleteLater();
    if (objects_.empty()) scheduleExit(kLastObjectExitMs);
}

// For ".../Application/12" this looks up serial 12. strtoull would also take blanks or a sign, so
// the first character must be a digit; "12/x" fails on the rest, and a number too large on errno.
CApplicationObject* CAutomationService::objectAt(const char* path) const {
    const std::size_t prefix = std::strlen(kObjectPrefix);
    if (!path || std::strncmp(path, kObjectPrefix, prefix) != 0) return nullptr;
    const char* digits = path + prefix;
    if (*digits < '0' || *digits > '9') return nullptr;
    char* end = nullptr;
    errno = 0;
    const unsigned long long serial = std::strtoull(digits, &end, 10);
    if (errno != 0 || *end != '\0') return nullptr;
    auto it = objects_.find(serial);
    return it == objects_.end() ? nullptr : it->second;
}

// The caller is checked before the object, so a busy caller's calls to the factory or to its other
// objects wait too, and its calls keep their order.
bool CAutomationService::mustWait(sd_bus_message* call) const {
    const char* sender = sd_bus_message_get_sender(call);
    if (sender && busyCallers_.count(sender)) return true;
    CApplicationObject* object = objectAt(sd_bus_message_get_path(call));
    if (!object || !object->busy()) return false;
    // What reads no state of the object, and the refusal of a caller it does
    // not serve, need not wait.
    const char* interface = sd_bus_message_get_interface(call);
    if (interface && (std::strcmp(interface, "org.freedesktop.DBus.Peer") == 0 ||
                      std::strcmp(interface, "org.freedesktop.DBus.Introspectable") == 0))
        return false;
    return object->owner().empty() || (sender && object->owner() == sender);
}

std::string CAutomationService::callBegins(CApplicationObject* object, sd_bus_message* call) {
    const char* sender = sd_bus_message_get_sender(call);
    std::string caller = sender ? sender : "";
    busyCallers_.insert(caller);
    object->setBusy(true);
    // The handler returns long before the answer is sent; this reference keeps the message alive
    // until the closing lambda drops it.
    sd_bus_message_ref(call);
    return caller;
}

int CAutomationService::runAfterTurn(CApplicationObject* object, sd_bus_message* call, Work work) {
    const std::string caller = callBegins(object, call);
    const std::uint64_t serial = object->serial();
    // The queued call runs from the event loop once the bus handler has returned. It carries the
    // serial, not the pointer, and looks the object up again before use.
    QMetaObject::invokeMethod(
        this,
        [this, serial, caller, call, work = std::move(work)] {
            auto it = objects_.find(serial);
            const int r = it == objects_.end()
                              ? sd_bus_reply_method_errorf(call, SD_BUS_ERROR_UNKNOWN_OBJECT, "the object is gone")
                              : work(*it->second, call);
            if (r < 0) sd_bus_reply_method_errno(call, r, nullptr);
            sd_bus_message_unref(call);
            callReturned(serial, caller);
        },
        Qt::QueuedConnection);
    return 1;  // answered when the work returns
}

int CAutomationService::runOffLoop(CApplicationObject* object, sd_bus_message* call, Send send) {
    const std::string caller = callBegins(object, call);
    const std::uint64_t serial = object->serial();
    // The object stays while it is busy (release waits for the call), and
    // no other call reaches it meanwhile.
    CAutomationObject& core = object->core();
    // Only the send itself runs on the other thread; the reply and the bookkeeping follow in
    // `done` on the main thread, where the maps and sets are used without a lock.
    sends_.post([&core, send = std::move(send)] { return send(core); },
                [this, serial, caller, call](bool result) {
                    // To a caller gone meanwhile the bus delivers nothing.
                    sd_bus_reply_method_return(call, "b", result ? 1 : 0);
                    sd_bus_message_unref(call);
                    callReturned(serial, caller);
                });
    return 1;  // answered when the send returns
}

void CAutomationService::callReturned(std::uint64_t serial, const std::string& caller) {
    busyCallers_.erase(caller);
    std::vector<Handed> handed;
    // The list is taken out of the map before any file is passed on, since handOver() below may
    // add entries for other objects.
    if (auto h = handedLater_.find(serial); h != handedLater_.end()) {
        handed = std::move(h->second);
        handedLater_.erase(h);
    }
    auto it = objects_.find(serial);
    if (it != objects_.end()) {
        CApplicationObject* object = it->second;
        object->setBusy(false);
        if (object->going) {
            finishRelease(object);
        } else {
            // The position noted at the hand-over is passed along, because handOver() cleared the
            // object's own flag then.
            for (const Handed& h : handed) give(object, h.file, h.kind, h.first);
            handed.clear();
        }
    }
    // The files of an object that went meanwhile: to the next waiting
    // object, else to the client program, so that no print is lost.
    for (const Handed& h : handed) {
        if (handOver(h.file)) continue;
        const std::u16string client = savedClient(self_);
        if (!client.empty()) startClient(client, h.file);
    }
    // Held calls are tried again only after the busy marks are gone; earlier, mustWait() would
    // hold them once more.
    gate_.resume();
    loop_.kick();
}

void CAutomationService::ownerGone(const std::string& uniqueName) {
    // Collected first, because release() may erase from the map being walked.
    std::vector<CApplicationObject*> gone;
    for (auto& [serial, object] : objects_)
        if (object->owner() == uniqueName) gone.push_back(object);
    for (auto* object : gone) release(object);
}

// Nothing is marked when the switch fails. A later set-up without `first` leaves an earlier
// insertFirst standing.
bool CAutomationService::setupPrintWait(CApplicationObject* object, bool first) {
    if (!switchClientToSelf(self_)) return false;
    setupHolders_.insert(object);
    object->core().waiting = true;
    if (first) object->core().insertFirst = true;
    return true;
}

// With set-ups held by objects 2 and 5, closing 2 gives true and leaves the client program alone;
// closing 5 restores it and gives that result. Without a set-up the result is false, though the
// wait still ends.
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

// The map runs by serial, so the oldest waiting object wins. If 4 is busy and waiting and 7 is
// waiting, the first file is kept for 4, whose wait ends, and a second goes to 7.
bool CAutomationService::handOver(const std::string& file) {
    HandedFile kind = classifyHandedFile(file, getuid(), env_.tempFolder, userSpoolFolder());
    if (kind == HandedFile::Refused) return false;
    for (auto& [serial, object] : objects_) {
        if (!object->core().waiting || object->going) continue;
        CAutomationObject& core = object->core();
        if (!object->busy()) {
            give(object, file, kind, core.insertFirst);
            return true;
        }
        // Inside a call: taken now (it takes no second file, and a file the
        // call adds meanwhile does not take the printed file's place), given
        // when the call returns.
        handedLater_[serial].push_back(Handed{file, kind, core.insertFirst});
        core.waiting = false;
        core.insertFirst = false;
        return true;
    }
    return false;
}

void CAutomationService::give(CApplicationObject* object, const std::string& file, HandedFile kind, bool first) {
    std::u16string wide = w32::text::utf8ToUtf16(file);
    object->core().insertFirst = first;
    object->takePrintedFile(wide);
    // A printed-job file from the spool folder is gone once it was converted.
    if (kind == HandedFile::PrintedJob) {
        // If the object lists the spool file under its own path, deleting it would take the
        // attachment away, so the list is searched first.
        const auto& list = object->core().attachments();
        bool attachedItself = false;
        for (const auto& a : list) attachedItself = attachedItself || a == wide;
        if (!attachedItself) unlink(file.c_str());
    }
}

}  // namespace bxfaxapi
