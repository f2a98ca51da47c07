// Window helpers: keeping the calling thread's windows responsive while it
// waits, and finding top-level windows of other programs (the window
// endpoints of w32/window.h).
//
// Contract:
// - pumpmessages(ms) handles the calling thread's waiting window messages,
//   at most one per millisecond, for ms milliseconds; at least one round
//   runs, so a message that waits is handled even with 0. Handlers of the
//   thread's windows run inside it.
// - findtopwindow walks the top-level windows from the most recently
//   registered on, skips those no longer alive, and returns the first whose
//   title begins with title and whose class name begins with classname,
//   both compared without case (ASCII letters) on at most 511 characters; a
//   null criterion is not checked; null when none matches, at once when both
//   are null. Texts are ANSI. A window's title is asked only when a title
//   is wanted.
// - istopwindow: 1 when findtopwindow finds a window, else 0.
// - waitfortopwindow repeats findtopwindow every 100 milliseconds until it
//   finds a window or 60 seconds have passed; the window or null.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

struct hlp_window {
    static void pumpmessages(w32::DWORD ms);
    static w32::HWND findtopwindow(const char* title, const char* classname);
    static int istopwindow(const char* title, const char* classname);
    static w32::HWND waitfortopwindow(const char* title, const char* classname);
};

}  // namespace ulvhlps
