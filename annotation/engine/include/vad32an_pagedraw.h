// Drawing the objects of a session's page onto a whole page image a band of
// rows at a time: how burn-in and the command line's renders draw a page.
// Only the rows that hold objects are drawn, and no image larger than a band
// (a million pixels) is made however large the page or its objects are.
#pragma once

#include <cstdint>

class QImage;
struct _ann_base_record_struct;

namespace vad32an {

// Whether an object is burnt into a page: the kinds drawn onto pages, and
// notes that are no template field (a field is a placeholder, not content).
// Burn-in, its print and every black and white page drawing below choose
// their objects by it.
__attribute__((visibility("default"))) bool burntIn(const _ann_base_record_struct& base);

// Draws the objects of the current page of `session` (a session without a
// view window) onto `page`, which stands for the session's client area
// from its (0, 0), every object once in drawing order:
//  - Format_RGB32: in colour mode, straight into the page's rows, every
//    object as a view shows it;
//  - Format_Mono: in monochrome mode (a one-bit target), as burnt in: only
//    the objects burntIn takes, each band through a 32-bit copy of its
//    rows; a pixel left white is white, any other black (the colour table
//    says which index is white).
// Afterwards the session has its own scroll and client size again and the
// objects hold no images. 0 when drawn; 3 for a page of another format or
// larger than 32767 pixels, a session with a window, or an image that
// could not be made (the session's last error is then 2 and the page may
// hold part of the drawing). An object that cannot be drawn for any other
// reason (a stamp whose image is gone) is left out, as on screen.
__attribute__((visibility("default"))) int16_t drawPageObjects(int16_t session, QImage& page);

// A page turned with its objects: drawPageObjects onto `page` unturned (the
// session's environment unturned too), then the page turned clockwise by
// `turn` degrees (0, 90, 180, 270) as the kit turns a page it shows. Every
// turned page is drawn so (burn-in, the command line's render), pixel for
// pixel alike. Results as drawPageObjects'; 3 also for another turn, and
// for a turned page that could not be made (last error 2; `page` then
// holds the unturned drawing).
__attribute__((visibility("default"))) int16_t drawTurnedPageObjects(int16_t session, QImage& page, int turn);

}  // namespace vad32an
