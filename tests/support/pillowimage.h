// An image file as Python's Pillow (Debian's python3-pil) reads it: an
// outside reader for the image writers' output.
#pragma once

#include <string>
#include <vector>

namespace ulvtest {

struct PillowImage {
    // "FORMAT MODE WIDTH HEIGHT XDPI YDPI" as Pillow tells them (0 0 for a
    // file without a resolution), or Python's error text.
    std::string facts;
    int width = 0, height = 0;
    // Row by row, set for a black pixel (Pillow's conversion to one bit).
    std::vector<bool> black;
};

// `scratch`: a folder for Pillow's PBM of the pixels.
PillowImage readWithPillow(const std::string& path, const std::string& scratch);

}  // namespace ulvtest
