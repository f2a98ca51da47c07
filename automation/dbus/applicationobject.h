// One automation object on the bus: interface org.ulv.Bxfaxapi.Application
// over a CAutomationObject. Methods and properties (properties.h) keep the
// object's names. Only this user's calls get here (callergate.h); an object
// made by CreateApplication serves only the connection that made it, and a
// call of any other gets AccessDenied and changes nothing. Each property
// set sends PropertiesChanged to the caller only. Other bus errors come only
// from the bus layer (unknown object or method, wrong signature): every
// failure of the object is its FALSE, "" or 0.
#pragma once

#include <systemd/sd-bus.h>

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bxfaxapi/automationobject.h"

namespace bxfaxapi {

class CAutomationService;

class CApplicationObject : public QObject {
    Q_OBJECT

public:
    CApplicationObject(CAutomationService& service, std::uint64_t serial, const std::string& owner,
                       unsigned idleSeconds, const ApiEnvironment& env, const ApiTexts& texts, IApiUi& ui);
    ~CApplicationObject() override;

    const std::string& path() const { return path_; }
    std::uint64_t serial() const { return serial_; }
    // The unique name of the connection it is bound to; empty when detached.
    const std::string& owner() const { return owner_; }
    CAutomationObject& core() { return core_; }
    // Exports the object; false when the bus refuses.
    bool exportOn(sd_bus* bus);
    // Takes it off the bus: later calls get UnknownObject.
    void unexport();
    // A handed-over file: attached, and every pending wait answers TRUE.
    void takePrintedFile(const std::u16string& path);
    // Every pending wait answers FALSE (the object is going).
    void abandonWaits();

    // Inside a bus call: whether its caller may use this object (otherwise
    // `error` holds AccessDenied); a call of the caller restarts a detached
    // object's idle time (touch).
    bool admit(sd_bus_message* call, sd_bus_error* error);
    void touch() const;
    // Inside a call that runs after the bus's turn (service.h): its idle
    // time stops, and starts again when the call returns.
    bool busy() const { return busy_; }
    void setBusy(bool busy);
    // Released while busy: goes when the call returns.
    bool going = false;

private:
    struct PendingWait {
        sd_bus_message* call = nullptr;
        std::unique_ptr<QTimer> deadline;
    };
    static const sd_bus_vtable* vtable();
    static int addrecipient(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int addattachment(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int setbodytext(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int setbodyfile(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int sendfax(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int about(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int getattachmentcount(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int getattachmentpath(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int removeattachment(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int reset(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int getlasterrorstring(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int getlasterror(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int Release(sd_bus_message* call, void* userdata, sd_bus_error* error);
    // The print wait: answered when a file arrives or the wait times out.
    int waitForPrint(sd_bus_message* call);
    void answerWaits(bool result);
    void waitTimedOut(QTimer* timer);

    CAutomationService& service_;
    std::uint64_t serial_;
    std::string owner_;
    std::string path_;
    unsigned idleSeconds_;
    CAutomationObject core_;
    sd_bus_slot* slot_ = nullptr;
    mutable QTimer idle_;
    std::vector<PendingWait> waits_;
    bool busy_ = false;
};

}  // namespace bxfaxapi
