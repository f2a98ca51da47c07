// Runs every test program of the helper library inside one sandbox, so that
// nothing a helper does can reach the real machine.
#include <gtest/gtest.h>

#include <memory>

#include "sandbox.h"

namespace {
class SandboxEnvironment : public ::testing::Environment {
public:
    void SetUp() override { sandbox_ = std::make_unique<ulvtest::Sandbox>(); }
    void TearDown() override { sandbox_.reset(); }

private:
    std::unique_ptr<ulvtest::Sandbox> sandbox_;
};

[[maybe_unused]] ::testing::Environment* const g_sandbox = ::testing::AddGlobalTestEnvironment(new SandboxEnvironment);
}  // namespace
