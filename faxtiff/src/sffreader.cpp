// SFF to fax TIFF. The records of the file are read one byte at a time
// through a buffered reader; every length comes from the file and is
// bounded: a line record holds at most 32,768 bytes, the user data before
// the first page header must lie inside the file, a page header is read by
// its own length, and a page takes at most 100,000 lines (a few bytes of
// white-line records must not become gigabytes of TIFF). Each line is decoded and coded again onto the current
// page; the TIFF is built under a temporary name and renamed when the end
// record was reached and at least one page was written.
#include <cstring>
#include <memory>
#include <string>

#include "faxtiff/sff.h"
#include "handles.h"
#include "lazywriter.h"
#include "memdecoder.h"
#include "outputpath.h"
#include "pagewriter.h"
#include "sysio.h"
#include "ulvhlps/binaryfile.h"
#include "ulvhlps/bufferedreader.h"
#include "w32/text.h"

namespace bxpages {

namespace {

constexpr int kMaxLineData = 32768;
constexpr int kMaxLinesPerPage = 100000;

class SffReader {
public:
    SffReader() : in_(file_) { std::memset(line_, 0xFF, sizeof line_); }
    ~SffReader() { closeoutput(); }
    SffReader(const SffReader&) = delete;
    SffReader& operator=(const SffReader&) = delete;

    // Converts sff into a new TIFF at tiff (UTF-16); false on failure.
    bool run(const std::u16string& sff, const std::u16string& tiff) {
        if (createwide(tiff.c_str(), &output_) != 0) {
            output_ = -1;
            return false;
        }
        if (!file_.open(sff.c_str(), 0, 0)) return false;
        bool ok = readheader() && readrecords();
        if (!closeoutput()) ok = false;
        return ok && pages_ > 0;
    }

private:
    bool byte(std::uint8_t& b) { return in_.readbyte(&b) != 0; }

    bool bytes(std::uint8_t* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (!byte(out[i])) return false;
        return true;
    }

    bool skip(std::size_t n) {
        std::uint8_t b;
        for (std::size_t i = 0; i < n; ++i)
            if (!byte(b)) return false;
        return true;
    }

    bool readheader() {
        std::uint8_t h[20];
        if (!bytes(h, sizeof h)) return false;
        if (std::memcmp(h, "Sfff", 4) != 0 || h[4] > 1) return false;
        // Reserved, user information, page count and the two offsets of the
        // document are not needed; the first page header's offset is.
        const std::uint32_t first = h[10] | std::uint32_t(h[11]) << 8;
        const std::int64_t size = filesize(file_.gethandle());
        if (size < 0 || first > size) return false;
        return first <= sizeof h || skip(first - sizeof h);
    }

    bool readrecords() {
        for (;;) {
            std::uint8_t b;
            if (!byte(b)) return false;  // the end record is missing
            if (b >= 1 && b <= 216) {
                if (!linedata(b)) return false;
            } else if (b == 0) {
                std::uint8_t n[2];
                if (!bytes(n, 2)) return false;
                const int len = n[0] | n[1] << 8;
                if (len > kMaxLineData) return false;
                if (len > 0 && !linedata(len)) return false;
            } else if (b <= 253) {
                std::memset(line_, 0xFF, kFaxLineBytes);
                for (int i = 0; i < b - 216; ++i)
                    if (!codeline()) return false;
            } else if (b == 254) {
                std::uint8_t n;
                if (!byte(n)) return false;
                if (n == 0) return true;  // end of the document
                if (!pageheader(n)) return false;
            } else {  // 255
                std::uint8_t n;
                if (!byte(n)) return false;
                if (n == 0) {
                    if (!codeline()) return false;  // illegal line: the last good one again
                } else if (!skip(n)) {
                    return false;
                }
            }
        }
    }

    bool linedata(int n) {
        if (!bytes(data_, static_cast<std::size_t>(n))) return false;
        data_[n] = 0x00;  // an EOL, least significant bit first
        data_[n + 1] = 0x80;
        memlinereader_s dec(data_, static_cast<std::size_t>(n) + 2, 1);
        std::uint8_t decoded[1024];
        if (dec.readline(decoded, sizeof decoded) != kFaxLineBytes) return true;  // dropped
        std::memcpy(line_, decoded, kFaxLineBytes);
        return codeline();
    }

    // Codes the current line onto the page; without a page yet the line is
    // dropped (nothing is written before the first page's directory), and
    // so are the lines beyond a page's limit.
    bool codeline() {
        if (!writer_ || pagelines_ >= kMaxLinesPerPage) return true;
        ++pagelines_;
        tifffile_s* f = slot(output_);
        return f && writecodedline(*f, writer_.get(), line_, kFaxLineBytes, 1);
    }

    bool pageheader(int n) {
        std::uint8_t h[255];
        if (!bytes(h, static_cast<std::size_t>(n))) return false;
        // Vertical resolution, horizontal resolution and coding; a header
        // too short to hold them is not one.
        if (n < 3 || h[0] > 1 || h[1] != 0 || h[2] != 0) return false;
        if (!flushpage()) return false;
        tiffpageinfo_s d = defaultpageinfo(h[0] == 1);
        if (tiffAppendPage(output_, &d) != 0) return false;
        tifffile_s* f = slot(output_);
        if (!f) return false;
        writer_ = std::make_unique<CLazyFileWriter>(f->file);
        pagelines_ = 0;
        ++pages_;
        return true;
    }

    // Finishes the page being written; a page of which no line was read
    // would be a TIFF page without lines, and fails the conversion.
    bool flushpage() {
        if (!writer_) return true;
        bool ok = writer_->flush();
        writer_.reset();
        if (!ok)
            if (tifffile_s* f = slot(output_)) f->writeerror = true;
        return ok && pagelines_ > 0;
    }

    bool closeoutput() {
        if (output_ < 0) return true;
        bool ok = flushpage();
        if (tiffCloseFile(output_) != 0) ok = false;
        output_ = -1;
        return ok;
    }

    ulvhlps::binaryfile_c file_;
    ulvhlps::bufferedreader_c in_;
    int output_ = -1;
    int pages_ = 0;
    int pagelines_ = 0;
    std::unique_ptr<CLazyFileWriter> writer_;
    std::uint8_t data_[65536];
    std::uint8_t line_[1024];
};

}  // namespace

}  // namespace bxpages

using namespace bxpages;

BXPAGES_API int tiffConvertSff2Tiff(const char* sffpath, const char* tiffpath) {
    if (!sffpath || !tiffpath) return -1;
    const std::u16string sff = w32::text::toWide(sffpath);
    outputfile_c out(tiffpath, sffpath, {sffpath});
    if (!out.ok()) return -1;
    bool ok;
    {
        auto reader = std::make_unique<SffReader>();
        ok = reader->run(sff, out.work());
    }
    return ok && out.commit() ? 0 : -1;
}
