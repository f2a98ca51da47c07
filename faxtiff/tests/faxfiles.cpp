/*
 * Makes fax and picture TIFF files for tests and reads them back, through libtiff or from their
 * bytes. A fax line passes between the functions as 216 bytes for 1728 pixels, the leftmost pixel
 * in a byte's top bit and a set bit for white, so it is inverted on its way to or from a file
 * where 0 is white. The functions that damage a file take its bytes and return a changed copy,
 * following the directory of a classic little-endian TIFF by hand. libtiff's message handlers
 * belong to the whole process, so one set here stays in force for later calls.
 */
#include "faxfiles.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>

#include "w32/text.h"

namespace faxtest {

Line whiteline() { return Line(216, 0xFF); }

// Each run is half open, from a up to but not including b, and is cut at 1728; a must not be
// negative. The run {3, 5} clears bits 0x10 and 0x08 of the first byte, which goes from 0xFF to
// 0xE7.
Line blackruns(const std::vector<std::pair<int, int>>& runs) {
    Line l = whiteline();
    for (auto [a, b] : runs)
        for (int x = a; x < b && x < 1728; ++x) l[x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
    return l;
}

// The same seed gives the same page, as the C++ standard fixes the sequence of mt19937. Changing
// the number or order of the rng() calls changes the page for a given seed.
std::vector<Line> randompage(int lines, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Line> out;
    for (int i = 0; i < lines; ++i) {
        std::vector<std::pair<int, int>> runs;
        int x = static_cast<int>(rng() % 40);
        while (x < 1728) {
            int black = 1 + static_cast<int>(rng() % (i % 7 == 0 ? 1500 : 12));
            runs.push_back({x, x + black});
            // The gap is at least one pixel, so two runs never merge. On every fifth line it can
            // reach 2600 pixels, more than the line is wide, which leaves the rest of the line
            // white.
            x += black + 1 + static_cast<int>(rng() % (i % 5 == 0 ? 2600 : 30));
        }
        out.push_back(i % 11 == 3 ? whiteline() : blackruns(runs));
    }
    return out;
}

namespace {
// Given to libtiff as a handler, it drops the message.
void quiet(const char*, const char*, va_list) {}
// The n-byte little-endian number at `at` of a file's bytes.
std::uint32_t getle(const std::string& bytes, std::size_t at, int n) {
    // Goes from the highest byte down: the bytes 34 12 (hex) give 0x12, then 0x1234. A position
    // past the end throws std::out_of_range from at().
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return v;
}
}  // namespace

// Pages in file order, with white as a set bit whatever the file's photometric is. A file that
// cannot be opened gives no pages.
std::vector<Page> readwithlibtiff(const std::string& path) {
    TIFFSetErrorHandler(quiet);
    TIFFSetWarningHandler(quiet);
    std::vector<Page> pages;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return pages;
    do {
        Page p;
        std::uint32_t w = 0, h = 0;
        std::uint16_t photometric = 0;
        float yres = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(t, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
        p.width = static_cast<int>(w);
        p.height = static_cast<int>(h);
        // Adding a half before the cut rounds to the nearest whole number, so a stored 195.9 reads
        // as 196.
        p.yres = static_cast<int>(yres + 0.5f);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(t)));
        for (std::uint32_t y = 0; y < h; ++y) {
            // An unreadable line ends the page but not the file: the page keeps the lines read so
            // far, and height still holds the tag's value. Comparing lines.size() with height
            // shows the loss.
            if (TIFFReadScanline(t, row.data(), y, 0) < 0) break;
            // A row wider than 1728 pixels is cut to 216 bytes, and a narrower one is filled up
            // below.
            Line l(row.begin(), row.begin() + std::min<std::size_t>(216, row.size()));
            // The filling is white in the file's own sense, because the inversion comes after it:
            // 0x00 becomes 0xFF where 0 is white, and 0xFF stays where it is not.
            l.resize(216, photometric == 0 ? 0x00 : 0xFF);
            if (photometric == 0)
                for (auto& b : l) b = static_cast<std::uint8_t>(~b);
            p.lines.push_back(l);
        }
        pages.push_back(std::move(p));
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return pages;
}

// The strips' coded bytes, not decoded. The page counts from 0; a page that is not there gives an
// empty list, as does a file that cannot be opened.
std::vector<std::string> rawstrips(const std::string& path, int page) {
    TIFFSetErrorHandler(quiet);
    TIFFSetWarningHandler(quiet);
    std::vector<std::string> strips;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return strips;
    if (TIFFSetDirectory(t, static_cast<tdir_t>(page))) {
        for (std::uint32_t i = 0; i < TIFFNumberOfStrips(t); ++i) {
            // libtiff reports a failed size as a negative number, which would become a huge length
            // once cast to size_t.
            std::string strip(static_cast<std::size_t>(std::max<tmsize_t>(0, TIFFRawStripSize(t, i))), '\0');
            // A strip that cannot be read stays in the list as an empty string, so the index of
            // each later strip still matches the file.
            if (TIFFReadRawStrip(t, i, strip.data(), static_cast<tmsize_t>(strip.size())) < 0) strip.clear();
            strips.push_back(std::move(strip));
        }
    }
    TIFFClose(t);
    return strips;
}

// Writes one-dimensional Group 3 pages, 1728 pixels wide. Every line must hold 216 bytes, as
// libtiff takes a full row from each.
bool writewithlibtiff(const std::string& path, const std::vector<Page>& pages, int rowsperstrip) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    bool ok = true;
    for (const auto& p : pages) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1728u);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(p.lines.size()));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
        // Fill bits before each EOL make it end on a byte boundary. The two-dimensional option is
        // left out, so each line is coded by itself.
        TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
        TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
        // A yres of 0 stands for 196 lines per inch.
        TIFFSetField(t, TIFFTAG_YRESOLUTION, p.yres ? static_cast<float>(p.yres) : 196.0f);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // With rowsperstrip at 0 or below, the whole page goes into one strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP,
                     rowsperstrip > 0 ? static_cast<std::uint32_t>(rowsperstrip)
                                      : static_cast<std::uint32_t>(p.lines.size()));
        std::uint32_t y = 0;
        for (const auto& l : p.lines) {
            // The copy is inverted because the file is written with 0 as white, while a Line has
            // white as 1.
            Line inv(l);
            for (auto& b : inv) b = static_cast<std::uint8_t>(~b);
            // A failed line is noted and the writing goes on; the result covers all pages
            // together.
            if (TIFFWriteScanline(t, inv.data(), y++, 0) < 0) ok = false;
        }
        if (!TIFFWriteDirectory(t)) ok = false;
    }
    TIFFClose(t);
    return ok;
}

