// Start-up benchmark helper: runs bxform exactly as the program does and,
// once the window's first paint has finished, prints the wall clock and
// ends (benchmarks/firstpaint.h). The script scripts/bench-form-start.sh
// starts it.
#include <QApplication>

#include <cstring>

#include "firstpaint.h"
#include "formapp.h"
#include "mainframe.h"

int main(int argc, char** argv) {
    // The baseline: an empty Qt main window, measured the same way.
    if (argc > 1 && std::strcmp(argv[1], "--baseline") == 0) return ulvbench::runBaselineWindow(argc, argv, 520, 350);
    return bxformui::runForm(argc, argv, [](bxformui::CMainFrame& frame) {
        QWidget* window = &frame;
        qApp->installEventFilter(
            new ulvbench::FirstPaintWatch([window](QWidget* w) { return w->window() == window; }, false, window));
    });
}
