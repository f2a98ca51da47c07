// C++ access to the kit's handles for the layers above (annotation engine,
// viewer, bxannotate): bitmaps and printer devices are 32-bit handles that
// name objects of this module; image slots are shared with the annotated
// image layer, which takes its handles from the same per-thread table.
#pragma once

#include <cstdint>

class QImage;
class QPagedPaintDevice;

#define ULVIMAGING_CLASS __attribute__((visibility("default")))

namespace ulvimaging {

// Bitmaps: a Format_RGB32 image and a nominal depth (1 for pages loaded with
// a two-colour palette, else 32). The pointer stays valid until the handle
// is deleted.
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