namespace {

// The page's directory is written after, with the length given.
bool writefaxpage(TIFF* t, const std::vector<Line>& lines, const FaxSpec& s) {
    // Sets the tags and writes the lines, but leaves the directory to the caller: TIFFClose writes
    // it in writefax, TIFFWriteDirectory in writefaxpages.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(s.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(lines.size()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    // The compression comes before the Group 3 options and the fax mode, because libtiff knows
    // those tags only once the fax codec has been chosen.
    TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
    if (s.compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, static_cast<std::uint32_t>(s.t4options));
    TIFFSetField(t, TIFFTAG_FAXMODE, s.faxmode);
    TIFFSetField(t, TIFFTAG_FILLORDER, s.fillorder);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 196.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Three cases: 0 takes libtiff's default strip size, a positive number is used as it is, and a
    // negative one puts all lines into one strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP,
                 s.rowsperstrip == 0  ? TIFFDefaultStripSize(t, 0)
                 : s.rowsperstrip > 0 ? static_cast<std::uint32_t>(s.rowsperstrip)
                                      : static_cast<std::uint32_t>(lines.size()));
    bool ok = true;
    std::uint32_t y = 0;
    for (const auto& l : lines) {
        // Cuts the line to the bytes the width needs: 1000 pixels take (1000 + 7) / 8 = 125 bytes.
        // The width must not exceed the 1728 pixels a line holds.
        Line row(l.begin(), l.begin() + (s.width + 7) / 8);
        if (s.photometric == PHOTOMETRIC_MINISWHITE)
            for (auto& b : row) b = static_cast<std::uint8_t>(~b);
        // The write stands before ok in the condition, so the lines after a failed one are still
        // written.
        ok = TIFFWriteScanline(t, row.data(), y++, 0) >= 0 && ok;
    }
    // Set after the lines, so the directory can claim more or fewer lines than were coded. libtiff
    // lets this tag change once writing has begun.
    if (s.length >= 0) TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(s.length));
    return ok;
}

}  // namespace

