// Test helper: posts WM_CLOSE to a window of the suite (as its own user):
// printcapture_postclose <window id>. Exit 0 when posted.
#include <cstdlib>

#include "w32/window.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    return w32::PostMessageW(w32::hwndFromId(std::atoi(argv[1])), w32::WM_CLOSE, 0, 0) ? 0 : 1;
}
