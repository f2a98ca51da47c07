// Test helpers of the fax TIFF library: lines and pages made to order,
// pages read with libtiff, tools run with a time limit.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace faxtest {

using Line = std::vector<std::uint8_t>;  // 216 bytes, set bit white

struct Page {
    int width = 0;
    int height = 0;
    int yres = 0;
    std::vector<Line> lines;
};

Line whiteline();
// A line whose black pixels are the half-open ranges given.
Line blackruns(const std::vector<std::pair<int, int>>& runs);
// Random text-like lines: runs of random lengths, deterministic per seed.
std::vector<Line> randompage(int lines, unsigned seed);

// Every page of a TIFF file decoded by libtiff; set bits white.
std::vector<Page> readwithlibtiff(const std::string& path);
// The strips of a page (from 0) as the file holds them, not decoded.
std::vector<std::string> rawstrips(const std::string& path, int page);
// Writes pages with libtiff: compression 3 (1-D) with EOL alignment, fill
// order 2, photometric 0, one strip per page unless rowsperstrip > 0.
bool writewithlibtiff(const std::string& path, const std::vector<Page>& pages, int rowsperstrip = 0);
// How writefax codes a page (libtiff's names).
struct FaxSpec {
    int width = 1728;
    int compression = 3;  // COMPRESSION_CCITTFAX3
    int faxmode = 1;      // FAXMODE_CLASSF; FAXMODE_NOEOL writes no EOLs, without NORTC an RTC ends the page
    int t4options = 4;    // GROUP3OPT_FILLBITS
    int fillorder = 2;    // FILLORDER_LSB2MSB
    bool bigendian = false;
    int rowsperstrip = -1;  // -1 one strip, 0 libtiff's default strip size (37 rows of 1728 pixels)
    int length = -1;        // ImageLength when not the lines' number
    int photometric = 0;    // PHOTOMETRIC_MINISWHITE; 1 codes the lines' set bits as ones
};
// One fine page of the given lines (the first `width` pixels of each),
// written by libtiff's coder.
bool writefax(const std::string& path, const std::vector<Line>& lines, const FaxSpec& s);
// A little-endian file of such pages, one after another.
bool writefaxpages(const std::string& path, const std::vector<std::pair<std::vector<Line>, FaxSpec>>& pages);
// A little-endian file's first page with the byte count of its strip
// `strip` (from 0, -1 the last) changed by delta.
std::string withstripbytes(std::string bytes, int strip, int delta);
// A little-endian file's first page with its one strip copied to the
// file's end and its StripOffsets pointing `late` bytes into the copy: the
// layout of writers that put the directory before the data (Pillow), where
// a file cut short loses part of the strip and keeps the directory.
std::string withstripatend(std::string bytes, int late = 0);
// A dense page of text (A4, fine) rendered by ghostscript's tiffg3 device
// in the given folder, as libtiff reads it; empty when it cannot be made.
std::vector<Line> textpage(const std::string& folder);

// A page of any kind for writeimage: rows top first, each TIFFScanlineSize
// bytes of the given samples (contiguous).
struct ImagePage {
    int width = 0;
    int height = 0;
    int photometric = 1;  // PHOTOMETRIC_MINISBLACK
    int samples = 1;
    int bits = 8;
    int alpha = 0;        // 2 (EXTRASAMPLE_UNASSALPHA): the last sample is alpha
    int compression = 1;  // COMPRESSION_NONE; 4 (Group 4) for 1-bit pages
    int format = 1;       // SAMPLEFORMAT_UINT; 3 IEEE floating point
    int predictor = 1;    // PREDICTOR_NONE
    int rowsperstrip = 0; // 0: one strip
    std::vector<std::uint16_t> colormap;  // palettes: red, then green, then blue entries
    std::vector<std::uint8_t> data;       // samples in the machine's byte order
};
// Writes the pages, one directory each, with libtiff (little-endian unless
// asked for big-endian).
bool writeimage(const std::string& path, const std::vector<ImagePage>& pages, bool bigendian = false);
// Pages of samples wider than a byte, each 97 and 640 pixels wide, 21 rows
// in strips of 8, of random samples (from seed; floats between 0 and 1):
// 16-bit grey, 16-bit RGB (LZW with differencing), 16-bit grey with alpha
// (Deflate), 32-bit float grey, 32-bit float RGB (Deflate with floating
// point prediction).
std::vector<ImagePage> widepages(unsigned seed);
// Each page as libtiff decodes it, for comparing: its layout, then its
// samples in the machine's byte order, strip after strip ("unreadable"
// when a strip does not decode).
std::vector<std::string> decodedpages(const std::string& path);
// Pages of every kind a 1-bit reading must take, 97 x 23 pixels of random
// samples (from seed) after a row of named colours: 8-bit grey both ways,
// 16-bit grey, RGB, RGB with alpha, CMYK, palettes of 8 and 4 bits (the
// first entry white), 1-bit both ways, 8-bit grey with an unassociated
// alpha both ways.
std::vector<ImagePage> colourpages(unsigned seed);
// Random 1-bit rows (set bit black for min-is-black) of a Group 4 page.
ImagePage group4page(int width, int height, int photometric, unsigned seed);

// Every page as libtiff's RGBA reading gives it, laid over white and made
// black where darker than half (Rec. 601 luma below 128); rows top first.
// 8-bit grey in strips with an unassociated alpha, whose grey that reading
// gives as stored, is laid over white from its samples.
struct DarkPage {
    int width = 0;
    int height = 0;
    std::vector<bool> black;
};
std::vector<DarkPage> darkpixels(const std::string& path);
// The errors libtiff reports while reading every page as RGBA.
int rgbaerrors(const std::string& path);
// The file (little-endian, pages of one strip) with `count` bytes of the
// strip of `page` (from 0), from its middle on, overwritten by a pattern
// Group 4 has no code for.
std::string damagedstrip(std::string bytes, std::size_t count, int page = 0);

// Runs a shell command; its exit status. Its work is bounded by CPU time
// (120 s for each of its processes), so a busy machine does not end it; a
// command that hangs without working ends after 15 minutes.
int run(const std::string& command, std::string* output = nullptr);

std::string readfile(const std::string& path);
bool writefile(const std::string& path, const std::string& bytes);
std::u16string wide(const std::string& s);

// A folder of this run's own under /tmp, named from `prefix`, made at the
// first call and removed with what is in it when the program ends (the
// benchmarks' faxes, hundreds of megabytes). "/tmp" when none can be made.
const std::string& runfolder(const char* prefix);

}  // namespace faxtest

namespace faxtest {

// Builds little TIFF files by hand: blobs appended at known offsets, then
// directories of raw entries.
class TiffBuilder {
public:
    TiffBuilder() : bytes_("II\x2a\0\0\0\0\0", 8) {}
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    std::uint32_t blob(const std::string& data);
    std::uint32_t rational(std::uint32_t num, std::uint32_t den);
    // Appends a directory; links the previous one (or the header) to it.
    std::uint32_t directory(const std::vector<Entry>& entries);
    void link(std::uint32_t at, std::uint32_t to);  // patches a 4-byte link
    std::uint32_t lastlink() const { return lastlink_; }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
    std::uint32_t lastlink_ = 4;
};

}  // namespace faxtest
