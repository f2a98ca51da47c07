// The rule file's line reader on any bytes: it must not crash, and a line
// it writes from fields reads back as the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rulefile.h"
#include "w32/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    std::u16string line = w32::text::toWide(std::string(reinterpret_cast<const char*>(data), size));
    auto fields = bxsetup::rulefields(line);
    // Round trip: fields without blanks in front (the reader skips those)
    // and without both quote kinds are written and read back unchanged.
    std::vector<std::u16string> clean;
    for (auto f : fields) {
        while (!f.empty() && f[0] == u' ') f.erase(0, 1);
        if (f.find(u'"') != std::u16string::npos && f.find(u'\'') != std::u16string::npos) continue;
        clean.push_back(f);
    }
    if (clean.empty()) return 0;
    auto written = bxsetup::ruleline(clean);
    if (!written) std::abort();
    if (bxsetup::rulefields(*written) != clean) std::abort();
    return 0;
}
