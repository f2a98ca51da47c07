// bxpages: the fax TIFF library.
//
// Reads and writes black-and-white fax TIFF files (1728 pixels wide,
// one-dimensional modified Huffman coding with byte-aligned EOL codes) with
// an engine of its own, and converts printed jobs (.bxk) into fax TIFF.
//
// The handle API works on integer handles 0..255, slots of a process-wide
// table without a lock of its own: a handle belongs to one thread at a time.
// Open, create and close are serialised among all processes by the named
// mutex "opensafe_mutex". Results: 0 for success and -1 for failure unless an
// export says otherwise. The library writes no log.
//
// Calling order: open or create; find-first before find-next; reads of page
// data after a successful find (or rewind); appends only on a created
// handle; close last (it finishes the page being written).
#pragma once

#include <cstdint>

#include "faxtiff/bitimage.h"

#define BXPAGES_API extern "C" __attribute__((visibility("default")))

// Progress callback of the copying and processing exports: receives short
// texts between the steps, on the caller's thread. Null means none.
typedef void (*tiffprogress_f)(const char* text);

// Description of one page, passed to and filled by the handle API.
struct tiffpageinfo_s {
    std::uint16_t xres;         // dots per inch, horizontal
    std::uint16_t yres;         // above 100 means fine (196 lpi), else normal (98)
    std::uint16_t width;        // ImageWidth
    std::uint16_t length;       // ImageLength
    std::uint16_t fillorder;    // 1 most significant bit first, 2 least significant first
    std::uint16_t photometric;  // PhotometricInterpretation
    std::uint16_t compression;  // Compression
    std::uint16_t t4options;    // T4Options, low 16 bits
    std::uint32_t stripoffset;  // offset of the first strip
    std::uint32_t bytecount;    // total of the strip byte counts
};
static_assert(sizeof(tiffpageinfo_s) == 24);

// ---- files and pages ---------------------------------------------------------
BXPAGES_API int tiffOpenFile(const char* path, int* handle);
// Creates (or truncates) a file for writing; the first page is appended next.
BXPAGES_API int tiffCreateFile(const char* path, int* handle);
// The UTF-16 form of tiffCreateFile.
BXPAGES_API int tiffCreateFileW(const char16_t* path, int* handle);
// Finishes the page being written and frees the handle. -1 for an invalid
// handle, and -1 when data written through the handle did not reach the
// file: the created file is then deleted.
BXPAGES_API int tiffCloseFile(int handle);
BXPAGES_API int tiffFindFirstPage(int handle, tiffpageinfo_s* info);
// -1 also after the last page, and when the directory chain loops.
BXPAGES_API int tiffFindNextPage(int handle, tiffpageinfo_s* info);
// Appends a page (its directory at the end of the file); a fillorder of 0
// becomes 2, also in the caller's description. A failed append leaves the
// directory chain as it was.
BXPAGES_API int tiffAppendPage(int handle, tiffpageinfo_s* info);
BXPAGES_API int tiffRewindPage(int handle);
// Raw coded bytes of the current page across its strips. With droplines on
// a fine page every second coded line is left out (at most 4,096 bytes are
// delivered per call in that mode); reverse bit-reverses each byte.
// *remaining gets the bytes of the page not yet delivered. Result: bytes
// delivered, 0 at the end of the page, -1 for an invalid handle, and -1 for
// droplines on a fine page whose lines are not one-dimensional (they are
// coded against the line before them, so none can be left out).
BXPAGES_API int tiffReadDataFast(int handle, unsigned char* out, int count, int droplines, int reverse,
                                 int* remaining);
BXPAGES_API int tiffReadData(int handle, unsigned char* out, int count, int droplines, int reverse,
                             int* remaining);
// Appends coded bytes to the page being written; reverse bit-reverses them
// in place. Trailing 0xFF bytes are held back and written before the next
// data, so that only the fill at the end of the page is dropped. Result:
// bytes written by this call, 0 when nothing was written yet, -1.
BXPAGES_API int tiffWriteData(int handle, unsigned char* data, int count, int reverse);
// Appends coded bytes as they are.
BXPAGES_API int tiffCopyData(int handle, const unsigned char* data, int count);
// The handle's platform file handle (a w32 HANDLE).
BXPAGES_API int tiffGetFileHandle(int handle, void** out);
// Number of pages, 0 when the file cannot be opened.
BXPAGES_API int tiffCountPages(const char* path);
// Does nothing: always -1.
BXPAGES_API int tiffInvertPage(void);
// 1 when the first page has compression 7 (JPEG), else 0.
BXPAGES_API int tiffIsColourTiff(const char* path);
// 1 when the first page has compression 4 (Group 4), else 0.
BXPAGES_API int tiffIsGroup4Tiff(const char* path);

// ---- line coder ------------------------------------------------------------
// Codes one line (pixels from the most significant bit, set bit white) with
// an EOL. On entry *size is out's size; on success *size is the coded length
// and the result 0; -1 (size unchanged) when out is too small. lsbfirst 0
// hands the bytes out most significant bit first. The first argument is not
// read.
BXPAGES_API int EncodeLine(int unused, unsigned char* out, int* size, const unsigned char* line, int linebytes,
                           int lsbfirst);
// Appends one coded line to the page being written; the page's first line
// is preceded by an EOL. -1 for an invalid handle, a line longer than 2,048
// coded bytes or a failed write.
BXPAGES_API int tiffEncodeLine(int handle, const unsigned char* line, int linebytes, int lsbfirst);

// ---- line API ----------------------------------------------------------------
// Decodes the next line of the current page and codes it again (least
// significant bit first, at least minbytes before the EOL). flags bit 0 on a
// fine page skips every second line; with bit 1 too the pair is combined so
// that black pixels of both survive. Result: the coded length, 0 for an
// invalid handle, at the end of the page or when out is too small.
BXPAGES_API int tiffReadLineEx(int handle, unsigned char* out, int outsize, int minbytes, int flags);
// tiffReadLineEx with flags 0; -1 where that gives 0.
BXPAGES_API int tiffReadLine(int handle, unsigned char* out, int outsize, int minbytes);
// Appends a page made from a 1-bit image 1728 pixels wide (rows taken as
// fine lines; a description with yres 98 or less keeps every second row).
// A null description means the default fine page. 1 on success, 0 on failure.
BXPAGES_API int tiffAppendPageFromBitmap(int handle, tiffpageinfo_s* info, const faxbitmap_s* bitmap, int width,
                                         int height);
// Draws page `page` (from 1) of a fax file scaled into the rectangle x, y,
// w, h of target, black pixels kept when shrinking. Nonzero when drawn.
BXPAGES_API int tiffDisplayPage(const char* path, int page, faxbitmap_s* target, int x, int y, int w, int h);

// ---- printed jobs ----------------------------------------------------------
// Converts a printed-job file into a fax TIFF (monochrome), or a JPEG colour
// TIFF for a job that announces 24 bits per pixel. 0 on success; -1 on
// failure, and the output file is then deleted. The job file is never
// deleted. Narrow paths are in the ANSI code page.
BXPAGES_API int tiffConvertBxk(const char* jobfile, const char* tifffile);
BXPAGES_API int tiffConvertBxkW(const char16_t* jobfile, const char16_t* tifffile);
