// libulvimaging: the imaging kit under the annotation layers and the viewer.
//
// Images are named by signed 16-bit handles into a per-thread table of 31
// slots (0..30, -1 none); format images (the Vi* calls) by handles into a
// second per-thread table of the same size. A reference names what is opened:
//   - a path ("\" accepted as a separator), optionally followed by ";page"
//     (zero-based) to start on that page;
//   - "name;offset;length[;page]": the image bytes at offset (decimal) of the
//     given length inside another file (embedded images of an .ano file);
//   - "&WxHxhdpixvdpixbitsxn", with or without a trailing "x": a white page
//     of W x H pixels at the given resolutions and depth; n is read and kept.
// TIFF pages (modified Huffman fax pages through the fax TIFF library, every
// other compression through libtiff), BMP and PNG (through QImage) are read.
// A bilevel page of standard line spacing (below 150 lpi at 150 dpi or more
// across) is shown at fine spacing: every line twice, 196 dpi vertically
// (double its own resolution).
//
// Calls return -1 on failure unless said otherwise and leave a code for
// qq_GetLastError, which returns it once and resets it to 0. Codes of the
// kit: -50 bad handle, -53 no free slot, -6 the reference cannot be opened,
// -7 no such page, -8 an output of the fax writer cannot be written, -30 out
// of memory or unsupported, -40 bad argument.
//
// Display pipeline of qq_LoadBitmap: the current page, scaled by scale %
// across and scale x stretch / 100 % down, with the enhancement level
// (qq_SetCompressionOptions), then turned clockwise by the rotation code:
//   0 nearest pixel;
//   1 black kept: a pixel is black when any pixel it covers is black (at
//     100 % and above the same as 0, so a fax page stays bilevel);
//   2 grey: the average of the covered pixels;
//   3, 4, 5 grey, progressively darkened (the average raised to the powers
//     1.5, 2 and 3) so that thin strokes stay visible when reduced.
// Colour and grey pages use the nearest pixel for 0 and 1 and Qt's smooth
// scaling for 2..5.
//
// Bitmaps and printer devices are 32-bit handles (nonzero), never pointers;
// ulvimaging/handles.h gives C++ access to them.
#pragma once

#include <cstdint>

#define ULVIMAGING_API extern "C" __attribute__((visibility("default")))

// ---- images ------------------------------------------------------------------
// Opens a reference into the first free slot (0..30); the image shows its
// first page (or the page the reference names) at scale 100, stretch 100,
// enhancement 1, rotation 0.
ULVIMAGING_API std::int16_t qq_OpenFile(const char* reference);
// 0, or -1 (-50) for a bad handle.
ULVIMAGING_API std::int16_t qq_CloseFile(std::int16_t image);
ULVIMAGING_API std::int16_t qq_GetNumberOfPages(std::int16_t image);
// Selects a zero-based page; the previously selected page, or -1 (-50, -7).
ULVIMAGING_API std::int16_t qq_SetPage(std::int16_t image, std::int16_t page);
// The current page's pixels (at fine spacing for fax pages); -1 bad handle.
ULVIMAGING_API std::int32_t qq_GetTrueImgWidth(std::int16_t image);
ULVIMAGING_API std::int32_t qq_GetTrueImgHeight(std::int16_t image);
// Dots per inch of the current page, 0 when the file does not say.
ULVIMAGING_API std::int16_t qq_GetHzDPI(std::int16_t image);
ULVIMAGING_API std::int16_t qq_GetVertDPI(std::int16_t image);
// 1 for bilevel pages, 8 grey or palette, 24 colour.
ULVIMAGING_API std::int16_t qq_GetBitsPerPel(std::int16_t image);
ULVIMAGING_API std::int16_t qq_GetScale(std::int16_t image);
ULVIMAGING_API std::int16_t qq_GetStretch(std::int16_t image);
// Scale 1..1000 %, stretch 1..1000 % (the vertical scale is scale x stretch
// / 100). 0, or -1 (-40) for values outside.
ULVIMAGING_API std::int16_t qq_SetScalingOptions(std::int16_t image, std::int16_t scale, std::int16_t stretch);
// The enhancement level 0..5.
ULVIMAGING_API std::int16_t qq_GetCompressionOptions(std::int16_t image);
ULVIMAGING_API std::int16_t qq_SetCompressionOptions(std::int16_t image, std::int16_t level);
// Rotation code 0..3: 0, 90, 180, 270 degrees clockwise. The previous code.
ULVIMAGING_API std::int16_t qq_SetRotation(std::int16_t image, std::int16_t code);
ULVIMAGING_API std::int16_t qq_GetRotation(std::int16_t image);
// The background option: kept per image and reported back (the previous
// value); drawing always completes within the call.
ULVIMAGING_API std::int16_t qq_SetBackground(std::int16_t image, std::int16_t flag);

// A logical palette as the callers build it: version 0x300, the entry
// count, then red, green, blue, flags per entry.
struct qq_palette_entry_s {
    std::uint8_t red, green, blue, flags;
};
struct qq_palette_s {
    std::uint16_t version;
    std::uint16_t count;
    qq_palette_entry_s entries[256];
};

// The current page through the display pipeline as a new bitmap handle.
// With a palette every pixel must be one of its colours (else 0: the page
// has more colours); a two-colour palette gives a bitmap of depth 1, one
// bit a pixel (ulvimaging/handles.h). Without one (null) the bitmap has
// depth 32. 0 on failure (last error -30 when it could not be made).
ULVIMAGING_API std::uint32_t qq_LoadBitmap(std::int16_t image, const qq_palette_s* palette);
// Frees a bitmap handle: 1, or 0 when it names none.
ULVIMAGING_API std::int32_t qq_DeleteBitmap(std::uint32_t bitmap);

