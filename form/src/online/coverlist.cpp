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
#include "w32/pipesignal.h"
#include "w32/text.h"

namespace bxform {
namespace {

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
    // A connection kept open says goodbye to a server that may have gone.
    w32::PipeSignalHold hold;
    soap_destroy(soap_);
    soap_end(soap_);
    soap_free(soap_);
}

bool CCoverListClient::InitSecureContext() {
    if (!soap_ || caFile_.empty()) return false;
    soap_set_imode(soap_, SOAP_IO_KEEPALIVE);
    soap_set_omode(soap_, SOAP_IO_KEEPALIVE);
    // The answer's size and every wait of the call are bounded; the runtime's
    // own sends raise no SIGPIPE (TLS writes are held by the calls).
    ulvsoap::boundExchange(soap_);
    soap_->socket_flags = MSG_NOSIGNAL;
    // Abort shuts the connection down from another thread; the runtime
    // closes it through closeSocket, under the same lock.
    soap_->user = this;
    if (soap_->fclosesocket != &CCoverListClient::closeSocket) {
        closeSocket_ = soap_->fclosesocket;
        soap_->fclosesocket = &CCoverListClient::closeSocket;
    }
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

int CCoverListClient::closeSocket(struct soap* soap, int socket) {
    auto* self = static_cast<CCoverListClient*>(soap->user);
    std::lock_guard<std::mutex> lock(self->socketLock_);
    return self->closeSocket_(soap, socket);
}

void CCoverListClient::Abort() {
    std::lock_guard<std::mutex> lock(socketLock_);
    aborted_ = true;
    // Only the reading side: the blocked read (or connect) ends at once, and
    // the alert TLS still writes on its way out meets no side we shut.
    if (soap_ && soap_valid_socket(soap_->socket)) ::shutdown(soap_->socket, SHUT_RD);
}

void CCoverListClient::FetchCoverList() {
    if (auto names = RequestCoverList(data_.onlineUserId, data_.onlinePassword)) StoreCoverList(*names);
}

std::optional<std::vector<std::string>> CCoverListClient::RequestCoverList(const std::u16string& userId,
                                                                          const std::u16string& password) {
    if (userId.empty()) return std::nullopt;
    // A server that closes while the request goes out fails the call; it
    // must not end the form.
    w32::PipeSignalHold hold;
    if (!InitSecureContext()) return std::nullopt;
    {
        std::lock_guard<std::mutex> lock(socketLock_);
        if (aborted_) return std::nullopt;
    }
    FaxWS::_ns1__GetFaxCoverList request;
    request.UserID = ulvsoap::toWire(w32::text::fromWide(userId, w32::CP_ACP));
    request.strPIN = ulvsoap::toWire(w32::text::fromWide(password, w32::CP_ACP));
    FaxWS::_ns1__FaxCoverResponse response;
    lastResult_ = FaxWS::soap_call___ns3__GetFaxCoverList(soap_, nullptr, nullptr, &request, &response);
    // The request held the password: clear it before the objects go.
    std::fill(request.strPIN.begin(), request.strPIN.end(), '\0');
    std::optional<std::vector<std::string>> names;
    bool aborted = false;
    {
        std::lock_guard<std::mutex> lock(socketLock_);
        aborted = aborted_;
    }
    if (lastResult_ == SOAP_OK && response.return_ && !aborted) {
        names.emplace();
        if (response.FaxCoverList)
            for (const auto* cover : response.FaxCoverList->item)
                if (cover) names->push_back(ulvsoap::fromWire(cover->FaxCoverName));
    }
    EndCall();
    return names;
}

void CCoverListClient::StoreCoverList(const std::vector<std::string>& names) {
    // Whole or not at all against an Abort from another thread: an aborted
    // call's answer never reaches the history, however late it came.
    std::lock_guard<std::mutex> lock(socketLock_);
    if (aborted_) return;
    ulvhlps::registry_c key(ulvhlps::registry_c::currentuser);
    if (!key.open(keys::kCpHistory, ulvhlps::registry_c::writeaccess)) return;
    // Only what the history shows is kept: a service that answers with
    // thousands of names must not fill the user's registry with them.
    int i = 0;
    bool written = true;
    for (const std::string& name : names) {
        if (i == kCoverHistoryEntries) break;
        if (!HasDot(name.c_str())) continue;
        // A longer entry would not read back, and the history ends at the
        // first entry it cannot read: it would hide the names after it.
        if (w32::text::toWide(name.c_str()).size() > kCoverEntryChars) continue;
        char value[16];
        std::snprintf(value, sizeof value, "CP%d", i);
        if (!key.setstring(value, name.c_str(), 0)) {
            written = false;
            break;
        }
        ++i;
    }
    // Everything an earlier list wrote after the new one goes, however long
    // it was (up to the first gap, where the earlier list ended).
    for (; written; ++i) {
        char value[16];
        std::snprintf(value, sizeof value, "CP%d", i);
        if (!key.deletevalue(value)) break;
    }
    key.close();
}

}  // namespace bxform
