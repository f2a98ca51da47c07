// The colour road of the printed-job converter: 24-bit pages collected in
// memory, compressed with libjpeg and written as JPEG strips (compression
// 7, YCbCr) of a TIFF file through libtiff.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tiff;

namespace bxpages {

class colourtiff_c {
public:
    colourtiff_c() = default;
    ~colourtiff_c() { close(); }
    colourtiff_c(const colourtiff_c&) = delete;
    colourtiff_c& operator=(const colourtiff_c&) = delete;

    bool open(const std::string& path);
    bool isopen() const { return tif_ != nullptr; }
    // A new page of width x height pixels, white.
    bool startpage(int width, int height);
    bool haspage() const { return !rgb_.empty(); }
    // Row `line` from RGB triples (whole triples only).
    void setrow(int line, const std::uint8_t* rgb, int bytes);
    void paintwhite(int line, int count);
    // Compresses the page and writes it with its directory.
    bool writepage();
    // Closes the file; false when libtiff reported an error at any point.
    bool close();
    int pages() const { return pages_; }

private:
    tiff* tif_ = nullptr;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> rgb_;
    int pages_ = 0;
    bool ok_ = true;
};

}  // namespace bxpages
