/*
 * Finds the certificate file for HTTPS connections: an absolute path named in the machine's
 * registry wins, then cacerts.pem in the program folder, and an empty string tells the caller that
 * neither was found.
 */
#include "bxform/httpsca.h"

#include <vector>

#include "ulvhlps/filehelpers.h"
#include "ulvhlps/registry.h"
#include "w32/text.h"

namespace bxform {

std::string httpsCaFile(const std::string& programFolder) {
    ulvhlps::registry_c key(ulvhlps::registry_c::localmachine);
    std::vector<w32::WCHAR> buffer(4096, 0);
    if (key.open(u"SOFTWARE\\Ulv FAX & VOICE\\Online Service", ulvhlps::registry_c::readaccess) &&
        key.getstring(u"CaFile", buffer.data(), static_cast<int>(buffer.size()))) {
        const std::string named = w32::text::utf16ToUtf8(w32::text::view(buffer.data()));
        // A relative name is passed over; an absolute one is returned without checking that the
        // file exists.
        if (!named.empty() && named.front() == '/') return named;
    }
    if (programFolder.empty()) return {};
    const std::string beside = programFolder + "/cacerts.pem";
    return ulvhlps::hlp_files::doesfileexist(beside.c_str()) ? beside : std::string();
}

}  // namespace bxform
