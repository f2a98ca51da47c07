/*
 * Turns the text of an image reference into a reference_s, or nullopt when it is malformed. A
 * leading "&" sends the text to the blank page reader; other text is read from its end for up to
 * three numbers, and what remains is the path. Both ways share one strict number reader with a
 * limit. No file is looked at, so a result does not mean that the file exists.
 */
#include "reference.h"

#include <charconv>
#include <vector>

namespace ulvimaging {
namespace {

// Digits only, no sign or space. Nineteen of them always fit 64 bits. `out` may be written even
// when the limit makes the result false.
bool decimal(std::string_view s, std::uint64_t& out, std::uint64_t limit) {
    if (s.empty() || s.size() > 19) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && out <= limit;
}

// "&WxHxhdpixvdpixbitsxn" with or without the last "x"; n is the page count
// (0 taken as 1).
std::optional<reference_s> blank(std::string_view s) {
    s.remove_prefix(1);
    if (!s.empty() && (s.back() == 'x' || s.back() == 'X')) s.remove_suffix(1);
    std::vector<std::uint64_t> v;
    // The test for an empty `v` lets a bare "&" in once, so that decimal() refuses it.
    while (!s.empty() || v.empty()) {
        const auto cut = s.find_first_of("xX");
        std::uint64_t n = 0;
        if (!decimal(s.substr(0, cut), n, 1'000'000)) return std::nullopt;
        v.push_back(n);
        if (cut == std::string_view::npos) break;
        s.remove_prefix(cut + 1);
        if (s.empty()) return std::nullopt;  // "xx" at the end
        if (v.size() > 6) return std::nullopt;
    }
    if (v.size() < 5 || v.size() > 6) return std::nullopt;
    reference_s r;
    r.kind = reference_s::Blank;
    r.width = static_cast<int>(v[0]);
    r.height = static_cast<int>(v[1]);
    r.hdpi = static_cast<int>(v[2]);
    r.vdpi = static_cast<int>(v[3]);
    r.bits = static_cast<int>(v[4]);
    r.pages = v.size() == 6 ? static_cast<int>(v[5]) : 1;
    if (r.pages == 0) r.pages = 1;
    if (r.width < 1 || r.height < 1 || r.width > kMaxBlankSide || r.height > kMaxBlankSide) return std::nullopt;
    // Sides within their limit can still make too large a page: 20000 by 5000 just passes, 20000
    // by 5001 does not.
    if (static_cast<std::int64_t>(r.width) * r.height > kMaxPixels) return std::nullopt;
    if (r.hdpi > 10000 || r.vdpi > 10000 || r.pages > kMaxPages) return std::nullopt;
    if (r.bits != 1 && r.bits != 4 && r.bits != 8 && r.bits != 24 && r.bits != 32) return std::nullopt;
    return r;
}

}  // namespace

std::optional<reference_s> parsereference(std::string_view text) {
    if (text.empty() || text.size() > kMaxReference) return std::nullopt;
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    if (text.front() == '&') return blank(text);

    // Trailing decimal fields after ";": one is a page, two an offset and a
    // length, three an offset, a length and a page.
    std::vector<std::uint64_t> numbers;
    std::string_view rest = text;
    while (numbers.size() < 3) {
        const auto semi = rest.rfind(';');
        if (semi == std::string_view::npos) break;
        std::uint64_t n = 0;
        // A field that is no number ends the search and stays in the path, as does a fourth one.
        // "a.tif;100;50;2" gives offset 100, length 50, page 2; "a;b.tif" is all path.
        if (!decimal(rest.substr(semi + 1), n, UINT64_C(1) << 40)) break;
        numbers.insert(numbers.begin(), n);
        rest = rest.substr(0, semi);
    }
    // Text such as ";3" has a page but no path.
    if (rest.empty()) return std::nullopt;
    reference_s r;
    r.path.assign(rest);
    for (char& c : r.path)
        if (c == '\\') c = '/';
    if (numbers.size() == 1) {
        if (numbers[0] >= static_cast<std::uint64_t>(kMaxPages)) return std::nullopt;
        r.page = static_cast<int>(numbers[0]);
    } else if (numbers.size() >= 2) {
        r.kind = reference_s::Embedded;
        r.offset = numbers[0];
        r.length = numbers[1];
        if (numbers.size() == 3) {
            if (numbers[2] >= static_cast<std::uint64_t>(kMaxPages)) return std::nullopt;
            r.page = static_cast<int>(numbers[2]);
        }
        if (r.length == 0) return std::nullopt;
    }
    return r;
}

}  // namespace ulvimaging
