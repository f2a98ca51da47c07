// What a client context sends and receives, byte for byte, captured by
// wrapping its send and receive callbacks; and small helpers to pick HTTP requests apart.
#pragma once

#include <string>

#include "ulvsoap/runtime.h"

namespace loopback {

class WireCapture {
public:
    explicit WireCapture(struct soap* soap);
    ~WireCapture();
    WireCapture(const WireCapture&) = delete;
    WireCapture& operator=(const WireCapture&) = delete;

    const std::string& sent() const { return sent_; }
    const std::string& received() const { return received_; }
    void clear()
    {
        sent_.clear();
        received_.clear();
    }

private:
    static int send(struct soap* soap, const char* data, std::size_t n);
    static std::size_t recv(struct soap* soap, char* data, std::size_t n);
    struct soap* soap_;
    int (*nextSend_)(struct soap*, const char*, std::size_t);
    std::size_t (*nextRecv_)(struct soap*, char*, std::size_t);
    void* user_;
    std::string sent_;
    std::string received_;
};

// The body after the blank line of an HTTP message.
std::string httpBody(const std::string& message);
// The value of a header line (first match, name without regard to case);
// empty when absent.
std::string httpHeader(const std::string& message, const std::string& name);
// The request line ("POST /path HTTP/1.1").
std::string requestLine(const std::string& message);
// The XML between <SOAP-ENV:Body> and </SOAP-ENV:Body>.
std::string soapBody(const std::string& message);
// Removes every xmlns:prefix="..." declaration.
std::string withoutNamespaceDeclarations(const std::string& xml);

// Writes an object as a top-level element under `tag` on a fresh context with
// the online services' conventions and returns the XML without declarations.
template <class T>
std::string writeElement(T& object, const char* tag);

std::string writeWith(void (*write)(struct soap*, void*, const char*), void* object, const char* tag);

template <class T>
std::string writeElement(T& object, const char* tag)
{
    return writeWith(
        [](struct soap* soap, void* p, const char* t) {
            static_cast<T*>(p)->soap_serialize(soap);
            static_cast<T*>(p)->soap_put(soap, t, "");
        },
        &object, tag);
}

}  // namespace loopback
