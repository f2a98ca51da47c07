// Fuzz target: what the online pages read from outside: the reset site's
// answer, a stored server URL and a cover-page entry of the service.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bxform/connectionpages.h"
#include "bxform/coverlist.h"
#include "bxform/passwordreset.h"

// Feeds one input to three parsers, as raw bytes and then as UTF-16, and aborts when a result
// breaks its rule, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const int r = bxform::mapResetAnswer(bytes);
    if (r != bxform::reset::kSent && r != bxform::reset::kNoAccount && r != bxform::reset::kLocked &&
        r != bxform::reset::kOtherAnswer)
        std::abort();
    std::u16string wide;
    // Little-endian pairs; an odd last byte is dropped, so 41 00 42 gives the single unit 0x0041.
    for (std::size_t i = 0; i + 1 < size; i += 2) wide.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    bool http = false;
    std::u16string host;
    int port = 0;
    if (bxform::ParseServerUrl(wide, http, host, port)) {
        if (host.empty() || host.size() > bxform::kServerHostChars || port < 1 || port > 65535) std::abort();
        // Starts as the opposite value, so a second parse that leaves it unwritten fails the
        // comparison.
        bool http2 = !http;
        std::u16string host2;
        int port2 = 0;
        if (!bxform::ParseServerUrl(bxform::BuildServerUrl(http, host, port), http2, host2, port2) || http2 != http ||
            host2 != host || port2 != port)
            std::abort();
    } else if (!host.empty() || port != -1 || http) {
        // A refused URL must still set port to -1, since it starts at 0 here.
        std::abort();
    }
    std::u16string name;
    int number = 0;
    // A refused entry's name is not checked.
    if (bxform::CCoverListClient::SplitCoverEntry(wide, name, 512, number) && name.size() > 511) std::abort();
    return 0;
}
