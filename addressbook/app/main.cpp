// bxbook: the address book program. Its whole window is the modal phone
// book sheet; in picker mode (-parenthwnd:<window>) the chosen contacts go to
// the message form when the sheet closes.
#include <QApplication>
#include <QFont>

#include "bxbookapp.h"
#include "uikit/startchecks.h"
#include "w32/folders.h"
#include "w32/process.h"
#include "w32/text.h"

int main(int argc, char** argv) {
    // Without a window system the missing settings are told all the same.
    uikit::checkBeforeQtEnds("bxbook", &bxbookui::CBxformApp::missingConfiguration);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevonix Client"));
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 9));
    std::u16string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += u' ';
        commandLine += QString::fromLocal8Bit(argv[i]).toStdU16String();
    }
    const std::u16string program = w32::text::utf8ToUtf16(w32::folders::programFolder() + "/bxbook");
    bxbookui::CBxformApp bxbook;
    return bxbook.InitInstance(commandLine, program);
}
