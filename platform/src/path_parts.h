// A path's parts, for the callers that walk a name folder by folder.
#pragma once

#include <string>
#include <vector>

namespace w32::detail {

// The parts of `text` between its slashes, empty ones dropped ("a//b/" is
// "a", "b"; "/" has none).
inline std::vector<std::string> pathParts(const std::string& text) {
    std::vector<std::string> found;
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t j = text.find('/', i);
        if (j == std::string::npos) j = text.size();
        if (j > i) found.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return found;
}

}  // namespace w32::detail
