// Image imagetable, format images, display options and kit settings.
#include <QImage>

#include <atomic>

#include "ahead.h"
#include "errors.h"
#include "reference.h"
#include "render.h"
#include "state.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"

namespace ulvimaging {
namespace {

// The last error and both tables belong to the calling thread: a handle opened on one thread is
// unknown on another. Only the two settings below are process-wide.
thread_local std::int32_t lasterror = 0;
// Allocated by the first reserveslot() and freed when the last slot in use is released, so it may
// be null at any call.
thread_local std::unique_ptr<std::array<slot_s, kSlots>> imagetable;
thread_local std::array<std::shared_ptr<Document>, kSlots> formats;
std::atomic<int> language{0};
std::atomic<int> statusdialogsoff{0};

// The error tells the cause: kErrArgument for a null reference, kErrOpen for malformed text,
// otherwise what Document::open() reports.
std::shared_ptr<Document> opendocument(const char* reference) {
    if (!reference) {
        setlasterror(kErrArgument);
        return nullptr;
    }
    const auto ref = parsereference(reference);
    if (!ref) {
        setlasterror(kErrOpen);
        return nullptr;
    }
    std::int32_t error = 0;
    try {
        std::shared_ptr<Document> d = Document::open(*ref, &error);
        if (!d) setlasterror(error);
        return d;
    } catch (const std::bad_alloc&) {
        setlasterror(kErrMemory);
        return nullptr;
    }
}

Document* formatof(std::int16_t image) {
    if (image < 0 || image >= kSlots || !formats[image]) {
        setlasterror(kErrHandle);
        return nullptr;
    }
    return formats[image].get();
}

}  // namespace

void setlasterror(std::int32_t code) { lasterror = code; }

// A slot can be reserved before it has a document. Callers that only touch options pass needdoc
// false; those that go on to use the document need the full check. The pointer holds until the
// slot table is freed.
slot_s* slotof(std::int16_t image, bool needdoc) {
    if (image < 0 || image >= kSlots || !imagetable || !(*imagetable)[image].inuse || (needdoc && !(*imagetable)[image].doc)) {
        setlasterror(kErrHandle);
        return nullptr;
    }
    return &(*imagetable)[image];
}

// Takes the lowest free slot up to and including `highest`, so a caller can keep to the low
// numbers. The slot is reset first, and nothing of its last use carries over.
std::int16_t reserveslot(std::int16_t highest) {
    if (!imagetable) imagetable = std::make_unique<std::array<slot_s, kSlots>>();
    for (int i = 0; i <= highest && i < kSlots; ++i) {
        if (!(*imagetable)[i].inuse) {
            (*imagetable)[i] = slot_s{};
            (*imagetable)[i].inuse = true;
            return static_cast<std::int16_t>(i);
        }
    }
    setlasterror(kErrNoSlot);
    return -1;
}

// The slot shares the document rather than copying it. A page chosen through ViSetPage() is
// therefore the slot's current page too, and the document lives on after ViCloseImage().
int bindslot(std::int16_t slot, std::int16_t formatimage) {
    slot_s* s = slotof(slot, false);
    if (!s) return -1;
    if (formatimage < 0 || formatimage >= kSlots || !formats[formatimage]) {
        setlasterror(kErrHandle);
        return -1;
    }
    s->doc = formats[formatimage];
    return 0;
}

// Resetting the slot drops its share of the document. When no other slot is in use the whole table
// goes, and with it every pointer slotof() gave out on this thread.
void releaseslot(std::int16_t slot) {
    if (!slotof(slot, false)) return;
    (*imagetable)[slot] = slot_s{};
    for (const auto& s : *imagetable)
        if (s.inuse) return;
    imagetable.reset();
}

// The slot keeps the pointer, not a copy, so the pager must outlive the slot or be replaced by
// null first.
void setpager(std::int16_t slot, const pager_s* pager) {
    if (slot_s* s = slotof(slot, false)) s->pager = pager;
}

bool codedpage(std::int16_t slot, codedpage_s& out) {
    slot_s* s = slotof(slot);
    if (!s) return false;
    try {
        return s->doc->coded(out);
    } catch (const std::bad_alloc&) {
        setlasterror(kErrMemory);
        return false;
    }
}

// Asks without a trace: unlike slotof(), it leaves the last error alone.
bool slotinuse(std::int16_t slot) {
    return slot >= 0 && slot < kSlots && imagetable && (*imagetable)[slot].inuse;
}

int filevdpi(std::int16_t slot) {
    const slot_s* s = slotof(slot);
    if (!s) return -1;
    const pageinfo_s& p = s->doc->info();
    // A doubled page reports twice the file's vertical resolution: 196 here gives back 98.
    return p.doubled ? p.vdpi / 2 : p.vdpi;
}

}  // namespace ulvimaging

