// The printed-job converter: tags and scan-line blocks of a .bxk file into
// fax TIFF pages (the engine and the line coder), or into JPEG colour pages
// for a job that announces 24 bits per pixel. The output is built in a work
// file and put in place when the job succeeded, so a failed conversion
// leaves nothing of its own at the output path.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "bxkconvert.h"
#include "bxkreader.h"
#include "colourpage.h"
#include "faxtiff/bxpages.h"
#include "handles.h"
#include "outputpath.h"
#include "pagewriter.h"
#include "sysio.h"
#include "w32/file.h"
#include "w32/text.h"

namespace bxpages {

namespace {

// The raster is as tall as the largest page a size tag can set (2733 rows for legal), so a height_
// taken from a tag stays inside it. A row of 216 bytes holds 1728 pixels at one bit each.
constexpr int kRasterLines = 2733;
constexpr int kLineBytes = 216;

class BxkToTiffConverter {
public:
    // The allocation does not throw: on failure page_ stays null, and hasraster() has to be asked
    // before run(), which uses the raster unchecked.
    BxkToTiffConverter() : page_(new (std::nothrow) std::uint8_t[std::size_t(kRasterLines) * kLineBytes]) {}
    ~BxkToTiffConverter() {
        // Covers a conversion object that goes away with the fax file still open. The places that
        // close it earlier set output_ to -1, so the handle is not closed twice.
        if (output_ >= 0) tiffCloseFile(output_);
    }

    bool hasraster() const { return page_ != nullptr; }

    // Runs the job from source into the file at path (UTF-16).
    bool run(bxksource& src, const std::u16string& path) {
        path_ = path;
        if (createwide(path.c_str(), &output_) != 0) {
            output_ = -1;
            return false;
        }
        BxkReader reader(src);
        bool ok = true;
        // Tags change state (size, resolution, orientation, colour) that stays in force for later
        // pages. The loop ends at the end of the data, at a stopfax tag or at the first step that
        // fails.
        for (bool done = false; ok && !done;) {
            std::uint32_t arg = 0;
            int code = reader.readtag(arg);
            switch (code) {
            case kBxkEnd: done = true; break;
            case kBxkStopFax:
                done = true;
                if (colour_.isopen() && !colour_.close()) ok = false;
                break;
            case kBxkUnknown:
            case kBxkAbort: break;
            case kBxkStartFax:
                if (colourmode_) ok = opencolour();
                break;
            case kBxkStartPage:
                std::memset(page_.get(), 0, std::size_t(kRasterLines) * kLineBytes);
                line_ = 0;
                // The colour page is allocated at the size in force at this moment; a size tag
                // that comes later does not resize it.
                if (colourmode_ && colour_.isopen()) ok = colour_.startpage(width_, height_);
                break;
            case kBxkStopPage: ok = writepage(); break;
            case kBxkA4: width_ = 1687, height_ = 2287; break;
            case kBxkLetter: width_ = 1728, height_ = 2148; break;
            case kBxkLegal: width_ = 1728, height_ = 2733; break;
            case kBxkA5: width_ = 1687, height_ = 1143; break;
            case kBxkFine: fine_ = 1; break;
            case kBxkNormal: fine_ = 0; break;
            case kBxkPortrait: landscape_ = 0; break;
            case kBxkLandscape: landscape_ = 1; break;
            // The two blank tags count in different units: an argument of 1200 gives 200 rows here
            // in fine resolution and 100 in normal, while ws gives 1200 and 600.
            case kBxkWhiteLines: blanklines(fine_ ? arg / 6 : arg / 12); break;
            case kBxkWs: blanklines(fine_ ? arg : arg / 2); break;
            case kBxkSendBlock: ok = takeblock(reader, arg); break;
            case kBxkBpp:
                // The reader returns this code for a value of 24 alone, and nothing in the run
                // switches colour mode off again.
                colourmode_ = true;
                ok = opencolour();
                break;
            default: break;
            }
        }
        // Needed for a colour job whose data ends without a stopfax tag; after a stopfax the file
        // is closed already and this is passed over.
        if (colour_.isopen() && !colour_.close()) ok = false;
        if (output_ >= 0) {
            if (tiffCloseFile(output_) != 0) ok = false;
            output_ = -1;
        }
        // A job that wrote no page, or a colour job without its file, made
        // no fax.
        if (pages_ == 0 && colour_.pages() == 0) ok = false;
        // Fax pages written before the switch to colour are counted in pages_ but are gone from
        // the file, so the colour pages are tested by themselves.
        if (colourmode_ && colour_.pages() == 0) ok = false;
        return ok;
    }

private:
    // There is no range check: k must be from 0 to kRasterLines - 1.
    std::uint8_t* rasterline(int k) { return page_.get() + std::size_t(k) * kLineBytes; }

