#include "viewerapp.h"

#include <QApplication>

#include <cstdio>
#include <string>

#include "mainframe.h"
#include "viewer/app.h"

namespace viewerui {

int runViewer(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    QApplication qapp(argc, argv);
    CMainFrame frame;
    viewer::CImgviewApp app(frame);
    viewer::StartupResult start = app.InitInstance(commandLine);
    if (!start.run) {
        if (!start.missing.empty()) std::fprintf(stderr, "viewer: %s\n", start.missing.c_str());
        return start.exitCode;
    }
    if (start.rightToLeft) QApplication::setLayoutDirection(Qt::RightToLeft);
    frame.attach(&app);
    frame.show();
    app.OpenCommandLine(&commandLine);
    int result = 0;
    if (!frame.exitRequested()) result = QApplication::exec();
    // `viewer -p` whose print failed ends with 1, not as if it had printed.
    if (frame.exitRequested() && frame.printFailed()) result = 1;
    app.ExitInstance();
    return result;
}

}  // namespace viewerui
