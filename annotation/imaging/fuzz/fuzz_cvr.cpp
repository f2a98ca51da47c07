// Outside input for the template reader: the bytes after the signature as a
// file's version and records, every record's style block decoded.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cvrformat.h"

namespace cvr = vad32qq::cvr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t pos = 0;
    const cvr::source in = [&](void* out, std::size_t n) {
        const std::size_t k = n < size - pos ? n : size - pos;
        std::memcpy(out, data + pos, k);
        pos += k;
        return k;
    };
    std::uint32_t version = 0;
    if (!cvr::readversion(in, version)) return 0;
    cvr::record r;
    for (std::size_t n = 0; n < cvr::max_records && cvr::readrecord(in, r); ++n) {
        switch (r.kind) {
        case cvr::kind_text: (void)cvr::decodefont(r.style); break;
        case cvr::kind_bitmap: (void)cvr::placement(cvr::decodebitmap(r.style).code); break;
        case cvr::kind_arrow: (void)cvr::head(cvr::decodearrow(r.style).head); break;
        default: (void)cvr::decodeline(r.style); break;
        }
        (void)cvr::encode(r);
    }
    return 0;
}