// The mode's second letter sets the byte order: b for big-endian, l for little-endian.
bool writefax(const std::string& path, const std::vector<Line>& lines, const FaxSpec& s) {
    TIFF* t = TIFFOpen(path.c_str(), s.bigendian ? "wb" : "wl");
    if (!t) return false;
    const bool ok = writefaxpage(t, lines, s);
    TIFFClose(t);
    return ok;
}

bool writefaxpages(const std::string& path, const std::vector<std::pair<std::vector<Line>, FaxSpec>>& pages) {
    // Byte order belongs to the whole file, so the bigendian of a page's spec has no effect here.
    TIFF* t = TIFFOpen(path.c_str(), "wl");
    if (!t) return false;
    bool ok = true;
    // ok is tested last, so a page is still tried after an earlier one failed. A page with a
    // failed line skips its TIFFWriteDirectory call.
    for (const auto& [lines, spec] : pages) ok = writefaxpage(t, lines, spec) && TIFFWriteDirectory(t) == 1 && ok;
    TIFFClose(t);
    return ok;
}

// Adds delta to the byte count of one strip of the first page and leaves the coded data alone. A
// negative strip means the last one. The bytes must be those of a classic little-endian TIFF.
std::string withstripbytes(std::string bytes, int strip, int delta) {
    auto get = [&](std::size_t at, int n) { return getle(bytes, at, n); };
    const std::uint32_t ifd = get(4, 4), n = get(ifd, 2);
    for (std::uint32_t i = 0; i < n; ++i) {
        // A directory is a two-byte number of entries followed by entries of 12 bytes: tag, type,
        // count, then the value or its offset.
        const std::size_t e = ifd + 2 + std::size_t(i) * 12;
        if (get(e, 2) != 279) continue;
        // Type 3 is SHORT, with two bytes a value; anything else is taken as four.
        const int size = get(e + 2, 2) == 3 ? 2 : 4;
        const std::uint32_t count = get(e + 4, 4);
        const std::uint32_t k = strip < 0 ? count - 1 : static_cast<std::uint32_t>(strip);
        // Values that fit into four bytes lie in the entry itself, longer lists at the offset it
        // gives. Two SHORT counts take 4 bytes, so strip 1 is at e + 10; three take 6 and lie
        // elsewhere.
        const std::size_t at = (count * size <= 4 ? e + 8 : get(e + 8, 4)) + std::size_t(k) * size;
        // The unsigned sum wraps, so a negative delta subtracts: 100 with a delta of -10 gives 90.
        const std::uint32_t v = get(at, size) + static_cast<std::uint32_t>(delta);
        for (int b = 0; b < size; ++b) bytes.at(at + static_cast<std::size_t>(b)) = static_cast<char>(v >> (8 * b));
    }
    return bytes;
}

// Appends a copy of the page's single strip and points the offset late bytes into it, with the
// count unchanged. For a file of 1000 bytes, a strip of 300 and late at 10, the strip starts at
// 1010 and should end at 1310, but the file ends at 1300. An empty string means the file does not
// fit this.
std::string withstripatend(std::string bytes, int late) {
    auto get = [&](std::size_t at, int n) { return getle(bytes, at, n); };
    const std::uint32_t ifd = get(4, 4), n = get(ifd, 2);
    std::size_t offsetat = 0;
    std::uint32_t offset = 0, count = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t e = ifd + 2 + std::size_t(i) * 12;
        const std::uint32_t tag = get(e, 2), type = get(e + 2, 2);
        if ((tag == 273 || tag == 279) && get(e + 4, 4) != 1) return {};  // one strip only
        // The offset must be a LONG, as four bytes are written over it later. With another type
        // offsetat stays 0 and the function gives up.
        if (tag == 273 && type == 4) offsetat = e + 8, offset = get(e + 8, 4);
        if (tag == 279) count = get(e + 8, type == 3 ? 2 : 4);
    }
    if (!offsetat || count == 0 || std::size_t(offset) + count > bytes.size()) return {};
    // Taken before the copy is appended, while the size is still the place where the copy will
    // begin.
    const auto at = static_cast<std::uint32_t>(bytes.size() + static_cast<std::size_t>(late));
    bytes += bytes.substr(offset, count);
    for (int b = 0; b < 4; ++b) bytes[offsetat + static_cast<std::size_t>(b)] = static_cast<char>(at >> (8 * b));
    return bytes;
}

