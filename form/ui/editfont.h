// The application's edit font.
#pragma once

#include <QFont>

namespace bxformui {

// 10-point "Courier New", else "Verdana", else the default fixed font (the
// body and the signature use it).
QFont applicationEditFont();

}  // namespace bxformui
