// annotatefax FAX OUT.ano: writes an annotation file for the fax with a few
// objects on its first page (a highlight, a rectangle, an arrow and a
// note), for the screenshots of an annotated fax. Exit 0 when written.
#include <cstdio>
#include <cstring>
#include <string>

#include "vad32an.h"
#include "vad32qq.h"

namespace {

// Zeroes the whole record before filling it, so fields not named here go to the kit as 0. The
// edges are stored as given, not sorted, which the arrow relies on.
_ann_base_record_struct base(std::uint16_t type, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                             std::uint32_t colour) {
    _ann_base_record_struct o{};
    o.type = type;
    o.left = l;
    o.top = t;
    o.right = r;
    o.bottom = b;
    o.colour = colour;
    o.opaque = 1;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: annotatefax FAX OUT.ano\n");
        return 2;
    }
    // The zeroed buffer and the copy of at most size - 1 bytes keep the name terminated; a longer
    // path is cut.
    char name[QQ_NAME_BUFFER] = {};
    std::strncpy(name, argv[1], sizeof name - 1);
    const std::int16_t image = qq_AnnOpenFile(0, name, 0, 2);
    if (image < 0) {
        std::fprintf(stderr, "annotatefax: cannot open %s\n", argv[1]);
        return 1;
    }
    const std::int16_t session = qq_AnnGetHandle(image);
    // Once one step fails, the && chain skips the remaining adds and the save, so an incomplete
    // set of objects is not saved.
    bool ok = true;

    _ann_base_record_struct hb = base(ANN_TYPE_HILITE, 150, 330, 1500, 420, 0);
    _ann_rect_record_struct hilite{};
    hilite.size = sizeof hilite;
    hilite.width = 1;
    hilite.filled = 1;
    hilite.fillColour = 0xFFC2FF;  // blue, green, red bytes: 255, 194, 255
    hilite.dwRop = ANN_SRCAND;
    ok = ok && an_AddRectObj(session, 0, &hb, &hilite) != 0;

    _ann_base_record_struct rb = base(ANN_TYPE_RECT, 120, 700, 1000, 1100, 0x0000FF);
    _ann_rect_record_struct rect{};
    rect.size = sizeof rect;
    rect.width = 6;
    rect.dwRop = ANN_SRCAND;
    ok = ok && an_AddRectObj(session, 0, &rb, &rect) != 0;

    // Here left 1500 exceeds right 1050 and top 1300 exceeds bottom 950: the pairs are the two
    // ends of a line, and sorting them would lose its direction.
    _ann_base_record_struct ab = base(ANN_TYPE_ARROW, 1500, 1300, 1050, 950, 0xFF0000);
    ab.opaque = 0;
    _ann_arow_record_struct arrow{};
    arrow.size = sizeof arrow;
    arrow.type = 1;
    arrow.width = 8;
    arrow.direction = -12;
    arrow.dwRop = ANN_SRCAND;
    ok = ok && an_AddArowObj(session, 0, &ab, &arrow) != 0;

    const char text[] = "Please sign and fax back by Friday.";
    _ann_base_record_struct nb = base(ANN_TYPE_POSTIT, 1100, 1400, 1650, 1700, 0);
    _ann_post_record_struct note{};
    // The size counts the text after a fixed 108 bytes, without its terminating zero: 35
    // characters give 108 + 36 - 1 = 143, and textLength below must agree with 35.
    note.size = static_cast<std::uint16_t>(108 + sizeof text - 1);
    note.word0 = 1;
    note.width = 1;
    note.Border_width = 5;
    note.font.lfHeight = 12;
    note.font.lfWeight = 400;
    note.font.lfQuality = 2;
    note.font.lfPitchAndFamily = 2;
    std::strcpy(note.font.lfFaceName, "DejaVu Sans");
    note.fillColour = 0xFFFF00;  // yellow
    note.dwRop = ANN_SRCAND;
    note.textLength = static_cast<std::uint16_t>(sizeof text - 1);
    ok = ok && an_AddPostObj(session, 0, &nb, &note, text) != 0;

    // Success is 0 here, while the add calls above report it as nonzero. The close that follows
    // runs on failure too.
    ok = ok && qq_AnnSaveImage(image, argv[2], 34) == 0;
    qq_AnnCloseFile(image, 0);
    if (!ok) std::fprintf(stderr, "annotatefax: the annotation file could not be written\n");
    return ok ? 0 : 1;
}
