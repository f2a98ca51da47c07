// Fax pages that the engine's own line decoder does not take (Group 3 with
// two-dimensional coding or uncompressed mode, Group 4) decoded row by row
// with libtiff's CCITT codec, over an in-memory copy of the page's strips
// and the tags that describe them. Nothing else of the file is read, so the
// page decodes exactly as libtiff decodes it in the file.
#pragma once

#include <cstdint>
#include <vector>

typedef struct tiff TIFF;

namespace bxpages {

struct tifffile_s;
class tiffmessages_c;

// True when a page of this coding is decoded by the engine's own decoder:
// modified Huffman without two-dimensional lines or uncompressed mode (a
// page without a Compression tag is taken as such, as the engine always has).
inline bool ownlinedecoder(std::uint16_t compression, std::uint16_t t4options) {
    return (compression == 3 || compression == 0) && (t4options & 3u) == 0;
}

// True when the codec road can take a page of this coding.
inline bool codecdecodable(std::uint16_t compression) { return compression == 3 || compression == 4; }

class codecpage_c {
public:
    codecpage_c() = default;
    ~codecpage_c();
    codecpage_c(const codecpage_c&) = delete;
    codecpage_c& operator=(const codecpage_c&) = delete;

    // Takes the current page of a handle: false when it is not a bilevel
    // fax page of 1728 pixels that libtiff can open. joined: its strips
    // joined into one, as tiffUnstripify writes them.
    bool open(tifffile_s& f, bool joined = false);
    // The next row into out (216 bytes, most significant bit first, set bit
    // white): 1, 0 after the last row, -1 when libtiff refused it.
    int readrow(std::uint8_t* out);
    // Rows libtiff warned about (lengths that did not match, early ends).
    int warnings() const { return warnings_; }

    // The in-memory file libtiff reads.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::uint64_t pos = 0;

private:
    // libtiff's messages about this page during one call.
    void count(const tiffmessages_c& messages);

    std::vector<std::uint8_t> bytes_;
    TIFF* tif_ = nullptr;
    std::uint32_t row_ = 0, rows_ = 0;
    bool errors_ = false;
    int warnings_ = 0;
    std::vector<std::uint8_t> scan_;
};

}  // namespace bxpages
