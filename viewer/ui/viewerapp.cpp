#include "viewerapp.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "clipboardfacts.h"
#include "mainframe.h"
#include "uikit/startupwarmup.h"
#include "ulvimaging/readahead.h"
#include "viewer/app.h"
#include "viewer/commandline.h"
#include "viewer/wire.h"

namespace viewerui {

int runViewer(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    uikit::StartupWarmup warmup(viewer::kClientConfigKey, viewer::kProfileKey);
    QApplication qapp(argc, argv);
    warmup.applicationReady();
    // Every way out waits for the warm-up before the application goes.
    struct JoinFirst {
        uikit::StartupWarmup& warmup;
        ~JoinFirst() { warmup.join(); }
    } joinFirst{warmup};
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
    const viewer::CommandLine line = viewer::parseCommandLine(commandLine);
    // A print with no dialog (also beside a running viewer) shows no window.
    const bool printsHeadless = printer && *printer && line.printAndExit;
    const bool shows = !start.printOnly && !printsHeadless;
    // The page this start shows is read while the windows are made.
    if (shows && !line.printAndExit)
        ulvimaging::readahead(line.path.empty() ? app.programFolder() + "/blank.fax" : line.path);
    if (start.rightToLeft) QApplication::setLayoutDirection(Qt::RightToLeft);
    // The frame's first text is made in attach.
    warmup.waitForFontconfig();
    if (shows) frame.holdHiddenBars();
    frame.holdCommandStates();
    frame.attach(&app);
    if (shows) {
        holdClipboardFacts();  // until the frame's first paint
        frame.show();
    }
    app.OpenCommandLine(&commandLine);
    frame.releaseCommandStates();
    int result = 0;
    if (frame.exitRequested()) {
        // `viewer -p` ends with 0 only when its print was made: not when
        // its file did not open, the print failed or it was cancelled.
        if (line.printAndExit && !frame.printsMade()) result = 1;
    } else {
        result = QApplication::exec();
    }
    // The running viewer keeps the profile; a print beside it leaves it alone.
    if (!start.printOnly) app.ExitInstance();
    return result;
}

}  // namespace viewerui