    // Moves the job from the fax file to the colour file at the same path. The fax handle is
    // closed first because libtiff then opens that path for writing and empties it. Both bpp and
    // startfax tags lead here, so a file that is already open is kept.
    bool opencolour() {
        if (colour_.isopen()) return true;
        if (colour_.pages() > 0) return true;  // closed by stopfax already
        if (output_ >= 0) {
            tiffCloseFile(output_);
            output_ = -1;
        }
        return colour_.open(w32::text::utf16ToUtf8(path_));
    }

    void blanklines(std::uint32_t count) {
        const int limit = colourmode_ ? height_ : kRasterLines;
        if (line_ >= limit) return;
        // Compared with the room left instead of adding first, since a count near 2^31 would
        // overflow line_. With line_ at 2700 on the fax raster, a count of 100 becomes 33.
        if (count > static_cast<std::uint32_t>(limit - line_)) count = static_cast<std::uint32_t>(limit - line_);
        // Fax rows need no painting: a clear bit is white in the raster, and the page was zeroed
        // when it began.
        if (colourmode_) colour_.paintwhite(line_, static_cast<int>(count));
        line_ += static_cast<int>(count);
    }

    // One block is one row. All n bytes are consumed even when the row is cut or lies below the
    // page, because otherwise raw pixel bytes would be searched for tags. A fax block of 300 bytes
    // gives 216 to the row and skips 84; a shorter one leaves the rest of the row as it was. Data
    // that ends within the bytes wanted fails the job.
    bool takeblock(BxkReader& reader, std::uint32_t n) {
        if (colourmode_) {
            std::uint32_t take = n < std::uint32_t(3 * width_) ? n : std::uint32_t(3 * width_);
            if (line_ < height_ && colour_.haspage()) {
                if (rowbuf_.size() < take) rowbuf_.resize(take);
                if (!reader.readbytes(rowbuf_.data(), take)) return false;
                colour_.setrow(line_, rowbuf_.data(), static_cast<int>(take));
                ++line_;
                reader.skip(n - take);
            } else {
                reader.skip(n);
            }
            return true;
        }
        if (line_ < kRasterLines) {
            std::uint32_t take = n < std::uint32_t(kLineBytes) ? n : std::uint32_t(kLineBytes);
            if (!reader.readbytes(rasterline(line_), take)) return false;
            ++line_;
            reader.skip(n - take);
        } else {
            reader.skip(n);
        }
        return true;
    }

