/*
 * Builds a small one-page TIFF in memory around the strips of a fax page and lets libtiff decode
 * it row by row. open() gathers the strips, lays out header, directory, strip tables and data, and
 * then opens the result through callbacks that read from that buffer. readrow() then delivers the
 * rows in order, inverted to the engine's polarity. The buffer has to stay unchanged while libtiff
 * has it open. An error at any stage is remembered and stops further decoding.
 */
#include "codecpage.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "handles.h"
#include "littleendian.h"
#include "sysio.h"
#include "t4decoder.h"
#include "tiffquiet.h"

namespace bxpages {

namespace {

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { bxpages::put16(b.data() + at, v); }
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { bxpages::put32(b.data() + at, v); }

// Reads strip i of the current page, which lies inside the file.
bool readstrip(tifffile_s& f, std::size_t i, std::vector<std::uint8_t>& out) {
    const stripentry_s& s = f.strips[i];
    const std::uint32_t n = s.bytes;
    out.resize(n);
    if (n == 0) return true;
    // Handles with the created mark read straight from the file, the others through their
    // read-ahead. Either way the strip must arrive in full.
    if (!f.created) return f.readahead.read(f.file, s.offset, n, out.data());
    return seekto(f.file, s.offset) && readsome(f.file, out.data(), out.size()) == static_cast<long>(n);
}

// libtiff's I/O over the in-memory file.
tmsize_t readproc(thandle_t h, void* buf, tmsize_t n) {
    auto* p = static_cast<codecpage_c*>(h);
    const auto& b = p->bytes();
    // A position at or past the end gives 0 bytes, which also keeps the subtraction below from
    // wrapping.
    if (n < 0 || p->pos >= b.size()) return 0;
    const auto k = static_cast<tmsize_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), b.size() - p->pos));
    std::memcpy(buf, b.data() + p->pos, static_cast<std::size_t>(k));
    p->pos += static_cast<std::uint64_t>(k);
    return k;
}
tmsize_t writeproc(thandle_t, void*, tmsize_t) { return -1; }
toff_t seekproc(thandle_t h, toff_t off, int whence) {
    auto* p = static_cast<codecpage_c*>(h);
    const std::uint64_t base = whence == SEEK_CUR ? p->pos : whence == SEEK_END ? p->bytes().size() : 0;
    // The offset type is unsigned: a negative offset arrives as a huge number, and the addition
    // wraps round to the right position.
    p->pos = base + off;
    return p->pos;
}
// Nothing to release: the buffer belongs to the codecpage_c object.
int closeproc(thandle_t) { return 0; }
toff_t sizeproc(thandle_t h) { return static_cast<codecpage_c*>(h)->bytes().size(); }
// Returning 1 gives libtiff a direct view of the buffer, so bytes_ must not be resized while tif_
// is open.
int mapproc(thandle_t h, void** base, toff_t* size) {
    auto* p = static_cast<codecpage_c*>(h);
    *base = const_cast<std::uint8_t*>(p->bytes().data());
    *size = p->bytes().size();
    return 1;
}
void unmapproc(thandle_t, void*, toff_t) {}

}  // namespace

codecpage_c::~codecpage_c() {
    // Runs before the members are destroyed, so the buffer still exists while libtiff closes.
    if (tif_) TIFFClose(tif_);
}

