/*
 * Puts one fax automation object on the bus: sd-bus calls a static handler with the object as
 * userdata, the handler checks the caller, reads the arguments, hands them to the core object and
 * replies. Calls that may take long go through the service, which gets the message so that it can
 * be answered later. A print wait is parked as a referenced message with its own deadline timer,
 * and ends by an arriving file, by timeout or with the object. One idle timer ends objects that
 * have an idle limit; it must stand still while a wait is parked or a deferred call runs.
 */
#include "applicationobject.h"

#include "properties.h"
#include "service.h"
#include "w32/text.h"

namespace bxfaxapi {
namespace {

// By default sd-bus reserves methods and property writes for privileged callers; this flag opens
// them, so who may use an object is decided in admit().
constexpr std::uint64_t kUnprivileged = SD_BUS_VTABLE_UNPRIVILEGED;
// The change flag only announces in the introspection data that the property signals changes. It
// sends nothing by itself; the setter has to emit the signal.
constexpr std::uint64_t kProperty = SD_BUS_VTABLE_UNPRIVILEGED | SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

// A null string becomes an empty one, so the core gets a string in either case.
std::u16string wide(const char* s) { return w32::text::utf8ToUtf16(s ? s : ""); }
std::string narrow(const std::u16string& s) { return w32::text::utf16ToUtf8(s); }
// The cast is valid only because exportOn() registers a CApplicationObject pointer and the table
// entries add no offset to it.
CApplicationObject& of(void* userdata) { return *static_cast<CApplicationObject*>(userdata); }
// A handler that answered says so, so that the bus layer adds nothing.
int answered(int r) { return r < 0 ? r : 1; }
// sd-bus takes a "b" argument as an int, hence 1 or 0.
int replyBool(sd_bus_message* call, bool value) { return answered(sd_bus_reply_method_return(call, "b", value ? 1 : 0)); }
int replyNothing(sd_bus_message* call) { return answered(sd_bus_reply_method_return(call, "")); }

}  // namespace

// One table serves all objects, which differ only in the userdata given at export. It is static
// because sd-bus keeps a pointer to it for as long as an object is registered.
const sd_bus_vtable* CApplicationObject::vtable() {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("addrecipient", "sssssss", "b", &CApplicationObject::addrecipient, kUnprivileged),
        SD_BUS_METHOD("addattachment", "s", "b", &CApplicationObject::addattachment, kUnprivileged),
        SD_BUS_METHOD("setbodytext", "s", "b", &CApplicationObject::setbodytext, kUnprivileged),
        SD_BUS_METHOD("setbodyfile", "s", "b", &CApplicationObject::setbodyfile, kUnprivileged),
        SD_BUS_METHOD("sendfax", "", "b", &CApplicationObject::sendfax, kUnprivileged),
        SD_BUS_METHOD("about", "", "", &CApplicationObject::about, kUnprivileged),
        SD_BUS_METHOD("getattachmentcount", "", "i", &CApplicationObject::getattachmentcount, kUnprivileged),
        SD_BUS_METHOD("getattachmentpath", "i", "s", &CApplicationObject::getattachmentpath, kUnprivileged),
        SD_BUS_METHOD("removeattachment", "i", "b", &CApplicationObject::removeattachment, kUnprivileged),
        SD_BUS_METHOD("reset", "b", "", &CApplicationObject::reset, kUnprivileged),
        SD_BUS_METHOD("getlasterrorstring", "", "s", &CApplicationObject::getlasterrorstring, kUnprivileged),
        SD_BUS_METHOD("getlasterror", "", "i", &CApplicationObject::getlasterror, kUnprivileged),
        SD_BUS_METHOD("Release", "", "", &CApplicationObject::Release, kUnprivileged),
        SD_BUS_WRITABLE_PROPERTY("subject", "s", propertyGet, propertySet, 0, kProperty),
        SD_BUS_WRITABLE_PROPERTY("year", "i", propertyGet, propertySet, 0, kProperty),
        SD_BUS_WRITABLE_PROPERTY("month", "i", propertyGet, propertySet, 0, kProperty),
        SD_BUS_WRITABLE_PROPERTY("day", "i", propertyGet, propertySet, 0, kProperty),
        SD_BUS_WRITABLE_PROPERTY("hour", "i", propertyGet, propertySet, 0, kProperty),
        SD_BUS_WRITABLE_PROPERTY("minutes", "i", propertyGet, propertySet, 0, kProperty),
        SD_BUS_WRITABLE_PROPERTY("schedule", "b", propertyGet, propertySet, 0, kProperty),
        SD_BUS_WRITABLE_PROPERTY("highres", "b", propertyGet, propertySet, 0, kProperty),
        SD_BUS_WRITABLE_PROPERTY("coverpage", "s", propertyGet, propertySet, 0, kProperty),
        SD_BUS_WRITABLE_PROPERTY("silentmode", "b", propertyGet, propertySet, 0, kProperty),
        SD_BUS_VTABLE_END,
    };
    return table;
}

