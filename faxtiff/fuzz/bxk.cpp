// Fuzz target of the printed-job reader and converter: the tags of any
// bytes, and the whole conversion into a file that, when it succeeds, the
// engine reads back.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "bxkconvert.h"
#include "bxkreader.h"
#include "fuzzfolder.h"
#include "faxtiff/bxpages.h"
#include "w32/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        bxpages::memorysource src(data, size);
        bxpages::BxkReader r(src);
        std::uint32_t arg = 0;
        for (int i = 0; i < 1000000 && r.readtag(arg) != bxpages::kBxkEnd; ++i) {
            if (arg > 0x7FFFFFFF) std::abort();
        }
    }
    const std::string out = fuzzfolder::dir() + "/out.tif";
    bxpages::memorysource src(data, size);
    std::u16string wide = w32::text::utf8ToUtf16(out);
    int r = bxpages::convertbxk(&src, nullptr, wide.c_str());
    if (r == 0) {
        if (!std::filesystem::exists(out)) std::abort();
        (void)tiffCountPages(out.c_str());
        std::filesystem::remove(out);
    } else if (r != -1 || std::filesystem::exists(out)) {
        std::abort();
    }
    return 0;
}
