// The bxform program's run: start-up checks, the binding, then the window
// until it closes. The program's main and the start-up benchmark share it.
#pragma once

#include <functional>

namespace bxform {
struct StartupResult;
}

namespace bxformui {

class CMainFrame;

// What the start-up decided for the whole application, applied before any
// window is made: the right-to-left layout of the Arabic language.
void applyStartupLayout(const bxform::StartupResult& start);

// argc/argv as main's; `shown` runs once the window is shown (before the
// event loop). Returns the process's exit code.
int runForm(int argc, char** argv, const std::function<void(CMainFrame&)>& shown = {});

}  // namespace bxformui