CApplicationObject::CApplicationObject(CAutomationService& service, std::uint64_t serial, const std::string& owner,
                                       unsigned idleSeconds, const ApiEnvironment& env, const ApiTexts& texts,
                                       IApiUi& ui)
    : service_(service),
      serial_(serial),
      owner_(owner),
      path_("/org/ulv/Bxfaxapi/Application/" + std::to_string(serial)),
      idleSeconds_(idleSeconds),
      core_(env, texts, ui) {
    // Zero means no idle limit, and the timer is then never set up or started. With 3600 seconds
    // the interval is 3,600,000 ms, counted from construction until the first admitted call
    // restarts it.
    if (idleSeconds_ > 0) {
        idle_.setSingleShot(true);
        idle_.setTimerType(Qt::PreciseTimer);
        idle_.setInterval(static_cast<int>(idleSeconds_ * 1000));
        connect(&idle_, &QTimer::timeout, this, [this] {
            // service_ is read through this object again on the next line, so release() must not
            // destroy the object before the callback returns.
            service_.release(this);
            service_.loop().kick();
        });
        idle_.start();
    }
}

CApplicationObject::~CApplicationObject() {
    // Parked callers get their answer while the members are still alive. This uses the service and
    // its loop, so both must outlive the object.
    abandonWaits();
    unexport();
}

bool CApplicationObject::exportOn(sd_bus* bus) {
    // The slot holds the registration. The object's address is the userdata, so the slot has to be
    // dropped before the object's memory goes.
    return sd_bus_add_object_vtable(bus, &slot_, path_.c_str(), kApplicationInterface, vtable(), this) >= 0;
}

// The unref accepts null and returns null, so a second call, or one after a failed export, does
// nothing.
void CApplicationObject::unexport() { slot_ = sd_bus_slot_unref(slot_); }

void CApplicationObject::touch() const {
    // Starting a running QTimer begins its interval anew. With a wait parked or a deferred call
    // running the timer stays stopped, and whatever ends that state calls touch() again.
    if (idleSeconds_ > 0 && waits_.empty() && !busy_) idle_.start();
}

void CApplicationObject::setBusy(bool busy) {
    // Set before touch(), which would otherwise still see the object as busy and leave the idle
    // timer stopped.
    busy_ = busy;
    if (busy)
        idle_.stop();
    else
        touch();
}

bool CApplicationObject::admit(sd_bus_message* call, sd_bus_error* error) {
    const char* caller = sd_bus_message_get_sender(call);
    // An empty owner admits whoever reaches this point. With owner ":1.42", a call from ":1.43" or
    // one without a sender name is refused.
    if (!owner_.empty() && (!caller || owner_ != caller)) {
        sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, kOtherConnectionRefused);
        return false;
    }
    // Comes after the check, so refused calls cannot prolong the object's life.
    touch();
    return true;
}

