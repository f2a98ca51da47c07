// What the view annotation operations and the annotation clipboard share:
// the view a call names with the session of its image, and the view
// window's device context around an engine call that may draw.
#pragma once

#include <cstdint>

#include "viewmodel.h"
#include "viewwidget.h"

namespace vad32qq::ops {

struct target {
    view* v = nullptr;          // null: not a view 0..29 in use
    std::int16_t session = -1;  // negative: the image has no annotations
};

// The view `index` and its session; `v` stays null for a bad view.
target resolve(std::int16_t index);

// Calls `call(dc)` with a device context of the view window, released after.
template <typename F>
auto withdc(const view& v, F call) {
    const std::uint32_t dc = viewDC(v);
    auto r = call(dc);
    releaseViewDC(v, dc);
    return r;
}

// Deletes the selection one object at a time, reading the next selected
// object before each deletion: the last deletion's result, 0 when nothing
// was selected.
std::int16_t deleteselection(std::int16_t session, std::uint32_t dc);

}  // namespace vad32qq::ops
