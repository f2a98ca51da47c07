// A second writer for the rotation tests: ulvtest_logwriter <path> <limit>
// <count> <tag>. Starts the log, prints "ready", waits for a line on its
// input, writes <count> error rows "<tag> <n>" and prints "done".
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "ulvlog/ulvlog.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    ulv_log_c* log = nullptr;
    if (!ulvlog_start_ex(&log, "%source;%csvlogpath;%csvlimit", "rot", argv[1], std::atoi(argv[2]))) return 3;
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    long count = std::atol(argv[3]);
    for (long i = 0; i < count; ++i) ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "%s %ld", argv[4], i);
    ulvlog_stop(log);
    std::cout << "done" << std::endl;
    return 0;
}
