// CCoverListClient: the online fax service's cover pages for the user's
// account (GetFaxCoverList of the fax web service), stored in the
// cover-page history HKCU "SOFTWARE\Ulv FAX & VOICE\bxform Options\CPHistory"
// as CP0, CP1, ... in the service's order, from which the cover-page option
// page fills its list. A client lives for one refresh.
//
// An online cover-page entry is a name, a dot and the service's number
// ("Standard.12"); only names with a dot are stored.
#pragma once

#include <string>

#include "bxform/faxdata.h"

struct soap;

namespace bxform {

class CCoverListClient {
public:
    // Sets the staging switch from "BXOSTAGING" (any value selects the test
    // service). caFile: the PEM file the service must chain to; empty: the
    // form's HTTPS authorities (bxform/httpsca.h), "cacerts.pem" in the
    // program's folder when neither names one (the call then fails).
    explicit CCoverListClient(const CFaxData& data, std::string caFile = {});
    ~CCoverListClient();
    CCoverListClient(const CCoverListClient&) = delete;
    CCoverListClient& operator=(const CCoverListClient&) = delete;

    // Prepares the context for one HTTPS call: keep-alive and server
    // authentication against the CA file; false when TLS cannot be set up.
    bool InitSecureContext();
    // Asks the service and rewrites the history; on any failure (no user id,
    // TLS, transport, fault, a false answer) the stored list stays as it was.
    void FetchCoverList();
    // Releases what the last call read.
    bool EndCall();

    // Splits an entry at its last dot into name (at most nameCapacity - 1
    // characters) and number (decimal, 0 without digits). 1 when it has a
    // dot; else 0 with an empty name and 0.
    static int SplitCoverEntry(const std::u16string& entry, std::u16string& name, std::size_t nameCapacity,
                               int& number);
    static int HasDot(const char* text);

    // The runtime result of the last call (0 success), for the tests and the log.
    int lastResult() const { return lastResult_; }

private:
    struct soap* soap_ = nullptr;
    const CFaxData& data_;
    std::string caFile_;
    int lastResult_ = 0;
};

}  // namespace bxform
