// viewer: the fax viewer. `viewer FILE` shows a fax, `viewer -p FILE` prints
// it and ends; a second start hands its command line to the running viewer.
#include "uikit/startchecks.h"
#include "viewer/app.h"
#include "viewerapp.h"

int main(int argc, char** argv) {
    // Without a window system the missing settings are told all the same.
    uikit::checkBeforeQtEnds("viewer", [] { return viewer::CImgviewApp::missingConfiguration(); });
    return viewerui::runViewer(argc, argv);
}
