// Reading a SOAP fault in place of a response.
#include "exchange.h"

#include <cstring>

namespace ulvsoap {

namespace {

// The fault's code as read (SOAP 1.1 faultcode or SOAP 1.2 Code/Value): the
// runtime gives a known namespace the table's prefix ("SOAP-ENV:Client"),
// whatever prefix the document used.
const char* faultCode(struct soap* soap)
{
    const char** code = soap_faultcode(soap);
    return code ? *code : nullptr;
}

int resultOfCode(const char* code)
{
    if (!code)
        return SOAP_FAULT;
    struct Row {
        const char* code;
        int result;
    };
    static const Row table[] = {
        {"SOAP-ENV:Client", SOAP_CLI_FAULT},        {"SOAP-ENV:Sender", SOAP_CLI_FAULT},
        {"SOAP-ENV:Server", SOAP_SVR_FAULT},        {"SOAP-ENV:Receiver", SOAP_SVR_FAULT},
        {"SOAP-ENV:MustUnderstand", SOAP_MUSTUNDERSTAND}, {"SOAP-ENV:VersionMismatch", SOAP_VERSIONMISMATCH},
    };
    for (const auto& row : table)
        if (std::strcmp(code, row.code) == 0)
            return row.result;
    return SOAP_FAULT;
}

}  // namespace

int receiveFault(struct soap* soap)
{
    const int readError = soap->error;
    if (readError != SOAP_NO_TAG && readError != SOAP_TAG_MISMATCH)
        return soap_closesock(soap);
    soap->error = SOAP_OK;
    if (soap_getfault(soap) != SOAP_OK) {
        soap->keep_alive = 0;
        soap_set_sender_error(soap, "the reply holds neither the response nor a fault", nullptr, readError);
        soap_closesock(soap);
        return soap->error = readError;
    }
    const int result = resultOfCode(faultCode(soap));
    if (!soap_body_end_in(soap))
        soap_envelope_end_in(soap);
    soap_end_recv(soap);
    soap_closesock(soap);
    return soap->error = result;
}

}  // namespace ulvsoap
