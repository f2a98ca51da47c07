#include "viewer/handover.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "ulvhlps/registry.h"
#include "viewer/wire.h"
#include "w32/format.h"
#include "w32/text.h"

namespace viewer {
namespace {

using ulvhlps::registry_c;

// Values of an ini-file image are texts; longer than any path the section
// holds, so that a path that would be cut is seen whole and refused.
constexpr int kValueChars = 4096;

std::optional<std::u16string> readValue(w32::DWORD root, const char16_t* name) {
    registry_c key(root);
    if (!key.open(kHandoverSectionKey, registry_c::readaccess)) return std::nullopt;
    std::vector<w32::WCHAR> buffer(kValueChars, 0);
    if (!key.getstring(name, buffer.data(), kValueChars)) return std::nullopt;
    return std::u16string(w32::text::view(buffer.data()));
}

// The value, then the key deleted from the user's image.
std::optional<std::u16string> takeValue(const char16_t* name) {
    auto value = readValue(registry_c::currentuser, name);
    if (value) {
        registry_c key(registry_c::currentuser);
        if (key.open(kHandoverSectionKey, registry_c::readwriteaccess)) key.deletevalue(name);
    } else {
        value = readValue(registry_c::localmachine, name);
    }
    return value;
}

// GetPrivateProfileInt's reading: optional sign and leading digits, else the default.
int toInt(const std::optional<std::u16string>& value, int fallback) {
    if (!value) return fallback;
    std::string s = w32::text::utf16ToUtf8(*value);
    std::size_t i = s.find_first_not_of(" \t");
    if (i == std::string::npos) return fallback;
    char* end = nullptr;
    long v = std::strtol(s.c_str() + i, &end, 10);
    if (end == s.c_str() + i) return fallback;
    return static_cast<int>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

HandoverSection takeHandoverSection() {
    HandoverSection r;
    r.command = toInt(takeValue(u"command"), 1);
    r.filecount = std::min(toInt(takeValue(u"filecount"), 0), kMaxHandoverFiles);
    int n = r.filecount < 2 ? 1 : r.filecount;
    for (int i = 0; i < n; ++i) {
        std::u16string name = w32::fmt::format(u"file%d", i);
        std::string path = w32::text::utf16ToUtf8(takeValue(name.c_str()).value_or(u""));
        if (w32::text::utf8ToUtf16(path).size() > kMaxHandoverPath) {
            if (!r.refusedLong) r.refusedPath = path;
            r.refusedLong = true;
            continue;
        }
        r.files.push_back(path);
    }
    return r;
}

}  // namespace viewer
