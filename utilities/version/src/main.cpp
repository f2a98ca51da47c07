// ulv_ver: shows the installed versions of the suite's products, one after
// the other, in a version box when a display is present and as a printed
// report otherwise. Always ends with 0.
#include <QApplication>

#include "uikit/display.h"
#include "ulvver/options.h"
#include "ulvver/product.h"
#include "versionbox.h"
#include "w32/process.h"

int main(int argc, char** argv) {
    const auto options = ulvver::parseOptions(w32::GetCommandLineA());
    const auto reports = ulvver::collectReports(options);
    if (reports.empty()) return 0;
    if (uikit::displayAnswers()) {
        // The owner named by -parenthwnd is a window id of the suite's
        // message channel, which a Qt dialog cannot take as its parent; the
        // boxes are shown on their own.
        QApplication app(argc, argv);
        for (const auto& report : reports) ulvver::VersionBox(report).exec();
        return 0;
    }
    bool first = true;
    for (const auto& report : reports) {
        std::fputs(first ? "" : "\n", stdout);
        std::fputs(ulvver::printedReport(report).c_str(), stdout);
        first = false;
    }
    return 0;
}
