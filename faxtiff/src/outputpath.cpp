#include "outputpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "sysio.h"
#include "ulvhlps/hlpfacade.h"
#include "w32/file.h"
#include "w32/text.h"

namespace bxpages {

bool samefile(const std::u16string& a, const std::u16string& b) {
    struct stat sa {}, sb {};
    if (stat(w32::text::utf16ToUtf8(a).c_str(), &sa) != 0 || stat(w32::text::utf16ToUtf8(b).c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool samefile(const char* a, const char* b) {
    if (!a || !b) return false;
    return samefile(w32::text::toWide(a), w32::text::toWide(b));
}

std::u16string temporaryname(const std::u16string& target) {
    static std::atomic<unsigned> counter{0};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.part", static_cast<long>(getpid()), counter.fetch_add(1));
    return target + w32::text::utf8ToUtf16(suffix);
}

bool siblingname(const char* path, const char* prefix, const char* ext, std::string& out) {
    if (!path) return false;
    const std::string p(path);
    const std::size_t sep = p.find_last_of("/\\");
    const std::string folder = sep == std::string::npos ? std::string() : p.substr(0, sep + 1);
    char name[4096];
    if (!ulvhlps::gethlp()->getuniquefilename(folder.c_str(), ext, nullptr, 0, name, sizeof name, prefix)) return false;
    out = name;
    return true;
}

bool replacefile(const char* path, const std::string& replacement) {
    return sys()->ReplaceFileA(path, replacement.c_str(), nullptr, 0, nullptr, nullptr) != 0;
}

}  // namespace bxpages
