// An opened reference: its pages, their sizes and resolutions as shown, and
// the decoded pixels of one page at a time.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reference.h"
#include "ulvimaging/handles.h"

namespace ulvimaging {

struct pageinfo_s {
    int width = 0, height = 0;  // as shown (fax pages at fine spacing)
    int hdpi = 0, vdpi = 0;     // as shown, 0 unknown
    int bits = 1;               // 1 bilevel, 8 grey or palette, 24 colour
    bool doubled = false;       // shown at fine spacing: every line of the file twice
};

// A decoded page. Bilevel pages: rows of (width + 7) / 8 bytes, pixels from
// the most significant bit, a set bit white (as fax lines). Other pages: an
// RGB32 image.
struct raster_s {
    int width = 0, height = 0;
    bool bilevel = true;
    int stride = 0;
    std::vector<std::uint8_t> bits;
    QImage colour;
    // The colours a bilevel page is shown in: `dark` for a clear bit, `light`
    // for a set one. Black and white but for a page of a two-colour palette
    // of other colours (its lighter one on the set bits); bilevel output
    // (two-colour loads in black and white, burn-in) takes the bits as they are.
    QRgb dark = 0xFF000000u, light = 0xFFFFFFFFu;
};

class source_i;

class Document {
public:
    ~Document();
    // nullptr with the kit's error code in *error.
    static std::unique_ptr<Document> open(const reference_s& ref, std::int32_t* error);
    // The bytes of an image in memory (the readers' fuzz entry).
    static std::unique_ptr<Document> openbytes(std::string bytes, std::int32_t* error);

    int pages() const { return static_cast<int>(pages_.size()); }
    int current() const { return current_; }
    bool select(int page);  // false when out of range
    const pageinfo_s& info() const { return pages_[current_]; }
    // The current page decoded (kept until another page is selected);
    // nullptr when it cannot be decoded.
    const raster_s* raster();
    // How many pages were decoded: a new count for each page raster() decodes.
    std::uint64_t decodes() const { return decodes_; }
    // The current page as its file codes it (handles.h); false when it is no
    // Group 3 or Group 4 TIFF page.
    bool coded(codedpage_s& out);

private:
    Document() = default;
    std::unique_ptr<source_i> source_;
    std::vector<pageinfo_s> pages_;
    int current_ = 0;
    int cached_ = -1;
    std::uint64_t decodes_ = 0;
    raster_s raster_;
};

// Source of pages behind a document (one per format).
class source_i {
public:
    virtual ~source_i() = default;
    virtual std::vector<pageinfo_s> scan() = 0;
    virtual bool decode(int page, raster_s& out, pageinfo_s& info) = 0;
    virtual bool coded(int, codedpage_s&) { return false; }
    // The page read ahead for this source's file (readahead.h), moved into
    // out; false when none was.
    virtual bool ahead(int, raster_s&) { return false; }
};

}  // namespace ulvimaging