// Writes the picture of a Qt application's clipboard as a BMP file; 0 on
// failure (no application, no picture, not written), else 1.
ULVIMAGING_API std::int32_t qq_PasteToFile(const char* path, std::int32_t flags);
// Prints pages first..last (zero-based, last beyond the end: to the end) of
// a reference on a printer device handle (ulvimaging/handles.h): one job,
// every page fitted to the printable area at its physical size when it
// fits. devmode is not read. 0, or -1 with the last error.
ULVIMAGING_API std::int16_t qq_PrintToDC(std::uint32_t printer, const void* devmode, const char* reference,
                                         std::int16_t first, std::int16_t last);

// ---- kit settings ------------------------------------------------------------
// Language of the kit's texts; -1 the default (0). The previous language.
ULVIMAGING_API std::int16_t qq_SetLanguage(std::int16_t language);
// 0: PCL files are not opened.
ULVIMAGING_API std::int16_t qq_PclSupported(void);
// The default for status dialogs of newly opened images: flag 0 or 1 sets
// it, -1 only asks; the value before the call.
ULVIMAGING_API std::int16_t qq_DisableStatusDlg(std::int16_t flag);
// The thread's last error, then reset to 0. qq_SetLastError is for the
// layers above, which report through the same value.
ULVIMAGING_API std::int32_t qq_GetLastError(void);
ULVIMAGING_API void qq_SetLastError(std::int32_t code);

// ---- fax file writer (one per thread) -----------------------------------------
// Output types: 0 fax TIFF as the fax TIFF library writes it (modified
// Huffman, compression 3 with EOLs on byte boundaries, fill order 2, every
// page in one file); 1 the same in fill order 1; 2 Group 4 (compression 4,
// fill order 1), every page in one file; 3 Group 4, one file per page (the
// caller opens a file for each page); 6 uncompressed TIFF, every page in
// one file; 10 a one-bit PCX image, one file per page. Other types are
// refused. Each page is written out when it is given, so a file of any
// length needs the memory of one page. The output is placed as every file a
// user names (w32/userfile.h): a regular file or a link's end replaced whole
// at close, a file with other names kept as one, a device or FIFO written
// into; a folder or socket is refused at open.
//
// Resolution of the pages that follow (0 keeps the last; initially 204 x 196).
ULVIMAGING_API std::int16_t qq_FaxSetFileResolutionEx(std::int16_t hdpi, std::int16_t vdpi);
// Opens an output; 0, nonzero on failure (1 writer busy, no name or out of
// memory; 2 bad type; 3 the output cannot be written there: last error -8,
// the reason in ulvimaging::faxerror()). The two values after the type are
// not read.
ULVIMAGING_API std::int16_t qq_FaxOpenFile(const char* name, std::int16_t type, std::int16_t, std::int16_t);
// Writes a bitmap (any depth: a pixel darker than mid grey is black) as the
// current page. The standard flag keeps every second line and writes the
// page at 98 lpi. The options and the dialog are not read. 0, or negative
// (-1 nothing open, -2 no such bitmap, -3 a page already written since the
// last begin, -4 the page could not be written: out of memory, last error
// -30, or the file could not be written; the close then writes nothing).
ULVIMAGING_API std::int16_t qq_FaxDumpBitmap(std::uint32_t bitmap, std::int16_t page, std::int16_t standard,
                                             std::int16_t option1, std::int16_t option2, std::int16_t option3,
                                             std::int16_t option4, std::uintptr_t dialog);
// Ends the current page, begins the next one: 0, -1 nothing open.
ULVIMAGING_API std::int16_t qq_FaxEndPage(void);
ULVIMAGING_API std::int16_t qq_FaxBeginNextPage(void);
// Ends the file and puts it in place: 0, -1 nothing open, -2 not written
// (no page, a page that failed, or the placing failed: last error -8 and
// ulvimaging::faxerror(); a new or regular target is left as it was).
ULVIMAGING_API std::int16_t qq_FaxCloseFile(void);
// Checks that a closed multi-page file holds its page count (each page's
// PageNumber tag gives it): 0, -1 when the file does not hold count pages.
ULVIMAGING_API std::int16_t qq_FaxFinishFile(const char* name, std::int16_t count);
// Deletes a written file: 0, -1 when it could not be removed.
ULVIMAGING_API std::int16_t qq_FaxFileDelete(const char* name);

// ---- format module ------------------------------------------------------------
struct vi_viewinfo_s {
    std::int32_t width;          // pixels of the current page
    std::int32_t height;
    std::int16_t hdpi;           // 0 unknown
    std::int16_t vdpi;
    std::int16_t bits;
    std::int16_t pages;
    std::int16_t page;           // current, zero-based
    std::int16_t vpercent;       // vertical percentage of the display: 100
};
// Opens a reference as a format image (0..30, -1 with the last error).
ULVIMAGING_API std::int16_t ViOpenImage(const char* reference);
ULVIMAGING_API std::int16_t ViCloseImage(std::int16_t image);
// The previous page, or -1.
ULVIMAGING_API std::int16_t ViSetPage(std::int16_t image, std::int16_t page);
ULVIMAGING_API std::int16_t ViGetViewInfo(std::int16_t image, vi_viewinfo_s* info);
