// Reading a page's directory: the tags the engine uses, the strip table and
// the link to the next page. Everything is bounded by the file's size:
// entry counts and arrays are checked in 64 bits before they are read, a
// rational with a zero denominator refuses the page, and a chain that comes
// back to a directory already read ends. Values are in the file's byte
// order (little- or big-endian); a tag given twice counts once, as its
// first entry says (as libtiff reads it).
#include <algorithm>
#include <cstring>
#include <vector>

#include "handles.h"
#include "littleendian.h"
#include "sysio.h"

namespace bxpages {

namespace {

std::uint16_t get16(const tifffile_s& f, const std::uint8_t* p) {
    return f.bigendian ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : le16(p);
}
std::uint32_t get32(const tifffile_s& f, const std::uint8_t* p) {
    return f.bigendian ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                       : le32(p);
}

// A single value of an entry by its type: a short sits in the first two
// bytes of the value field, a long fills it (the same low 16 bits as before
// for a little-endian file, whatever the type).
std::uint32_t value32(const tifffile_s& f, std::uint16_t type, const std::uint8_t* value) {
    switch (type) {
    case 1: case 6: return value[0];
    case 3: case 8: return get16(f, value);
    case 4: case 9: return get32(f, value);
    default: return get16(f, value);
    }
}

int elementsize(std::uint16_t type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

// Reads exactly n bytes at pos, within the file.
bool readat(tifffile_s& f, std::uint64_t pos, std::uint64_t n, std::uint64_t size, std::uint8_t* out) {
    if (pos > size || n > size - pos) return false;
    if (!f.created) return n <= 0xFFFFFFFFu && f.readahead.read(f.file, pos, static_cast<std::uint32_t>(n), out);
    if (f.window && pos >= f.windowstart && pos - f.windowstart + n <= f.windowlen) {
        std::memcpy(out, f.window + (pos - f.windowstart), n);
        return true;
    }
    if (!seekto(f.file, static_cast<std::uint32_t>(pos))) return false;
    return readsome(f.file, out, n) == static_cast<long>(n);
}

// The values of a strip array entry, or false.
bool readarray(tifffile_s& f, std::uint16_t type, std::uint32_t count, const std::uint8_t* valuefield,
               std::uint64_t size, std::vector<std::uint32_t>& out) {
    int es = elementsize(type);
    if (es == 0 || es == 8) return false;
    std::uint64_t total = std::uint64_t(count) * std::uint64_t(es);
    std::vector<std::uint8_t> raw;
    const std::uint8_t* p = valuefield;
    if (total > 4) {
        if (total > size) return false;
        raw.resize(total);
        if (!readat(f, get32(f, valuefield), total, size, raw.data())) return false;
        p = raw.data();
    }
    out.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = p + std::size_t(i) * es;
        out[i] = es == 4 ? get32(f, e) : es == 2 ? get16(f, e) : e[0];
    }
    return true;
}

bool readrational(tifffile_s& f, std::uint16_t type, const std::uint8_t* valuefield, std::uint64_t size,
                  std::uint16_t& out) {
    if (type != 5) return false;
    std::uint8_t r[8];
    if (!readat(f, get32(f, valuefield), 8, size, r)) return false;
    std::uint32_t num = get32(f, r), den = get32(f, r + 4);
    if (den == 0) return false;
    out = static_cast<std::uint16_t>(num / den);
    return true;
}

}  // namespace

// Reads the directory at `offset` into the state and the description.
int readdirectory(tifffile_s& f, std::uint32_t offset, tiffpageinfo_s* info) {
    f.strips.clear();
    f.stripindex = f.stripcount = f.stripconsumed = 0;
    f.rowsperstrip = 0;
    tiffpageinfo_s d{};
    if (info) *info = d;
    std::int64_t ssize = f.size >= 0 ? f.size : filesize(f.file);
    if (ssize < 0) return -1;
    const auto size = static_cast<std::uint64_t>(ssize);
    if (std::find(f.visited.begin(), f.visited.end(), offset) != f.visited.end()) return -1;

    // One read takes the entry count, the entries and the link of a usual
    // directory, and often its rationals too.
    std::uint8_t head[1024];
    if (offset >= size) return -1;
    const std::uint64_t headlen = std::min<std::uint64_t>(sizeof head, size - offset);
    if (headlen < 2 || !readat(f, offset, headlen, size, head)) return -1;
    f.window = head;
    f.windowstart = offset;
    f.windowlen = static_cast<std::uint32_t>(headlen);
    std::uint32_t n = get16(f, head);
    std::vector<std::uint8_t> entries(std::size_t(n) * 12 + 4);
    if (2 + entries.size() <= headlen) {
        std::memcpy(entries.data(), head + 2, entries.size());
    } else if (!readat(f, std::uint64_t(offset) + 2, entries.size(), size, entries.data())) {
        f.window = nullptr;
        return -1;
    }

    bool haveoffsets = false, havecounts = false;
    std::vector<std::uint32_t> offsets, counts;
    std::vector<std::uint16_t> seen;
    // Where the directory's values lie outside it: a strip without a byte
    // count ends at the first of them after it.
    std::vector<std::uint32_t> structures{offset};
    bool failed = false;
    for (std::uint32_t i = 0; i < n && !failed; ++i) {
        const std::uint8_t* e = entries.data() + std::size_t(i) * 12;
        std::uint16_t tag = get16(f, e), type = get16(f, e + 2);
        std::uint32_t count = get32(f, e + 4);
        const std::uint8_t* value = e + 8;
        if (std::uint64_t(count) * std::uint64_t(elementsize(type)) > 4) structures.push_back(get32(f, value));
        if (std::find(seen.begin(), seen.end(), tag) != seen.end()) continue;
        seen.push_back(tag);
        switch (tag) {
        case 256: d.width = static_cast<std::uint16_t>(value32(f, type, value)); break;
        case 257: d.length = static_cast<std::uint16_t>(value32(f, type, value)); break;
        case 259:
            d.compression = static_cast<std::uint16_t>(value32(f, type, value));
            if (!(d.compression == 3 || d.compression == 7 || (d.compression == 4 && f.acceptg4))) failed = true;
            break;
        case 262: d.photometric = static_cast<std::uint16_t>(value32(f, type, value)); break;
        case 266: d.fillorder = static_cast<std::uint16_t>(value32(f, type, value)); break;
        case 273:
        case 279: {
            auto& other = tag == 273 ? counts : offsets;
            bool otherseen = tag == 273 ? havecounts : haveoffsets;
            if (otherseen && other.size() != count) {
                failed = true;
                break;
            }
            auto& mine = tag == 273 ? offsets : counts;
            if (!readarray(f, type, count, value, size, mine)) failed = true;
            (tag == 273 ? haveoffsets : havecounts) = true;
            break;
        }
        case 278: f.rowsperstrip = f.bigendian ? value32(f, type, value) : le32(value); break;
        case 282:
            if (!readrational(f, type, value, size, d.xres)) failed = true;
            break;
        case 283:
            if (!readrational(f, type, value, size, d.yres)) failed = true;
            break;
        case 292: d.t4options = static_cast<std::uint16_t>(value32(f, type, value)); break;
        default: break;
        }
    }
    f.window = nullptr;
    if (failed) return -1;

    std::size_t strips = haveoffsets ? offsets.size() : counts.size();
    f.strips.resize(strips);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < strips; ++i) {
        f.strips[i].offset = haveoffsets ? offsets[i] : 0;
        f.strips[i].bytes = havecounts ? counts[i] : 0;
        total += f.strips[i].bytes;
    }
    f.nextifd = get32(f, entries.data() + std::size_t(n) * 12);
    if (strips == 1 && f.strips[0].bytes == 0 && f.strips[0].offset != 0) {
        // One strip without a byte count (0 or no tag), as some writers
        // leave it: libtiff then takes the strip to run up to the next
        // structure of the file (this directory, its values, the next
        // one) or to the end of the file, and so does the engine. A strip
        // that begins beyond the file stays empty.
        structures.push_back(f.nextifd);
        std::uint64_t stop = size;
        for (const std::uint32_t at : structures)
            if (at > f.strips[0].offset && at < stop) stop = at;
        if (f.strips[0].offset < stop) {
            f.strips[0].bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(stop - f.strips[0].offset, 0x7FFFFFFF));
            total = f.strips[0].bytes;
        }
    }
    f.stripcount = static_cast<std::uint32_t>(strips);
    // A page cannot hold more data than the file.
    total = std::min<std::uint64_t>(total, std::min<std::uint64_t>(size, 0x7FFFFFFF));
    f.datastart = strips ? f.strips[0].offset : 0;
    f.databytes = static_cast<std::uint32_t>(total);
    d.stripoffset = f.datastart;
    d.bytecount = f.databytes;

    f.linkpos = offset + 2 + n * 12;
    f.visited.push_back(offset);
    if (!seekto(f.file, f.datastart)) return -1;
    f.length = d.length;
    f.width = d.width;
    f.compression = d.compression;
    f.t4options = d.t4options;
    f.photometric = d.photometric;
    f.fillorder = d.fillorder;
    if (info) *info = d;
    return 0;
}