// A dense page of 68 text lines and one slanted rule, drawn by Ghostscript as Group 3 and decoded
// by readwithlibtiff. An empty result means that a step failed or the file did not hold exactly
// one page.
std::vector<Line> textpage(const std::string& folder) {
    static const char* const kPage = R"(%!PS
/Courier findfont 10 scalefont setfont
0 1 68 { /i exch def 36 800 i 11 mul sub moveto
  (Dense fax text: THE QUICK BROWN FOX jumps over the lazy dog 0123456789 #%&*+=?@ ) show i 4 string cvs show } for
0.5 setlinewidth 36 30 moveto 560 40 lineto stroke
showpage
)";
    const std::string ps = folder + "/textpage.ps", tif = folder + "/textpage.tif";
    if (!writefile(ps, kPage)) return {};
    // The single quotes keep a path with spaces in one piece for the shell, so the folder's name
    // must not contain a single quote itself.
    if (run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg3 -r204x196 -sPAPERSIZE=a4 -sOutputFile='" + tif + "' '" +
            ps + "'") != 0)
        return {};
    const auto pages = readwithlibtiff(tif);
    std::filesystem::remove(ps);
    std::filesystem::remove(tif);
    return pages.size() == 1 ? pages[0].lines : std::vector<Line>{};
}

// Runs the command through the shell with at most 120 seconds of processor time and 900 seconds in
// all. Returns its exit code, or -1 if the shell could not be started or was ended by a signal.
int run(const std::string& command, std::string* output) {
    std::string cmd = "ulimit -t 120 && timeout 900 " + command + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    std::string out;
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Comes after the output was read to its end: a child that still had much to write would
    // otherwise block on a full pipe or lose its reader.
    int status = pclose(p);
    if (output) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writefile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

std::u16string wide(const std::string& s) { return w32::text::utf8ToUtf16(s); }

}  // namespace faxtest

namespace faxtest {

namespace {
// Writes over four bytes that must already be there, lowest byte first whatever the machine's own
// order.
void put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
// Keeps the low 16 bits of v; higher ones are dropped.
void add16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v);
    s += static_cast<char>(v >> 8);
}
void add32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
}  // namespace

// Appends the data and returns its offset, which an Entry can then carry as its value. Nothing is
// added for alignment.
std::uint32_t TiffBuilder::blob(const std::string& data) {
    auto at = static_cast<std::uint32_t>(bytes_.size());
    bytes_ += data;
    return at;
}

// Eight bytes, numerator first: 204/1 is stored as CC 00 00 00 01 00 00 00 (hex).
std::uint32_t TiffBuilder::rational(std::uint32_t num, std::uint32_t den) {
    std::string r;
    add32(r, num);
    add32(r, den);
    return blob(r);
}

// Writes the entries in the order given, without sorting or checking them, so the caller decides
// on tag order and on counts that do not fit. A value goes out as four raw bytes, be it the number
// itself or an offset from blob or rational.
std::uint32_t TiffBuilder::directory(const std::vector<Entry>& entries) {
    auto at = static_cast<std::uint32_t>(bytes_.size());
    add16(bytes_, static_cast<std::uint32_t>(entries.size()));
    for (const auto& e : entries) {
        add16(bytes_, e.tag);
        add16(bytes_, e.type);
        add32(bytes_, e.count);
        add32(bytes_, e.value);
    }
    // Hooks this directory into the chain by filling in the link left open before it.
    put32(bytes_, lastlink_, at);
    // Remembers where this directory's own link will lie, before the 0 that ends the chain is
    // appended. With two entries that is 2 + 24 = 26 bytes after the start.
    lastlink_ = static_cast<std::uint32_t>(bytes_.size());
    add32(bytes_, 0);
    return at;
}

// Here at is the position of the link field, not of a directory. lastlink_ stays as it was, so a
// later directory() still writes to the place it names.
void TiffBuilder::link(std::uint32_t at, std::uint32_t to) { put32(bytes_, at, to); }

