// Objects added to a session for the tests.
#pragma once

#include <cstring>

#include "vad32an.h"

namespace qqtest {

// A rectangle-family object (rectangle, highlight, white-out) with a line width.
inline std::uint32_t addrect(std::int16_t session, std::uint16_t type, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom, std::uint16_t page = 0,
                             std::uint16_t width = 1, std::uint32_t rop = ANN_SRCAND) {
    _ann_base_record_struct b{};
    b.type = type;
    b.page = page;
    b.left = left;
    b.top = top;
    b.right = right;
    b.bottom = bottom;
    b.opaque = 1;
    _ann_rect_record_struct r{};
    r.size = sizeof r;
    r.width = width;
    r.dwRop = rop;
    return an_AddRectObj(session, 0, &b, &r);
}

// A note record of the given point size in Liberation Sans bold.
inline _ann_post_record_struct noterecord(std::int32_t points, std::uint16_t textlength) {
    _ann_post_record_struct p{};
    p.size = sizeof p;
    p.word0 = 1;
    p.width = 1;
    p.Border_width = 1;
    p.font.lfHeight = points;
    p.font.lfWeight = 700;
    p.font.lfCharSet = 1;
    p.font.lfQuality = 2;
    std::strcpy(p.font.lfFaceName, "Liberation Sans");
    p.textLength = textlength;
    return p;
}

}  // namespace qqtest
