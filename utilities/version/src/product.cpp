#include "ulvver/product.h"

#include "w32/error.h"
#include "w32/format.h"
#include "w32/registry.h"
#include "w32/text.h"

namespace ulvver {

const char* const kDefaultKeys[3] = {"SOFTWARE\\Ulv FAX & VOICE\\Brevonix",
                                     "SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client",
                                     "SOFTWARE\\Ulv FAX & VOICE\\Kestrin\\3.0"};

namespace {

constexpr int kMaxString = 255;
constexpr w32::LONG kOk = static_cast<w32::LONG>(w32::ERROR_SUCCESS);

void readString(w32::HKEY key, const char16_t* name, std::string* out) {
    char16_t buffer[kMaxString + 1];
    w32::DWORD type = 0, size = sizeof buffer;
    if (w32::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<w32::BYTE*>(buffer), &size) != kOk ||
        (type != w32::REG_SZ && type != w32::REG_EXPAND_SZ))
        return;
    std::u16string text(buffer, size / sizeof(char16_t));
    if (const auto end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
    *out = w32::text::utf16ToUtf8(text);
}

void readNumber(w32::HKEY key, const char16_t* name, int* out) {
    w32::DWORD value = 0, type = 0, size = sizeof value;
    if (w32::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<w32::BYTE*>(&value), &size) == kOk &&
        type == w32::REG_DWORD && size == sizeof value)
        *out = static_cast<int>(value);
}

}  // namespace

std::optional<ProductVersion> readProduct(const std::string& machine, const std::string& keyPath) {
    w32::HKEY root = w32::HKEY_LOCAL_MACHINE;
    bool remote = false;
    if (!machine.empty()) {
        const std::string name = "\\\\" + machine;
        if (w32::RegConnectRegistryA(name.c_str(), w32::HKEY_LOCAL_MACHINE, &root) != kOk)
            return std::nullopt;
        remote = true;
    }
    w32::HKEY key = nullptr;
    const bool opened = w32::RegOpenKeyExA(root, keyPath.c_str(), 0, w32::KEY_READ, &key) == kOk;
    if (remote) w32::RegCloseKey(root);
    if (!opened) return std::nullopt;
    ProductVersion product;
    readString(key, u"ProductName", &product.productName);
    readNumber(key, u"MajorVer", &product.majorVer);
    readNumber(key, u"MinorVer", &product.minorVer);
    readNumber(key, u"Build", &product.build);
    readNumber(key, u"ServicePack", &product.servicePack);
    readString(key, u"VersionName", &product.versionName);
    w32::RegCloseKey(key);
    return product;
}

std::string versionText(const ProductVersion& p) {
    const std::string name =
        p.versionName.empty() ? w32::fmt::format("%d.%d", p.majorVer, p.minorVer) : p.versionName;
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