bool codecpage_c::open(tifffile_s& f, bool joined) {
    if (!codecdecodable(f.compression) || f.width != kFaxPixels || f.length == 0 || f.strips.empty()) return false;
    // A strip that runs past the end of the file gives libtiff no row at
    // all: decoding the bytes that are there would make a cut page whole.
    if (stripspastend(f)) return false;

    // Header, one directory of the tags the codec needs, the strip tables,
    // then the strips.
    struct entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const auto strips = joined ? 1u : static_cast<std::uint32_t>(f.strips.size());
    const std::uint16_t fillorder = f.fillorder == 2 ? 2 : 1;  // no tag: most significant bit first
    // The largest value puts all rows into a single strip; it stands in for a missing tag and
    // describes joined strips.
    const std::uint32_t rowsperstrip = f.rowsperstrip && !joined ? f.rowsperstrip : 0xFFFFFFFFu;
    // TIFF wants the entries in ascending tag order, which the later addition of 292 keeps.
    // Entries 6 and 9 are the strip offsets and byte counts; they are filled in by index below, so
    // an entry added before them would shift those indexes.
    std::vector<entry> entries = {{256, 4, 1, f.width},     {257, 4, 1, f.length},  {258, 3, 1, 1},
                                  {259, 3, 1, f.compression}, {262, 3, 1, 0},     {266, 3, 1, fillorder},
                                  {273, 4, strips, 0},      {277, 3, 1, 1},         {278, 4, 1, rowsperstrip},
                                  {279, 4, strips, 0}};
    if (f.compression == 3) entries.push_back({292, 4, 1, f.t4options});
    // Header 8 bytes, entry count 2, 12 for each entry, 4 for the link to the next directory. A
    // Group 4 page has 10 entries, so the tables start at 134; with three strips they take 24
    // bytes and the data starts at 158. A single strip needs no tables.
    const std::size_t dir = 8, tables = dir + 2 + entries.size() * 12 + 4;
    const std::size_t data = tables + (strips > 1 ? std::size_t(strips) * 8 : 0);
    std::vector<std::vector<std::uint8_t>> chunks(f.strips.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < f.strips.size(); ++i) {
        if (!readstrip(f, i, chunks[i])) return false;
        total += chunks[i].size();
        if (total > 0x7FFFFFFF) return false;
        if (joined && i > 0) {
            // The first chunk collects all the strips. The total was raised by the strip's own
            // size before the move, so nothing is counted twice.
            chunks[0].insert(chunks[0].end(), chunks[i].begin(), chunks[i].end());
            chunks[i].clear();
        }
    }
    if (data + total > 0x7FFFFFFF) return false;
    // The zero fill also supplies the link to the next directory: zero means that there is none.
    bytes_.assign(data + static_cast<std::size_t>(total), 0);
    bytes_[0] = 'I';
    bytes_[1] = 'I';
    put16(bytes_, 2, 42);
    put32(bytes_, 4, dir);
    put16(bytes_, dir, static_cast<std::uint32_t>(entries.size()));
    std::size_t at = data;
    for (std::uint32_t i = 0; i < strips; ++i) {
        // A lone offset or count fits in the directory entry itself; with several strips the
        // entries point to the tables instead. With three strips in a Group 4 page those lie at
        // 134 and 146.
        if (strips > 1) {
            put32(bytes_, tables + i * 4, static_cast<std::uint32_t>(at));
            put32(bytes_, tables + std::size_t(strips) * 4 + i * 4, static_cast<std::uint32_t>(chunks[i].size()));
        } else {
            entries[6].value = static_cast<std::uint32_t>(at);
            entries[9].value = static_cast<std::uint32_t>(chunks[i].size());
        }
        if (!chunks[i].empty()) std::memcpy(bytes_.data() + at, chunks[i].data(), chunks[i].size());
        at += chunks[i].size();
    }
    if (strips > 1) {
        entries[6].value = static_cast<std::uint32_t>(tables);
        entries[9].value = static_cast<std::uint32_t>(tables + std::size_t(strips) * 4);
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::size_t e = dir + 2 + k * 12;
        put16(bytes_, e, entries[k].tag);
        put16(bytes_, e + 2, entries[k].type);
        put32(bytes_, e + 4, entries[k].count);
        if (entries[k].type == 3 && entries[k].count == 1) put16(bytes_, e + 8, entries[k].value);
        else put32(bytes_, e + 8, entries[k].value);
    }

    TIFFOpenOptions* options = countingoptions();
    if (!options) return false;
    tiffmessages_c messages;
    pos = 0;
    tif_ = TIFFClientOpenExt("fax page", "r", this, readproc, writeproc, seekproc, closeproc, sizeproc, mapproc,
                             unmapproc, options);
    TIFFOpenOptionsFree(options);
    const tmsize_t scanline = tif_ ? TIFFScanlineSize(tif_) : 0;
    count(messages);
    // readrow takes kFaxLineBytes from each decoded row, so a shorter scanline has to be refused
    // here.
    if (!tif_ || errors_ || scanline < kFaxLineBytes) return false;
    scan_.assign(static_cast<std::size_t>(scanline), 0);
    rows_ = f.length;
    row_ = 0;
    return true;
}

// Errors stick for the life of the object, while warnings add up over the calls.
void codecpage_c::count(const tiffmessages_c& messages) {
    errors_ = errors_ || messages.errors() > 0;
    warnings_ += messages.warnings();
}

int codecpage_c::readrow(std::uint8_t* out) {
    if (!tif_ || errors_) return -1;
    if (row_ >= rows_) return 0;
    tiffmessages_c messages;
    const int read = TIFFReadScanline(tif_, scan_.data(), row_, 0);
    count(messages);
    // A row counts as failed when libtiff reported an error, even if the call itself returned
    // success. From then on each call returns -1.
    if (read < 0 || errors_) {
        errors_ = true;
        return -1;
    }
    ++row_;
    // The codec gives black runs as set bits.
    for (int i = 0; i < kFaxLineBytes; ++i) out[i] = static_cast<std::uint8_t>(~scan_[i]);
    return 1;
}

}  // namespace bxpages
