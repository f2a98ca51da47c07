// Linked into every test program, corpus replay and benchmark: the program
// enters its sandbox before any other static object of it is built, so that
// even a test's first call reaches no real settings.
#include "processsandbox.h"

namespace {
__attribute__((constructor(101))) void enterSandboxFirst() { ulvtest::enterProcessSandbox(); }
}  // namespace
