// The fax printer's machine settings, read from HKLM (filters and backends
// run without a user's home, so there is no per-user value).
#pragma once

#include <string>

#include "bxprint/bandrender.h"

namespace bxprint {

// HKLM "Software\ULV FAX & VOICE\Brevonix\Config": bxp_threshold,
// bxp_lbound, bxp_ubound (values above 255 become 255), bxp_enablecontrast,
// bxp_invertpixels (any non-zero value is on). A missing key, a missing
// value or one that does not fit into 4 bytes keeps its default.
RenderSettings readRenderSettings();

// HKLM "SOFTWARE\ULV Fax & Voice\Brevonix\Configuration Mappings\ulvmntr.ini
// \Ulv_Print_Monitor" "Temp_Directory" with a '/' appended when it has
// none; empty when it cannot be read.
std::string readSpoolRoot();

inline constexpr const char16_t* kConfigKey = u"Software\\ULV FAX & VOICE\\Brevonix\\Config";
inline constexpr const char16_t* kMonitorKey =
    u"SOFTWARE\\ULV Fax & Voice\\Brevonix\\Configuration Mappings\\ulvmntr.ini\\Ulv_Print_Monitor";
inline constexpr const char16_t* kTempDirectoryValue = u"Temp_Directory";

}  // namespace bxprint
