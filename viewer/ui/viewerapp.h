// The viewer program: the Qt application, the core's start-up, the main
// frame and the command line, then the event loop.
#pragma once

namespace viewerui {

int runViewer(int argc, char** argv);

}  // namespace viewerui
