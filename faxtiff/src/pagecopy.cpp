/*
 * Reads a fax file page by page and writes a new one. copyinput_c steps through the input and
 * decodes its pages; copyoutput_c needs create() first, then appendpage() before the lines of each
 * page, and commit() at the end. Both hold a handle that is -1 while closed.
 */
#include "pagecopy.h"

#include <cstring>

#include "handles.h"
#include "lazywriter.h"
#include "pagecheck.h"
#include "pagewriter.h"
#include "sysio.h"
#include "outputpath.h"
#include "w32/file.h"
#include "w32/text.h"

namespace bxpages {

namespace {
void noprogress(const char*) {}
}  // namespace

tiffprogress_f progressor(tiffprogress_f progress) { return progress ? progress : noprogress; }

bool copyinput_c::open(const char* path) {
    if (handle_ >= 0 || !path || tiffOpenFile(path, &handle_) != 0) return false;
    setacceptg4(handle_, 1);
    return true;
}

bool copyinput_c::ended() const { return handle_ >= 0 && !pagesleft(handle_); }

bool copyinput_c::load(tiffpagereader_c& reader, const tiffpageinfo_s&, tiffprogress_f progress) {
    progress("loading page...");
    reader.bind(handle_, slot(handle_));
    return reader.decodepage() && reader.pagelines() > 0;
}

void copyinput_c::close() {
    if (handle_ < 0) return;
    tiffCloseFile(handle_);
    handle_ = -1;
}

copyoutput_c::copyoutput_c(const char* path, const char* input) : out_(path, input) {}

// Closes the handle before out_ is destroyed and drops the work file; after commit() there is
// nothing left to close.
copyoutput_c::~copyoutput_c() { abandon(); }

bool copyoutput_c::create() { return handle_ < 0 && out_.ok() && tiffCreateFileW(out_.work().c_str(), &handle_) == 0; }

bool copyoutput_c::appendpage(const tiffpageinfo_s& info) {
    tiffpageinfo_s d = info;
    if (handle_ < 0 || tiffAppendPage(handle_, &d) != 0) return false;
    ++pages_;
    return true;
}

bool copyoutput_c::commit() {
    if (handle_ < 0) return false;
    // The file is closed before it is put in place, and a failed close stops the commit. The
    // handle is reset either way, so abandon() does not close it twice.
    const bool closed = tiffCloseFile(handle_) == 0;
    handle_ = -1;
    return closed && pages_ > 0 && out_.commit();
}

void copyoutput_c::abandon() {
    if (handle_ < 0) return;
    tiffCloseFile(handle_);
    handle_ = -1;
}

tiffpageinfo_s writtenpageinfo(const tiffpageinfo_s& input) {
    tiffpageinfo_s d = input;
    d.fillorder = 2;
    d.width = 1728;
    d.compression = 3;
    // Clears the two low bits and sets bit 2, keeping the rest: 3 becomes 4.
    d.t4options = static_cast<std::uint16_t>((d.t4options & ~3u) | 4u);
    d.photometric = 0;  // the page reader gives every page white as set bits
    return d;
}

bool writewhitelines(int handle, std::uint32_t n, bool fine) {
    tifffile_s* f = slot(handle);
    if (!f) return false;
    std::uint8_t white[kFaxLineBytes];
    std::memset(white, 0xFF, sizeof white);
    // A normal page holds half the lines, rounded up: n = 5 writes 3.
    const std::uint32_t lines = fine ? n : (n + 1) / 2;
    CLazyFileWriter writer(f->file);
    bool ok = true;
    for (std::uint32_t k = 0; ok && k < lines; ++k) ok = writecodedline(*f, &writer, white, kFaxLineBytes, 1);
    // Flushed even after a line failed, so that a write error is also recorded on the file.
    if (!writer.flush()) {
        f->writeerror = true;
        ok = false;
    }
    return ok;
}

}  // namespace bxpages
