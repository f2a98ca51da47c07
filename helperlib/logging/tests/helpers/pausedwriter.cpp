// A writer held at one point of the rotation agreement, for the rotation
// tests: ulvtest_pausedwriter <path> <limit> <tag> <point>. Starts the log,
// prints "ready", writes one error row "<tag>"; when it reaches <point> it
// prints "paused" and waits for a line on its input; then prints "done".
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <string>

#include "ulvlog/detail.h"
#include "ulvlog/ulvlog.h"

namespace {
const char* g_point = nullptr;

void holdAt(const char* point) {
    if (std::strcmp(point, g_point) != 0) return;
    std::cout << "paused" << std::endl;
    std::string go;
    std::getline(std::cin, go);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    g_point = argv[4];
    ulv_log_c* log = nullptr;
    if (!ulvlog_start_ex(&log, "%source;%csvlogpath;%csvlimit", "rot", argv[1], std::atoi(argv[2]))) return 3;
    ulvlog::detail::setPause(holdAt);
    std::cout << "ready" << std::endl;
    int ok = ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "%s", argv[3]);
    ulvlog_stop(log);
    std::cout << "done" << std::endl;
    return ok == 1 ? 0 : 4;
}