bool writeimage(const std::string& path, const std::vector<ImagePage>& pages, bool bigendian) {
    TIFFSetErrorHandler(quiet);
    TIFFSetWarningHandler(quiet);
    TIFF* t = TIFFOpen(path.c_str(), bigendian ? "wb" : "wl");
    if (!t) return false;
    bool ok = true;
    for (const auto& p : pages) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(p.width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(p.height));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.samples);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, p.compression);
        // Format and predictor are set only where they differ from the default. The predictor must
        // follow the compression, since its tag comes with the codecs that support it.
        if (p.format != SAMPLEFORMAT_UINT) TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, p.format);
        if (p.predictor != PREDICTOR_NONE) TIFFSetField(t, TIFFTAG_PREDICTOR, p.predictor);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(p.rowsperstrip ? p.rowsperstrip : p.height));
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 200.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 200.0f);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (p.alpha) {
            const std::uint16_t extra = static_cast<std::uint16_t>(p.alpha);
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        if (!p.colormap.empty()) {
            // The map holds all reds, then all greens, then all blues, so each part is a third of
            // it.
            const std::size_t n = p.colormap.size() / 3;
            TIFFSetField(t, TIFFTAG_COLORMAP, p.colormap.data(), p.colormap.data() + n, p.colormap.data() + 2 * n);
        }
        // The row size follows from width, samples and bits, so it is asked for after those tags
        // are set.
        const auto stride = static_cast<std::size_t>(TIFFScanlineSize(t));
        // The loop below reads height rows straight from the data, and a shorter buffer would be
        // read past its end.
        if (stride == 0 || p.data.size() != stride * std::size_t(p.height)) {
            ok = false;
            break;
        }
        for (int y = 0; y < p.height; ++y)
            ok = TIFFWriteScanline(t, const_cast<std::uint8_t*>(p.data.data()) + stride * std::size_t(y),
                                   static_cast<std::uint32_t>(y), 0) == 1 && ok;
        ok = TIFFWriteDirectory(t) == 1 && ok;
    }
    TIFFClose(t);
    return ok;
}

// Ten pages: five kinds of 16-bit and 32-bit float samples, each in two widths. The float values
// come through uniform_real_distribution, whose results may differ between standard libraries for
// one seed.
std::vector<ImagePage> widepages(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct Kind {
        int photometric, samples, bits, format, compression, predictor;
    } kinds[] = {
        {PHOTOMETRIC_MINISBLACK, 1, 16, SAMPLEFORMAT_UINT, COMPRESSION_NONE, PREDICTOR_NONE},
        {PHOTOMETRIC_RGB, 3, 16, SAMPLEFORMAT_UINT, COMPRESSION_LZW, PREDICTOR_HORIZONTAL},
        {PHOTOMETRIC_MINISBLACK, 2, 16, SAMPLEFORMAT_UINT, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_NONE},
        {PHOTOMETRIC_MINISBLACK, 1, 32, SAMPLEFORMAT_IEEEFP, COMPRESSION_NONE, PREDICTOR_NONE},
        {PHOTOMETRIC_RGB, 3, 32, SAMPLEFORMAT_IEEEFP, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_FLOATINGPOINT},
    };
    std::vector<ImagePage> pages;
    for (const Kind& k : kinds)
        for (const int width : {97, 640}) {
            ImagePage p;
            p.width = width;
            p.height = 21;
            p.photometric = k.photometric;
            p.samples = k.samples;
            p.bits = k.bits;
            p.alpha = k.samples == 2 ? EXTRASAMPLE_UNASSALPHA : 0;
            p.compression = k.compression;
            p.format = k.format;
            p.predictor = k.predictor;
            // With 21 rows this makes strips of 8, 8 and 5, so the last one is short.
            p.rowsperstrip = 8;
            // For 97 pixels of three 32-bit samples this is 97 * 21 * 3 * 4 = 24444 bytes, with no
            // padding as each sample is whole bytes.
            p.data.resize(std::size_t(width) * p.height * k.samples * (k.bits / 8));
            for (std::size_t i = 0; i < p.data.size(); i += k.bits / 8) {
                if (k.format == SAMPLEFORMAT_IEEEFP) {
                    const float v = unit(rng);
                    std::memcpy(p.data.data() + i, &v, sizeof v);
                } else {
                    const auto v = static_cast<std::uint16_t>(rng());
                    std::memcpy(p.data.data() + i, &v, sizeof v);
                }
            }
            pages.push_back(std::move(p));
        }
    return pages;
}

