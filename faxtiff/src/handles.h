// The handle table of the engine and the state of one handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "faxtiff/bxpages.h"
#include "pagereader.h"
#include "readahead.h"
#include "w32/types.h"

namespace bxpages {

constexpr int kMaxHandles = 256;

struct stripentry_s {
    std::uint32_t offset;
    std::uint32_t bytes;
};

struct tifffile_s {
    w32::HANDLE file = nullptr;
    std::uint32_t firstifd = 0;
    std::uint32_t nextifd = 0;
    std::uint32_t linkpos = 0;
    std::uint32_t datastart = 0;
    std::uint32_t databytes = 0;
    std::uint32_t pageno = 0;
    std::int32_t remaining = 0;
    std::uint16_t length = 0;
    std::uint16_t width = 0;
    std::uint32_t written = 0;
    std::uint32_t lines = 0;
    std::uint16_t fillorder = 0;
    int fine = 0;
    std::uint32_t lengthpos = 0, bytecountpos = 0, rowspos = 0;
    std::uint8_t staging[4096] = {};
    int stagefill = 0, stagepos = 0;
    std::uint8_t line1[256] = {}, line2[256] = {};
    int skipping = 0, zeronibble = 0;
    std::uint16_t eolcount = 0;
    int firstline = 0;
    std::uint8_t coded[2048] = {};
    std::uint32_t stripindex = 0, stripcount = 0, rowsperstrip = 0, stripconsumed = 0;
    std::vector<stripentry_s> strips;  // empty when the page has none
    std::uint32_t zerorun = 0;
    int eolbitorder = 0, eolcounted = 0;
    int linedata = 0;  // coded bits since the last EOL: the EOL that ends them ends a line
    int acceptg4 = 0;
    // How the current page read is coded (Compression, T4Options), and
    // which colour its zero bits are (PhotometricInterpretation).
    std::uint16_t compression = 0, t4options = 0, photometric = 0;

    // Beyond the classic state: what a created file needs to be removed
    // when its data did not reach it, the trailing fill held back by
    // tiffWriteData, and the directories visited (a looping chain ends).
    bool created = false;
    std::u16string path;
    bool writeerror = false;
    std::uint32_t pendingff = 0;
    std::vector<std::uint32_t> visited;
    std::int64_t size = -1;  // of a file opened for reading, taken at open
    bool bigendian = false;  // a file opened for reading that begins "MM"
    // The bytes around the directory being read (only while it is read).
    const std::uint8_t* window = nullptr;
    std::uint64_t windowstart = 0;
    std::uint32_t windowlen = 0;
    // A file opened for reading is read through this window.
    readahead_c readahead;

    tiffpagereader_c reader;
};

// The state of a valid handle, or null.
tifffile_s* slot(int handle);

// Shared steps of the engine.
int createwide(const char16_t* path, int* handle);
void setacceptg4(int handle, int on);
tiffpageinfo_s defaultpageinfo(int fine);
// Reads up to n bytes of the current page across its strips; -1 on failure.
long readstrips(tifffile_s& f, std::uint8_t* out, long n);
// The next bytes of the current page (at most n, within one strip) in
// place, on a file opened for reading; advances as readstrips does. The
// count, 0 at the end of the data, -1 when the page has no strips.
long viewstrips(tifffile_s& f, const std::uint8_t*& p, long n);
// Writes bytes to the page being written, counting their EOL codes.
bool writepagebytes(tifffile_s& f, const std::uint8_t* data, std::size_t n);
// Adds the lines ended by the EOL codes in data to lines (the write calls'
// counter): an EOL after coded bits ends a line, one after another EOL or
// at the start of the page (the leading EOL, the end of page code) does not.
void counteols(tifffile_s& f, const std::uint8_t* data, std::size_t n);
void reseteolcounter(tifffile_s& f);
// Reads the directory at offset (find-first / find-next); 0 or -1.
int readdirectory(tifffile_s& f, std::uint32_t offset, tiffpageinfo_s* info);
// Starts the page just read: counters, filters and the slot's page reader.
void startpage(int handle, tifffile_s& f, const tiffpageinfo_s& d);
// True when a strip of the current page runs past the end of the file (a
// file cut short, an offset too late): libtiff reads no row of such a strip
// ("Read error on strip"). True also when the file's size is unknown.
bool stripspastend(tifffile_s& f);

}  // namespace bxpages
