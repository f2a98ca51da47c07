// C++ access to the kit's handles for the layers above (annotation engine,
// viewer, bxannotate): bitmaps and printer devices are 32-bit handles that
// name objects of this module; image slots are shared with the annotated
// image layer, which takes its handles from the same per-thread table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QImage;
class QPagedPaintDevice;

#define ULVIMAGING_CLASS __attribute__((visibility("default")))

namespace ulvimaging {

// Bitmaps: an image and a nominal depth. Pages loaded with a two-colour
// palette are one bit a pixel (Format_Mono, index i the palette's entry i;
// depth 1); every other bitmap is Format_RGB32 (depth 32, or 4 and 8 for
// larger palettes). A Format_Mono image given to newbitmap stays one; any
// other becomes Format_RGB32. The pointer stays valid until the handle is
// deleted.
ULVIMAGING_CLASS std::uint32_t newbitmap(const QImage& image, int depth);
ULVIMAGING_CLASS QImage* bitmapimage(std::uint32_t bitmap);
ULVIMAGING_CLASS int bitmapdepth(std::uint32_t bitmap);  // 0 when no such bitmap

// Printer devices (a QPrinter, a QPdfWriter): the caller keeps the device
// alive while the handle is registered.
ULVIMAGING_CLASS std::uint32_t registerdevice(QPagedPaintDevice* device);
ULVIMAGING_CLASS void unregisterdevice(std::uint32_t handle);

// Image slots of this thread: the first free slot at or below highest
// (creating the table), -1 when none (last error -53).
ULVIMAGING_CLASS std::int16_t reserveslot(std::int16_t highest);
// Gives the slot the document of a format image (ViOpenImage), which it
// shares; -1 without a format image. The slot's options stay.
ULVIMAGING_CLASS int bindslot(std::int16_t slot, std::int16_t formatimage);
// Frees a slot taken with reserveslot or qq_OpenFile (the table goes with
// the last slot).
ULVIMAGING_CLASS void releaseslot(std::int16_t slot);
ULVIMAGING_CLASS bool slotinuse(std::int16_t slot);
// The current page's vertical resolution as its file gives it: half the one
// qq_GetVertDPI reports for a page shown at fine spacing. 0 when the file
// does not say, -1 for a bad slot.
ULVIMAGING_CLASS int filevdpi(std::int16_t slot);

// A page as its TIFF file codes it, for copying it without decoding: the
// file's rows (a standard-spaced page's own, not doubled), resolutions in
// dpi, coding tags and the raw strips.
struct codedpage_s {
    int width = 0, height = 0;
    int xdpi = 0, ydpi = 0;
    int compression = 0, fillorder = 1, photometric = 0;
    std::uint32_t t4options = 0, t6options = 0, rowsperstrip = 0;
    std::vector<std::vector<std::uint8_t>> strips;
};
// The current page of a slot as coded in its file: false for a page that is
// no bilevel Group 3 or Group 4 TIFF page, or cannot be read.
ULVIMAGING_CLASS bool codedpage(std::int16_t slot, codedpage_s& out);
// Whether the fax file writer's output type codes pages as `page` is coded
// and writes it unchanged at the given resolutions: the bitmap of a page
// shown `shownheight` rows high (with the standard flag every second row at
// 98 lpi) would be written with the page's own rows.
ULVIMAGING_CLASS bool codedfits(const codedpage_s& page, int type, int hdpi, int vdpi, bool standard,
                                int shownheight);
// Writes a coded page as the writer's current page (its strips as they
// are, bits reversed for the other fill order): 0, 1 when it does not fit
// the open output (nothing written), or what qq_FaxDumpBitmap answers.
ULVIMAGING_CLASS int faxdumpcoded(const codedpage_s& page, bool standard, int shownheight);
// Drops the writer's open output: what was written of it goes, the name
// keeps what it had (for a caller that stops on an error of its own).
ULVIMAGING_CLASS void faxabandon();
// Why the writer's output last could not be opened or written ("cannot
// write NAME: REASON", the file or folder at fault named), with last error
// -8; empty after an open that succeeded until the next failure.
ULVIMAGING_CLASS std::string faxerror();

// A layer whose documents keep pages of their own behind a slot (the
// annotated image layer: a document's pages, each with its base image) pages
// such a slot itself: qq_GetNumberOfPages and qq_SetPage of the slot ask the
// pager once the slot has a document. pages < 0 leaves the count to the
// slot's document; select answers as qq_SetPage does. The pager stays until
// the slot is freed; null takes it away.
struct pager_s {
    int (*pages)(std::int16_t slot);
    std::int16_t (*select)(std::int16_t slot, std::int16_t page);
};
ULVIMAGING_CLASS void setpager(std::int16_t slot, const pager_s* pager);

}  // namespace ulvimaging
