// The view cursors: the system shapes Qt has, and small drawn pictures for
// the tools of the module's own cursors.
#include "viewcursors.h"

#include <QPainter>
#include <QPixmap>
#include <array>
#include <optional>

namespace vad32qq {

namespace {

std::int16_t g_class = 0;

struct shape {
    const char* name;       // the module's cursor, null for a system one
    Qt::CursorShape system;  // when name is null
    char glyph;             // the letter drawn beside the cross of a custom one
};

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
    {"CURSOR_TEXT_I_EX", Qt::IBeamCursor, 'I'},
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
    p.end();
    return QCursor(pm, 7, 7);
}

}  // namespace

QCursor viewcursor(std::int16_t mode) {
    if (mode < 0 || mode >= static_cast<std::int16_t>(shapes.size())) mode = 0;
    static std::array<std::optional<QCursor>, 23> made;
    auto& c = made[static_cast<std::size_t>(mode)];
    if (!c) {
        const shape& s = shapes[static_cast<std::size_t>(mode)];
        c = s.name && s.system == Qt::ArrowCursor ? drawn(s.glyph) : QCursor(s.system);
    }
    return *c;
}

const char* cursorname(std::int16_t mode) {
    if (mode < 0 || mode >= static_cast<std::int16_t>(shapes.size())) return "";
    const char* n = shapes[static_cast<std::size_t>(mode)].name;
    return n ? n : "";
}

void setviewclasscursor(std::int16_t mode) { g_class = mode; }
std::int16_t viewclasscursor() { return g_class; }

}  // namespace vad32qq
