// Runs a program of the build as a test's child (no shell), calling a pump
// (a window endpoint's dispatch, say) while it runs, so that the test can
// answer what the child sends it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ulvtest {

// The child's exit code; -1 when it did not start or did not end within
// timeoutMs (it is then killed and reaped).
int runProgram(const std::string& program, const std::vector<std::string>& args, const std::function<void()>& pump,
               unsigned timeoutMs = 15000);

}  // namespace ulvtest
