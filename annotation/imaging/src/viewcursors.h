// The view class cursor: one of 23 per tool mode, shared by every view.
#pragma once

#include <QCursor>
#include <cstdint>

namespace vad32qq {

// The cursor of a tool mode (0..22); the custom ones are made on first use.
QCursor viewcursor(std::int16_t mode);
// The resource name of a mode's custom cursor, "" for a system cursor.
const char* cursorname(std::int16_t mode);
void setviewclasscursor(std::int16_t mode);
std::int16_t viewclasscursor();

}  // namespace vad32qq
