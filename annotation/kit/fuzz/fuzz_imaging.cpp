// Outside input for the kit: the first byte picks the reference parser
// (the rest as a reference text) or the readers (the rest as image bytes,
// every page decoded and rendered small, with bit 0x40 also loaded in
// black and white).
#include <cstddef>
#include <cstdint>
#include <string>

#include "document.h"
#include "reference.h"
#include "render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        const auto ref = ulvimaging::parsereference(rest);
        if (ref && ref->kind == ulvimaging::reference_s::Blank && ref->width * static_cast<long>(ref->height) < 1 << 20) {
            std::int32_t e = 0;
            auto d = ulvimaging::Document::open(*ref, &e);
            if (d && d->raster()) (void)ulvimaging::renderpage(*d->raster(), {10, 100, 2, 1});
        }
        return 0;
    }
    std::int32_t e = 0;
    auto d = ulvimaging::Document::openbytes(rest, &e);
    if (!d) return 0;
    for (int p = 0; p < d->pages() && p < 8; ++p) {
        d->select(p);
        const auto* r = d->raster();
        if (!r) continue;
        (void)ulvimaging::renderpage(*r, {5, 100, (data[0] >> 1) % 6, (data[0] >> 4) & 3});
        // In black and white, as burn-in loads a page (small pages at 100 %).
        if (data[0] & 0x40) {
            bool others = false;
            const int scale = static_cast<std::int64_t>(r->width) * r->height <= 1 << 16 ? 100 : 5;
            (void)ulvimaging::rendertwocolours(*r, {scale, 100, 1, 0}, 0xFF000000u, 0xFFFFFFFFu, others);
        }
    }
    return 0;
}
