// Fuzz target of the SFF reader: any bytes as an SFF file. A conversion
// that succeeds leaves a fax TIFF with pages that converts back to SFF; one
// that fails leaves nothing at the output path.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "faxtiff/sff.h"
#include "fuzzfolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string sff = fuzzfolder::write("in.sff", data, size);
    const std::string tif = fuzzfolder::dir() + "/out.tif";
    const std::string back = fuzzfolder::dir() + "/back.sff";
    int r = tiffConvertSff2Tiff(sff.c_str(), tif.c_str());
    if (r == 0) {
        if (tiffCountPages(tif.c_str()) <= 0) std::abort();
        if (tiffConvertTiff2Sff(tif.c_str(), back.c_str(), 1, -1) != 0) std::abort();
        std::filesystem::remove(back);
        std::filesystem::remove(tif);
    } else if (r != -1 || std::filesystem::exists(tif)) {
        std::abort();
    }
    return 0;
}
