// Shared pieces of the logging tests: a fixed clock, a private folder per
// test, and reading log files back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sandbox.h"
#include "ulvlog/detail.h"
#include "ulvlog/ulvlog.h"
#include "w32/format.h"
#include "w32/process.h"

namespace logtest {

// 14 December 2026, 03:04:05.006.
inline void fixedClock(w32::SYSTEMTIME* t) { *t = w32::SYSTEMTIME{2026, 12, 1, 14, 3, 4, 5, 6}; }

class LogTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_ = std::make_unique<ulvtest::Sandbox>();
        ulvlog::detail::setClock(fixedClock);
    }
    void TearDown() override {
        ulvlog::detail::setClock(nullptr);
        ulvlog::setGeneration(ulvlog::Generation::v203);
        sandbox_.reset();
    }
    std::string path(const std::string& relative) const { return sandbox_->path(relative); }
    std::unique_ptr<ulvtest::Sandbox> sandbox_;
};

inline const std::string kHeader =
    "\xEF\xBB\xBF"
    "Date,Time,Milliseconds,Log Level,Process ID,Thread ID,Event Type,Source,Description\r\n\r\n";

// The row this process and thread write at the fixed clock.
inline std::string expectedRow(const std::string& type, const std::string& source, const std::string& text,
                               int levelColumn = 1) {
    return w32::fmt::format("2026-12-14,03:04:05,006,%d,\"#%08x\",\"#%08x\",\"%s\",\"%s\",\"%s\"\r\n", levelColumn,
                            w32::GetCurrentProcessId(), w32::GetCurrentThreadId(), type.c_str(), source.c_str(),
                            text.c_str());
}

}  // namespace logtest
