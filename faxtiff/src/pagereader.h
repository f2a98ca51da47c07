// tiffpagereader_c: turns the coded data of a handle's current page into
// lines of 216 bytes (1728 pixels, most significant bit first, set bit
// white), one at a time or the whole page into a page buffer held at fine
// resolution (a normal page's lines are stored twice). A page whose zero
// bits are black (PhotometricInterpretation 1) is turned round, so that its
// lines look as libtiff shows them.
#pragma once

#include <cstdint>
#include <memory>

#include "codecpage.h"
#include "t4decoder.h"

namespace bxpages {

struct tifffile_s;

class tiffpagereader_c {
public:
    tiffpagereader_c() : bits_(*this) { reset(); }
    ~tiffpagereader_c() { release(); }
    tiffpagereader_c(const tiffpagereader_c&) = delete;
    tiffpagereader_c& operator=(const tiffpagereader_c&) = delete;

    void reset();
    void release();
    // Binds the reader to the current page of a handle's state.
    void bind(int handle, tifffile_s* file);
    // Chooses the bit order after bind, whatever the page's FillOrder says
    // (recovery of files whose tag is wrong).
    void setlsbfirst(int on) { lsbfirst_ = on ? 1 : 0; }
    // After bind: the lines as coded, white runs as set bits, whatever the
    // page's photometric interpretation (for callers that keep it beside
    // them).
    void keepcoding() { invert_ = false; }

    // Decodes the next line into out (at least 216 bytes): 216, or 0 at the
    // end of the page or when no further line can be decoded. Pages that are
    // not one-dimensional modified Huffman go through libtiff's codec.
    int readline(std::uint8_t* out, int size);
    // True when the bound page cannot be decoded faithfully: a width other
    // than 1728, a coding that neither decoder takes, or one that libtiff's
    // codec refused. Its lines end early and decodepage fails.
    bool failed() const { return failed_; }
    // True when it failed as a page without EOLs whose strips read whole but
    // hold more lines than its ImageLength.
    bool toolong() const { return toolong_; }
    // True when the bound modified Huffman page's lines carry no EOL (each
    // strip then begins on a byte boundary); the page is read from its
    // start afterwards.
    bool withouteols();

    // The page buffer for the bound page, white (whiten false leaves its
    // bytes to the caller, who fills every one).
    bool allocatepage(bool whiten = true);
    bool allocatebitmappage(int width, int height);
    // Decodes the whole page into the page buffer; 0 when it cannot be
    // allocated or the page cannot be decoded faithfully, else 1 (pagelines
    // becomes the lines filled).
    int decodepage();
    int linewhite(int k) const;

    std::uint8_t* page() const { return page_.get(); }
    int pagelines() const { return pagelines_; }
    std::size_t pagesize() const { return pagesize_; }
    int errorlines() const { return errorlines_; }
    int lastpixels() const { return lastpixels_; }
    int handle() const { return handle_; }

    // Byte source of the decoder.
    bool next(const std::uint8_t*& p, const std::uint8_t*& end);

private:
    // A page buffer of lines plus 10 spare lines.
    bool allocatelines(int lines, bool whiten);
    // readline's line as the page codes it, white runs as set bits.
    int codedline(std::uint8_t* out, int size);
    int codecline(std::uint8_t* out);
    // How the bound page's data reads as lines without EOLs, strip by strip
    // (aligned_: each line from a byte boundary); starts the page's data
    // again either way.
    enum class noeolfit { no, whole, toolong };
    noeolfit noeolpage();
    // noeolpage for lines one after the other, then for byte-aligned lines;
    // aligned_ says which was taken.
    noeolfit fitnoeol();
    // Lines without EOLs: the next strip's data from its first byte (the
    // bits left of the strip before, its padding, are dropped). False
    // after the last strip.
    bool nextstrip();
    // Lines with EOLs: the next strip that holds one, from its first EOL on
    // (as the page is read from its first). False after the last strip.
    bool nexteolstrip();
    // Back to the page's first byte.
    bool rewind();
    // The most lines the page may hold, and a strip of it; the lines the
    // current strip holds when the page is whole.
    int mostlines() const;
    int striprows() const;
    int striplines() const;
    // The page has strips of RowsPerStrip lines each.
    bool bystrip() const;

    tifffile_s* file_ = nullptr;
    int handle_ = -1;
    int lsbfirst_ = 1;
    int needsync_ = 1;
    bool invert_ = false;    // the page's zero bits are black
    bool noeol_ = false;     // the page's lines carry no EOL
    bool stripwise_ = false; // the data ends at each strip's end (lines without EOLs, pages of strips)
    bool aligned_ = false;   // lines without EOLs, each from a byte boundary
    int emptyeols_ = 0;      // EOLs in a row with no coded bits before them
    int stripdecoded_ = 0;   // lines read from the current strip (read strip by strip)
    bool ended_ = false;     // the page's RTC was read
    std::unique_ptr<std::uint8_t[]> page_;
    std::unique_ptr<std::uint8_t[]> spare_;  // the last page's buffer, for the next
    std::size_t pagecapacity_ = 0;           // of page_ or spare_
    static constexpr std::size_t kKeptPageBytes = std::size_t(4) << 20;
    std::size_t pagesize_ = 0;
    int pagelines_ = 0;
    int errorlines_ = 0;
    int lastpixels_ = 0;
    bool failed_ = false;
    bool toolong_ = false;
    int codecstate_ = 0;  // 0 own decoder, 1 codec not yet opened, 2 open
    std::unique_ptr<codecpage_c> codec_;
    t4bits<tiffpagereader_c> bits_;
    std::uint8_t bytebuf_[8192];
};

}  // namespace bxpages
