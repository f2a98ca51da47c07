/*
 * Records a context's traffic by standing between gSOAP and its transport callbacks, and cuts the
 * recorded text into HTTP and SOAP parts for comparison. The callbacks are static and reach their
 * object through soap->user. The text helpers keep no state, and writeWith produces element XML
 * without any connection.
 */
#include "wire_capture.h"

#include <sstream>

#include <regex>

#include "ulvsoap/online_service.h"

namespace loopback {

WireCapture::WireCapture(struct soap* soap)
    : soap_(soap), nextSend_(soap->fsend), nextRecv_(soap->frecv), user_(soap->user)
{
    // A context takes one capture at a time, because both callbacks find their object through this
    // single field.
    soap->user = this;
    soap->fsend = &WireCapture::send;
    soap->frecv = &WireCapture::recv;
}

WireCapture::~WireCapture()
{
    // Writes through the saved pointer, so the capture must be destroyed before the context is
    // freed.
    soap_->fsend = nextSend_;
    soap_->frecv = nextRecv_;
    soap_->user = user_;
}

int WireCapture::send(struct soap* soap, const char* data, std::size_t n)
{
    auto* self = static_cast<WireCapture*>(soap->user);
    self->sent_.append(data, n);
    return self->nextSend_(soap, data, n);
}

std::size_t WireCapture::recv(struct soap* soap, char* data, std::size_t n)
{
    auto* self = static_cast<WireCapture*>(soap->user);
    // Only the bytes really delivered are recorded; a read that returns 0 adds nothing.
    const std::size_t got = self->nextRecv_(soap, data, n);
    self->received_.append(data, got);
    return got;
}

std::string httpBody(const std::string& message)
{
    const auto at = message.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : message.substr(at + 4);
}

std::string httpHeader(const std::string& message, const std::string& name)
{
    std::istringstream in(message.substr(0, message.find("\r\n\r\n")));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto colon = line.find(':');
        // Equal lengths let the loop below index both strings: "SOAPAction" needs its colon at
        // index 10.
        if (colon == std::string::npos || colon != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < colon; ++i)
            same = same && std::tolower(static_cast<unsigned char>(line[i])) ==
                               std::tolower(static_cast<unsigned char>(name[i]));
        if (same)
            return line.substr(line.find_first_not_of(' ', colon + 1));
    }
    return {};
}

std::string requestLine(const std::string& message)
{
    return message.substr(0, message.find("\r\n"));
}

std::string soapBody(const std::string& message)
{
    const std::string open = "<SOAP-ENV:Body>";
    const auto begin = message.find(open);
    const auto end = message.find("</SOAP-ENV:Body>");
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    // The opening tag has 15 characters: with begin 100 and end 150, the 35 characters from 115
    // are returned.
    return message.substr(begin + open.size(), end - begin - open.size());
}

std::string withoutNamespaceDeclarations(const std::string& xml)
{
    // The leading space belongs to the match, so removing a declaration leaves no gap in the tag.
    static const std::regex declaration(R"( xmlns:[A-Za-z0-9-]+="[^"]*")");
    return std::regex_replace(xml, declaration, "");
}

std::string writeWith(void (*write)(struct soap*, void*, const char*), void* object, const char* tag)
{
    struct soap* soap = ulvsoap::newOnlineContext();
    std::ostringstream out;
    // With a stream set, gSOAP writes there instead of to a socket.
    soap->os = &out;
    soap_begin_send(soap);
    write(soap, object, tag);
    soap_end_send(soap);
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    std::string xml = out.str();
    // The runtime starts a document with an XML declaration.
    if (xml.rfind("<?xml", 0) == 0)
        xml.erase(0, xml.find("?>") + 2);
    while (!xml.empty() && (xml.front() == '\n' || xml.front() == '\r'))
        xml.erase(0, 1);
    return withoutNamespaceDeclarations(xml);
}

}  // namespace loopback