int CApplicationObject::addrecipient(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    CApplicationObject& self = of(userdata);
    // sd-bus answers with the error that admit() filled in; the negative code alone would give
    // only a generic one. The other handlers rely on this too.
    if (!self.admit(call, error)) return -EACCES;
    const char *first = nullptr, *last = nullptr, *company = nullptr, *department = nullptr, *fax = nullptr,
               *voice = nullptr, *email = nullptr;
    // The pointers refer to memory inside the message and are valid only as long as it is; wide()
    // makes copies for the core.
    if (int r = sd_bus_message_read(call, "sssssss", &first, &last, &company, &department, &fax, &voice, &email);
        r < 0)
        return r;
    return replyBool(call, self.core_.addrecipient(wide(first), wide(last), wide(company), wide(department), wide(fax),
                                                   wide(voice), wide(email)));
}

int CApplicationObject::addattachment(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    CApplicationObject& self = of(userdata);
    if (!self.admit(call, error)) return -EACCES;
    const char* text = nullptr;
    if (int r = sd_bus_message_read(call, "s", &text); r < 0) return r;
    std::u16string argument = wide(text);
    // The text is either one of a few commands or, by default, an attachment for the core.
    switch (classifyAttachment(argument)) {
    case AttachCommand::Setup:
        return replyBool(call, self.service_.setupPrintWait(&self, false));
    case AttachCommand::SetupFirst:
        return replyBool(call, self.service_.setupPrintWait(&self, true));
    case AttachCommand::Close:
        return replyBool(call, self.service_.closePrintWait(&self));
    case AttachCommand::Wait:
        return self.waitForPrint(call);
    case AttachCommand::OpenDialog:
        // The lambda captures a copy of the converted text, since it runs after this handler has
        // returned. It takes the object and message from its parameters instead of capturing them.
        return self.service_.runAfterTurn(&self, call, [argument](CApplicationObject& object, sd_bus_message* c) {
            return replyBool(c, object.core_.addattachment(argument));
        });
    default:
        return replyBool(call, self.core_.addattachment(argument));
    }
}

int CApplicationObject::waitForPrint(sd_bus_message* call) {
    if (!core_.waiting) return replyBool(call, true);  // nothing to wait for: a file already came
    // The answer goes out when a file arrives or the wait times out; the
    // event loop runs on meanwhile.
    PendingWait wait{sd_bus_message_ref(call), std::make_unique<QTimer>()};
    // The timer's address identifies the wait when it fires. It lives on the heap, so the address
    // stays the same when waits_ grows or entries move.
    QTimer* timer = wait.deadline.get();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, timer] { waitTimedOut(timer); });
    timer->start(kPrintWaitMs);
    // PendingWait does not release its message by itself: whoever removes an entry must reply and
    // then unref the call, as answerWaits() and waitTimedOut() do.
    waits_.push_back(std::move(wait));
    // Otherwise a detached object could reach its idle limit while its caller is still waiting.
    idle_.stop();
    return 1;  // answered later
}

void CApplicationObject::answerWaits(bool result) {
    // The list is emptied first, so that touch() below finds no parked wait and can restart the
    // idle timer.
    auto waits = std::move(waits_);
    waits_.clear();
    for (auto& w : waits) {
        w.deadline->stop();
        sd_bus_reply_method_return(w.call, "b", result ? 1 : 0);
        sd_bus_message_unref(w.call);
    }
    // These replies are sent outside the handler of the call they answer, so the loop is kicked
    // explicitly.
    service_.loop().kick();
    touch();
}

void CApplicationObject::waitTimedOut(QTimer* timer) {
    for (auto it = waits_.begin(); it != waits_.end(); ++it) {
        if (it->deadline.get() != timer) continue;
        // Kept in a local because erase() destroys the entry. The iterator is invalid after that,
        // so the function returns from inside the loop.
        sd_bus_message* call = it->call;
        // The timer is still running its own signal: free it later.
        it->deadline.release()->deleteLater();
        waits_.erase(it);
        sd_bus_reply_method_return(call, "b", 0);  // the object stays waiting
        sd_bus_message_unref(call);
        service_.loop().kick();
        // With two waits parked, the first timeout leaves one entry and this does nothing; the
        // second empties the list and the idle time starts again.
        touch();
        return;
    }
}

void CApplicationObject::takePrintedFile(const std::u16string& path) {
    // The core takes the file before the waits are answered, so a caller that gets TRUE and then
    // asks for the attachments does so after the file was handed over.
    core_.takePrintedFile(path);
    answerWaits(true);
}

