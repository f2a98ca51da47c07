// Whether a display answers: the programs that show windows only when one
// is present ask this before they make a QApplication, since Qt ends the
// process when the display it was told about does not answer.
#pragma once

namespace uikit {

// True when $WAYLAND_DISPLAY's socket or the local X display's socket
// accepts a connection, or $DISPLAY names a remote X server (left to Qt).
bool displayAnswers();

}  // namespace uikit
