/*
 * Turns machine names from callers into checked host names, and those into the paths and texts of
 * the fax server's shares. Control runs from servername, which cleans and tests a name, to
 * sharefile, sharefolder and sharesroot, which build the path from the inside out. The path
 * functions do not test the server name, so it must pass the check first. The root is looked up
 * again on each call, so a changed registry value takes effect at once.
 */
#include "servername.h"

#include <unistd.h>

#include <cctype>
#include <cstring>

#include "setuplog.h"
#include "ulvhlps/registry.h"
#include "w32/folders.h"
#include "w32/system.h"
#include "w32/text.h"

namespace bxsetup {

std::string cleanname(const char* name) {
    std::string out;
    if (!name) return out;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\\' || c == '/' || std::isspace(c)) continue;
        out += *p;
    }
    return out;
}

bool ishostname(const std::string& name) {
    if (name.empty() || name.size() > 253) return false;
    // Length of the current label. Zero at a dot means an empty label, so ".a" and "a..b" fail in
    // the loop and "a." fails at the end.
    std::size_t label = 0;
    for (char c : name) {
        if (c == '.') {
            if (label == 0) return false;
            label = 0;
            continue;
        }
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
        if (++label > 63) return false;
    }
    return label > 0;
}

bool servername(const char* raw, const char* entry, std::string& out) {
    out = cleanname(raw);
    if (out.empty() || ishostname(out)) return true;
    loginfo("%s _ invalid server name [%s]", entry, out.c_str());
    out.clear();
    return false;
}

std::string sharesroot() {
    ulvhlps::registry_c reg;
    if (reg.open(u"SOFTWARE\\Ulv FAX & VOICE\\Setup", ulvhlps::registry_c::readaccess)) {
        w32::WCHAR buffer[1024] = {};
        // An empty value counts as none and leads to the default folder.
        if (reg.getstring(u"SharesRoot", buffer, 1024) && buffer[0]) {
            std::string root = w32::text::utf16ToUtf8(w32::text::view(buffer));
            while (root.size() > 1 && root.back() == '/') root.pop_back();
            return root;
        }
    }
    return w32::folders::machinePath("mnt/ulv");
}

static std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// With root /mnt/ulv, server FAX1 and share bxserver$ give /mnt/ulv/fax1/bxserver$. The share
// keeps its case.
std::string sharefolder(const std::string& server, const std::string& share) {
    return sharesroot() + "/" + lower(server) + "/" + share;
}

std::string sharefile(const std::string& server, const std::string& share, const std::string& rest) {
    std::string tail;
    for (char c : rest) tail += c == '\\' ? '/' : c;
    while (!tail.empty() && tail.front() == '/') tail.erase(0, 1);
    return sharefolder(server, share) + "/" + tail;
}

std::string sharetext(const std::string& server, const std::string& share) {
    return "\\\\" + server + "\\" + share;
}

std::string computername() {
    char buffer[256] = {};
    w32::DWORD size = sizeof buffer;
    if (!w32::GetComputerNameA(buffer, &size)) return {};
    return buffer;
}

void copyout(const std::string& text, char* buffer, int size) {
    if (!buffer || size < 1) return;
    // One byte is kept for the terminator, so a size of 1 gives an empty text.
    std::size_t n = w32::text::ansiCutLength(text, static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

}  // namespace bxsetup

#include <dlfcn.h>

namespace bxsetup {

std::string libraryfolder() {
    Dl_info info{};
    // The function's own address identifies the binary that contains it.
    if (!dladdr(reinterpret_cast<void*>(&libraryfolder), &info) || !info.dli_fname) return ".";
    std::string path = info.dli_fname;
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace bxsetup
