// The roads of page processing: the fax road (engine in, engine out), the
// mixed road (libtiff out: fax pages coded again, other pages copied with
// their strips and tags) and the Group 4 road (bitmap classes).
#pragma once

#include <tiffio.h>

#include <string>

#include "faxtiff/bxpages.h"
#include "faxtiff/process.h"
#include "pagereader.h"

namespace bxpages {

constexpr int kMaxInputs = 256;
constexpr int kMaxOps = 256;

struct processrun_s {
    const char** inputs = nullptr;
    const tiffop_s* ops = nullptr;
    int option = 0;
    tiffprogress_f progress = nullptr;
    int totalpages = 0;  // the "<totalpages>" token
    int pageno = 0;      // running page number, the "<page>" token
    int written = 0;     // pages in the output
};

// Walks the operation list over a decoded page: reports each text and, with
// apply, runs the operation (yres of the input page). False when a header
// or footer could not be drawn at all: the page would go out without it.
bool runoperations(processrun_s& run, tiffpagereader_c* reader, int yres, bool apply);

// Each road writes the output at `temp` (the UTF-16 path of its work file);
// 1 when it succeeded and wrote a page.
int faxroad(processrun_s& run, const std::u16string& temp);
int mixedroad(processrun_s& run, const std::u16string& temp);
int group4road(const char* input, const std::u16string& temp, const tiffop_s* ops, tiffprogress_f progress);

// An engine handle of an input, moved to its page `index` (from 0) as
// libtiff walks the same file; closed once the engine cannot reach a page.
struct enginecursor {
    int handle = -1;
    int page = -1;
    tiffpageinfo_s info{};
    enginecursor() = default;
    ~enginecursor();
    enginecursor(const enginecursor&) = delete;
    enginecursor& operator=(const enginecursor&) = delete;
    bool open(const char* path);
    bool seek(int index);
    // True when the engine's chain ends after page number `pages` (from 1)
    // or comes back there to a directory already read.
    bool endsafter(int pages);
};

// Moves libtiff's `in` past its page number `pages` (from 1): 1 when the
// next directory is read, 0 when the chain ends there (or comes back to a
// directory already read, as `engine`, a cursor of the same file, reads
// it), -1 when a directory that follows cannot be read: its page would be
// missing. libtiff's last-directory flag tells this only before the read.
int nextdirectory(TIFF* in, enginecursor& engine, int pages);

// True when libtiff's current directory of `in`, page `index` of the
// input, is a fax page of 1728 pixels (Group 3 or Group 4) that the page
// reader decodes, with `engine` moved to it.
bool enginepage(TIFF* in, enginecursor& engine, int index);

// True when a page of one of the inputs is not one-dimensional modified
// Huffman (JPEG, two-dimensional Group 3, Group 4, ...): the mixed road.
bool anyotherpage(const char** inputs);

}  // namespace bxpages
