// CCoverListClient: the online fax service's cover pages for the user's
// account (GetFaxCoverList of the fax web service), stored in the
// cover-page history HKCU "SOFTWARE\Ulv FAX & VOICE\bxform Options\CPHistory"
// as CP0, CP1, ... in the service's order, from which the cover-page option
// page fills its list. A client lives for one refresh.
//
// An online cover-page entry is a name, a dot and the service's number
// ("Standard.12"); only names with a dot that the history can read back
// are stored.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bxform/faxdata.h"

struct soap;

namespace bxform {

// The entries the cover-page history shows and keeps: CP0 to CP9.
inline constexpr int kCoverHistoryEntries = 10;
// The longest entry the history reads, in UTF-16 units.
inline constexpr std::size_t kCoverEntryChars = 260;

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

    // The two halves of FetchCoverList, for a caller that asks on a worker
    // thread and stores on its own: the service's names in its order (also
    // those without a dot), or nothing on any failure; the call's data is
    // released before it returns.
    std::optional<std::vector<std::string>> RequestCoverList(const std::u16string& userId,
                                                            const std::u16string& password);
    // Writes the first names with a dot that fit an entry, as many as the
    // history shows, as CP0, CP1, ... and deletes the older values after
    // them up to the first gap, however many an earlier list left; nothing
    // once Abort was called.
    void StoreCoverList(const std::vector<std::string>& names);
    // Ends a RequestCoverList running on another thread: its connection is
    // shut down and it gives nothing. Any thread; also before the call.
    void Abort();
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
    static int closeSocket(struct soap* soap, int socket);

    struct soap* soap_ = nullptr;
    // Guards the socket against Abort while the runtime closes it, and the
    // store against an Abort in its midst.
    std::mutex socketLock_;
    bool aborted_ = false;
    int (*closeSocket_)(struct soap*, int) = nullptr;
    const CFaxData& data_;
    std::string caFile_;
    int lastResult_ = 0;
};

}  // namespace bxform
