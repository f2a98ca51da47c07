// bxform: the message form. Start-up decisions and the gateway binding come
// from the core; the window shows the message until it is sent or closed.
#include <QApplication>
#include <QFont>

#include "bxform/formcore.h"
#include "bxform/startup.h"
#include "bindingdialogs.h"
#include "mainframe.h"

// Joins the arguments into one UTF-16 command line, which decides the SMS mode and the start job,
// then binds the gateway and opens the window. A start that declines to run, or a bind() result
// other than 1, ends with exit status 0 before any window exists.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 9));
    std::u16string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += u' ';
        commandLine += QString::fromLocal8Bit(argv[i]).toStdU16String();
    }
    const int sms = bxform::CFormStartup::isSmsCommandLine(commandLine) ? 1 : 0;
    bxformui::QtMessageBoxUi ui;
    bxformui::QtBindingDialogs dialogs;
    bxform::CFormCore core(ui, &dialogs, sms);
    // The core takes the dialogs' address and the dialogs need the core, so this second link waits
    // until both exist.
    dialogs.attach(&core);
    bxform::CFormStartup startup(*core.shared);
    bxform::StartupResult start = startup.InitInstance(commandLine, core.resources);
    if (!start.run) return 0;
    core.shared->SetSmsMode(sms);
    core.onlineFlag = start.clientMode == bxform::ClientMode::Online ? 1 : 0;
    if (core.bind() != 1) return 0;
    // Declared after core, so it is destroyed first.
    bxformui::CMainFrame frame(core);
    if (start.job == bxform::StartJob::AttachFile)
        frame.AddAttEntry(QString::fromStdU16String(start.file), start.fileTemporary);
    frame.show();
    frame.raise();
    frame.activateWindow();
    return app.exec();
}