bool stripspastend(tifffile_s& f) {
    const std::int64_t size = f.size >= 0 ? f.size : filesize(f.file);
    if (size < 0) return true;
    for (const stripentry_s& s : f.strips)
        if (std::uint64_t(s.offset) + s.bytes > static_cast<std::uint64_t>(size)) return true;
    return false;
}

void startpage(int handle, tifffile_s& f, const tiffpageinfo_s& d) {
    f.remaining = static_cast<std::int32_t>(f.databytes);
    f.fillorder = d.fillorder;
    f.fine = d.yres > 100;
    f.eolbitorder = f.fillorder;
    f.zerorun = 0;
    f.eolcounted = 0;
    f.linedata = 0;
    f.skipping = f.zeronibble = 0;
    f.eolcount = 0;
    f.stagefill = f.stagepos = 0;
    f.reader.bind(handle, &f);
    // The line calls hand on the page's lines as coded; the caller has the
    // page's photometric interpretation beside them.
    f.reader.keepcoding();
}

}  // namespace bxpages

using namespace bxpages;

namespace {

int findpage(int handle, tiffpageinfo_s* info, bool first) {
    tifffile_s* f = slot(handle);
    if (!f) return -1;
    std::uint32_t target = first ? f->firstifd : f->nextifd;
    if (target == 0) return -1;
    if (first) f->visited.clear();
    tiffpageinfo_s d{};
    if (readdirectory(*f, target, &d) != 0) {
        if (info) *info = d;
        return -1;
    }
    f->pageno = first ? 1 : f->pageno + 1;
    startpage(handle, *f, d);
    if (info) *info = d;
    return 0;
}

}  // namespace

BXPAGES_API int tiffFindFirstPage(int handle, tiffpageinfo_s* info) { return findpage(handle, info, true); }
BXPAGES_API int tiffFindNextPage(int handle, tiffpageinfo_s* info) { return findpage(handle, info, false); }
