// Size and time bounds of the suite's SOAP exchanges.
#include "ulvsoap/limits.h"

namespace ulvsoap {

namespace {

using RecvFn = std::size_t (*)(struct soap*, char*, std::size_t);
using ParseFn = int (*)(struct soap*);

// The answer being read on this thread: its context, where its body ends in
// the runtime's byte count (0: no Content-Length), and the runtime's own
// receive and header parser. The runtime reads on past a body's declared
// length when the XML in it is cut short, and would wait for bytes that never
// come on a connection the server keeps open.
thread_local struct soap* t_soap = nullptr;
thread_local ULONG64 t_bodyEnd = 0;
thread_local RecvFn t_recv = nullptr;
thread_local ParseFn t_parse = nullptr;

std::size_t recvWithinBody(struct soap* soap, char* buffer, std::size_t size)
{
    if (soap == t_soap && t_bodyEnd) {
        if (soap->count >= t_bodyEnd)
            return 0;  // the body is complete: what is still missing never comes
        if (size > t_bodyEnd - soap->count)
            size = static_cast<std::size_t>(t_bodyEnd - soap->count);
    }
    return t_recv(soap, buffer, size);
}

int parseHeader(struct soap* soap)
{
    const int rc = t_parse(soap);
    if (soap == t_soap) {
        // The bytes after the header in the runtime's buffer are the body's first.
        t_bodyEnd = rc == SOAP_OK && soap->length > 0 && (soap->mode & SOAP_IO) != SOAP_IO_CHUNK
                        ? soap->count - (soap->buflen - soap->bufidx) + soap->length
                        : 0;
    }
    return rc;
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
    if (soap->frecv != recvWithinBody) {
        t_recv = soap->frecv;
        soap->frecv = recvWithinBody;
    }
    if (soap->fparse != parseHeader) {
        t_parse = soap->fparse;
        soap->fparse = parseHeader;
    }
    t_soap = soap;
    t_bodyEnd = 0;
}

}  // namespace ulvsoap
