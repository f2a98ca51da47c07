// ASCII case folding for names of properties, types and attributes (the
// protocols define them in ASCII; other bytes are left alone).
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace mapibook {

inline std::string asciiLower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    });
    return out;
}

inline std::string asciiUpper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
    });
    return out;
}

}  // namespace mapibook
