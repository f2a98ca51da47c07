// Appending pages. The new directory, its two rationals and the page's
// data offset are written at the end of the file in one piece; only then is
// the previous link pointed at it, so a failed append leaves the chain as it
// was (and the partial bytes are cut off again).
#include <cstring>

#include "handles.h"
#include "littleendian.h"
#include "pagewriter.h"
#include "sysio.h"
#include "t4encoder.h"
#include "t4tables.h"

namespace bxpages {

namespace {

constexpr int kEntries = 16;
constexpr std::uint32_t kDirBytes = 2 + kEntries * 12 + 4;  // 198
constexpr std::uint32_t kHeadBytes = kDirBytes + 16;        // directory and rationals: 214

// The 12-byte directory entry.
void putentry(std::uint8_t* p, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    put16(p, tag);
    put16(p + 2, type);
    put32(p + 4, count);
    put32(p + 8, type == 3 ? (value & 0xFFFF) : value);
}

bool patchlong(tifffile_s& f, std::uint32_t pos, std::uint16_t tag, std::uint32_t value) {
    std::uint8_t e[12];
    putentry(e, tag, 4, 1, value);
    return seekto(f.file, pos) && writeall(f.file, e, 12);
}

void cutback(tifffile_s& f, std::uint32_t pos) {
    if (seekto(f.file, pos)) sys()->SetEndOfFile(f.file);
}

}  // namespace

tiffpageinfo_s defaultpageinfo(int fine) {
    tiffpageinfo_s d{};
    d.xres = 204;
    d.yres = static_cast<std::uint16_t>(fine ? 196 : 98);
    d.width = 1728;
    d.fillorder = 2;
    d.compression = 3;
    d.t4options = 4;
    return d;
}

bool finishpage(tifffile_s& f) {
    f.pendingff = 0;  // trailing fill at the end of the page is dropped
    // Coded bits after the last EOL are a line of their own (data that puts
    // the EOL before each line).
    if (f.linedata) f.lines += 1;
    f.linedata = 0;
    std::int64_t here = tell(f.file);
    bool ok = here >= 0 && patchlong(f, f.bytecountpos, 279, f.written) && patchlong(f, f.lengthpos, 257, f.lines) &&
              patchlong(f, f.rowspos, 278, f.lines);
    if (here >= 0 && !seekto(f.file, static_cast<std::uint32_t>(here))) ok = false;
    f.written = f.lines = 0;
    return ok;
}

void reseteolcounter(tifffile_s& f) {
    f.zerorun = 0;
    f.eolcounted = 0;
    f.linedata = 0;
    f.eolbitorder = f.fillorder;
}

bool writecodedline(tifffile_s& f, CLazyFileWriter* writer, const std::uint8_t* line, int linebytes, int lsbfirst) {
    std::uint8_t* out = f.coded;
    int prefix = 0;
    if (f.firstline) {
        out[0] = 0x00;
        out[1] = 0x80;
        prefix = 2;
    }
    int n = T4LineEncoder(line, linebytes, out + prefix, static_cast<int>(sizeof f.coded) - prefix, 0, 1);
    if (n <= 0) return false;
    n += prefix;
    if (!lsbfirst) reversebytes(out, static_cast<std::size_t>(n));
    if (writer) {
        writer->write(out, static_cast<std::size_t>(n));
        if (!writer->ok()) {
            f.writeerror = true;
            return false;
        }
    } else if (!writeall(f.file, out, static_cast<std::size_t>(n))) {
        f.writeerror = true;
        return false;
    }
    f.written += static_cast<std::uint32_t>(n);
    f.lines += 1;
    f.firstline = 0;
    return true;
}

}  // namespace bxpages

using namespace bxpages;

BXPAGES_API int tiffAppendPage(int handle, tiffpageinfo_s* info) {
    tifffile_s* f = slot(handle);
    if (!f || !info) return -1;
    if (f->written > 0 || f->lines > 0) {
        if (!finishpage(*f)) f->writeerror = true;
    }
    if (f->nextifd != 0) {
        while (tiffFindNextPage(handle, nullptr) == 0) {
        }
        if (f->nextifd != 0) return -1;
    }
    std::int64_t end = seekend(f->file);
    if (end < 0 || end > 0xFFFFFFFFll - kHeadBytes) return -1;
    const auto pos = static_cast<std::uint32_t>(end);
    const std::uint16_t fillorder = info->fillorder ? info->fillorder : 2;

    std::uint8_t head[kHeadBytes];
    put16(head, kEntries);
    std::uint8_t* e = head + 2;
    const std::uint32_t xrespos = pos + kDirBytes, yrespos = xrespos + 8, datapos = pos + kHeadBytes;
    putentry(e + 0 * 12, 254, 4, 1, 2);
    putentry(e + 1 * 12, 256, 3, 1, info->width);
    putentry(e + 2 * 12, 257, 4, 1, info->length);
    putentry(e + 3 * 12, 258, 3, 1, 1);
    putentry(e + 4 * 12, 259, 3, 1, info->compression);
    putentry(e + 5 * 12, 262, 3, 1, info->photometric);
    putentry(e + 6 * 12, 266, 3, 1, fillorder);
    putentry(e + 7 * 12, 273, 4, 1, datapos);
    putentry(e + 8 * 12, 277, 3, 1, 1);
    putentry(e + 9 * 12, 278, 4, 1, info->length);
    putentry(e + 10 * 12, 279, 4, 1, 0);
    putentry(e + 11 * 12, 282, 5, 1, xrespos);
    putentry(e + 12 * 12, 283, 5, 1, yrespos);
    putentry(e + 13 * 12, 284, 3, 1, 1);
    // T4Options belong to Group 3 pages; a Group 4 page carries T6Options
    // (none set) in their place.
    if (info->compression == 4) putentry(e + 14 * 12, 293, 4, 1, 0);
    else putentry(e + 14 * 12, 292, 4, 1, info->t4options);
    putentry(e + 15 * 12, 296, 3, 1, 2);
    put32(head + 2 + kEntries * 12, 0);
    put32(head + kDirBytes, info->xres);
    put32(head + kDirBytes + 4, 1);
    put32(head + kDirBytes + 8, info->yres);
    put32(head + kDirBytes + 12, 1);

    std::uint8_t link[4];
    put32(link, pos);
    if (!writeall(f->file, head, sizeof head) || !seekto(f->file, f->linkpos) || !writeall(f->file, link, 4) ||
        !seekto(f->file, datapos)) {
        cutback(*f, pos);
        return -1;
    }

    f->pageno += 1;
    f->remaining = 0;
    f->databytes = f->written = f->lines = 0;
    f->pendingff = 0;
    f->fillorder = fillorder;
    f->fine = info->yres > 100;
    f->lengthpos = pos + 2 + 2 * 12;
    f->rowspos = pos + 2 + 9 * 12;
    f->bytecountpos = pos + 2 + 10 * 12;
    f->linkpos = pos + 2 + kEntries * 12;
    f->datastart = datapos;
    f->width = info->width;
    f->length = info->length;
    info->fillorder = fillorder;
    reseteolcounter(*f);
    f->firstline = 1;
    return 0;
}
