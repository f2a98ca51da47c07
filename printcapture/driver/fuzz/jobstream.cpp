// Fuzz target of the backend's stream check: any bytes, in pieces of any
// size, are either refused or passed on as a stream that the check accepts
// again unchanged (one header, one end). The end is counted by the checker
// itself: a line's bytes may hold "<ef>" as well.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bxprint/jobstream.h"

namespace {

bool check(const std::string& in, std::size_t piece, std::string& out, int* documents = nullptr) {
    out.clear();
    bxprint::StreamJoiner j([&](const void* d, std::size_t n) {
        out.append(static_cast<const char*>(d), n);
        return true;
    });
    for (std::size_t i = 0; i < in.size(); i += piece)
        if (!j.feed(in.data() + i, std::min(piece, in.size() - i))) return false;
    const bool ok = j.finish();
    if (documents) *documents = j.documents();
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    const std::size_t piece = size ? 1 + data[0] % 64 : 1;
    std::string out, again;
    const bool ok = check(in, piece, out);
    std::string whole;
    if (check(in, in.size() + 1, whole) != ok) std::abort();  // the split does not matter
    if (ok) {
        if (whole != out) std::abort();
        int documents = 0;
        if (!check(out, 4096, again, &documents) || again != out) std::abort();
        if (documents != 1 || !out.ends_with("<ef>")) std::abort();
    }
    return 0;
}
