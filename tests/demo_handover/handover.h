// What the two sides of the hand-over agree on: the running instance's window
// class and the WM_COPYDATA that carries a second instance's command line
// (ANSI text with its terminating zero).
#pragma once

#include "w32/types.h"

namespace demo {
inline constexpr const char16_t* kViewerClass = u"BrevonixViewer";
inline constexpr w32::ULONG_PTR kCommandLineData = 0x21382419;
}  // namespace demo
