/*
 * Runs a loopback SOAP server whose answers a test can choose. A request goes from soap_serve to
 * the operation's generated entry point, then through loopback::dispatch to the handler registered
 * under the operation's name. The answer methods replace those handlers, so they can be called
 * again between requests to change what comes back. Raw replies, the request record and waiting
 * are passed straight to the loopback server.
 */
#include "fakefaxserver.h"

#include "BxWsLoopH.h"
#include "wire_capture.h"

namespace BxWs {
// The gateway's own namespace table (bxwsapi/calls.h), declared here so that
// the client's generated header stays out of the server's file.
const struct Namespace* namespaces();
}  // namespace BxWs

namespace BxWsLoop {
int soap_serve(struct soap*);

// The service's operations, each handed to the handler of its name.
#define LOOP_OPERATION(op, Request, Response) \
    int __ns2__##op##_(struct soap* soap, Request* request, Response* response) \
    { \
        return loopback::dispatch(soap, #op, request, response); \
    }
// The operation name becomes both part of the function's name and the string given to dispatch, so
// it must equal the name used with loopback::on, here "bxform".
LOOP_OPERATION(bxform, _ns2__SendFax, _ns2__SendFaxResponse)
LOOP_OPERATION(getAuthenticatedUserAccount, _ns2__getAuthenticatedUserAccount, _ns2__getAuthenticatedUserAccountResponse)
LOOP_OPERATION(SendSMS, _ns2__SendSMS, _ns2__SendSMSResponse)
LOOP_OPERATION(DeleteFax, _ns2__DeleteFax, _ns2__DeleteFaxResponse)
LOOP_OPERATION(GetNextFaxByCriteria, _ns2__GetNextFaxByCriteria, _ns2__GetNextFaxByCriteriaResponse)
LOOP_OPERATION(GetNextFax, _ns2__GetNextFax, _ns2__GetNextFaxResponse)
LOOP_OPERATION(CheckForUnreadFaxes, _ns2__CheckForUnreadFaxes, _ns2__CheckForUnreadFaxesResponse)
LOOP_OPERATION(GetSendingFaxStatusUpdates, _ns2__GetSendingFaxStatusUpdates, _ns2__GetSendingFaxStatusUpdatesResponse)
#undef LOOP_OPERATION

}  // namespace BxWsLoop

namespace wsapitest {
namespace {

// Takes an int rather than the enum so that a test can pass codes such as 99. A null pointer
// leaves the optional element out of the answer.
BxWsLoop::ns2__BXResult* result(struct soap* soap, int value) {
    if (value == kNoResult) return nullptr;
    // Memory from soap_malloc belongs to the soap context and is released with it, so handlers
    // free nothing.
    auto* r = static_cast<BxWsLoop::ns2__BXResult*>(soap_malloc(soap, sizeof(BxWsLoop::ns2__BXResult)));
    *r = static_cast<BxWsLoop::ns2__BXResult>(value);
    return r;
}

}  // namespace

FakeFaxServer::FakeFaxServer(const std::string& serverPem)
    : server_(std::make_unique<loopback::LoopbackServer>(&BxWsLoop::soap_serve, BxWs::namespaces(), serverPem)) {
    // Until a test says otherwise the operations report Success, the fax answer with one job id.
    answerFax(0);
    answerSms(0);
    answerAccount(0);
}

// The handlers are process-wide: each server sets all three when it starts,
// so a server made while another still runs answers with its own.
FakeFaxServer::~FakeFaxServer() = default;

std::string FakeFaxServer::address() const {
    std::string url = server_->url("");
    return url;
}

int FakeFaxServer::port() const { return server_->port(); }

void FakeFaxServer::answerFax(int value, int jobIds) {
    // The handler runs after answerFax has returned, so it must capture the values by copy.
    loopback::on<BxWsLoop::_ns2__SendFax, BxWsLoop::_ns2__SendFaxResponse>(
        "bxform", [value, jobIds](struct soap* soap, BxWsLoop::_ns2__SendFax&, BxWsLoop::_ns2__SendFaxResponse& r) {
            r.bxformResult = result(soap, value);
            // The list is made even for jobIds 0, which gives an empty list instead of none.
            r.faxjobids = BxWsLoop::soap_new_ns2__ArrayOfFaxJobID(soap);
            // Ids count up from 1000: a jobIds of 5 gives 1000 to 1004.
            for (int i = 0; i < jobIds; ++i) {
                auto* id = BxWsLoop::soap_new_ns2__FaxJobID(soap);
                id->FaxUID = static_cast<LONG64*>(soap_malloc(soap, sizeof(LONG64)));
                *id->FaxUID = 1000 + i;
                r.faxjobids->FaxJobID.push_back(id);
            }
            return SOAP_OK;
        });
}

void FakeFaxServer::answerSms(int value) {
    loopback::on<BxWsLoop::_ns2__SendSMS, BxWsLoop::_ns2__SendSMSResponse>(
        "SendSMS", [value](struct soap* soap, BxWsLoop::_ns2__SendSMS&, BxWsLoop::_ns2__SendSMSResponse& r) {
            // No job ids are added here, so the result code is the whole answer to an SMS.
            r.SendSMSResult = result(soap, value);
            return SOAP_OK;
        });
}

void FakeFaxServer::answerAccount(int value) {
    loopback::on<BxWsLoop::_ns2__getAuthenticatedUserAccount, BxWsLoop::_ns2__getAuthenticatedUserAccountResponse>(
        "getAuthenticatedUserAccount",
        [value](struct soap* soap, BxWsLoop::_ns2__getAuthenticatedUserAccount&,
                BxWsLoop::_ns2__getAuthenticatedUserAccountResponse& r) {
            r.getAuthenticatedUserAccountResult = result(soap, value);
            return SOAP_OK;
        });
}

void FakeFaxServer::replyRaw(const std::string& body, int status) { server_->replyRaw(body, status); }

std::vector<std::string> FakeFaxServer::requests() const { return server_->requests(); }

bool FakeFaxServer::waitForRequests(std::size_t count) const { return server_->waitForRequests(count); }

// Dropping the namespace declarations lets tests compare the body with a literal that has only
// prefixes.
std::string requestXml(const std::string& httpRequest) {
    return loopback::withoutNamespaceDeclarations(loopback::soapBody(httpRequest));
}

}  // namespace wsapitest
