/*
 * Creates or changes a print queue, and deletes all queues of one model, by sending IPP requests
 * to the CUPS scheduler. Both functions open their own connection, build requests with the shared
 * helper and judge the outcome through CUPS' last error. That status belongs to the latest
 * request, so it must be read before another one is sent. Failures are passed to the caller as
 * text in error.
 */
#include "cupsqueue.h"

#include <strings.h>

#include <memory>
#include <vector>

#include <cups/cups.h>

#include "setuplog.h"

namespace bxprnsetup {

namespace {

// Limits connecting in milliseconds and, divided by 1000, later waits on the connection in
// seconds.
constexpr int kTimeoutMs = 30000;

struct HttpClose {
    void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpClose>;
struct IppDelete {
    void operator()(ipp_t* i) const { ippDelete(i); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

Http connect(std::string& error) {
    http_t* h = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kTimeoutMs, nullptr);
    if (!h) error = std::string("cannot reach the print scheduler at ") + cupsServer();
    else httpSetTimeout(h, kTimeoutMs / 1000.0, nullptr, nullptr);
    return Http(h);
}

// The coding flag escapes characters that a URI cannot hold, so a queue named "My Fax" becomes
// /printers/My%20Fax.
std::string printerUri(const std::string& name) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name.c_str());
    return uri;
}

// Returned as a raw pointer because cupsDoRequest and cupsDoFileRequest free the request they
// send; an owning pointer here would free it twice. An empty name leaves out printer-uri, as the
// listing of all printers needs.
ipp_t* request(ipp_op_t op, const std::string& name) {
    ipp_t* r = ippNewRequest(op);
    if (!name.empty())
        ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(name).c_str());
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return r;
}

// Status codes up to IPP_STATUS_OK_CONFLICTING are successes. The response is taken only to be
// freed: the request is sent while the argument is evaluated, so the last error read here is its
// own.
bool done(Ipp response, std::string& error) {
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        error = cupsLastErrorString();
        return false;
    }
    return true;
}

}  // namespace

bool addQueue(const QueueSpec& s, std::string& error) {
    Http http = connect(error);
    if (!http) return false;
    // The same operation changes a queue that already exists under this name, so a repeated call
    // updates it.
    ipp_t* r = request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, s.name);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, s.deviceUri.c_str());
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, s.info.c_str());
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr, s.location.c_str());
    ippAddBoolean(r, IPP_TAG_PRINTER, "printer-is-shared", 0);
    // A failed job is dropped, and the queue goes on instead of stopping.
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-error-policy", nullptr, "abort-job");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-op-policy", nullptr, "authenticated");
    ippAddBoolean(r, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    if (!done(Ipp(cupsDoFileRequest(http.get(), r, "/admin/", s.ppdPath.c_str())), error)) return false;
    if (!s.makeDefault) return true;
    // A second request on the same connection. If it fails, the result is false although the queue
    // has already been created.
    return done(Ipp(cupsDoRequest(http.get(), request(IPP_OP_CUPS_SET_DEFAULT, s.name), "/admin/")), error);
}

// Returns the number of matching queues that could not be removed, 0 when none is left, or -1 when
// the scheduler could not be reached or listed.
int deleteQueuesOfModel(const std::string& model, std::string& error) {
    Http http = connect(error);
    if (!http) return -1;
    ipp_t* r = request(IPP_OP_CUPS_GET_PRINTERS, "");
    static const char* const wanted[] = {"printer-name", "printer-make-and-model", "device-uri"};
    ippAddStrings(r, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    Ipp response(cupsDoRequest(http.get(), r, "/"));
    // Must come before the general check, which would treat this status as a failure.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return 0;  // no printers at all
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        error = cupsLastErrorString();
        logError("UninstallPrinters _ EnumPrinters failed [out] [%s]", error.c_str());
        return -1;
    }
    struct Queue {
        std::string name, model, uri;
    };
    std::vector<Queue> queues;
    Queue q;
    for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a; a = ippNextAttribute(response.get())) {
        const char* n = ippGetName(a);
        // The response is one flat list in which a nameless attribute separates the groups. A
        // group without a printer-name, such as the leading operation attributes, is dropped.
        if (!n) {
            if (!q.name.empty()) queues.push_back(q);
            q = Queue();
            continue;
        }
        const char* v = ippGetString(a, 0, nullptr);
        if (!v) continue;
        if (!strcmp(n, "printer-name")) q.name = v;
        else if (!strcmp(n, "printer-make-and-model")) q.model = v;
        else if (!strcmp(n, "device-uri")) q.uri = v;
    }
    // The last printer need not be followed by a separator, so it is stored here.
    if (!q.name.empty()) queues.push_back(q);
    int left = 0;
    int index = 0;
    for (const Queue& p : queues) {
        // Counts queues of other models too, so the logged number is the position in the
        // scheduler's list.
        ++index;
        if (strcasecmp(p.model.c_str(), model.c_str()) != 0) {
            logInfo("printer %d: '%s' '%s' '%s'", index, p.name.c_str(), p.model.c_str(), p.uri.c_str());
            continue;
        }
        std::string why;
        if (done(Ipp(cupsDoRequest(http.get(), request(IPP_OP_CUPS_DELETE_PRINTER, p.name), "/admin/")), why)) {
            logInfo("removed printer %d: '%s' '%s' '%s'", index, p.name.c_str(), p.model.c_str(), p.uri.c_str());
        } else {
            logWarning("UninstallPrinters _ DeletePrinter failed [continue] [%s]", why.c_str());
            logError("could not remove printer %d: '%s' '%s' '%s'", index, p.name.c_str(), p.model.c_str(),
                     p.uri.c_str());
            // One failure does not stop the loop. With several, error keeps the text of the last.
            error = why;
            ++left;
        }
    }
    return left;
}

}  // namespace bxprnsetup
