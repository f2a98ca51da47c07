/*
 * Clears a folder of temporary files that no running send holds any more. Each candidate is found
 * by a broad wildcard, narrowed by the exact form of its name, and then opened with no sharing, so
 * that the open itself tells whether the file is still in use. The same handle deletes the file
 * when it closes, which leaves no gap between the check and the deletion.
 */
#include "leftovers.h"

#include "gatewaylog.h"
#include "w32/error.h"
#include "w32/file.h"

namespace bxsmtpgw {
namespace {

bool hexDigits(const std::string& s, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i) {
        char c = s[i];
        // Lower-case digits are refused.
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

bool endsWith(const std::string& s, const char* tail) {
    std::string t = tail;
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

bool isGatewayTemporaryName(const std::string& name) {
    // Twelve characters are 8 digits plus ".bxd", as in "0012ABCD.bxd".
    if (name.size() == 12 && endsWith(name, ".bxd")) return hexDigits(name, 0, 8);
    // One to eight digits fit between "cgw" and ".tmp": "cgw1A2B.tmp" checks positions 3 to 6, and
    // the limit of 15 is 3 + 8 + 4.
    if (name.size() > 7 && name.compare(0, 3, "cgw") == 0 && endsWith(name, ".tmp"))
        return name.size() <= 15 && hexDigits(name, 3, name.size() - 4);
    return false;
}

int removeLeftovers(const std::string& folder) {
    int removed = 0;
    for (const char* pattern : {"/cgw*.tmp", "/*.bxd"}) {
        w32::WIN32_FIND_DATAA found{};
        w32::HANDLE find = w32::FindFirstFileA((folder + pattern).c_str(), &found);
        if (find == w32::INVALID_HANDLE_VALUE) continue;
        do {
            std::string name = found.cFileName;
            if ((found.dwFileAttributes & w32::FILE_ATTRIBUTE_DIRECTORY) || !isGatewayTemporaryName(name)) continue;
            // An empty file may belong to a send that has just created it and not yet opened it.
            if (found.nFileSizeLow == 0 && found.nFileSizeHigh == 0) continue;
            std::string path = folder + "/" + name;
            // Shared with no one: fails while any other handle has it open.
            w32::HANDLE h = w32::CreateFileA(path.c_str(), w32::GENERIC_READ | w32::DELETE, 0, nullptr,
                                             w32::OPEN_EXISTING, w32::FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (h == w32::INVALID_HANDLE_VALUE) continue;
            // The close carries out the deletion asked for by FILE_FLAG_DELETE_ON_CLOSE.
            w32::CloseHandle(h);
            logInfo("cgwSendMessageEx: removed %s, left by a send that ended early", name.c_str());
            ++removed;
        } while (w32::FindNextFileA(find, &found));
        w32::FindClose(find);
    }
    return removed;
}

}  // namespace bxsmtpgw
