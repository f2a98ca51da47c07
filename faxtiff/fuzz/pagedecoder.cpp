// Fuzz target of the page reader's decoders: the bytes become the one strip
// of a fax page (first byte: fill order, resolution, and two-dimensional
// Group 3 or Group 4 for libtiff's codec), decoded line by line and whole,
// and each line coded again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzzfolder.h"
#include "faxtiff/bxpages.h"
#include "handles.h"

namespace {
void add16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v);
    s += static_cast<char>(v >> 8);
}
void add32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fillorder = size && (data[0] & 1) ? 1 : 2;
    const int yres = size && (data[0] & 2) ? 98 : 196;
    const std::uint32_t compression = size && (data[0] & 8) ? 4 : 3;
    const std::uint32_t t4options = size && (data[0] & 4) ? 5 : 0;
    const std::uint32_t strip = 8, n = static_cast<std::uint32_t>(size);
    std::string f = "II*";
    f += '\0';
    add32(f, strip + n + 8);
    f.append(reinterpret_cast<const char*>(data), size);
    add32(f, static_cast<std::uint32_t>(yres));
    add32(f, 1);
    const std::uint32_t entries[][4] = {{256, 3, 1, 1728}, {257, 4, 1, 3000}, {259, 3, 1, compression},
                                        {266, 3, 1, static_cast<std::uint32_t>(fillorder)},
                                        {273, 4, 1, strip}, {279, 4, 1, n}, {283, 5, 1, strip + n},
                                        {292, 4, 1, t4options}};
    add16(f, 8);
    for (const auto& e : entries) {
        add16(f, e[0]);
        add16(f, e[1]);
        add32(f, e[2]);
        add32(f, e[3]);
    }
    add32(f, 0);
    const std::string p = fuzzfolder::write("page.tif", f.data(), f.size());
    int h = -1;
    if (tiffOpenFile(p.c_str(), &h) != 0) std::abort();
    bxpages::setacceptg4(h, 1);
    if (tiffFindFirstPage(h, nullptr) != 0) std::abort();
    unsigned char out[2048];
    int lines = 0;
    for (int k; (k = tiffReadLineEx(h, out, sizeof out, 0, 0)) > 0;) {
        if (k > static_cast<int>(sizeof out)) std::abort();
        if (++lines > 1000000) std::abort();
    }
    bxpages::tiffpagereader_c reader;
    tiffRewindPage(h);
    reader.bind(h, bxpages::slot(h));
    const int decoded = reader.decodepage();
    // Only libtiff's codec refuses a page; the line decoder resynchronises.
    if ((decoded != 1 && compression == 3 && !t4options) || reader.pagelines() > 6000) std::abort();
    tiffCloseFile(h);
    return 0;
}
