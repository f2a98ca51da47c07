/*
 * Finds the client gateway library, loads it through a GatewayBinder and shows its address book. A
 * path from clientGatewayPath goes to loadClientGateway; show then relies on available, which
 * needs a loaded binder.
 */
#include "bxbook/gatewayloader.h"

#include "w32/file.h"
#include "w32/profile.h"
#include "w32/text.h"

namespace bxbook {

std::u16string clientGatewayPath(const std::u16string& programFolder) {
    w32::WCHAR value[511] = {};
    w32::GetPrivateProfileStringW(u"Options", u"ClientGateway", u"", value, 511, u"bxclient.ini");
    // A configured path wins and is returned unchecked; the folder search runs only when the
    // setting is missing or empty.
    if (value[0]) return value;
    std::u16string folder = programFolder;
    if (!folder.empty() && folder.back() != u'/') folder += u'/';
    w32::WIN32_FIND_DATAW data{};
    w32::HANDLE find = w32::FindFirstFileW((folder + u"*.cgw").c_str(), &data);
    if (find == w32::INVALID_HANDLE_VALUE) return {};
    std::u16string path;
    do {
        // A folder whose name matches the pattern is passed over; the first plain file ends the
        // search.
        if (!(data.dwFileAttributes & w32::FILE_ATTRIBUTE_DIRECTORY)) {
            path = folder + data.cFileName;
            break;
        }
    } while (w32::FindNextFileW(find, &data));
    w32::FindClose(find);
    return path;
}

bool loadClientGateway(GatewayBinder& binder, const std::u16string& path, const GatewayBinder::LoadWarning& warning) {
    if (path.empty()) return false;
    return binder.Load(path.c_str(), warning) == 1;
}

bool GatewayAddressBook::available() {
    if (!binder_.loaded()) return false;
    // Negative means not asked yet; the reply is kept as 0 or 1 for later calls.
    if (answer_ < 0) answer_ = binder_.cgwGetCaps(CGW_CAP_ADDRESSBOOK) != 0 ? 1 : 0;
    return answer_ == 1;
}

std::optional<std::int32_t> GatewayAddressBook::show(w32::HWND parent, void* context, RecipientCallback callback) {
    if (!available()) return std::nullopt;
    return binder_.cgwAddressBook(parent, context, callback);
}

}  // namespace bxbook
