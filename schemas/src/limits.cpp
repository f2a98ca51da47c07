// Size and time bounds of the suite's SOAP exchanges.
#include "ulvsoap/limits.h"

#include <new>

namespace ulvsoap {

namespace {

using RecvFn = std::size_t (*)(struct soap*, char*, std::size_t);
using ParseFn = int (*)(struct soap*);

// Where the body of the answer being read ends, in the runtime's byte count
// of the message (0: no Content-Length), with the context's own receive and
// header parser, as plug-in data of the context. The runtime reads on past a
// body's declared length when the XML in it is cut short, and would wait for
// bytes that never come on a connection the server keeps open.
constexpr const char* kPluginId = "ulv-answer-body";

struct BodyBound {
    RecvFn recv;
    ParseFn parse;
    ULONG64 end;
};

BodyBound* bodyBound(struct soap* soap)
{
    return static_cast<BodyBound*>(soap_lookup_plugin(soap, kPluginId));
}

std::size_t recvWithinBody(struct soap* soap, char* buffer, std::size_t size)
{
    BodyBound* bound = bodyBound(soap);
    if (!bound)
        return 0;
    if (bound->end) {
        if (soap->count >= bound->end)
            return 0;  // the body is complete: what is still missing never comes
        if (size > bound->end - soap->count)
            size = static_cast<std::size_t>(bound->end - soap->count);
    }
    return bound->recv(soap, buffer, size);
}

int parseHeader(struct soap* soap)
{
    BodyBound* bound = bodyBound(soap);
    if (!bound)
        return SOAP_PLUGIN_ERROR;
    const int rc = bound->parse(soap);
    // The bytes after the header in the runtime's buffer are the body's first.
    bound->end = rc == SOAP_OK && soap->length > 0 && (soap->mode & SOAP_IO) != SOAP_IO_CHUNK
                     ? soap->count - (soap->buflen - soap->bufidx) + soap->length
                     : 0;
    return rc;
}

int copyBound(struct soap*, struct soap_plugin* to, struct soap_plugin* from)
{
    to->data = new (std::nothrow) BodyBound(*static_cast<BodyBound*>(from->data));
    return to->data ? SOAP_OK : SOAP_EOM;
}

void deleteBound(struct soap*, struct soap_plugin* plugin)
{
    delete static_cast<BodyBound*>(plugin->data);
}

int createBound(struct soap* soap, struct soap_plugin* plugin, void*)
{
    if (soap->frecv == recvWithinBody || soap->fparse == parseHeader)
        return SOAP_PLUGIN_ERROR;
    auto* bound = new (std::nothrow) BodyBound{soap->frecv, soap->fparse, 0};
    if (!bound)
        return SOAP_EOM;
    plugin->id = kPluginId;
    plugin->data = bound;
    plugin->fcopy = copyBound;
    plugin->fdelete = deleteBound;
    soap->frecv = recvWithinBody;
    soap->fparse = parseHeader;
    return SOAP_OK;
}

}  // namespace

void boundExchange(struct soap* soap)
{
    soap->recv_maxlength = kMaxAnswerBytes;
    soap->maxlength = static_cast<long>(kMaxAnswerBytes);
    soap->connect_timeout = kConnectSeconds;
    soap->send_timeout = kStallSeconds;
    soap->recv_timeout = kStallSeconds;
    soap->transfer_timeout = kRequestSeconds;
}

void beginAnswer(struct soap* soap)
{
    // The runtime counts the transfer time afresh for each message it sends
    // or receives.
    soap->transfer_timeout = soap->recv_timeout;
    BodyBound* bound = bodyBound(soap);
    if (!bound && soap_register_plugin_arg(soap, createBound, nullptr) == SOAP_OK)
        bound = bodyBound(soap);
    if (bound)
        bound->end = 0;
}

}  // namespace ulvsoap
