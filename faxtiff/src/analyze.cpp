// Analysis: the lines of every page decoded and counted, and with a report
// path a line-by-line report of their pixel counts and coded sizes.
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "faxtiff/repair.h"
#include "handles.h"
#include "lazywriter.h"
#include "pagecheck.h"
#include "outputpath.h"
#include "pagereader.h"
#include "t4encoder.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/textfile.h"
#include "w32/error.h"
#include "w32/format.h"

namespace bxpages {

namespace {

constexpr int kMaxLinesPerPage = 100000;
const char kDashes[] = "----------------------------------------------------------";

struct counts_s {
    unsigned good = 0, bad = 0, shortlines = 0, longlines = 0;
};

// The report: built in the work file of an output (the suite's writer of
// users' files, so that the name is written as any output is: never through
// another user's link or into their planted file, and left as it was when
// the analysis fails), its lines through one buffered writer (a report has a
// line per scan line: one write for each would cost two system calls a
// line). A failed write ends the report and makes close() false.
class report_c {
public:
    // path: the report (may be null: no report); input: the file analysed,
    // which the report must not be.
    bool open(const char* path, const char* input) {
        if (!path) return true;
        out_ = std::make_unique<outputfile_c>(path, nullptr, std::initializer_list<const char*>{input});
        if (!out_->ok()) return false;
        on_ = file_.create(out_->work().c_str(), 2) != 0;
        if (on_) writer_ = std::make_unique<CLazyFileWriter>(file_.gethandle());
        return on_;
    }
    bool on() const { return on_; }
    // Writes one formatted line with CR LF.
    void line(const char* format, ...) {
        if (!on_) return;
        va_list args;
        va_start(args, format);
        std::string text = w32::fmt::vformat(format, args);
        va_end(args);
        text += "\r\n";
        writer_->write(text.data(), text.size());
    }
    // Puts the whole report in place when keep; otherwise (or when it did
    // not reach its work file whole) the name stays as it was.
    bool close(bool keep) {
        if (!on_) return true;
        on_ = false;
        const bool written = writer_->flush();
        writer_.reset();
        return file_.close() != 0 && written && keep && out_->commit();
    }

private:
    ulvhlps::textfile_c file_;
    std::unique_ptr<CLazyFileWriter> writer_;
    std::unique_ptr<outputfile_c> out_;
    bool on_ = false;
};

// 0 when the page was counted, else the reason it cannot be: a page that
// cannot be decoded faithfully (its width or coding; its lines would be
// counted as what they are not; lines without EOLs beyond its length), or
// one of which no line decodes.
w32::DWORD analysepage(int handle, report_c& report, counts_s& c) {
    tiffpagereader_c reader;
    reader.bind(handle, slot(handle));
    std::uint8_t line[256];
    std::uint8_t coded[4096];
    int k = 0;
    for (; k < kMaxLinesPerPage && reader.readline(line, sizeof line) == kFaxLineBytes; ++k) {
        ++c.good;
        const unsigned pixels = static_cast<unsigned>(reader.lastpixels());
        if (pixels > kFaxPixels) ++c.longlines;
        else if (pixels < kFaxPixels) ++c.shortlines;
        const int n = T4LineEncoder(line, kFaxLineBytes, coded, sizeof coded, 0, 1);
        report.line("scan line: %6d, pixels: %4lu, %4d -> %4lu bytes, %3d%%", k, pixels, kFaxLineBytes,
                    static_cast<unsigned>(n), 100 - n * 100 / kFaxLineBytes);
    }
    c.bad += static_cast<unsigned>(reader.errorlines());
    if (reader.failed()) {
        if (reader.toolong()) return w32::ERROR_MORE_DATA;
        return stripspastend(*slot(handle)) ? w32::ERROR_HANDLE_EOF : w32::ERROR_NOT_SUPPORTED;
    }
    return k == 0 ? w32::ERROR_INVALID_DATA : 0;
}

int refuse(w32::DWORD reason) {
    w32::SetLastError(reason);
    return 0;
}

}  // namespace

}  // namespace bxpages

using namespace bxpages;

BXPAGES_API int tiffAnalyze(const char* path, unsigned* goodlines, unsigned* badlines, const char* reportpath) {
    if (!path) return refuse(w32::ERROR_INVALID_PARAMETER);
    if (ulvhlps::hlp_files::doesfileexist(path) != 1) return refuse(w32::ERROR_FILE_NOT_FOUND);
    if (reportpath && samefile(path, reportpath)) return refuse(w32::ERROR_INVALID_PARAMETER);
    int handle = -1;
    if (tiffOpenFile(path, &handle) != 0) return refuse(w32::ERROR_BAD_FORMAT);
    setacceptg4(handle, 1);
    tiffpageinfo_s d{};
    // A file without a readable page has nothing to analyse (and gets no report).
    if (tiffFindFirstPage(handle, &d) != 0) {
        tiffCloseFile(handle);
        return refuse(w32::ERROR_BAD_FORMAT);
    }
    report_c report;
    if (!report.open(reportpath, path)) {
        const w32::DWORD reason = w32::GetLastError();
        tiffCloseFile(handle);
        return refuse(reason ? reason : w32::ERROR_CANNOT_MAKE);
    }
    counts_s c;
    unsigned page = 1;
    w32::DWORD reason = 0;
    do {
        report.line("");
        report.line("analyzing tiff file: '%s', page: %lu", path, page);
        report.line("%s", kDashes);
        reason = analysepage(handle, report, c);
        ++page;
    } while (reason == 0 && tiffFindNextPage(handle, &d) == 0);
    // A page that could not be read, or decoded, leaves no counts and no
    // report: they would not describe the file.
    if (reason == 0 && pagesleft(handle)) reason = w32::ERROR_BAD_FORMAT;
    tiffCloseFile(handle);
    if (reason != 0) {
        report.close(false);
        return refuse(reason);
    }
    report.line("");
    report.line("%s", kDashes);
    report.line("total good runs: %lu", c.good);
    report.line("total bad runs: %lu", c.bad);
    report.line("runs with less than 1728 pixels: %lu", c.shortlines);
    report.line("runs with more than 1728 pixels: %lu", c.longlines);
    // A report that did not reach its file whole is not put in place.
    if (!report.close(true)) return refuse(w32::ERROR_WRITE_FAULT);
    if (goodlines) *goodlines = c.good;
    if (badlines) *badlines = c.bad;
    return 1;
}
