// Start-up benchmark helper: runs the viewer exactly as the program does and,
// once the page's first paint in the kit's view has finished, prints the
// wall clock and ends (firstpaint.h). `--baseline` measures an empty Qt main
// window the same way. scripts/bench-viewer-start.sh starts it.
// `--empty` shows an empty Qt main window and stays (scripts/bench-viewer-x.sh).
#include <QCoreApplication>
#include <QLatin1String>

#include <cstring>

#include "firstpaint.h"
#include "viewerapp.h"

namespace {

bool g_baseline = false;

void watch() {
    if (g_baseline) return;
    qApp->installEventFilter(new ulvbench::FirstPaintWatch(
        [](QWidget* w) { return w->objectName() == QLatin1String("QQ_IMGVIEW"); }, true, qApp));
}
Q_COREAPP_STARTUP_FUNCTION(watch)

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--empty") == 0) {
        g_baseline = true;
        return ulvbench::runEmptyWindow(argc, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], "--baseline") == 0) {
        g_baseline = true;
        return ulvbench::runBaselineWindow(argc, argv, 900, 700);
    }
    return viewerui::runViewer(argc, argv);
}