void CApplicationObject::abandonWaits() {
    // Without waits nothing happens; answerWaits() would kick the loop and restart the idle timer
    // even for an empty list.
    if (!waits_.empty()) answerWaits(false);
}

int CApplicationObject::setbodytext(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    CApplicationObject& self = of(userdata);
    if (!self.admit(call, error)) return -EACCES;
    const char* text = nullptr;
    if (int r = sd_bus_message_read(call, "s", &text); r < 0) return r;
    return replyBool(call, self.core_.setbodytext(wide(text)));
}

int CApplicationObject::setbodyfile(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    CApplicationObject& self = of(userdata);
    if (!self.admit(call, error)) return -EACCES;
    const char* path = nullptr;
    if (int r = sd_bus_message_read(call, "s", &path); r < 0) return r;
    return replyBool(call, self.core_.setbodyfile(wide(path)));
}

int CApplicationObject::sendfax(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    CApplicationObject& self = of(userdata);
    if (!self.admit(call, error)) return -EACCES;
    // The lambda sees only the core object and returns its result. It has no access to the
    // message, so the reply is left to runOffLoop().
    return self.service_.runOffLoop(&self, call, [](CAutomationObject& object) { return object.sendfax(); });
}

int CApplicationObject::about(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    CApplicationObject& self = of(userdata);
    if (!self.admit(call, error)) return -EACCES;
    // The reply is sent only when the core's about() has returned, so the caller waits that long.
    return self.service_.runAfterTurn(&self, call, [](CApplicationObject& object, sd_bus_message* c) {
        object.core_.about();
        return replyNothing(c);
    });
}

int CApplicationObject::getattachmentcount(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    CApplicationObject& self = of(userdata);
    if (!self.admit(call, error)) return -EACCES;
    // Arguments pass through varargs, where "i" demands exactly 32 bits; the cast ensures that
    // whatever type the core returns.
    return answered(sd_bus_reply_method_return(call, "i", static_cast<std::int32_t>(self.core_.getattachmentcount())));
}

int CApplicationObject::getattachmentpath(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    CApplicationObject& self = of(userdata);
    if (!self.admit(call, error)) return -EACCES;
    std::int32_t index = 0;
    if (int r = sd_bus_message_read(call, "i", &index); r < 0) return r;
    // The index goes to the core unchecked, negative values included. The temporary string lives
    // until the reply call ends, which is long enough because sd-bus copies it into the message.
    return answered(sd_bus_reply_method_return(call, "s", narrow(self.core_.getattachmentpath(index)).c_str()));
}

int CApplicationObject::removeattachment(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    CApplicationObject& self = of(userdata);
    if (!self.admit(call, error)) return -EACCES;
    std::int32_t index = 0;
    if (int r = sd_bus_message_read(call, "i", &index); r < 0) return r;
    // Also unchecked here: the core has to judge the range, and its result is the answer.
    return replyBool(call, self.core_.removeattachment(index));
}

int CApplicationObject::reset(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    CApplicationObject& self = of(userdata);
    if (!self.admit(call, error)) return -EACCES;
    // sd-bus writes a "b" as a full int, so a bool variable here would be overrun.
    int keep = 0;
    if (int r = sd_bus_message_read(call, "b", &keep); r < 0) return r;
    self.core_.reset(keep != 0);
    return replyNothing(call);
}

int CApplicationObject::getlasterrorstring(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    CApplicationObject& self = of(userdata);
    if (!self.admit(call, error)) return -EACCES;
    return answered(sd_bus_reply_method_return(call, "s", narrow(self.core_.getlasterrorstring()).c_str()));
}

int CApplicationObject::getlasterror(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    CApplicationObject& self = of(userdata);
    if (!self.admit(call, error)) return -EACCES;
    return answered(sd_bus_reply_method_return(call, "i", static_cast<std::int32_t>(self.core_.getlasterror())));
}

int CApplicationObject::Release(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    CApplicationObject& self = of(userdata);
    if (!self.admit(call, error)) return -EACCES;
    self.service_.release(&self);  // the object itself goes after this call
    return replyNothing(call);
}

}  // namespace bxfaxapi
