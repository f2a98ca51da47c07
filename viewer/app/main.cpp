// viewer: the fax viewer. `viewer FILE` shows a fax, `viewer -p FILE` prints
// it and ends; a second start hands its command line to the running viewer.
#include "viewerapp.h"

int main(int argc, char** argv) { return viewerui::runViewer(argc, argv); }
