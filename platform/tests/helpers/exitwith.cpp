// A child program for the process tests. It reports what it was given and
// exits with the code it is asked for.
//
//   --exit=N     exit code (default 0)
//   --sleep=MS   sleep before exiting
//   --cwd        report the current folder
//   --env=NAME   report a variable
//   --cmdline    report GetCommandLineA()
//
// The report goes to the file named by ULVTEST_OUT (else to stdout): one
// "argN=..." line per argument from argv[0], the requested lines, then "end".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "w32/process.h"

int main(int argc, char** argv) {
    int code = 0;
    long sleepMs = 0;
    std::string report;
    for (int i = 0; i < argc; ++i) report += "arg" + std::to_string(i) + "=" + argv[i] + "\n";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--exit=", 0) == 0) code = std::atoi(a.c_str() + 7);
        else if (a.rfind("--sleep=", 0) == 0) sleepMs = std::atol(a.c_str() + 8);
        else if (a == "--cwd") report += "cwd=" + std::filesystem::current_path().string() + "\n";
        else if (a.rfind("--env=", 0) == 0) {
            const char* v = std::getenv(a.c_str() + 6);
            report += "env=" + std::string(v ? v : "(unset)") + "\n";
        } else if (a == "--cmdline") {
            report += std::string("cmdline=") + w32::GetCommandLineA() + "\n";
        }
    }
    report += "end\n";
    const char* out = std::getenv("ULVTEST_OUT");
    if (out && *out) {
        const std::string tmp = std::string(out) + ".part";
        if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
            std::fwrite(report.data(), 1, report.size(), f);
            std::fclose(f);
            std::rename(tmp.c_str(), out);  // the reader sees all of it or nothing
        }
    } else {
        std::fwrite(report.data(), 1, report.size(), stdout);
    }
    if (sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    return code;
}
