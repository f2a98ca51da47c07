// The versions an installed product keeps under its key in
// HKEY_LOCAL_MACHINE, and the texts ulv_ver shows for them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ulvver/options.h"

namespace ulvver {

struct ProductVersion {
    std::string productName = "<unknown>";
    int majorVer = -1;
    int minorVer = -1;
    int build = -1;
    int servicePack = -1;
    std::string versionName;  // empty: not stored ("%d.%d" of majorVer and minorVer is shown)
};

// What one version box shows.
struct VersionReport {
    std::string productName;
    std::string versionText;
    std::string reportText;
};

// The product keys reported when no subkey is given, in this order.
extern const char* const kDefaultKeys[3];

// Reads the product key on the machine (empty: the local one). nullopt when
// the machine or the key cannot be reached; missing or unreadable values
// keep their defaults. Strings longer than 255 characters count as missing.
std::optional<ProductVersion> readProduct(const std::string& machine, const std::string& key);

// "Version %s (Build %d: Service Pack %d)" when servicePack is not 0, else
// "Version %s (Build %d)".
std::string versionText(const ProductVersion& product);
// "Version to report: %d.%d.%d.%d" of major, minor, service pack and build.
std::string reportText(const ProductVersion& product);

// One report for each product key of the options that could be read.
std::vector<VersionReport> collectReports(const Options& options);

// The printed form of one report: its three texts, one per line.
std::string printedReport(const VersionReport& report);

}  // namespace ulvver
