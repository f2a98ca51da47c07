/*
 * Stateless helpers that trim, fold, split, join and cut UTF-16 text, with both '/' and '\' taken
 * as separators and only ASCII letters folded.
 */
#include "text16.h"

#include "w32/text.h"

namespace ulvlog::text16 {

namespace {
bool blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool separator(char16_t c) { return c == u'/' || c == u'\\'; }
}  // namespace

std::u16string trimmed(std::u16string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return std::u16string(s.substr(b, e - b));
}

std::u16string lowered(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

// The result points into path, so that text must outlive it. A path ending in a separator gives an
// empty name.
std::u16string_view filenamepart(std::u16string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (separator(path[i - 1])) return path.substr(i);
    return path;
}

std::u16string folderof(std::u16string_view path) {
    // For "/a//b" the name starts at 4 and the loop steps back to 2, giving "/a". Stopping at 1
    // keeps the root of "/b"; a bare name gives an empty folder.
    std::size_t name = path.size() - filenamepart(path).size();
    while (name > 1 && separator(path[name - 1])) --name;
    return std::u16string(path.substr(0, name));
}

std::u16string joinpath(std::u16string_view folder, std::u16string_view name) {
    std::u16string out(folder);
    if (out.empty() || !separator(out.back())) out += u'/';
    out += name;
    return out;
}

std::u16string cut(std::u16string_view s, std::size_t n) {
    return std::u16string(s.substr(0, w32::text::utf16CutLength(s, n)));
}

}  // namespace ulvlog::text16