// One string a page, its size and sample layout followed by the decoded bytes. Compression and
// strip size do not show in it, so pages stored differently can be compared for equal content.
std::vector<std::string> decodedpages(const std::string& path) {
    std::vector<std::string> pages;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return pages;
    do {
        std::uint32_t width = 0, height = 0;
        std::uint16_t bits = 0, samples = 0, format = 0, photometric = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
        std::string page = std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(samples) +
                           " samples of " + std::to_string(bits) + " bits, format " + std::to_string(format) +
                           ", photometric " + std::to_string(photometric) + ":";
        std::vector<char> strip(static_cast<std::size_t>(TIFFStripSize(t)));
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
            const tmsize_t n = TIFFReadEncodedStrip(t, s, strip.data(), static_cast<tmsize_t>(strip.size()));
            if (n < 0) {
                // Replaces what was gathered, so a damaged page cannot pass for a shorter one.
                page = "unreadable";
                break;
            }
            // n is what was decoded, which is less than the buffer for a short last strip.
            page.append(strip.data(), static_cast<std::size_t>(n));
        }
        pages.push_back(page);
    } while (TIFFReadDirectory(t) > 0);
    TIFFClose(t);
    return pages;
}

std::vector<ImagePage> colourpages(unsigned seed) {
    std::mt19937 rng(seed);
    const int w = 97, h = 23;
    auto page = [&](int photometric, int samples, int bits) {
        ImagePage p;
        p.width = w;
        p.height = h;
        p.photometric = photometric;
        p.samples = samples;
        p.bits = bits;
        // Rows are filled up to whole bytes: 97 pixels take 13 bytes at 1 bit and 49 at 4 bits.
        const std::size_t stride = (std::size_t(w) * samples * bits + 7) / 8;
        p.data.resize(stride * h);
        for (auto& b : p.data) b = static_cast<std::uint8_t>(rng());
        return p;
    };
    // The first row: named samples, 12 pixels each.
    auto named = [&](ImagePage& p, const std::vector<std::vector<std::uint8_t>>& values) {
        // Works for 8-bit samples, each value giving one byte a sample. Eight values cover pixels
        // 0 to 95; pixel 96 would be number 8 and takes the last one instead.
        for (int x = 0; x < w; ++x) {
            const auto& v = values[std::min<std::size_t>(x / 12, values.size() - 1)];
            std::copy(v.begin(), v.end(), p.data.begin() + std::ptrdiff_t(x) * p.samples);
        }
    };
    auto palette = [&](int bits) {
        ImagePage p = page(PHOTOMETRIC_PALETTE, 1, bits);
        const std::size_t n = std::size_t(1) << bits;
        p.colormap.resize(3 * n);
        for (auto& v : p.colormap) v = static_cast<std::uint16_t>(rng());
        // Entry 0 is white in all three parts of the map.
        p.colormap[0] = p.colormap[n] = p.colormap[2 * n] = 65535;
        // 257 widens 8 bits to 16, so entry 1 is the grey 40, stored as 10280.
        if (bits == 8) p.colormap[1] = p.colormap[n + 1] = p.colormap[2 * n + 1] = 40 * 257;
        return p;
    };
    std::vector<ImagePage> pages;
    pages.push_back(page(PHOTOMETRIC_MINISBLACK, 1, 8));
    named(pages.back(), {{40}, {1}, {127}, {128}, {0}, {255}, {200}, {90}});
    pages.push_back(page(PHOTOMETRIC_MINISWHITE, 1, 8));
    pages.push_back(page(PHOTOMETRIC_MINISBLACK, 1, 16));
    pages.push_back(page(PHOTOMETRIC_RGB, 3, 8));
    named(pages.back(), {{40, 40, 40}, {1, 1, 1}, {255, 255, 0}, {255, 0, 0}, {0, 0, 255}, {128, 128, 128},
                         {127, 127, 127}, {0, 255, 255}});
    pages.push_back(page(PHOTOMETRIC_RGB, 4, 8));
    pages.back().alpha = EXTRASAMPLE_UNASSALPHA;
    // The same dark grey with two alphas: over white, 40 comes out near 230 with alpha 30 and near
    // 44 with alpha 250.
    named(pages.back(), {{0, 0, 0, 0}, {0, 0, 0, 255}, {40, 40, 40, 30}, {40, 40, 40, 250}});
    pages.push_back(page(PHOTOMETRIC_SEPARATED, 4, 8));
    named(pages.back(), {{0, 0, 0, 0}, {0, 0, 0, 255}, {255, 255, 255, 0}, {0, 0, 255, 0}, {100, 100, 100, 100}});
    pages.push_back(palette(8));
    named(pages.back(), {{0}, {1}});
    pages.push_back(palette(4));
    pages.push_back(page(PHOTOMETRIC_MINISWHITE, 1, 1));
    pages.push_back(page(PHOTOMETRIC_MINISBLACK, 1, 1));
    for (int photometric : {PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_MINISWHITE}) {
        pages.push_back(page(photometric, 2, 8));
        pages.back().alpha = EXTRASAMPLE_UNASSALPHA;
        // Chosen around the middle: where 0 is black, grey 92 with alpha 200 gives 72 + 55 = 127
        // over white and 93 gives 73 + 55 = 128. An alpha of 0 gives white whatever the grey.
        named(pages.back(), {{60, 180}, {195, 180}, {0, 0}, {255, 0}, {92, 200}, {93, 200}, {128, 255}, {127, 255}});
    }
    return pages;
}

