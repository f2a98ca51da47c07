// Fuzz target of the ini parser: any bytes parse, serialize back unchanged and
// answer queries (the one-pass lookup as the document); an edit reads back;
// the same bytes as a file go through the profile calls and a write-read
// cycle.
#include <ftw.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "w32/profile.h"

using namespace w32;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "ini fuzz: %s\n", what);
        std::abort();
    }
}

std::string g_workFolder;

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    (void)::remove(path);
    return 0;
}

void removeWorkFolder() {
    if (!g_workFolder.empty()) nftw(g_workFolder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A private folder for the files, and the machine and user locations pointed
// into it so that nothing outside it is read or written. It goes when the
// run ends.
const std::string& workFolder() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/ulv-fuzz-ini-XXXXXX";
        check(mkdtemp(tmpl) != nullptr, "mkdtemp");
        std::string d = tmpl;
        g_workFolder = d;
        std::atexit(removeWorkFolder);
        setenv("ULV_ROOT", (d + "/root").c_str(), 1);
        setenv("HOME", d.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (d + "/config").c_str(), 1);
        return d;
    }();
    return dir;
}

void queryDocument(const profile::Document& doc, const std::string& bytes) {
    int sections = 0;
    for (const auto& s : doc.sectionNames()) {
        if (++sections > 32) break;
        check(doc.hasSection(s), "listed section not found");
        auto keys = doc.keyNames(s);
        check(keys.has_value(), "keys of a listed section");
        int n = 0;
        for (const auto& k : *keys) {
            if (++n > 32) break;
            check(doc.rawValue(s, k).has_value(), "listed key not found");
            check(profile::Document::lookup(bytes, s, k) == doc.value(s, k), "lookup differs from the document");
        }
        (void)doc.sectionLines(s);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto doc = profile::Document::parse(bytes);
    if (!doc) return 0;
    check(doc->serialize() == bytes, "round trip");
    queryDocument(*doc, bytes);

    std::u16string section = doc->sectionNames().empty() ? u"fuzz" : doc->sectionNames().front();
    profile::Document edited = *doc;
    edited.setValue(section, u"fuzzkey", u"fuzz value");
    auto reparsed = profile::Document::parse(edited.serialize());
    check(reparsed.has_value(), "edited document parses");
    // A section name with a line break or ']' could not be written by the calls.
    bool writable = section.find_first_of(u"\r\n]") == std::u16string::npos;
    if (writable) check(reparsed->value(section, u"fuzzkey") == u"fuzz value", "edit reads back");
    edited.deleteSection(section);
    (void)profile::Document::parse(edited.serialize());

    // The same through files and the Win32 calls.
    std::string path = workFolder() + "/fuzz.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::u16string wpath(path.begin(), path.end());
    char16_t buf[512];
    GetPrivateProfileStringW(nullptr, nullptr, u"", buf, 512, wpath.c_str());
    GetPrivateProfileStringW(section.c_str(), nullptr, u"", buf, 512, wpath.c_str());
    GetPrivateProfileSectionW(section.c_str(), buf, 64, wpath.c_str());
    if (WritePrivateProfileStringW(section.c_str(), u"fuzzkey", u"written", wpath.c_str())) {
        DWORD n = GetPrivateProfileStringW(section.c_str(), u"fuzzkey", u"", buf, 512, wpath.c_str());
        check(std::u16string(buf, n) == u"written", "write reads back");
        check(WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, wpath.c_str()), "delete section");
    }
    unlink(path.c_str());
    return 0;
}
