// Cover-page templates and annotation sessions: a template's records become
// objects of a session, a session's objects become a template. Both sides
// measure note fonts at 204 dpi, so that a note written and read again keeps
// its rectangle.
#include <algorithm>
#include <cstring>
#include <string>

#include "cvrsession.h"
#include "cvrformat.h"
#include "engine.h"
#include "images.h"
#include "names.h"
#include "notefont.h"
#include "ulvimaging/imaging.h"
#include "vad32qq.h"
#include "w32/file.h"
#include "w32/handle.h"

namespace vad32qq {

namespace {

// Maps template records to objects of an annotation session and objects back to records. On
// reading, addcoverrecord picks a helper by the record's kind; the helper decodes the style block,
// takes the common part from basefor, fills the type's own structure and passes both to the
// engine. On writing, coverfile walks the session, coverrecordof reverses that mapping for each
// object, and the encoded records follow a header with their count. Text notes need more than a
// copy of the rectangle: both directions measure the font to convert between the stored position
// and the note's outline, so their arithmetic must change together.
constexpr int note_dpi = 204;
constexpr std::uint32_t grey = 0x007F7F7F;
// RGB quads (blue, green, red, reserved).
constexpr std::uint32_t quad_cyan = 0x0000FFFF;    // blue 255, green 255, red 0
constexpr std::uint32_t quad_yellow = 0x00FFFF00;  // blue 0, green 255, red 255
// Field kind 5 is how coverrecordof tells a bitmap field from text, since both are held as notes.
constexpr std::uint16_t fieldkind_text = 3, fieldkind_bitmap = 5;

std::string cstring(const std::string& s, std::size_t max) {
    const std::size_t n = std::min({s.find('\0'), s.size(), max});
    return s.substr(0, n);
}

void copyname(char (&dst)[32], const std::string& s) {
    std::memset(dst, 0, sizeof dst);
    const std::string n = cstring(s, 31);
    std::memcpy(dst, n.data(), n.size());
}

// strnlen keeps within the buffer when it holds no NUL. An empty string comes out as one NUL, so
// it is stored with length 1, not as absent.
std::string withnul(const char* s, std::size_t max) { return std::string(s, strnlen(s, max)) + '\0'; }

_ann_base_record_struct basefor(const cvr::record& r, std::uint16_t type, std::uint32_t version) {
    _ann_base_record_struct b{};
    b.type = type;
    // Versions below 0x1003 put the object on page 0, whatever the record's page bytes hold.
    b.page = version >= cvr::version_current ? r.page : 0;
    b.left = r.x;
    b.top = r.y;
    b.right = r.x + r.width;
    b.bottom = r.y + r.height;
    b.field.number = r.field;
    copyname(b.field.name, r.name);
    return b;
}

// The height is passed in because callers work in pixels at 204 dpi, while lfHeight holds points
// as a negative number.
notefont fontof(const ann_logfont& lf, int height) {
    notefont f;
    f.face = std::string(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName));
    f.height = height;
    f.weight = lf.lfWeight;
    f.italic = lf.lfItalic != 0;
    return f;
}

std::int16_t addtext(std::int16_t session, std::uint32_t dc, const cvr::record& r, std::uint32_t version,
                     std::int32_t basewidth) {
    const cvr::fontblock fb = cvr::decodefont(r.style);
    _ann_base_record_struct b = basefor(r, ANN_TYPE_POSTIT, version);
    b.field.kind = r.field ? fieldkind_text : 0;
    b.colour = grey;
    b.opaque = 1;
    _ann_post_record_struct p{};
    p.size = sizeof p;
    p.word0 = 1;
    p.width = 1;
    p.Border_width = fb.border ? fb.border : 1;
    p.Just = fb.alignment >= 1 && fb.alignment <= 3 ? fb.alignment : 0;
    p.rotation = static_cast<std::int16_t>(r.rotation);
    p.textLength = static_cast<std::uint16_t>(r.text.size());
    p.textColour = 0;
    // The fill depends only on whether the record has a field number; the colours in the style
    // block are not used.
    p.fillColour = r.field ? quad_cyan : quad_yellow;
    p.dwRop = ANN_SRCAND;
    ann_logfont& lf = p.font;
    std::memcpy(lf.lfFaceName, fb.face.data(), std::min<std::size_t>(fb.face.size(), sizeof lf.lfFaceName - 1));
    lf.lfWidth = fb.width;
    lf.lfWeight = fb.style & cvr::style_bold ? 700 : 400;
    lf.lfItalic = fb.style & cvr::style_italic ? 1 : 0;
    lf.lfUnderline = fb.style & cvr::style_underline ? 1 : 0;
    lf.lfCharSet = 1;
    lf.lfQuality = 2;
    notemetrics m;
    // Looks for the pixel height that matches the stored one (ascent plus internal leading) and
    // fills m, whose ascent and height are needed for the rectangle below.
    const int mid = fitheight(fontof(lf, 0), fb.height, m);
    // Pixels at 204 dpi to points: 34 gives 34 * 72 / 204 = 12, stored as -12. coverrecordof turns
    // -12 back into 34.
    lf.lfHeight = -muldiv(mid, 72, note_dpi);
    const int border = p.Border_width;
    // Width 0 means that the note runs to the right edge of the base page; basewidth is that edge
    // itself, not a width added to x.
    b.right = r.width ? r.x + r.width : basewidth;
    // Height 0 sizes the note from the font: with y 100, border 1, ascent 20 and font height 26,
    // top is 78 and bottom 106.
    if (r.height == 0) {
        b.top = r.y - 1 - border - m.ascent;
        b.bottom = b.top + 1 + border + m.height;
    } else {
        // With y 100, height 40, border 1 and ascent 20 the note spans 78 to 122: the stored
        // height plus 2 on each side. coverrecordof undoes this as 78 + 20 + 1 + 1 = 100 and 44 -
        // 4 = 40.
        b.top = r.y - m.ascent - 1 - border;
        b.bottom = r.y - m.ascent + r.height + 1 + border;
    }
    const std::string text = cstring(r.text, r.text.size());
    return an_AddPostObj(session, dc, &b, &p, text.c_str()) ? 0 : cvr::err_memory;
}

std::int16_t addbitmapfield(std::int16_t session, std::uint32_t dc, const cvr::record& r, std::uint32_t version) {
    _ann_base_record_struct def{};
    _ann_post_record_struct p{};
    an_GetPostDefaultObj(session, &def, &p);
    _ann_base_record_struct b = basefor(r, ANN_TYPE_POSTIT, version);
    b.colour = grey;
    b.opaque = 1;
    b.field.kind = fieldkind_bitmap;
    // Saved before p.font is cleared: the new font keeps only the width and face of the session's
    // default note.
    const ann_logfont deffont = p.font;
    p.size = sizeof p;
    p.word0 = 1;
    p.width = 1;
    p.Border_width = 1;
    // In a bitmap field Just carries a placement, not an alignment; an unknown code reads as 4.
    p.Just = cvr::placement(cvr::decodebitmap(r.style).code);
    p.reserved1 = 0;
    p.font = ann_logfont{};
    p.font.lfHeight = 12;
    p.font.lfWeight = 400;
    p.font.lfCharSet = 1;
    p.font.lfQuality = 2;
    p.font.lfWidth = deffont.lfWidth;
    std::memcpy(p.font.lfFaceName, deffont.lfFaceName, sizeof p.font.lfFaceName);
    p.textColour = 0;
    p.fillColour = quad_cyan;
    p.dwRop = ANN_SRCAND;
    p.rotation = static_cast<std::int16_t>(r.rotation);
    p.textLength = static_cast<std::uint16_t>(r.text.size());
    const std::string text = cstring(r.text, r.text.size());
    return an_AddPostObj(session, dc, &b, &p, text.c_str()) ? 0 : cvr::err_memory;
}

std::int16_t addbitmap(std::int16_t session, std::uint32_t dc, const cvr::record& r, std::uint32_t version) {
    _ann_base_record_struct def{};
    _ann_bmp_record_struct s{};
    an_GetBmpDefaultObj(session, &def, &s);
    _ann_base_record_struct b = basefor(r, ANN_TYPE_BITMAP, version);
    b.colour = 0;
    b.opaque = 0;
    // The two flags are opposites: shown 0 becomes view mode 1, and any other shown value view
    // mode 0.
    b.viewMode = r.shown == 0 ? 1 : 0;
    s.size = sizeof s;
    s.rotation = static_cast<std::int16_t>(cvr::rotationcode(r.rotation));
    s.fitMode = cvr::fitmode(cvr::decodebitmap(r.style).code);
    // Clears any reference that came with the session's default, since the copy below writes only
    // the new text's own bytes and the tail of a longer old one would remain.
    std::memset(s.reference, 0, sizeof s.reference);
    const std::string ref = cstring(r.text, 255);
    std::memcpy(s.reference, ref.data(), ref.size());
    s.dwRop = ANN_SRCAND;
    return an_AddBmpObj(session, dc, &b, &s) ? 0 : cvr::err_memory;
}

std::int16_t addshape(std::int16_t session, std::uint32_t dc, const cvr::record& r, std::uint32_t version) {
    static constexpr std::uint16_t types[] = {0, 0, 0, 0, 0, ANN_TYPE_RECT, ANN_TYPE_HILITE, ANN_TYPE_CIRCLE};
    // Indexed by kind, so only 5, 6 and 7 give a real type and a kind above 7 would read past the
    // array; addcoverrecord passes no others.
    const std::uint16_t type = types[r.kind];
    const cvr::lineblock lb = cvr::decodeline(r.style);
    _ann_base_record_struct b = basefor(r, type, version);
    b.colour = cvr::colourquad(lb.colour);
    b.opaque = type == ANN_TYPE_HILITE ? 0 : 1;
    _ann_rect_record_struct rec{};
    rec.size = sizeof rec;
    rec.width = lb.width;
    rec.filled = type == ANN_TYPE_HILITE ? 1 : 0;
    rec.fillColour = type == ANN_TYPE_HILITE ? cvr::colourquad(lb.fill) : 0;
    rec.dwRop = ANN_SRCAND;
    std::uint32_t obj = 0;
    if (type == ANN_TYPE_CIRCLE) {
        _ann_circ_record_struct c{};
        static_assert(sizeof c == sizeof rec);
        // The circle structure is filled by copying the rectangle's bytes, which relies on both
        // having the same layout; the assertion stops the build if their sizes differ.
        std::memcpy(&c, &rec, sizeof c);
        obj = an_AddCircObj(session, dc, &b, &c);
    } else {
        obj = an_AddRectObj(session, dc, &b, &rec);
    }
    return obj ? 0 : cvr::err_memory;
}

std::int16_t addarrow(std::int16_t session, std::uint32_t dc, const cvr::record& r, std::uint32_t version) {
    const cvr::arrowblock ab = cvr::decodearrow(r.style);
    _ann_base_record_struct b = basefor(r, ANN_TYPE_ARROW, version);
    b.colour = cvr::colourquad(ab.colour);
    b.opaque = 0;
    _ann_arow_record_struct a{};
    a.size = sizeof a;
    a.type = cvr::head(ab.head);
    a.direction = cvr::direction(ab.direction);
    a.width = ab.width;
    a.srDirection = 0;
    a.dwRop = ANN_SRCAND;
    return an_AddArowObj(session, dc, &b, &a) ? 0 : cvr::err_memory;
}

}  // namespace

