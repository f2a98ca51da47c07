// Raw page data: the strip reader, the line-dropping reader, the two write
// calls with their EOL counter, and rewinding a page.
#include <algorithm>
#include <cstring>

#include "codecpage.h"
#include "handles.h"
#include "pagewriter.h"
#include "sysio.h"
#include "t4tables.h"

namespace bxpages {

// Gives one piece of the current strip straight from the read-ahead window, so a call may yield
// fewer than n bytes although more follow, and readers of longer runs have to loop. Used-up and
// empty strips are stepped over. -1 means there is no current strip; 0 means the last strip is
// used up or the read failed. The pointer in p holds its bytes only until the window is filled
// again.
long viewstrips(tifffile_s& f, const std::uint8_t*& p, long n) {
    if (f.strips.empty() || f.stripindex >= f.strips.size()) return -1;
    for (;;) {
        const stripentry_s& s = f.strips[f.stripindex];
        if (f.stripconsumed >= s.bytes) {
            if (f.stripindex + 1 >= f.strips.size()) return 0;
            ++f.stripindex;
            f.stripconsumed = 0;
            continue;
        }
        const auto want = static_cast<std::uint32_t>(std::min<long>(n, static_cast<long>(s.bytes - f.stripconsumed)));
        std::uint32_t got = 0;
        p = f.readahead.view(f.file, std::uint64_t(s.offset) + f.stripconsumed, want, got);
        f.stripconsumed += got;
        return got;
    }
}

long readstrips(tifffile_s& f, std::uint8_t* out, long n) {
    if (f.strips.empty() || f.stripindex >= f.strips.size()) return -1;
    long got = 0;
    if (!f.created) {
        while (got < n) {
            const std::uint8_t* v = nullptr;
            const long r = viewstrips(f, v, n - got);
            if (r <= 0) break;
            std::memcpy(out + got, v, static_cast<std::size_t>(r));
            got += r;
        }
        return got;
    }
    // A page of a created file is read from the current file position, without the window. Only
    // the step to a later strip seeks, so the position must already stand at the unread part of
    // the current strip, as tiffRewindPage leaves it for the first one.
    while (got < n) {
        if (f.stripconsumed >= f.strips[f.stripindex].bytes) {
            if (f.stripindex + 1 >= f.strips.size()) break;
            ++f.stripindex;
            f.stripconsumed = 0;
            if (!seekto(f.file, f.strips[f.stripindex].offset)) {
                // With the index past the last strip, later calls return -1 instead of reading
                // from a wrong position.
                f.stripindex = static_cast<std::uint32_t>(f.strips.size());
                return -1;
            }
            continue;
        }
        long want = std::min<long>(n - got, static_cast<long>(f.strips[f.stripindex].bytes - f.stripconsumed));
        long r = readsome(f.file, out + got, static_cast<std::size_t>(want));
        if (r <= 0) break;
        got += r;
        f.stripconsumed += static_cast<std::uint32_t>(r);
    }
    return got;
}

// Counts coded lines bit by bit; the state lives in the handle, so an EOL may be split between two
// calls. A line counts at the 11th zero, and only if data came since the last EOL, so a leading
// EOL or a row of EOLs adds nothing. With the most significant bit first, 0x35 0x00 0x10 gives
// data, then 8 + 3 zeros: one line, and the 1 in 0x10 just closes the EOL.
void counteols(tifffile_s& f, const std::uint8_t* data, std::size_t n) {
    const bool msb = f.eolbitorder == 1;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = data[i];
        if (b == 0 && f.eolcounted) continue;  // a counted run stays counted
        for (int k = 0; k < 8; ++k) {
            int bit = msb ? (b >> (7 - k)) & 1 : (b >> k) & 1;
            if (bit) {
                // The 1 that closes an EOL is no line data.
                if (!f.eolcounted) f.linedata = 1;
                f.zerorun = 0;
                f.eolcounted = 0;
            } else if (!f.eolcounted) {
                if (++f.zerorun >= 11) {
                    f.eolcounted = 1;
                    if (f.linedata) f.lines += 1;
                    f.linedata = 0;
                }
            }
        }
    }
}

bool writepagebytes(tifffile_s& f, const std::uint8_t* data, std::size_t n) {
    if (!writeall(f.file, data, n)) {
        f.writeerror = true;
        return false;
    }
    // The byte count and the EOL counter move only after a successful write, so they describe what
    // is in the file.
    f.written += static_cast<std::uint32_t>(n);
    counteols(f, data, n);
    return true;
}