ImagePage group4page(int width, int height, int photometric, unsigned seed) {
    std::mt19937 rng(seed);
    ImagePage p;
    p.width = width;
    p.height = height;
    p.photometric = photometric;
    p.bits = 1;
    p.compression = COMPRESSION_CCITTFAX4;
    const std::size_t stride = (std::size_t(width) + 7) / 8;
    // All bits start clear, and the bits that pad a row stay so, as the runs stop at the width.
    p.data.assign(stride * height, 0);
    for (int y = 0; y < height; ++y) {
        // Text-like runs of set bits.
        for (int x = static_cast<int>(rng() % 50); x < width;) {
            const int run = 1 + static_cast<int>(rng() % 14);
            for (int k = x; k < x + run && k < width; ++k)
                p.data[stride * y + k / 8] |= static_cast<std::uint8_t>(0x80 >> (k % 8));
            x += run + 1 + static_cast<int>(rng() % 40);
        }
    }
    return p;
}

namespace {

// An 8-bit grey page in strips with an unassociated alpha (two contiguous
// samples), whose grey libtiff's RGBA reading gives as stored.
bool straightgrey(TIFF* t) {
    std::uint16_t bps = 0, spp = 0, planar = 0, photometric = 0, extra = 0;
    std::uint16_t* types = nullptr;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    // The order matters: extra and types are looked at only after TIFFGetField has filled them in.
    // The array types points to belongs to libtiff.
    return !TIFFIsTiled(t) && bps == 8 && spp == 2 && planar == PLANARCONFIG_CONTIG &&
           (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
           TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra, &types) == 1 && extra == 1 &&
           types[0] == EXTRASAMPLE_UNASSALPHA;
}

// Such a page laid over white from its samples: grey * alpha / 255
// (rounded) + 255 - alpha.
bool greyoverwhite(TIFF* t, std::uint32_t w, std::uint32_t h, std::vector<bool>& black) {
    std::uint16_t photometric = 0;
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(t)));
    // Each pixel takes two bytes, grey then alpha, so a shorter row would be read past its end.
    if (w == 0 || row.size() < std::size_t(w) * 2) return false;
    for (std::uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(t, row.data(), y, 0) != 1) return false;
        for (std::uint32_t x = 0; x < w; ++x) {
            const unsigned stored = row[2 * x], alpha = row[2 * x + 1];
            // Turned so that 0 is black before the alpha is applied.
            const unsigned grey = photometric == PHOTOMETRIC_MINISWHITE ? 255 - stored : stored;
            black.push_back((grey * alpha + 127) / 255 + 255 - alpha < 128);
        }
    }
    return true;
}

}  // namespace

// For each pixel, whether it is dark once laid over white. Colours are weighted 299, 587 and 114
// out of 1000, so the limit of 128000 is a grey of 128: opaque blue gives 29070 and is dark,
// opaque yellow 225930 and is not. An unreadable page ends the list and is left out of it.
std::vector<DarkPage> darkpixels(const std::string& path) {
    TIFFSetErrorHandler(quiet);
    TIFFSetWarningHandler(quiet);
    std::vector<DarkPage> pages;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return pages;
    do {
        DarkPage p;
        std::uint32_t w = 0, h = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        p.width = static_cast<int>(w);
        p.height = static_cast<int>(h);
        if (straightgrey(t)) {
            if (!greyoverwhite(t, w, h, p.black)) break;
            pages.push_back(std::move(p));
            // In a do loop this jumps to the condition, so the next directory is still read.
            continue;
        }
        std::vector<std::uint32_t> raster(std::size_t(w) * h);
        // The top-left orientation makes the raster start with the top row, in the order
        // greyoverwhite uses. A page without pixels ends the reading too.
        if (raster.empty() || TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 1) != 1) break;
        // The raster's colours are premultiplied: over white, 255 - alpha is added to each.
        for (std::uint32_t v : raster)
            p.black.push_back(299 * TIFFGetR(v) + 587 * TIFFGetG(v) + 114 * TIFFGetB(v) + 1000 * (255 - TIFFGetA(v)) <
                              128000);
        pages.push_back(std::move(p));
    } while (TIFFReadDirectory(t) == 1);
    TIFFClose(t);
    return pages;
}

