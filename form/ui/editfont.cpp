/*
 * Picks the edit font by trying two families in order, ignoring letter case, and falls back to the
 * system's fixed font.
 */
#include "editfont.h"

#include <QFontDatabase>
#include <QStringList>

namespace bxformui {

QFont applicationEditFont() {
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"Courier New", "Verdana"})
        if (families.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) return QFont(QString::fromLatin1(name), 10);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(10);
    return f;
}

}  // namespace bxformui