using namespace ulvimaging;

// The document is opened before a slot is taken, so a failed open leaves no slot to give back.
ULVIMAGING_API std::int16_t qq_OpenFile(const char* reference) {
    auto doc = opendocument(reference);
    if (!doc) return -1;
    const std::int16_t h = reserveslot(kSlots - 1);
    if (h < 0) return -1;
    slotof(h, false)->doc = std::move(doc);
    return h;
}

ULVIMAGING_API std::int16_t qq_CloseFile(std::int16_t image) {
    if (!slotof(image, false)) return -1;
    releaseslot(image);
    return 0;
}

ULVIMAGING_API std::int16_t qq_GetNumberOfPages(std::int16_t image) {
    slot_s* s = slotof(image);
    if (!s) return -1;
    // A pager's count goes first; a negative one falls back to the document's own.
    if (s->pager) {
        if (const int n = s->pager->pages(image); n >= 0) return static_cast<std::int16_t>(n);
    }
    return static_cast<std::int16_t>(s->doc->pages());
}

// Returns the page that was current before, or -1. With a pager the document is not touched here
// and the pager's answer is returned as it is.
ULVIMAGING_API std::int16_t qq_SetPage(std::int16_t image, std::int16_t page) {
    slot_s* s = slotof(image);
    if (!s) return -1;
    if (s->pager) return s->pager->select(image, page);
    const int previous = s->doc->current();
    if (!s->doc->select(page)) {
        setlasterror(kErrPage);
        return -1;
    }
    return static_cast<std::int16_t>(previous);
}

ULVIMAGING_API std::int32_t qq_GetTrueImgWidth(std::int16_t image) {
    slot_s* s = slotof(image);
    return s ? s->doc->info().width : -1;
}

ULVIMAGING_API std::int32_t qq_GetTrueImgHeight(std::int16_t image) {
    slot_s* s = slotof(image);
    return s ? s->doc->info().height : -1;
}

ULVIMAGING_API std::int16_t qq_GetHzDPI(std::int16_t image) {
    slot_s* s = slotof(image);
    return s ? static_cast<std::int16_t>(s->doc->info().hdpi) : -1;
}

ULVIMAGING_API std::int16_t qq_GetVertDPI(std::int16_t image) {
    slot_s* s = slotof(image);
    return s ? static_cast<std::int16_t>(s->doc->info().vdpi) : -1;
}

ULVIMAGING_API std::int16_t qq_GetBitsPerPel(std::int16_t image) {
    slot_s* s = slotof(image);
    return s ? static_cast<std::int16_t>(s->doc->info().bits) : -1;
}

ULVIMAGING_API std::int16_t qq_GetScale(std::int16_t image) {
    slot_s* s = slotof(image, false);
    return s ? static_cast<std::int16_t>(s->scale) : -1;
}

ULVIMAGING_API std::int16_t qq_GetStretch(std::int16_t image) {
    slot_s* s = slotof(image, false);
    return s ? static_cast<std::int16_t>(s->stretch) : -1;
}

// Both are percentages. Width follows scale alone, height scale times stretch: 50 and 200 give
// half the width and the full height. Both are checked before either is stored, so a bad pair
// changes nothing.
ULVIMAGING_API std::int16_t qq_SetScalingOptions(std::int16_t image, std::int16_t scale, std::int16_t stretch) {
    slot_s* s = slotof(image, false);
    if (!s) return -1;
    if (scale < 1 || scale > 1000 || stretch < 1 || stretch > 1000) {
        setlasterror(kErrArgument);
        return -1;
    }
    s->scale = scale;
    s->stretch = stretch;
    return 0;
}

