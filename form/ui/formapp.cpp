#include "formapp.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstdlib>

#include "backgroundcall.h"
#include "bxform/formcore.h"
#include "bxform/settings.h"
#include "bxform/startup.h"
#include "bindingdialogs.h"
#include "mainframe.h"
#include "uikit/startchecks.h"
#include "uikit/startupwarmup.h"

namespace bxformui {

void applyStartupLayout(const bxform::StartupResult& start) {
    QApplication::setLayoutDirection(start.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

int runForm(int argc, char** argv, const std::function<void(CMainFrame&)>& shown) {
    uikit::StartupWarmup warmup(bxform::keys::kClientConfig, bxform::keys::kClient);
    // Without a window system the missing settings are told all the same.
    uikit::checkBeforeQtEnds("bxform", &bxform::CFormStartup::missingConfiguration);
    QApplication app(argc, argv);
    warmup.applicationReady();
    // Every way out waits for the warm-up before the application goes.
    struct JoinFirst {
        uikit::StartupWarmup& warmup;
        ~JoinFirst() { warmup.join(); }
    } joinFirst{warmup};
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 9));
    std::u16string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += u' ';
        commandLine += QString::fromLocal8Bit(argv[i]).toStdU16String();
    }
    const int sms = bxform::CFormStartup::isSmsCommandLine(commandLine) ? 1 : 0;
    QtMessageBoxUi ui;
    QtBindingDialogs dialogs;
    bxform::CFormCore core(ui, &dialogs, sms);
    dialogs.attach(&core);
    bxform::CFormStartup startup(*core.shared);
    bxform::StartupResult start = startup.InitInstance(commandLine, core.resources);
    if (!start.run) {
        if (start.missing.empty()) return 0;  // handed over to the running form
        std::fprintf(stderr, "bxform: %s\n", start.missing.c_str());
        return 1;
    }
    applyStartupLayout(start);
    core.shared->SetSmsMode(sms);
    core.onlineFlag = start.clientMode == bxform::ClientMode::Online ? 1 : 0;
    if (core.bind() != 1) return 0;
    warmup.waitForFontconfig();
    CMainFrame frame(core);
    frame.show();
    frame.ActivateFrame();
    if (start.job == bxform::StartJob::AttachFile)
        frame.AddAttEntry(QString::fromStdU16String(start.file), start.fileTemporary);
    else if (start.job == bxform::StartJob::Resubmit)
        frame.LoadResubmit();
    if (shown) shown(frame);
    const int code = app.exec();
    // A call whose wait was cancelled may still be running in a gateway or
    // a peer's time-out: it gets a bounded moment, then the process ends
    // without running its exit handlers under it.
    if (!CBackgroundCall::waitForAll(std::chrono::seconds(5))) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

}  // namespace bxformui
