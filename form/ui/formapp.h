// The bxform program's run: start-up checks, the binding, then the window
// until it closes. The program's main and the start-up benchmark share it.
#pragma once

#include <functional>

namespace bxformui {

class CMainFrame;

// argc/argv as main's; `shown` runs once the window is shown (before the
// event loop). Returns the process's exit code.
int runForm(int argc, char** argv, const std::function<void(CMainFrame&)>& shown = {});

}  // namespace bxformui
