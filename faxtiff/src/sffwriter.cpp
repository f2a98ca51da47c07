// Fax TIFF to SFF: a range of pages, each line decoded by a page reader and
// coded again without EOL; runs of white lines become white-line records.
// The SFF file is built under a temporary name and renamed when complete.
#include <cstring>
#include <memory>
#include <string>

#include "faxtiff/sff.h"
#include "handles.h"
#include "littleendian.h"
#include "outputpath.h"
#include "pagecheck.h"
#include "pagereader.h"
#include "sysio.h"
#include "t4encoder.h"
#include "ulvhlps/binaryfile.h"
#include "w32/text.h"

namespace bxpages {

namespace {

class SffWriter {
public:
    SffWriter() = default;
    ~SffWriter() {
        if (input_ >= 0) tiffCloseFile(input_);
    }
    SffWriter(const SffWriter&) = delete;
    SffWriter& operator=(const SffWriter&) = delete;

    bool run(const char* tiff, const std::u16string& sff, int firstpage, int lastpage) {
        pagecount_ = tiffCountPages(tiff);
        if (pagecount_ <= 0) return false;
        first_ = firstpage;
        last_ = lastpage == -1 ? pagecount_ : lastpage;
        if (first_ > last_) return false;
        if (tiffOpenFile(tiff, &input_) != 0) {
            input_ = -1;
            return false;
        }
        setacceptg4(input_, 1);
        if (!file_.create(sff.c_str(), 1)) return false;
        if (!writeheader()) return false;
        tiffpageinfo_s d{};
        if (tiffFindFirstPage(input_, &d) != 0) return false;
        for (page_ = 1; page_ <= last_; ++page_) {
            if (page_ > 1 && tiffFindNextPage(input_, &d) != 0) {
                // The file ends here; a page it could not read fails the run.
                if (pagesleft(input_)) return false;
                break;
            }
            if (page_ < first_) continue;
            if (!writepage(d)) return false;
            ++written_;
        }
        static const std::uint8_t end[2] = {254, 0};
        if (!put(end, 2)) return false;
        if (file_.close() == 0) return false;
        return written_ > 0;
    }

private:
    bool put(const void* data, std::size_t n) {
        return file_.write(data, static_cast<w32::DWORD>(n), nullptr) != 0;
    }

    bool writeheader() {
        std::uint8_t h[32] = {'S', 'f', 'f', 'f', 1, 0};
        put16(h + 6, 0);                                       // user information
        put16(h + 8, static_cast<std::uint32_t>(pagecount_));  // the TIFF's pages
        put16(h + 10, 32);                                     // first page header
        put32(h + 12, 0);                                      // last page header
        put32(h + 16, 0);                                      // end of the document
        std::memcpy(h + 20, "Ulv Brevonix", 12);               // user data up to offset 32
        return put(h, sizeof h);
    }

    bool writepage(const tiffpageinfo_s& d) {
        std::uint8_t h[18] = {254, 16};
        h[2] = d.yres >= 100 ? 1 : 0;
        put16(h + 6, 1728);
        put16(h + 8, 0);
        put32(h + 10, page_ == 1 ? 1 : 0);           // no previous page
        put32(h + 14, page_ == pagecount_ ? 1 : 0);  // no next page
        if (!put(h, sizeof h)) return false;
        tiffpagereader_c reader;
        reader.bind(input_, slot(input_));
        std::uint32_t white = 0;
        std::uint32_t lines = 0;
        while (reader.readline(line_, sizeof line_) == kFaxLineBytes) {
            ++lines;
            if (iswhite()) {
                ++white;
                continue;
            }
            if (!flushwhite(white)) return false;
            white = 0;
            const int n = T4LineEncoder(line_, kFaxLineBytes, coded_, sizeof coded_, 0, 0);
            if (n <= 0) return false;
            std::uint8_t lead[3];
            std::size_t leadlen;
            if (n <= 216) {
                lead[0] = static_cast<std::uint8_t>(n);
                leadlen = 1;
            } else {
                lead[0] = 0;
                put16(lead + 1, static_cast<std::uint32_t>(n));
                leadlen = 3;
            }
            if (!put(lead, leadlen) || !put(coded_, static_cast<std::size_t>(n))) return false;
        }
        // A page of which no line decodes would become an empty SFF page.
        if (reader.failed() || lines == 0) return false;
        return flushwhite(white);
    }

    bool iswhite() const {
        for (int i = 0; i < kFaxLineBytes; ++i)
            if (line_[i] != 0xFF) return false;
        return true;
    }

    // White-line records of 37 lines while more remain, then the rest.
    bool flushwhite(std::uint32_t n) {
        for (; n > 37; n -= 37) {
            const std::uint8_t r = 253;
            if (!put(&r, 1)) return false;
        }
        if (n == 0) return true;
        const std::uint8_t r = static_cast<std::uint8_t>(216 + n);
        return put(&r, 1);
    }

    ulvhlps::binaryfile_c file_;
    int input_ = -1;
    int pagecount_ = 0;
    int page_ = 0;
    int first_ = 1, last_ = 0;
    int written_ = 0;
    std::uint8_t coded_[65536];
    std::uint8_t line_[1024];
};

}  // namespace

}  // namespace bxpages

using namespace bxpages;

BXPAGES_API int tiffConvertTiff2Sff(const char* tiffpath, const char* sffpath, int firstpage, int lastpage) {
    if (!tiffpath || !sffpath) return -1;
    outputfile_c out(sffpath, tiffpath, {tiffpath});
    if (!out.ok()) return -1;
    bool ok;
    {
        auto writer = std::make_unique<SffWriter>();
        ok = writer->run(tiffpath, out.work(), firstpage, lastpage);
    }
    return ok && out.commit() ? 0 : -1;
}