ULVIMAGING_API std::int16_t qq_GetCompressionOptions(std::int16_t image) {
    slot_s* s = slotof(image, false);
    return s ? static_cast<std::int16_t>(s->level) : -1;
}

// For a bilevel page drawn smaller, level 0 takes one pixel of each block, 1 makes a block black
// unless it is all white, and 2 to 5 give greys, darker from 3 on.
ULVIMAGING_API std::int16_t qq_SetCompressionOptions(std::int16_t image, std::int16_t level) {
    slot_s* s = slotof(image, false);
    if (!s) return -1;
    if (level < 0 || level > 5) {
        setlasterror(kErrArgument);
        return -1;
    }
    s->level = level;
    return 0;
}

// The code counts quarter turns: 1 turns the page by 90 degrees, 3 by 270. Returns the code it
// replaces.
ULVIMAGING_API std::int16_t qq_SetRotation(std::int16_t image, std::int16_t code) {
    slot_s* s = slotof(image, false);
    if (!s) return -1;
    if (code < 0 || code > 3) {
        setlasterror(kErrArgument);
        return -1;
    }
    const int previous = s->rotation;
    s->rotation = code;
    return static_cast<std::int16_t>(previous);
}

ULVIMAGING_API std::int16_t qq_GetRotation(std::int16_t image) {
    slot_s* s = slotof(image, false);
    return s ? static_cast<std::int16_t>(s->rotation) : -1;
}

ULVIMAGING_API std::int16_t qq_SetBackground(std::int16_t image, std::int16_t flag) {
    slot_s* s = slotof(image, false);
    if (!s) return -1;
    const int previous = s->background;
    s->background = flag ? 1 : 0;
    return static_cast<std::int16_t>(previous);
}

// Renders the current page with the slot's options and returns a new bitmap handle, or 0. With a
// palette, the page must consist of its colours alone; if it does not, the result is 0 and no
// error is set, so a caller can tell this from a real failure by clearing the last error first.
ULVIMAGING_API std::uint32_t qq_LoadBitmap(std::int16_t image, const qq_palette_s* palette) {
    slot_s* s = slotof(image);
    if (!s) return 0;
    if (palette && (palette->count < 1 || palette->count > 256)) {
        setlasterror(kErrArgument);
        return 0;
    }
    try {
        const raster_s* page = s->doc->raster();
        if (!page) {
            s->ahead.reset();
            setlasterror(kErrOpen);
            return 0;
        }
        const renderoptions_s options{s->scale, s->stretch, s->level, s->rotation};
        std::vector<QRgb> colours;
        if (palette)
            for (int i = 0; i < palette->count; ++i)
                colours.push_back(qRgb(palette->entries[i].red, palette->entries[i].green, palette->entries[i].blue));
        if (palette && palette->count <= 2) {
            // One bit a pixel; every pixel one of the palette's colours.
            bool others = false;
            // With a single entry, front and back are the same colour.
            const QImage img = rendertwocolours(*page, options, colours.front(), colours.back(), others);
            if (img.isNull()) {
                // A null image with `others` set means a third colour was met. Any other null
                // counts as memory, a size beyond kMaxPixels included.
                if (!others) setlasterror(kErrMemory);
                return 0;
            }
            return newbitmap(img, 1);
        }
        // A kept image shares its pixels with the bitmap made from it. It is detached again once
        // that bitmap is deleted, and then its memory can be drawn into instead of allocating
        // anew.
        QImage* reuse = nullptr;
        for (QImage& r : s->rendered)
            if (!r.isNull() && r.isDetached()) reuse = &r;
        // A page already drawn ahead with these options is taken if there is one; a null image
        // means drawing it now.
        QImage img = takeahead(*s, options);
        if (img.isNull()) img = renderpage(*page, options, reuse);
        // With no free image, the kept ones are replaced in turn. A bitmap that still shares the
        // replaced pixels keeps them alive.
        if (!reuse) reuse = &s->rendered[s->nextrendered++ % s->rendered.size()];
        *reuse = img;
        if (img.isNull()) {
            setlasterror(kErrMemory);
            return 0;
        }
        int depth = 32;
        if (palette) {
            // Every pixel must be a colour of the palette.
            QRgb lastgood = colours[0];
            const int width = img.width();
            for (int y = 0; y < img.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                for (int x = 0; x < width; ++x) {
                    // The palette's colours carry full alpha, so the pixel needs it too before
                    // they are compared.
                    const QRgb c = row[x] | 0xFF000000u;
                    // Neighbouring pixels are mostly alike, so remembering the last match saves
                    // most searches of up to 256 colours.
                    if (c == lastgood) continue;
                    bool found = false;
                    for (QRgb k : colours)
                        if (k == c) found = true;
                    if (!found) return 0;  // more colours than the palette
                    lastgood = c;
                }
            }
            // Palettes of one or two colours have returned above: 3 to 16 entries give 4, 17 to
            // 256 give 8. Only the stated depth changes, the pixels stay RGB32.
            depth = palette->count <= 16 ? 4 : 8;
        }
        return newbitmap(img, depth);
    } catch (const std::bad_alloc&) {
        setlasterror(kErrMemory);
        return 0;
    }
}

