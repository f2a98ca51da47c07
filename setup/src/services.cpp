// Services: thin entry points over the helper library's service control,
// one manager connection per call.
#include "services.h"

#include <cstdio>
#include <memory>
#include <string>

#include "bxsetuphlp/exports.h"
#include "setuplog.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/servicecontrol.h"
#include "ulvhlps/servicedescription.h"
#include "w32/error.h"

namespace bxsetup {
namespace {

// Process-wide replacement for the service manager access. The clock is a borrowed pointer that
// nothing here frees, so it must outlive the controls made with it.
struct hook {
    ulvhlps::serviceconnector connector;
    ulvhlps::serviceclock_i* clock = nullptr;
};

hook& h() {
    // Built on first use, so it does not depend on the order in which static objects of other
    // files are set up.
    static hook one;
    return one;
}

std::unique_ptr<ulvhlps::servicecontrol_c> control() {
    // Connector and clock count only as a pair; with just one of them set, the default control is
    // used.
    if (h().connector && h().clock) return std::make_unique<ulvhlps::servicecontrol_c>(h().connector, *h().clock);
    return std::make_unique<ulvhlps::servicecontrol_c>();
}

// The registry key is tried first and the service manager second, so a service known to either
// counts as installed. sc must already be open for the second step.
bool installed(ulvhlps::servicecontrol_c& sc, const char* name) {
    {
        ulvhlps::registry_c reg;
        std::string key = std::string("SYSTEM\\CurrentControlSet\\Services\\") + name;
        if (reg.open(key.c_str(), ulvhlps::registry_c::readaccess)) return true;
    }
    loginfo("isserviceinstalled::reg.connect(%s) failed", name);
    char display[256] = {};
    // The length passed is one less than the array, whose last byte stays zero.
    if (sc.getdisplayname(name, display, 255)) return true;
    loginfo("isserviceinstalled::scm.getservicedisplayname(%s) failed", name);
    return false;
}

}  // namespace

// Takes effect for controls created afterwards. An empty connector or a null clock brings back the
// default. There is no lock, so call it before other threads use the entry points.
void setserviceconnector(ulvhlps::serviceconnector connector, ulvhlps::serviceclock_i* clock) {
    h().connector = std::move(connector);
    h().clock = clock;
}

}  // namespace bxsetup

using bxsetup::control;

int bxsetuphlp_isserviceinstalled(const char* service) {
    if (!service) return 0;
    auto sc = control();
    // A query needs only the connect right; the entry points that start, stop or rename ask for
    // full access.
    if (!sc->open(ulvhlps::SC_MANAGER_CONNECT, static_cast<const char*>(nullptr), nullptr)) return 0;
    return bxsetup::installed(*sc, service) ? 1 : 0;
}

int bxsetuphlp_detectexchangeversion(char* version, int size) {
    // The longest answer, "2000", takes five bytes with its terminator, so a size of 4 is refused.
    if (!version || size <= 4) return 0;
    version[0] = 0;
    auto sc = control();
    if (!sc->open(ulvhlps::SC_MANAGER_CONNECT, static_cast<const char*>(nullptr), nullptr)) {
        bxsetup::loginfo("bxsetuphlp_detectexchangeversion::scm.connect failed");
        return 0;
    }
    // All three services must be present, otherwise version stays empty. The result is 1 even
    // then; 0 means a bad buffer or no connection. MSExchangeDS then decides between "5.5" and
    // "2000".
    if (bxsetup::installed(*sc, "MSExchangeSA") && bxsetup::installed(*sc, "MSExchangeIS") &&
        bxsetup::installed(*sc, "MSExchangeMTA"))
        std::snprintf(version, static_cast<std::size_t>(size), "%s",
                      bxsetup::installed(*sc, "MSExchangeDS") ? "5.5" : "2000");
    return 1;
}

int bxsetuphlp_startservice(const char* service, int wait, w32::DWORD timeout) {
    if (!service) return 0;
    auto sc = control();
    if (!sc->open(ulvhlps::SC_MANAGER_ALL_ACCESS, static_cast<const char*>(nullptr), nullptr)) return 0;
    // wait and timeout go on unchanged. A refused connection and a failed start both give the
    // caller 0.
    return sc->startservice(service, wait, timeout) ? 1 : 0;
}

int bxsetuphlp_stopservice(const char* service, int wait, w32::DWORD timeout) {
    if (!service) return 0;
    auto sc = control();
    if (!sc->open(ulvhlps::SC_MANAGER_ALL_ACCESS, static_cast<const char*>(nullptr), nullptr)) return 0;
    return sc->stopservice(service, wait, timeout) ? 1 : 0;
}

int bxsetuphlp_setservicedisplayname(const char* service, const char* displayname) {
    if (!service || !displayname) return 0;
    auto sc = control();
    if (!sc->open(ulvhlps::SC_MANAGER_ALL_ACCESS, static_cast<const char*>(nullptr), nullptr)) return 0;
    if (sc->setdisplayname(service, displayname)) return 1;
    // systemd keeps a unit's description in its unit file: no change here.
    bxsetup::loginfo("bxsetuphlp_setservicedisplayname _ setdisplayname(%s) failed [%lu]", service,
                     static_cast<unsigned long>(w32::GetLastError()));
    return 0;
}

// Goes through a static helper instead of control(), so the connector and clock set above are not
// handed to it.
int bxsetuphlp_setservicedescription(const char* service, const char* description) {
    if (!service || !description) return 0;
    return ulvhlps::hlp_service::setservicedescription(service, description) ? 1 : 0;
}

// list is a plain pointer here, while the stop call takes the address of one, so a pointer filled
// in there has the right type to be passed back here.
int bxsetuphlp_startserviceanddependencies(const char* service, ulvhlps::dependentlist_c* list, int wait,
                                           w32::DWORD timeout) {
    if (!service) return 0;
    auto sc = control();
    if (!sc->open(ulvhlps::SC_MANAGER_ALL_ACCESS, static_cast<const char*>(nullptr), nullptr)) return 0;
    return sc->startwithdependents(service, list, wait, timeout) ? 1 : 0;
}

int bxsetuphlp_stopserviceanddependencies(const char* service, ulvhlps::dependentlist_c** list, int wait,
                                          w32::DWORD timeout) {
    if (!service) return 0;
    auto sc = control();
    if (!sc->open(ulvhlps::SC_MANAGER_ALL_ACCESS, static_cast<const char*>(nullptr), nullptr)) return 0;
    return sc->stopwithdependents(service, list, wait, timeout) ? 1 : 0;
}

// Stop and start run over one connection, and no dependent list passes through the caller.
int bxsetuphlp_restartserviceanddependencies(const char* service, int wait, w32::DWORD timeout) {
    if (!service) return 0;
    auto sc = control();
    if (!sc->open(ulvhlps::SC_MANAGER_ALL_ACCESS, static_cast<const char*>(nullptr), nullptr)) return 0;
    return sc->restartwithdependents(service, wait, timeout) ? 1 : 0;
}
