// The view cursors: the system shapes Qt has, and the module's own cursor
// pictures from vad32qqres.res (a drawn stand-in when the module lacks one).
#include "viewcursors.h"

#include <dlfcn.h>

#include <QPainter>
#include <QPixmap>
#include <array>
#include <optional>
#include <string>

#include "ulvhlps/resource.h"

namespace vad32qq {

namespace {

// Gives a tool mode its cursor by looking the mode up in a table of 23 rows and keeping the built
// QCursor for later calls. A row without a name becomes a Qt system shape. A named row goes by its
// letter: the letter gives an icon number, the number a picture from the resource file beside this
// library, and failing that a cross is drawn with the letter next to it. The class cursor mode is
// kept here as a bare number, with no range check when it is set.
std::int16_t g_class = 0;

struct shape {
    const char* name;       // the module's cursor, null for a system one
    Qt::CursorShape system;  // when name is null
    char glyph;             // the letter drawn beside the cross of a custom one
};

// The icon numbers of the module's cursors, in the order of their letters.
int iconof(char glyph) {
    // The position in this string is the number: 'S' at 0 gives 2001, 'H' at 2 gives 2003, 'W' at
    // 13 gives 2014. An unlisted letter gives 0.
    static const std::string order = "SMHZPLBTAFIORW";
    const auto at = order.find(glyph);
    return at == std::string::npos ? 0 : 2001 + static_cast<int>(at);
}

const ulvhlps::res::resourcemodule& resources() {
    // Filled once, on first use. A failed load leaves an empty module that is kept as well, so the
    // file is not tried again.
    static ulvhlps::res::resourcemodule module = [] {
        ulvhlps::res::resourcemodule m;
        Dl_info info{};
        // The address of a function in this binary makes dladdr report the path of this library,
        // whatever the working directory is.
        if (dladdr(reinterpret_cast<void*>(&iconof), &info) && info.dli_fname) {
            std::string path = info.dli_fname;
            const auto slash = path.rfind('/');
            // "/opt/a/lib.so" becomes "/opt/a/vad32qqres.res"; a path without a slash becomes
            // "./vad32qqres.res".
            path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/vad32qqres.res";
            ulvhlps::res::parseerror err;
            if (!ulvhlps::res::parsefile(path, false, m, err)) m = {};
        }
        return m;
    }();
    return module;
}

// Indexed by tool mode, so the order of the rows matters. Named rows must keep Qt::ArrowCursor,
// because viewcursor() draws a custom cursor only for that combination.
constexpr std::array<shape, 23> shapes{{
    {nullptr, Qt::ArrowCursor, 0},
    {"CURSOR_SELECT_EX", Qt::ArrowCursor, 'S'},
    {"CURSOR_MOVE", Qt::ArrowCursor, 'M'},
    {"CURSOR_HAND_EX", Qt::ArrowCursor, 'H'},
    {"CURSOR_MAGNIFY", Qt::ArrowCursor, 'Z'},
    {"CURSOR_PICK_EX", Qt::ArrowCursor, 'P'},
    {nullptr, Qt::ArrowCursor, 0},
    {"CURSOR_HIGHLITE_EX", Qt::ArrowCursor, 'L'},
    {"CURSOR_STAMP_EX", Qt::ArrowCursor, 'B'},
    {"CURSOR_TEXT_EX", Qt::ArrowCursor, 'T'},
    {nullptr, Qt::ArrowCursor, 0},
    {"CURSOR_SLINE_EX", Qt::ArrowCursor, 'A'},
    {"CURSOR_COVERPG", Qt::ArrowCursor, 'F'},
    {"CURSOR_TEXT_I_EX", Qt::ArrowCursor, 'I'},
    {"CURSOR_CIRC_EX", Qt::ArrowCursor, 'O'},
    {"CURSOR_RECT_EX", Qt::ArrowCursor, 'R'},
    {"CURSOR_WHITEOUT_EX", Qt::ArrowCursor, 'W'},
    {nullptr, Qt::SizeFDiagCursor, 0},
    {nullptr, Qt::SizeBDiagCursor, 0},
    {nullptr, Qt::SizeVerCursor, 0},
    {nullptr, Qt::SizeHorCursor, 0},
    {nullptr, Qt::ArrowCursor, 0},
    {"CURSOR_SELECT_EX", Qt::ArrowCursor, 'S'},
}};

QCursor drawn(char glyph) {
    const auto& icons = resources().icons;
    if (const auto it = icons.find(static_cast<std::uint16_t>(iconof(glyph))); it != icons.end()) {
        const QPixmap picture(QString::fromStdString(it->second.path));
        // The hot spot 7,7 is the same as for the drawn cursor, whose two lines cross at that
        // point.
        if (!picture.isNull()) return QCursor(picture, 7, 7);
    }
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(0, 7, 14, 7);
    p.drawLine(7, 0, 7, 14);
    QFont f = p.font();
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(12, 12, 18, 18), Qt::AlignCenter, QString(QChar(glyph)));
    // The painter has to let go of the pixmap before the cursor is made from it.
    p.end();
    return QCursor(pm, 7, 7);
}

}  // namespace

QCursor viewcursor(std::int16_t mode) {
    if (mode < 0 || mode >= static_cast<std::int16_t>(shapes.size())) mode = 0;
    // One slot per row of shapes; both sizes must change together.
    static std::array<std::optional<QCursor>, 23> made;
    auto& c = made[static_cast<std::size_t>(mode)];
    if (!c) {
        const shape& s = shapes[static_cast<std::size_t>(mode)];
        c = s.name && s.system == Qt::ArrowCursor ? drawn(s.glyph) : QCursor(s.system);
    }
    return *c;
}

// Unlike viewcursor(), a mode out of range is not taken as mode 0 but answers "".
const char* cursorname(std::int16_t mode) {
    if (mode < 0 || mode >= static_cast<std::int16_t>(shapes.size())) return "";
    const char* n = shapes[static_cast<std::size_t>(mode)].name;
    return n ? n : "";
}

void setviewclasscursor(std::int16_t mode) { g_class = mode; }
std::int16_t viewclasscursor() { return g_class; }

}  // namespace vad32qq
