// bxtiffanalyze: analyses a fax TIFF file and writes the line report beside
// it, as the library's analysis entry does when run from a command line.
// The report is the file's path with the extension "txt" (added when the
// path has none, so the report never names the file itself), made unique by
// a number after the base name when that file exists.
//
//   bxtiffanalyze FILE.tif   ->  FILE.txt, FILE1.txt, ...
//
// Prints the report's path; exit status 0 when analysed, 1 when not, 2 for
// a wrong command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "faxtiff/repair.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/path.h"
#include "w32/error.h"

namespace {

// Why the analysis refused the file, as tiffAnalyze sets the last error.
const char* reason(w32::DWORD error) {
    switch (error) {
    case w32::ERROR_FILE_NOT_FOUND: return "no such file";
    case w32::ERROR_BAD_FORMAT: return "not a TIFF file with fax pages that can be read to the end";
    case w32::ERROR_NOT_SUPPORTED:
        return "a page that is not a fax page of 1728 pixels in modified Huffman, two-dimensional or Group 4 coding";
    case w32::ERROR_INVALID_DATA: return "a page of which no line decodes";
    case w32::ERROR_MORE_DATA: return "a page without EOLs that holds more lines than its ImageLength";
    case w32::ERROR_HANDLE_EOF: return "a page whose data runs past the end of the file (the file is cut short)";
    default: return w32::ErrorText(error);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !*argv[1]) {
        std::fprintf(stderr, "usage: bxtiffanalyze FILE\n");
        return 2;
    }
    // A bare name gets its folder, so that it can be made unique.
    std::string report = std::strpbrk(argv[1], "/\\") ? std::string(argv[1]) : "./" + std::string(argv[1]);
    report.resize(report.size() + 8);
    if (!ulvhlps::hlp_path::changeextension(report.data(), static_cast<int>(report.size()), "txt")) {
        report.resize(std::strlen(report.c_str()));
        report += ".txt";
    }
    report.resize(std::strlen(report.c_str()));
    std::string unique = report;
    unique.resize(report.size() + 32);
    if (ulvhlps::hlp_files::makefilenameunique(unique.data(), static_cast<int>(unique.size()), 1)) {
        unique.resize(std::strlen(unique.c_str()));
        report = unique;
    }
    if (!tiffAnalyze(argv[1], nullptr, nullptr, report.c_str())) {
        std::fprintf(stderr, "bxtiffanalyze: %s could not be analysed: %s\n", argv[1], reason(w32::GetLastError()));
        return 1;
    }
    std::printf("%s\n", report.c_str());
    return 0;
}