    bool writepage() {
        if (colourmode_) {
            // A stoppage tag without a page begun is no error and writes nothing; without an open
            // colour file it fails the job.
            if (!colour_.isopen() || !colour_.haspage()) return !colour_.isopen() ? false : true;
            line_ = 0;
            return colour_.writepage();
        }
        if (output_ < 0) return false;
        tiffpageinfo_s d = defaultpageinfo(fine_);
        if (tiffAppendPage(output_, &d) != 0) return false;
        tifffile_s* f = slot(output_);
        // Normal resolution has half the rows: A4 gives 2287 in fine and 1143 in normal.
        const int lines = fine_ ? height_ : height_ / 2;
        if (landscape_ && line_ < kRasterLines && line_ < lines) {
            // Centres a landscape page that did not fill its height: with 2287 lines and 1687
            // filled, s is 300, so the content moves down 300 rows and the top 300 are cleared.
            // The areas overlap, hence memmove, and the length is cut by s rows to stay inside the
            // raster.
            const int s = (lines - line_) / 2;
            if (s > 0) {
                std::memmove(rasterline(s), rasterline(0), std::size_t(kRasterLines - s) * kLineBytes);
                std::memset(rasterline(0), 0, std::size_t(s) * kLineBytes);
            }
        }
        // The raster holds set bits black; the coder takes set bits white.
        auto* words = reinterpret_cast<std::uint64_t*>(page_.get());
        // A row is exactly 27 words of 64 bits, so this inverts whole rows, and just those that
        // are coded below.
        const std::size_t nwords = std::size_t(lines) * kLineBytes / 8;
        for (std::size_t i = 0; i < nwords; ++i) words[i] = ~words[i];
        bool ok = true;
        {
            CLazyFileWriter writer(f->file);
            for (int k = 0; ok && k < lines; ++k) ok = writecodedline(*f, &writer, rasterline(k), kLineBytes, 1);
            if (!writer.flush()) ok = false;
        }
        // The raster was inverted in place, so it has to be zeroed again before it can serve as a
        // white page.
        std::memset(page_.get(), 0, std::size_t(kRasterLines) * kLineBytes);
        line_ = 0;
        if (ok) ++pages_;
        else f->writeerror = true;
        return ok;
    }

    std::unique_ptr<std::uint8_t[]> page_;
    std::u16string path_;
    int output_ = -1;
    colourtiff_c colour_;
    std::vector<std::uint8_t> rowbuf_;
    int width_ = 1687, height_ = 2287;
    int fine_ = 1;
    int landscape_ = 0;
    // The next row to fill, which is also the number of rows filled so far; writepage uses it for
    // centring.
    int line_ = 0;
    bool colourmode_ = false;
    // Counts fax pages alone; colour_ keeps its own count.
    int pages_ = 0;
};

// The job from memory or the file jobfile into the output out.
int convertinto(bxksource* memory, const char16_t* jobfile, outputfile_c& out) {
    BxkToTiffConverter conv;
    if (!conv.hasraster() || (!memory && !jobfile)) return -1;
    if (!out.ok()) return -1;
    const std::u16string& temp = out.work();
    bool ok = false;
    if (memory) {
        ok = conv.run(*memory, temp);
    } else {
        w32::HANDLE in = sys()->CreateFileW(jobfile, w32::GENERIC_READ, 0, nullptr, w32::OPEN_EXISTING,
                                            w32::FILE_ATTRIBUTE_NORMAL, nullptr);
        if (in != w32::INVALID_HANDLE_VALUE) {
            filesource src(in);
            // run() closes the work file before it returns, so the commit below finds it complete.
            // The source only borrows the input handle, which is closed here after success and
            // failure alike.
            ok = conv.run(src, temp);
            sys()->CloseHandle(in);
        }
    }
    return ok && out.commit() ? 0 : -1;
}

}  // namespace

int convertbxk(bxksource* memory, const char16_t* jobfile, const char16_t* tifffile) {
    // Tested first, because a string cannot be built from a null pointer.
    if (!tifffile) return -1;
    // Never onto the job it converts (by any name or link).
    const std::u16string job = jobfile ? std::u16string(jobfile) : std::u16string();
    outputfile_c out(std::u16string(tifffile), job, {job});
    return convertinto(memory, jobfile, out);
}

}  // namespace bxpages

BXPAGES_API int tiffConvertBxkW(const char16_t* jobfile, const char16_t* tifffile) {
    return bxpages::convertbxk(nullptr, jobfile, tifffile);
}

BXPAGES_API int tiffConvertBxk(const char* jobfile, const char* tifffile) {
    if (!jobfile || !tifffile) return -1;
    // The output by its very bytes: a name that is not UTF-8 would name
    // another file in UTF-16.
    const std::u16string job = w32::text::toWide(jobfile);
    bxpages::outputfile_c out(tifffile, jobfile, {jobfile});
    return bxpages::convertinto(nullptr, job.c_str(), out);
}
