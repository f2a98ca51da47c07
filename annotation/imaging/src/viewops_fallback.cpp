// Weak stand-ins for the view table, so that the annotation operations link
// and run over a table filled by hand until the view model's own
// definitions (which take precedence) are linked in.
#include "images.h"
#include "vad32qq/host.h"
#include "vad32qq/view.h"
#include "viewmodel.h"

namespace vad32qq {

__attribute__((weak)) std::array<view, view_slots>& views() {
    static std::array<view, view_slots> table;
    return table;
}

__attribute__((weak)) view* viewAt(std::int16_t index) {
    if (index < 0 || index >= view_slots) return nullptr;
    view& v = views()[static_cast<std::size_t>(index)];
    return v.inuse ? &v : nullptr;
}

__attribute__((weak)) void notify(const view& v, std::uint32_t message, std::uintptr_t wparam,
                                  std::intptr_t lparam) {
    if (v.owner) host().post(v.owner, message, wparam, lparam);
}

__attribute__((weak)) std::int16_t sessionOf(const view& v) {
    const image* im = find(v.image);
    return im && im->marker == QQ_ANNOTATED_MARKER ? im->session : std::int16_t{-1};
}

}  // namespace vad32qq

extern "C" __attribute__((weak, visibility("default"))) std::int16_t qq_ViewSetMode(std::int16_t index,
                                                                                     std::int16_t mode) {
    vad32qq::view* named = vad32qq::viewAt(index);
    if (!named) return -1;
    const std::int16_t before = named->mode;
    if (mode < 0 || mode >= QQ_MODE_COUNT) mode = QQ_MODE_SELECT_VIEW;
    for (vad32qq::view& v : vad32qq::views())
        if (v.inuse) v.mode = mode;
    return before;
}
