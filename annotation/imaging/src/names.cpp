// Derived file names.
#include "names.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

namespace vad32qq::names {

namespace {

// Position of the extension's dot, npos when none.
std::size_t dot(std::string_view name) {
    const std::size_t sep = name.find_last_of("/\\:");
    const std::size_t d = name.rfind('.');
    // A dot before the last separator belongs to a folder: "a.b/page" has no extension.
    if (d == std::string_view::npos || (sep != std::string_view::npos && d < sep)) return std::string_view::npos;
    return d;
}

}  // namespace

// Returned without its dot, so "fax." and "fax" both give an empty string.
std::string extension(std::string_view name) {
    const std::size_t d = dot(name);
    return d == std::string_view::npos ? std::string() : std::string(name.substr(d + 1));
}

bool hasextension(std::string_view name, std::string_view ext) {
    const std::size_t d = dot(name);
    if (d == std::string_view::npos) return false;
    const std::string_view e = name.substr(d + 1);
    // Sizes are compared first, which keeps strncasecmp within both views; ext comes without a dot
    // here, unlike in withextension.
    return e.size() == ext.size() && strncasecmp(e.data(), ext.data(), e.size()) == 0;
}

std::string withextension(std::string_view name, std::string_view ext) {
    // npos is the largest value, so min() keeps the whole name when there is no extension, and ext
    // is appended.
    return std::string(name.substr(0, std::min(dot(name), name.size()))) + std::string(ext);
}

std::string coverbase(std::string_view name) { return withextension(name, ".TIF"); }

// Counts up the digits at the end of the stem: "fax01.tif" gives "fax02.tif", and a name without
// digits starts at 1, so "fax.tif" gives "fax01.tif" and "out" gives "out01.tif".
std::string nextoutput(std::string_view name) {
    std::size_t d = dot(name);
    std::string ext = d == std::string_view::npos ? std::string(".tif") : std::string(name.substr(d));
    std::string_view stem = name.substr(0, std::min(d, name.size()));
    std::size_t start = stem.size();
    while (start > 0 && stem[start - 1] >= '0' && stem[start - 1] <= '9') --start;
    const std::size_t digits = stem.size() - start;
    unsigned long value = 0;
    for (std::size_t i = start; i < stem.size() && value < 1000000000ul; ++i) value = value * 10 + (stem[i] - '0');
    char number[32];
    // Pads to the former number of digits, at least two, so leading zeros survive: "p009" becomes
    // "p010", "p5" becomes "p06", and "p99" grows to "p100".
    std::snprintf(number, sizeof number, "%0*lu", static_cast<int>(digits < 2 ? 2 : digits),
                  digits ? value + 1 : 1ul);
    return std::string(stem.substr(0, start)) + number + ext;
}

}  // namespace vad32qq::names
