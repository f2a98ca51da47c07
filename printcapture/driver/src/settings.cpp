/*
 * Reads the render settings and the spool folder from the machine's registry keys. Each call opens
 * its key, copies the values out and closes it again, so nothing is cached.
 */
#include "bxprint/settings.h"

#include <vector>

#include "w32/registry.h"
#include "w32/text.h"

namespace bxprint {

namespace {

// Writes out only on success, which lets callers keep their default for a value that is absent or
// larger than a DWORD.
bool readDword(w32::HKEY key, const char16_t* name, w32::DWORD& out) {
    w32::DWORD value = 0, type = 0, size = sizeof value;
    if (w32::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<w32::BYTE*>(&value), &size) != 0)
        return false;
    if (size > sizeof value) return false;
    out = value;
    return true;
}

// Limits instead of wrapping: 300 becomes 255, where a bare cast would give 44.
std::uint8_t capped(w32::DWORD v) { return static_cast<std::uint8_t>(v > 255 ? 255 : v); }

}  // namespace

RenderSettings readRenderSettings() {
    RenderSettings s;
    w32::HKEY key = nullptr;
    // Without the key, the defaults of RenderSettings apply.
    if (w32::RegOpenKeyExW(w32::HKEY_LOCAL_MACHINE, kConfigKey, 0, w32::KEY_QUERY_VALUE, &key) != 0) return s;
    w32::DWORD v = 0;
    if (readDword(key, u"bxp_threshold", v)) s.threshold = capped(v);
    if (readDword(key, u"bxp_lbound", v)) s.lowerBound = capped(v);
    if (readDword(key, u"bxp_ubound", v)) s.upperBound = capped(v);
    if (readDword(key, u"bxp_enablecontrast", v)) s.contrast = v != 0;
    if (readDword(key, u"bxp_invertpixels", v)) s.invertPixels = v != 0;
    w32::RegCloseKey(key);
    return s;
}

// An empty result stands for every failure: no key, no value, an empty value or one too long for
// the buffer.
std::string readSpoolRoot() {
    w32::HKEY key = nullptr;
    if (w32::RegOpenKeyExW(w32::HKEY_LOCAL_MACHINE, kMonitorKey, 0, w32::KEY_QUERY_VALUE, &key) != 0) return {};
    std::vector<char16_t> buffer(4096, 0);
    // The size offered leaves out the last element, which stays 0 and ends the text even if the
    // stored value has no terminator.
    w32::DWORD type = 0, size = static_cast<w32::DWORD>((buffer.size() - 1) * sizeof(char16_t));
    const w32::LONG rc = w32::RegQueryValueExW(key, kTempDirectoryValue, nullptr, &type,
                                               reinterpret_cast<w32::BYTE*>(buffer.data()), &size);
    w32::RegCloseKey(key);
    if (rc != 0) return {};
    std::string folder = w32::text::utf16ToUtf8(std::u16string(w32::text::view(buffer.data())));
    if (folder.empty()) return {};
    // SpoolFile::create appends the owner's name directly, so the slash must be there.
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace bxprint
