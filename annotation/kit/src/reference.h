// What an image reference names: a file (from a page), bytes inside another
// file, or a blank page. Parsing only; nothing is opened here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ulvimaging {

struct reference_s {
    enum Kind { File, Embedded, Blank } kind = File;
    std::string path;           // "/" separators
    std::uint64_t offset = 0;   // Embedded
    std::uint64_t length = 0;   // Embedded
    int page = 0;               // zero-based first page
    // Blank
    int width = 0, height = 0, hdpi = 0, vdpi = 0, bits = 1, pages = 1;
};

// Limits of what a reference may ask for.
constexpr std::size_t kMaxReference = 4096;
constexpr int kMaxBlankSide = 20000;
constexpr std::int64_t kMaxPixels = 100'000'000;
constexpr int kMaxPages = 10000;

// nullopt when the text is no well-formed reference (empty, too long, a
// blank spec with missing or out-of-range numbers).
std::optional<reference_s> parsereference(std::string_view text);

}  // namespace ulvimaging