ULVIMAGING_API std::int16_t qq_SetLanguage(std::int16_t lang) {
    return static_cast<std::int16_t>(language.exchange(lang < 0 ? 0 : lang));
}

ULVIMAGING_API std::int16_t qq_PclSupported(void) { return 0; }

// -1 asks for the setting without changing it; any other value sets it and returns the one before.
ULVIMAGING_API std::int16_t qq_DisableStatusDlg(std::int16_t flag) {
    if (flag == -1) return static_cast<std::int16_t>(statusdialogsoff.load());
    return static_cast<std::int16_t>(statusdialogsoff.exchange(flag ? 1 : 0));
}

// Reading clears the error, so a second call returns 0 unless something failed in between.
ULVIMAGING_API std::int32_t qq_GetLastError(void) {
    const std::int32_t e = lasterror;
    lasterror = 0;
    return e;
}

ULVIMAGING_API void qq_SetLastError(std::int32_t code) { lasterror = code; }

// Looks for a free place first, so a full table fails without opening anything.
ULVIMAGING_API std::int16_t ViOpenImage(const char* reference) {
    int free = -1;
    for (int i = 0; i < kSlots && free < 0; ++i)
        if (!formats[i]) free = i;
    if (free < 0) {
        setlasterror(kErrNoSlot);
        return -1;
    }
    auto doc = opendocument(reference);
    if (!doc) return -1;
    formats[free] = std::move(doc);
    return static_cast<std::int16_t>(free);
}

ULVIMAGING_API std::int16_t ViCloseImage(std::int16_t image) {
    if (!formatof(image)) return -1;
    formats[image].reset();  // imagetable bound to it keep the document
    return 0;
}

ULVIMAGING_API std::int16_t ViSetPage(std::int16_t image, std::int16_t page) {
    Document* d = formatof(image);
    if (!d) return -1;
    const int previous = d->current();
    if (!d->select(page)) {
        setlasterror(kErrPage);
        return -1;
    }
    return static_cast<std::int16_t>(previous);
}

// `info` is written in one go after every check, so a failed call leaves it as it was.
ULVIMAGING_API std::int16_t ViGetViewInfo(std::int16_t image, vi_viewinfo_s* info) {
    Document* d = formatof(image);
    if (!d) return -1;
    if (!info) {
        setlasterror(kErrArgument);
        return -1;
    }
    const pageinfo_s& p = d->info();
    *info = vi_viewinfo_s{p.width, p.height, static_cast<std::int16_t>(p.hdpi), static_cast<std::int16_t>(p.vdpi),
                          static_cast<std::int16_t>(p.bits), static_cast<std::int16_t>(d->pages()),
                          static_cast<std::int16_t>(d->current()), 100};
    return 0;
}
