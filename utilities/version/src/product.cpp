/*
 * Reads the version values under product keys and turns them into the texts to show.
 * collectReports chooses the keys, has readProduct open them in turn and formats what comes back;
 * a key that cannot be opened is left out without a message. An opened key yields a report even
 * when it holds no values, because the defaults of ProductVersion stay in place.
 */
#include "ulvver/product.h"

#include "ulvhlps/registry.h"
#include "w32/format.h"
#include "w32/text.h"

namespace ulvver {

const char* const kDefaultKeys[3] = {"SOFTWARE\\Ulv FAX & VOICE\\Brevonix",
                                     "SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client",
                                     "SOFTWARE\\Ulv FAX & VOICE\\Kestrin\\3.0"};

namespace {

constexpr int kMaxString = 255;

void readString(ulvhlps::registry_c& key, const char16_t* name, std::string* out) {
    // One unit more than the longest string, for the closing zero. When the read fails, *out is
    // not touched and keeps its default.
    char16_t buffer[kMaxString + 1];
    if (key.getstring(name, buffer, kMaxString + 1)) *out = w32::text::utf16ToUtf8(w32::text::view(buffer));
}

void readNumber(ulvhlps::registry_c& key, const char16_t* name, int* out) {
    w32::DWORD value = 0;
    // A stored 0xFFFFFFFF becomes -1 and cannot be told from a missing number.
    if (key.getdword(name, &value)) *out = static_cast<int>(value);
}

}  // namespace

std::optional<ProductVersion> readProduct(const std::string& machine, const std::string& keyPath) {
    ulvhlps::registry_c key(ulvhlps::registry_c::localmachine);
    const std::u16string path = w32::text::utf8ToUtf16(keyPath);
    // Parsed options have lost their slashes, so the two in front are added again: faxsrv becomes
    // \\faxsrv. For an empty machine this string is bare slashes, and open() gets null instead.
    const std::u16string computer = u"\\\\" + w32::text::utf8ToUtf16(machine);
    if (!key.open(path.c_str(), ulvhlps::registry_c::readaccess, machine.empty() ? nullptr : computer.c_str()))
        return std::nullopt;
    ProductVersion product;
    readString(key, u"ProductName", &product.productName);
    readNumber(key, u"MajorVer", &product.majorVer);
    readNumber(key, u"MinorVer", &product.minorVer);
    readNumber(key, u"Build", &product.build);
    readNumber(key, u"ServicePack", &product.servicePack);
    readString(key, u"VersionName", &product.versionName);
    key.close();
    return product;
}

std::string versionText(const ProductVersion& p) {
    const std::string name =
        p.versionName.empty() ? w32::fmt::format("%d.%d", p.majorVer, p.minorVer) : p.versionName;
    // The default -1 is not 0 either, so a product without a stored service pack shows "Service
    // Pack -1".
    if (p.servicePack != 0)
        return w32::fmt::format("Version %s (Build %d: Service Pack %d)", name.c_str(), p.build, p.servicePack);
    return w32::fmt::format("Version %s (Build %d)", name.c_str(), p.build);
}

std::string reportText(const ProductVersion& p) {
    return w32::fmt::format("Version to report: %d.%d.%d.%d", p.majorVer, p.minorVer, p.servicePack, p.build);
}

std::vector<VersionReport> collectReports(const Options& options) {
    std::vector<std::string> keys;
    if (!options.subkey.empty())
        keys.push_back(options.subkey);
    else
        keys.assign(std::begin(kDefaultKeys), std::end(kDefaultKeys));
    std::vector<VersionReport> reports;
    for (const auto& key : keys)
        if (const auto product = readProduct(options.machine, key))
            reports.push_back({product->productName, versionText(*product), reportText(*product)});
    return reports;
}

std::string printedReport(const VersionReport& report) {
    return report.productName + "\n" + report.versionText + "\n" + report.reportText + "\n";
}

}  // namespace ulvver
