#include "ulvsoap/faxws.h"  // the runtime before any generated header
#include "bxform/coverlist.h"

#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bxform/httpsca.h"
#include "bxform/settings.h"
#include "ulvhlps/registry.h"
#include "ulvsoap/limits.h"
#include "ulvsoap/tls.h"
#include "ulvsoap/wire_text.h"
#include "w32/folders.h"
#include "w32/text.h"

namespace bxform {
namespace {

// The history keeps at most this many online entries from earlier answers.
constexpr int kDeleteBound = 20;

std::string defaultCaFile() {
    const std::string named = httpsCaFile(w32::folders::programFolder());
    if (!named.empty()) return named;
    const std::string folder = w32::folders::programFolder();
    return folder.empty() ? std::string() : folder + "/cacerts.pem";
}

}  // namespace

CCoverListClient::CCoverListClient(const CFaxData& data, std::string caFile)
    : data_(data), caFile_(caFile.empty() ? defaultCaFile() : std::move(caFile)) {
    ulvsoap::setStagingFromEnvironment();
    ulvsoap::initTls();
    soap_ = ulvsoap::newOnlineContext();
}

CCoverListClient::~CCoverListClient() {
    if (!soap_) return;
    soap_destroy(soap_);
    soap_end(soap_);
    soap_free(soap_);
}

bool CCoverListClient::InitSecureContext() {
    if (!soap_ || caFile_.empty()) return false;
    soap_set_imode(soap_, SOAP_IO_KEEPALIVE);
    soap_set_omode(soap_, SOAP_IO_KEEPALIVE);
    // The answer's size and every wait of the call are bounded; a closed peer
    // does not raise SIGPIPE.
    ulvsoap::boundExchange(soap_);
    soap_->socket_flags = MSG_NOSIGNAL;
    lastResult_ = ulvsoap::useServerAuthentication(soap_, caFile_);
    return lastResult_ == SOAP_OK;
}

bool CCoverListClient::EndCall() {
    if (soap_) {
        soap_destroy(soap_);
        soap_end(soap_);
    }
    return true;
}

void CCoverListClient::FetchCoverList() {
    if (data_.onlineUserId.empty()) return;
    if (!InitSecureContext()) return;
    FaxWS::_ns1__GetFaxCoverList request;
    request.UserID = ulvsoap::toWire(w32::text::fromWide(data_.onlineUserId, w32::CP_ACP));
    request.strPIN = ulvsoap::toWire(w32::text::fromWide(data_.onlinePassword, w32::CP_ACP));
    FaxWS::_ns1__FaxCoverResponse response;
    lastResult_ = FaxWS::soap_call___ns3__GetFaxCoverList(soap_, nullptr, nullptr, &request, &response);
    // The request held the password: clear it before the objects go.
    std::fill(request.strPIN.begin(), request.strPIN.end(), '\0');
    if (lastResult_ != SOAP_OK || !response.return_) {
        EndCall();
        return;
    }
    ulvhlps::registry_c key(ulvhlps::registry_c::currentuser);
    if (key.open(keys::kCpHistory, ulvhlps::registry_c::writeaccess)) {
        int i = 0;
        bool written = true;
        if (response.FaxCoverList) {
            for (const auto* cover : response.FaxCoverList->item) {
                if (!cover) continue;
                const std::string name = ulvsoap::fromWire(cover->FaxCoverName);
                if (!HasDot(name.c_str())) continue;
                char value[16];
                std::snprintf(value, sizeof value, "CP%d", i);
                if (!key.setstring(value, name.c_str(), 0)) {
                    written = false;
                    break;
                }
                ++i;
            }
        }
        for (; written && i < kDeleteBound; ++i) {
            char value[16];
            std::snprintf(value, sizeof value, "CP%d", i);
            if (!key.deletevalue(value)) break;
        }
        key.close();
    }
    EndCall();
}

}  // namespace bxform
