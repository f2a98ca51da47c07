// Linked into every test program: a test that starts or ends with ULV_ROOT,
// HOME or an XDG folder pointing outside every sandbox fails, and the
// environment is pointed back into the program's sandbox before anything
// else runs, so that no test touches the caller's registry, profile or
// private folders, whether or not it makes a Sandbox of its own.
#include <gtest/gtest.h>

#include "processsandbox.h"

namespace {

class SandboxGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { check("starts"); }
    void OnTestEnd(const ::testing::TestInfo&) override { check("ends"); }

    static void check(const char* when) {
        const std::string outside = ulvtest::variableOutsideSandbox();
        if (outside.empty()) return;
        ulvtest::restoreProcessSandbox();
        ADD_FAILURE() << "The test " << when << " with " << outside
                      << " outside its sandbox; the environment was pointed back into the program's sandbox "
                      << ulvtest::processSandboxDir();
    }
};

[[maybe_unused]] const bool g_guarded = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SandboxGuard);
    return true;
}();

}  // namespace
