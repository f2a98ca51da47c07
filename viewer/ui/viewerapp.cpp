#include "viewerapp.h"

#include <QApplication>
#include <QFontDatabase>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "clipboardfacts.h"
#include "mainframe.h"
#include "viewer/app.h"
#include "viewer/commandline.h"

namespace viewerui {

int runViewer(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    QApplication qapp(argc, argv);
    // The font database (some milliseconds of fontconfig) is read on a
    // thread of its own while the frame, the settings and the resources
    // are made; the frame's first text waits for it there (its functions
    // are thread-safe).
    std::jthread fonts([] { QFontDatabase::families(); });
    CMainFrame frame;
    viewer::CImgviewApp app(frame);
    // With ULV_VIEWER_PRINTER the print shows no dialog (printing.h).
    const char* printer = std::getenv("ULV_VIEWER_PRINTER");
    viewer::StartupResult start = app.InitInstance(commandLine, printer && *printer);
    if (!start.run) {
        if (!start.missing.empty()) std::fprintf(stderr, "viewer: %s\n", start.missing.c_str());
        if (!start.notOpened.empty()) std::fprintf(stderr, "viewer: %s\n", start.notOpened.c_str());
        if (start.handedOver && start.exitCode != 0)
            std::fprintf(stderr, "viewer: the running viewer did not confirm the command line \"%s\"\n",
                         commandLine.c_str());
        return start.exitCode;
    }
    if (start.rightToLeft) QApplication::setLayoutDirection(Qt::RightToLeft);
    frame.attach(&app);
    // A print with no dialog (also beside a running viewer) shows no window.
    const bool printsHeadless = printer && *printer && viewer::parseCommandLine(commandLine).printAndExit;
    if (!start.printOnly && !printsHeadless) {
        holdClipboardFacts();  // until the frame's first paint
        frame.show();
    }
    app.OpenCommandLine(&commandLine);
    int result = 0;
    if (frame.exitRequested()) {
        // `viewer -p` ends with 0 only when its print was made: not when
        // its file did not open, the print failed or it was cancelled.
        if (viewer::parseCommandLine(commandLine).printAndExit && !frame.printsMade()) result = 1;
    } else {
        result = QApplication::exec();
    }
    // The running viewer keeps the profile; a print beside it leaves it alone.
    if (!start.printOnly) app.ExitInstance();
    return result;
}

}  // namespace viewerui