namespace {

// Writes the 0xFF bytes held back by tiffWriteData: more data followed them.
bool flushpending(tifffile_s& f) {
    static const std::uint8_t ff[64] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    while (f.pendingff > 0) {
        std::uint32_t n = std::min<std::uint32_t>(f.pendingff, sizeof ff);
        if (!writepagebytes(f, ff, n)) return false;
        // Lowered after each block, so a failed write leaves the unwritten rest pending; 150 held
        // bytes go out as 64, 64 and 22.
        f.pendingff -= n;
    }
    return true;
}

int readdropping(tifffile_s& f, std::uint8_t* out, int count) {
    // Only an EOL whose 1 ends a byte is recognised: four zero bits of the byte before plus seven
    // of this one make the 11 zeros. The masks pick the nibble that comes last in the file's bit
    // order.
    const std::uint8_t eolbyte = f.fillorder == 1 ? 0x01 : 0x80;
    const std::uint8_t mask = f.fillorder == 1 ? 0x0F : 0xF0;
    count = std::min(count, static_cast<int>(sizeof f.staging));
    int delivered = 0;
    while (delivered < count) {
        if (f.stagepos >= f.stagefill) {
            if (f.remaining <= 0) break;
            // No more is staged than the caller still wants, and a staged byte yields at most one
            // output byte, so this fill is used up before the call returns.
            long want = std::min<long>(count - delivered, f.remaining);
            want = std::min<long>(want, static_cast<long>(sizeof f.staging));
            long r = readstrips(f, f.staging, want);
            if (r <= 0) {
                f.remaining = 0;
                break;
            }
            f.remaining -= static_cast<std::int32_t>(r);
            f.stagefill = static_cast<int>(r);
            f.stagepos = 0;
        }
        std::uint8_t b = f.staging[f.stagepos++];
        // Delivered before the EOL test, so the byte closing an EOL shares the fate of the line in
        // front of it.
        if (!f.skipping) out[delivered++] = b;
        if (f.zeronibble && b == eolbyte) {
            ++f.eolcount;
            f.skipping = f.eolcount & 1;
        }
        f.zeronibble = (b & mask) == 0;
    }
    return delivered;
}

}  // namespace

}  // namespace bxpages

using namespace bxpages;

BXPAGES_API int tiffReadDataFast(int handle, unsigned char* out, int count, int droplines, int reverse,
                                 int* remaining) {
    tifffile_s* f = slot(handle);
    if (!f) return -1;
    if (f->remaining <= 0 && f->stagepos >= f->stagefill) {
        f->remaining = 0;
        if (remaining) *remaining = 0;
        return 0;
    }
    if (!out || count <= 0) return 0;
    // Leaving out every second line works on one-dimensional lines only:
    // two-dimensional lines are coded against the line before them.
    if (droplines && f->fine && !ownlinedecoder(f->compression, f->t4options)) return -1;
    int got;
    if (droplines && f->fine) {
        got = readdropping(*f, out, count);
    } else {
        long want = std::min<long>(count, f->remaining);
        long r = readstrips(*f, out, want);
        if (r < 0) r = 0;
        if (r < want) f->remaining = 0;  // the data ends early
        else f->remaining -= static_cast<std::int32_t>(r);
        got = static_cast<int>(r);
    }
    // Turned last, because the search for EOLs above needs the bit order of the file.
    if (reverse) reversebytes(out, static_cast<std::size_t>(got));
    if (remaining) *remaining = f->remaining;
    return got;
}

BXPAGES_API int tiffReadData(int handle, unsigned char* out, int count, int droplines, int reverse,
                             int* remaining) {
    return tiffReadDataFast(handle, out, count, droplines, reverse, remaining);
}

// Returns the bytes that reached the file, not the bytes taken. Ten bytes ending in three 0xFF
// return 7; five more without such an ending then return 3 + 5 = 8. With reverse, the caller's
// buffer itself is changed; held bytes need no turning, as 0xFF reads the same both ways.
BXPAGES_API int tiffWriteData(int handle, unsigned char* data, int count, int reverse) {
    tifffile_s* f = slot(handle);
    if (!f) return -1;
    if (!data || count <= 0) return 0;
    // Trailing 0xFF bytes may be fill at the end of the page: hold them back
    // until more data shows that they were code bytes.
    int end = count;
    while (end > 0 && data[end - 1] == 0xFF) --end;
    int written = 0;
    if (end > 0) {
        int pending = static_cast<int>(f->pendingff);
        if (!flushpending(*f)) return -1;
        if (reverse) reversebytes(data, static_cast<std::size_t>(end));
        if (!writepagebytes(*f, data, static_cast<std::size_t>(end))) return -1;
        written = pending + end;
    }
    f->pendingff += static_cast<std::uint32_t>(count - end);
    return written;
}

// Unlike tiffWriteData, writes trailing 0xFF bytes at once and returns 0 for success, not a count.
BXPAGES_API int tiffCopyData(int handle, const unsigned char* data, int count) {
    tifffile_s* f = slot(handle);
    if (!f) return -1;
    if (count <= 0) return 0;
    if (!data) return -1;
    if (!flushpending(*f)) return -1;
    return writepagebytes(*f, data, static_cast<std::size_t>(count)) ? 0 : -1;
}

BXPAGES_API int tiffRewindPage(int handle) {
    tifffile_s* f = slot(handle);
    if (!f) return -1;
    // Done first, so a failed seek leaves the page state untouched.
    if (!seekto(f->file, f->datastart)) return -1;
    f->remaining = static_cast<std::int32_t>(f->databytes);
    f->written = f->lines = 0;
    f->pendingff = 0;
    f->stripindex = f->stripconsumed = 0;
    reseteolcounter(*f);
    f->firstline = 1;
    f->skipping = f->zeronibble = 0;
    f->eolcount = 0;
    f->stagefill = f->stagepos = 0;
    return 0;
}

BXPAGES_API int tiffEncodeLine(int handle, const unsigned char* line, int linebytes, int lsbfirst) {
    tifffile_s* f = slot(handle);
    if (!f || !line || linebytes < 0) return -1;
    // Held bytes belong before this line and must be in the file before its code.
    if (!flushpending(*f)) return -1;
    return writecodedline(*f, nullptr, line, linebytes, lsbfirst) ? 0 : -1;
}