// One record as an object of the session: 0, -9 for an unknown kind, -30
// when the object could not be added.
std::int16_t addcoverrecord(std::int16_t session, std::uint32_t dc, const cvr::record& r, std::uint32_t version,
                            std::int32_t basewidth) {
    switch (r.kind) {
    case cvr::kind_text: return addtext(session, dc, r, version, basewidth);
    case cvr::kind_bitmap: return r.field ? addbitmapfield(session, dc, r, version) : addbitmap(session, dc, r, version);
    case cvr::kind_arrow: return addarrow(session, dc, r, version);
    case cvr::kind_rectangle:
    case cvr::kind_highlight:
    case cvr::kind_circle: return addshape(session, dc, r, version);
    default: return cvr::err_kind;
    }
}

// One object of a session as a record; false for a type a template does
// not hold (white-out, unknown types) or an object that cannot be read.
bool coverrecordof(std::int16_t session, std::uint32_t object, const _ann_base_record_struct& b, cvr::record& r) {
    r = cvr::record{};
    r.field = b.field.number;
    r.x = static_cast<std::int16_t>(b.left);
    r.y = static_cast<std::int16_t>(b.top);
    r.width = static_cast<std::uint16_t>(b.right - b.left);
    r.height = static_cast<std::uint16_t>(std::max(0, b.bottom - b.top));
    r.page = b.page;
    r.shown = b.viewMode == 1 ? 0 : 1;
    r.name = withnul(b.field.name, sizeof b.field.name);
    switch (b.type) {
    case ANN_TYPE_POSTIT: {
        _ann_post_record_struct p{};
        if (an_GetPostObj(session, object, &p) != 0) return false;
        std::string text(static_cast<std::size_t>(p.textLength) + 2, '\0');
        // The size parameter is a signed 16-bit number, so the cap of 32,767 keeps a long note's
        // buffer size from turning negative.
        an_GetPostStringProperty(session, object, text.data(),
                  static_cast<std::int16_t>(std::min<std::size_t>(text.size(), 0x7FFF)));
        r.text = withnul(text.c_str(), text.size());
        r.rotation = cvr::rotationcode(p.rotation);
        if (b.field.kind == fieldkind_bitmap) {
            r.kind = cvr::kind_bitmap;
            r.style = cvr::encode(cvr::bitmapblock{cvr::placementcode(p.Just)});
            return true;
        }
        r.kind = cvr::kind_text;
        notefont f = fontof(p.font, -muldiv(p.font.lfHeight, note_dpi, 72));
        notemetrics m;
        measure(f, m);
        r.y = static_cast<std::int16_t>(b.top + m.ascent + p.width + p.Border_width);
        // Takes off line width and border at top and bottom. A note too low for them gives 0,
        // which addtext reads as a height to be taken from the font.
        r.height = static_cast<std::uint16_t>(std::max(0, b.bottom - b.top - 2 * (p.width + p.Border_width)));
        cvr::fontblock fb;
        fb.face = f.face;
        fb.height = static_cast<std::uint16_t>(m.ascent + m.internalleading);
        fb.width = static_cast<std::uint16_t>(p.font.lfWidth);
        // Only a weight of exactly 700 counts as bold, so any other weight reads back as 400.
        fb.style = (p.font.lfItalic ? cvr::style_italic : 0) | (p.font.lfWeight == 700 ? cvr::style_bold : 0) |
                   (p.font.lfUnderline ? cvr::style_underline : 0);
        fb.border = p.Border_width;
        fb.alignment = p.Just;
        fb.colour = cvr::colourvalue(b.colour);
        fb.fill = cvr::colourvalue(p.fillColour);
        r.style = cvr::encode(fb);
        return true;
    }
    case ANN_TYPE_BITMAP: {
        _ann_bmp_record_struct s{};
        if (an_GetBmpObj(session, object, &s) != 0) return false;
        r.kind = cvr::kind_bitmap;
        r.rotation = cvr::rotationcode(s.rotation);
        r.style = cvr::encode(cvr::bitmapblock{cvr::fitcode(s.fitMode)});
        r.text = withnul(s.reference, sizeof s.reference);
        return true;
    }
    case ANN_TYPE_ARROW: {
        _ann_arow_record_struct a{};
        if (an_GetArowObj(session, object, &a) != 0) return false;
        r.kind = cvr::kind_arrow;
        r.style = cvr::encode(cvr::arrowblock{cvr::headcode(a.type), a.width, cvr::directioncode(a.direction),
                                              cvr::colourvalue(b.colour)});
        return true;
    }
    case ANN_TYPE_RECT:
    case ANN_TYPE_HILITE:
    case ANN_TYPE_CIRCLE: {
        _ann_rect_record_struct rec{};
        if (b.type == ANN_TYPE_CIRCLE) {
            _ann_circ_record_struct c{};
            if (an_GetCircObj(session, object, &c) != 0) return false;
            // Copied into the rectangle form so that the three shapes share the code below.
            std::memcpy(&rec, &c, sizeof rec);
        } else if (an_GetRectObj(session, object, &rec) != 0) {
            return false;
        }
        r.kind = b.type == ANN_TYPE_RECT ? cvr::kind_rectangle
                 : b.type == ANN_TYPE_HILITE ? cvr::kind_highlight
                                             : cvr::kind_circle;
        // Only a highlight has its fill stored; the others are written with white, which addshape
        // ignores.
        r.style = cvr::encode(cvr::lineblock{rec.width, cvr::colourvalue(b.colour),
                                             b.type == ANN_TYPE_HILITE ? cvr::colourvalue(rec.fillColour)
                                                                       : cvr::white_value});
        return true;
    }
    default: return false;
    }
}

std::string coverfile(std::int16_t session) {
    std::string body;
    std::uint16_t count = 0;
    _ann_base_record_struct b{};
    for (std::uint32_t o = an_GetFirstBase(session, &b); o; o = an_GetNextBase(session, &b)) {
        cvr::record r;
        if (!coverrecordof(session, o, b, r)) continue;
        body += cvr::encode(r);
        ++count;
    }
    // The header is built last because the count is known only after the walk, which leaves out
    // skipped objects; an empty session gives the 26 bytes of the header alone.
    return cvr::header(count) + body;
}

}  // namespace vad32qq
