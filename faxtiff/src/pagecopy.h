// Shared steps of the exports that copy a fax file page by page into a new
// one (truncation, long-page cutting): the output under a temporary name,
// the description of a written page, white filler lines.
#pragma once

#include <cstdint>
#include <string>

#include "faxtiff/bxpagecut.h"
#include "outputpath.h"
#include "pagereader.h"

namespace bxpages {

// The callback, or one that does nothing.
tiffprogress_f progressor(tiffprogress_f progress);

// The input of a copying run: its handle, its pages, and each page decoded
// into a page reader.
class copyinput_c {
public:
    copyinput_c() = default;
    ~copyinput_c() { close(); }
    copyinput_c(const copyinput_c&) = delete;
    copyinput_c& operator=(const copyinput_c&) = delete;

    // Opens the input; Group 4 pages are read too (through libtiff's codec).
    bool open(const char* path);
    int handle() const { return handle_; }
    bool first(tiffpageinfo_s& d) { return handle_ >= 0 && tiffFindFirstPage(handle_, &d) == 0; }
    bool next(tiffpageinfo_s& d) { return handle_ >= 0 && tiffFindNextPage(handle_, &d) == 0; }
    // After next() failed: true when the directory chain ended there, false
    // when a page could not be read (the copy would miss it).
    bool ended() const;
    // Reports "loading page..." and decodes the current page into the
    // reader; false when it cannot be decoded faithfully or gives no line.
    bool load(tiffpagereader_c& reader, const tiffpageinfo_s& d, tiffprogress_f progress);
    void close();

private:
    int handle_ = -1;
};

// The output of a copying run. Pages go to the output's work file; commit()
// puts it in place. Not committed, the work file is removed and the output
// path is left as it was. The output may name the input (a copy in place);
// a new output takes the input's mode within the umask.
class copyoutput_c {
public:
    copyoutput_c(const char* path, const char* input);
    ~copyoutput_c();
    copyoutput_c(const copyoutput_c&) = delete;
    copyoutput_c& operator=(const copyoutput_c&) = delete;

    bool create();
    int handle() const { return handle_; }
    // Appends a page; false when it could not be appended.
    bool appendpage(const tiffpageinfo_s& info);
    // Closes the file and puts it in place: false when it holds no page, its
    // data did not all reach the disk, or it could not be put in place.
    bool commit();

private:
    void abandon();

    outputfile_c out_;
    int handle_ = -1;
    int pages_ = 0;
};

// The description of a page written by the line coder from an input page:
// the input's, with what the written data has: fill order 2, 1728 pixels,
// compression 3, one-dimensional coding with fill bits before each EOL,
// white as zero bits.
tiffpageinfo_s writtenpageinfo(const tiffpageinfo_s& input);

// Codes n white page-buffer lines onto the page being written: n lines on a
// fine page, (n + 1) / 2 on a normal one. False when a write failed.
bool writewhitelines(int handle, std::uint32_t n, bool fine);

}  // namespace bxpages
