// A private folder for the files of one fuzz run, with the runtime folder
// (where the named mutex lives) pointed into it; removed at exit.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzfolder {

inline const std::string& dir() {
    static const std::string d = [] {
        char tmpl[] = "/tmp/ulv-fuzz-faxtiff-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        std::string s = tmpl;
        setenv("XDG_RUNTIME_DIR", s.c_str(), 1);
        static std::string keep;
        keep = s;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(keep, ec);
        });
        return s;
    }();
    return d;
}

inline std::string write(const char* name, const void* data, std::size_t size) {
    std::string p = dir() + "/" + name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return p;
}

}  // namespace fuzzfolder
