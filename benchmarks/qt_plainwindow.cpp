// The floor the start-up benchmarks measure a program against: a plain Qt 6
// program with an empty main window, linked to Qt's widgets and nothing of
// the suite, so that none of the suite's libraries is loaded or started.
// `--empty` shows the window over the screen's available area and stays
// (scripts/bench-viewer-x.sh); without it the window's first paint is timed
// as the programs' are (firstpaint.h) and the program ends.
#include <cstring>

#include "firstpaint.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--empty") == 0) return ulvbench::runEmptyWindow(argc, argv);
    return ulvbench::runBaselineWindow(argc, argv, 900, 700);
}
