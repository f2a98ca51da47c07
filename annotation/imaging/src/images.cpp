// Per-image state beside the kit's slots.
#include "images.h"

#include "vad32qq.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"

namespace vad32qq {

namespace {

// One table per thread, like the kit's: a handle has meaning on the thread that took it.
thread_local std::array<image, max_images> t_images;

bool valid(std::int16_t h) { return h >= 0 && h < max_images; }

}  // namespace

void setlasterror(std::int32_t code) { qq_SetLastError(code); }

image* find(std::int16_t h) {
    // The range test comes first because it guards the index. A record whose kit slot has been
    // freed counts as absent even if it is still marked in use.
    if (!valid(h) || !t_images[h].inuse || !ulvimaging::slotinuse(h)) return nullptr;
    return &t_images[h];
}

image* annotated(std::int16_t h) {
    image* im = find(h);
    if (!im) {
        // A slot of the kit's table that this layer did not open.
        setlasterror(valid(h) && ulvimaging::slotinuse(h) ? err_marker : err_handle);
        return nullptr;
    }
    if (im->marker != QQ_ANNOTATED_MARKER) {
        setlasterror(err_marker);
        return nullptr;
    }
    return im;
}

std::int16_t take() {
    const std::int16_t h = ulvimaging::reserveslot(highest_handle);
    if (h < 0 || !valid(h)) {
        // A slot beyond this table is given back, else it would stay reserved with no record to
        // release it by.
        if (h >= 0) ulvimaging::releaseslot(h);
        setlasterror(err_nohandle);
        return -1;
    }
    // Cleared before use, so that no session or marker of an earlier image shows through.
    t_images[h] = image{};
    t_images[h].inuse = true;
    return h;
}

void release(std::int16_t h) {
    if (!valid(h)) return;
    t_images[h] = image{};
    ulvimaging::releaseslot(h);
}

// Ask with a real session: -1 would match any other open record that has none yet.
bool sessionshared(std::int16_t h, std::int16_t session) {
    for (int i = 0; i < max_images; ++i)
        if (i != h && t_images[i].inuse && t_images[i].session == session) return true;
    return false;
}

// When several handles share the session, the lowest one is returned.
std::int16_t imageofsession(std::int16_t session) {
    for (int i = 0; i < max_images; ++i)
        if (t_images[i].inuse && t_images[i].session == session) return static_cast<std::int16_t>(i);
    return -1;
}

}  // namespace vad32qq
