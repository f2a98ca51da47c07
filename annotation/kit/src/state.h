// The per-thread tables of the kit: image slots and format images.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "document.h"
#include "ulvimaging/handles.h"

namespace ulvimaging {

constexpr int kSlots = 31;

struct aheadpicture_s;

struct slot_s {
    bool inuse = false;
    std::shared_ptr<Document> doc;  // may be empty while a slot is reserved
    int scale = 100, stretch = 100, level = 1, rotation = 0, background = 0;
    const pager_s* pager = nullptr;  // pages of a layer above (handles.h)
    // The last pages rendered for display: the next page of that size is
    // drawn into one no bitmap shares any more, not into new memory (a
    // view holds the page it shows while the next one is made).
    std::array<QImage, 2> rendered;
    std::size_t nextrendered = 0;
    std::shared_ptr<aheadpicture_s> ahead;  // drawn ahead (drawahead.h)
};

// The thread's slot, or nullptr (last error -50) for a bad handle or one
// without a document when needdoc is set.
slot_s* slotof(std::int16_t image, bool needdoc = true);

}  // namespace ulvimaging
