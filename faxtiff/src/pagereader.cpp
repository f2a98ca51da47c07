#include "pagereader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "handles.h"
#include "sysio.h"
#include "t4tables.h"

namespace bxpages {

namespace {
constexpr int kRtcEols = 6;  // the end of a page: six EOLs in a row
}  // namespace

void tiffpagereader_c::reset() {
    file_ = nullptr;
    handle_ = -1;
    lsbfirst_ = 1;
    needsync_ = 1;
    invert_ = false;
    noeol_ = false;
    stripwise_ = false;
    aligned_ = false;
    emptyeols_ = 0;
    stripdecoded_ = 0;
    ended_ = false;
    page_.release();  // reset follows release; the pointer is only cleared
    pagesize_ = 0;
    pagelines_ = 0;
    errorlines_ = 0;
    lastpixels_ = 0;
    failed_ = toolong_ = false;
    codecstate_ = 0;
    codec_.reset();
    bits_.reset();
}

void tiffpagereader_c::release() {
    // The buffer is kept for the next page unless it is unusually large.
    if (page_ && pagecapacity_ <= kKeptPageBytes) spare_ = std::move(page_);
    page_.reset();
    pagesize_ = 0;
    pagelines_ = 0;
}

void tiffpagereader_c::bind(int handle, tifffile_s* file) {
    release();
    reset();
    handle_ = handle;
    file_ = file;
    lsbfirst_ = file && file->fillorder == 2 ? 1 : 0;
    invert_ = file && file->photometric == 1;
    // Lines are 1728 pixels: a page of another width (0 is a page without
    // the tag, which the engine takes as a fax page) would be widened.
    if (file && file->width != kFaxPixels && file->width != 0) {
        failed_ = true;
        return;
    }
    if (file && !ownlinedecoder(file->compression, file->t4options)) {
        // Opened at the first line: binding costs nothing for pages not read.
        if (codecdecodable(file->compression)) codecstate_ = 1;
        else failed_ = true;
    }
}

int tiffpagereader_c::codecline(std::uint8_t* out) {
    if (codecstate_ == 1) {
        codec_ = std::make_unique<codecpage_c>();
        if (!codec_->open(*file_)) {
            failed_ = true;
            codec_.reset();
            codecstate_ = 0;
            return 0;
        }
        codecstate_ = 2;
    }
    const int r = codec_->readrow(out);
    errorlines_ = codec_->warnings();
    if (r < 0) failed_ = true;
    if (r <= 0) return 0;
    lastpixels_ = kFaxPixels;
    return kFaxLineBytes;
}

bool tiffpagereader_c::next(const std::uint8_t*& p, const std::uint8_t*& end) {
    if (!file_) return false;
    long most = 0x7FFFFFFF;
    if (stripwise_) {
        // Each strip of lines without EOLs starts on a byte boundary: its
        // data ends where the strip does, and nextstrip goes on.
        if (file_->stripindex >= file_->strips.size()) return false;
        const stripentry_s& s = file_->strips[file_->stripindex];
        if (file_->stripconsumed >= s.bytes) return false;
        most = static_cast<long>(s.bytes - file_->stripconsumed);
    }
    if (!file_->created) {
        // The data in place; bytes most significant bit first are turned
        // round into the reader's own buffer.
        const std::uint8_t* v = nullptr;
        const long n = viewstrips(*file_, v, lsbfirst_ ? most : std::min<long>(most, sizeof bytebuf_));
        if (n <= 0) return false;
        if (lsbfirst_) {
            p = v;
        } else {
            for (long i = 0; i < n; ++i) bytebuf_[i] = kBitReverse[v[i]];
            p = bytebuf_;
        }
        end = p + n;
        return true;
    }
    long n = readstrips(*file_, bytebuf_, std::min<long>(most, sizeof bytebuf_));
    if (n <= 0) return false;
    if (!lsbfirst_) reversebytes(bytebuf_, static_cast<std::size_t>(n));
    p = bytebuf_;
    end = bytebuf_ + n;
    return true;
}

int tiffpagereader_c::readline(std::uint8_t* out, int size) {
    const int n = codedline(out, size);
    if (n == kFaxLineBytes && invert_)
        for (int i = 0; i < kFaxLineBytes; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
    return n;
}

int tiffpagereader_c::codedline(std::uint8_t* out, int size) {
    if (!out || size < kFaxLineBytes || !file_ || failed_ || ended_) return 0;
    if (codecstate_) return codecline(out);
    if (needsync_) {
        // A page whose data does not begin with an EOL may be coded without
        // them (or put them after its lines): its first line then starts at
        // once, and each line ends with its 1728th pixel. Such a page that
        // holds more lines than its ImageLength says cannot be read
        // faithfully (which of its lines would be the page's?).
        needsync_ = 0;
        const noeolfit fit = bits_.startswitheol() ? noeolfit::no : fitnoeol();
        if (fit == noeolfit::toolong) {
            failed_ = toolong_ = true;
            return 0;
        }
        noeol_ = fit == noeolfit::whole;
        // Lines with EOLs are read strip by strip too when the page has
        // strips of RowsPerStrip lines, as libtiff reads them: a byte count
        // that runs on over the next strips then gives no line twice.
        stripwise_ = noeol_ || (bystrip() && rewind());
        if (!noeol_ && !bits_.skiptoeol(11) && !(stripwise_ && nexteolstrip())) return 0;
    }
    for (;;) {
        if (stripwise_ && !noeol_ && stripdecoded_ >= striplines()) {
            // The strip gave its lines: the rest of its bytes (fill, EOLs,
            // or data of the strips after it) is none of its lines.
            if (!nexteolstrip()) return 0;
        }
        int pixels = 0;
        switch (bits_.decodeline(out, pixels, noeol_, aligned_)) {
        case t4step::eol:
            if (pixels == 0) {
                // An EOL with no coded bits since the one before ends no
                // line; the sixth in a row ends the page (its RTC).
                if (++emptyeols_ >= kRtcEols - 1) {
                    ended_ = true;
                    return 0;
                }
                break;
            }
            if (stripwise_ && ++stripdecoded_ > striprows()) {
                // More lines than a strip holds: its data is damaged.
                ++errorlines_;
                if (nextstrip()) break;
                return 0;
            }
            emptyeols_ = 0;
            lastpixels_ = pixels;
            return kFaxLineBytes;
        case t4step::endofdata:
            if (pixels == kFaxPixels) {
                if (stripwise_ && ++stripdecoded_ > striprows()) {
                    ++errorlines_;
                    if (nextstrip()) break;
                    return 0;
                }
                lastpixels_ = pixels;
                return kFaxLineBytes;
            }
            // Lines without EOLs go on in the next strip; one broken off
            // at a strip's end is refused, unless the strip already gave
            // all its lines (the bits after them are no line).
            if (stripwise_ && pixels > 0 && stripdecoded_ < striplines()) ++errorlines_;
            if (stripwise_ && (noeol_ ? nextstrip() : nexteolstrip())) break;
            return 0;
        case t4step::invalid:
            if (!stripwise_ || stripdecoded_ < striplines()) ++errorlines_;
            // Lines without EOLs have none to find again: the damaged
            // strip's remaining lines are lost, the next strip's are read.
            if (noeol_) {
                if (nextstrip()) break;
                return 0;
            }
            if (!bits_.skiptoeol(11) && !(stripwise_ && nexteolstrip())) return 0;
            break;
        }
    }
}

bool tiffpagereader_c::nextstrip() {
    if (file_->stripindex + 1 >= file_->strips.size()) return false;
    ++file_->stripindex;
    file_->stripconsumed = 0;
    stripdecoded_ = 0;
    if (file_->created && !seekto(file_->file, file_->strips[file_->stripindex].offset)) return false;
    bits_.reset();
    return true;
}

bool tiffpagereader_c::nexteolstrip() {
    while (nextstrip())
        if (bits_.skiptoeol(11)) return true;
    return false;
}

tiffpagereader_c::noeolfit tiffpagereader_c::noeolpage() {
    // Without EOLs the lines follow each other exactly, each strip's from
    // its first byte: a whole strip decodes every code, breaks off no line
    // and ends with its data (EOLs, fill, the end of its bytes) or after
    // the lines it holds, and no more lines than the page has come before
    // the end of its strips. One strip damaged among whole ones (bytes lost
    // or changed) does not make the page one with EOLs: it has none to read
    // from, and the other strips' lines would be lost. Strips that read so
    // but hold more lines than the page has are a page too long. Anything
    // else (bits before a first EOL, a page read in the other bit order,
    // whose noise decodes as runs but breaks in most strips) is read as
    // before, from the first EOL.
    const int most = mostlines(), rows = striprows();
    const bool onestrip = file_->strips.size() <= 1;
    std::uint8_t scratch[kFaxLineBytes];
    int lines = 0, whole = 0, broken = 0, over = 0;
    stripwise_ = true;
    for (;;) {
        const int holds = striplines();
        int inthisstrip = 0;
        bool ended = false;
        for (;;) {
            int pixels = 0;
            const t4step r = bits_.decodeline(scratch, pixels, true, aligned_);
            if (r == t4step::eol || (r == t4step::endofdata && pixels == kFaxPixels)) {
                ++inthisstrip;
                continue;  // an end of data comes back at the next call
            }
            ended = (r == t4step::endofdata && pixels == 0) || inthisstrip == holds;
            break;
        }
        // A strip that ends before any line (one that begins with an EOL,
        // an RTC of its own) counts neither way.
        if (!ended || (inthisstrip > rows && !onestrip)) ++broken;
        else if (inthisstrip > rows) ++over;
        else if (inthisstrip > 0) ++whole;
        if (ended && (inthisstrip <= rows || onestrip)) lines += inthisstrip;
        if (!nextstrip()) break;
    }
    stripwise_ = false;
    if (!rewind() || lines == 0) return noeolfit::no;
    if (lines <= most) return whole > broken ? noeolfit::whole : noeolfit::no;
    return whole + over > broken ? noeolfit::toolong : noeolfit::no;
}

tiffpagereader_c::noeolfit tiffpagereader_c::fitnoeol() {
    aligned_ = false;
    noeolfit fit = noeolpage();
    if (fit != noeolfit::no) return fit;
    // Writers may start every line on a byte boundary (libtiff's
    // FAXMODE_BYTEALIGN, as Compression 2 does).
    aligned_ = true;
    fit = noeolpage();
    if (fit == noeolfit::no) aligned_ = false;
    return fit;
}

int tiffpagereader_c::mostlines() const {
    constexpr int kMostLines = 100000;
    return file_->length ? file_->length : kMostLines;
}

int tiffpagereader_c::striprows() const {
    // One strip holds the page whatever RowsPerStrip says.
    const int most = mostlines();
    return file_->strips.size() > 1 && file_->rowsperstrip > 0 && file_->rowsperstrip < static_cast<std::uint32_t>(most)
               ? static_cast<int>(file_->rowsperstrip)
               : most;
}

bool tiffpagereader_c::bystrip() const {
    return file_->strips.size() > 1 && striprows() < mostlines();
}

int tiffpagereader_c::striplines() const {
    const int rows = striprows();
    if (file_->strips.size() <= 1 || file_->length == 0) return rows;
    const long before = static_cast<long>(file_->stripindex) * rows;
    return before < static_cast<long>(file_->length) ? static_cast<int>(std::min<long>(rows, file_->length - before))
                                                     : rows;
}

bool tiffpagereader_c::rewind() {
    bits_.reset();
    file_->stripindex = file_->stripconsumed = 0;
    stripdecoded_ = 0;
    return !file_->created || file_->strips.empty() || seekto(file_->file, file_->strips[0].offset);
}

bool tiffpagereader_c::withouteols() {
    if (!file_ || failed_ || codecstate_ || !needsync_) return false;
    const bool without = !bits_.startswitheol() && fitnoeol() != noeolfit::no;
    aligned_ = false;
    rewind();
    return without;
}

bool tiffpagereader_c::allocatelines(int lines, bool whiten) {
    pagelines_ = lines;
    pagesize_ = static_cast<std::size_t>(pagelines_ + 10) * kFaxLineBytes;
    if (spare_ && pagecapacity_ >= pagesize_) {
        page_ = std::move(spare_);
    } else {
        spare_.reset();
        page_.reset(new (std::nothrow) std::uint8_t[pagesize_]);
        pagecapacity_ = pagesize_;
    }
    if (!page_) {
        pagesize_ = 0;
        pagelines_ = 0;
        return false;
    }
    if (whiten) std::memset(page_.get(), 0xFF, pagesize_);
    return true;
}

bool tiffpagereader_c::allocatepage(bool whiten) {
    if (page_ || !file_) return false;
    return allocatelines(file_->length * (file_->fine ? 1 : 2), whiten);
}

bool tiffpagereader_c::allocatebitmappage(int width, int height) {
    if (width != kFaxPixels || height <= 0 || page_) return false;
    return allocatelines(height, true);
}

int tiffpagereader_c::decodepage() {
    release();
    if (!allocatepage(false)) return 0;
    const bool fine = file_->fine;
    int filled = 0;
    while (filled < pagelines_) {
        std::uint8_t* line = page_.get() + static_cast<std::size_t>(filled) * kFaxLineBytes;
        if (readline(line, kFaxLineBytes) == 0) break;
        ++filled;
        if (!fine && filled < pagelines_) {
            std::memcpy(line + kFaxLineBytes, line, kFaxLineBytes);
            ++filled;
        }
    }
    // The lines not decoded, and the spare ones, are white.
    std::memset(page_.get() + static_cast<std::size_t>(filled) * kFaxLineBytes, 0xFF,
                pagesize_ - static_cast<std::size_t>(filled) * kFaxLineBytes);
    pagelines_ = filled;
    return failed_ ? 0 : 1;
}

int tiffpagereader_c::linewhite(int k) const {
    if (!page_ || k < 0 || k > pagelines_) return 0;
    const std::uint8_t* line = page_.get() + static_cast<std::size_t>(k) * kFaxLineBytes;
    for (int i = 0; i < kFaxLineBytes; ++i)
        if (line[i] != 0xFF) return 0;
    return 1;
}

}  // namespace bxpages