namespace {
// A libtiff handler of this kind gets no pointer to the caller's data, so the count has to be
// shared; two calls at the same time would mix their numbers.
int g_rgbaerrors = 0;
void counterror(const char*, const char*, va_list) { ++g_rgbaerrors; }
}  // namespace

int rgbaerrors(const std::string& path) {
    TIFFSetErrorHandler(counterror);
    TIFFSetWarningHandler(quiet);
    // Reset before the file is opened, so errors from opening it count as well.
    g_rgbaerrors = 0;
    if (TIFF* t = TIFFOpen(path.c_str(), "r")) {
        do {
            std::uint32_t w = 0, h = 0;
            TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
            TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
            std::vector<std::uint32_t> raster(std::size_t(w) * h);
            // The last argument 0 tells libtiff to carry on after an error, so damage further down
            // the page is counted too.
            if (!raster.empty()) TIFFReadRGBAImage(t, w, h, raster.data(), 0);
        } while (TIFFReadDirectory(t) == 1);
        TIFFClose(t);
    }
    // Otherwise errors from later, unrelated reads would go on raising the count.
    TIFFSetErrorHandler(quiet);
    return g_rgbaerrors;
}

// Overwrites up to count bytes from the middle of a page's strip, stopping at the strip's end: of
// 100 bytes at most 50 change. Pages count from 0, and the one asked for must exist.
std::string damagedstrip(std::string bytes, std::size_t count, int page) {
    auto get = [&](std::size_t at, int n = 4) { return getle(bytes, at, n); };
    std::uint32_t ifd = get(4);
    // The link to the next directory follows the entries, after the two-byte number and 12 bytes
    // for each.
    for (int k = 0; k < page; ++k) ifd = get(ifd + 2 + std::size_t(get(ifd, 2)) * 12);
    const std::uint32_t n = get(ifd, 2);
    std::uint32_t offset = 0, size = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t e = ifd + 2 + std::size_t(i) * 12;
        const std::uint32_t tag = get(e, 2), type = get(e + 2, 2);
        // Read from the entry itself, which holds for a page of one strip; with more, the entry
        // could give the place of a list instead.
        const std::uint32_t value = get(e + 8, type == 3 ? 2 : 4);
        if (tag == 273) offset = value;
        if (tag == 279) size = value;
    }
    // 0000001 over and over: the extension code, or no code at all, where
    // a mode code or a run is due, and never an EOL.
    for (std::size_t k = 0; k < count && size / 2 + k < size; ++k) {
        unsigned char b = 0;
        // The bit position runs on from byte to byte, so the pattern of seven does not restart:
        // the first byte is 0x02, the second 0x04.
        for (std::size_t i = 0; i < 8; ++i) b = static_cast<unsigned char>(b << 1 | ((k * 8 + i) % 7 == 6));
        bytes.at(offset + size / 2 + k) = static_cast<char>(b);
    }
    return bytes;
}

// The folder is made at the first call and shared from then on, so the prefix of a later call has
// no effect.
const std::string& runfolder(const char* prefix) {
    // The name outlives the string, which goes before the exit handler runs.
    static char dir[64];
    static const std::string d = [prefix] {
        // The prefix is cut to 40 characters, which makes 53 bytes at most with the ending zero.
        // The six X that mkdtemp needs at the end are thus not cut off.
        std::snprintf(dir, sizeof dir, "/tmp/%.40s.XXXXXX", prefix);
        // Returns before the exit handler is registered, so /tmp itself is not removed at the end.
        if (!mkdtemp(dir)) return std::string("/tmp");
        std::atexit([] {
            // With an error code remove_all reports a failed removal without throwing; an
            // exception leaving an exit handler would end the process through std::terminate.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        return std::string(dir);
    }();
    return d;
}

}  // namespace faxtest
