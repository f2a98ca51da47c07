// ulvrescheck: checks a resource module at build time and, with --out,
// places it (with the icon and bitmap files it names) in the program folder.
//
//   ulvrescheck [--out <dest.res>] [--depfile <file.d>] <module.res>
//
// Errors go to stderr as "<file>:<line>: <message>"; the exit status is 0
// for a valid module, 1 for an invalid one or a failed copy, 2 for a usage
// error. Copies are written to a temporary file beside the target and
// renamed, so a failed build never leaves half a module behind.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ulvhlps/resource.h"

namespace fs = std::filesystem;

namespace {

bool copyreplace(const fs::path& from, const fs::path& to, std::string& why) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::path temp = to;
    temp += ".tmp" + std::to_string(::getpid());
    if (!fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec)) {
        why = "cannot write " + temp.string() + ": " + ec.message();
        return false;
    }
    fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    ec);
    fs::rename(temp, to, ec);
    if (ec) {
        why = "cannot replace " + to.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

std::string depescape(const std::string& p) {
    std::string out;
    for (char c : p) {
        if (c == ' ' || c == '#' || c == '\\') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

int usage() {
    std::fprintf(stderr, "usage: ulvrescheck [--out <dest.res>] [--depfile <file.d>] <module.res>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string source, out, depfile;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--out" || a == "--depfile") && i + 1 < argc) {
            (a == "--out" ? out : depfile) = argv[++i];
        } else if (!a.empty() && a[0] != '-' && source.empty()) {
            source = a;
        } else {
            return usage();
        }
    }
    if (source.empty()) return usage();

    ulvhlps::res::resourcemodule module;
    ulvhlps::res::parseerror err;
    if (!ulvhlps::res::parsefile(source, true, module, err)) {
        std::fprintf(stderr, "%s\n", err.describe(source).c_str());
        return 1;
    }
    if (!depfile.empty()) {
        std::ofstream d(depfile, std::ios::trunc);
        d << depescape(out.empty() ? source : out) << ":";
        d << " " << depescape(fs::absolute(source).string());
        for (const auto* table : {&module.icons, &module.bitmaps})
            for (const auto& [id, ref] : *table) d << " " << depescape(fs::absolute(ref.path).string());
        d << "\n";
        if (!d) {
            std::fprintf(stderr, "%s: cannot write\n", depfile.c_str());
            return 1;
        }
    }
    if (!out.empty()) {
        std::string why;
        fs::path dest(out);
        for (const auto* table : {&module.icons, &module.bitmaps})
            for (const auto& [id, ref] : *table)
                if (!copyreplace(ref.path, dest.parent_path() / ref.file, why)) {
                    std::fprintf(stderr, "%s: %s\n", source.c_str(), why.c_str());
                    return 1;
                }
        // The module itself last: its presence means a complete set.
        if (!copyreplace(source, dest, why)) {
            std::fprintf(stderr, "%s: %s\n", source.c_str(), why.c_str());
            return 1;
        }
    }
    return 0;
}
