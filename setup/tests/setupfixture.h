// What the installation helpers' tests share: one sandbox per test program
// (ULV_ROOT and the user folders), a clean registry and share root per
// test, the module log's texts, and small registry and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox.h"

namespace setuptest {

class SetupTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The log texts written since SetUp.
    std::vector<std::string> logs;
    bool logged(const std::string& text) const;
    // The fax server's share folder of a server (created) and a file in it.
    std::string share(const std::string& server, const std::string& name = "bxserver$");
    void touch(const std::string& path, const std::string& bytes = "");
    static std::string root();
};

// HKLM values (UTF-8 in and out); "" / false when missing.
std::string getstring(const std::string& key, const std::string& value);
bool hasvalue(const std::string& key, const std::string& value);
bool haskey(const std::string& key);
unsigned getdword(const std::string& key, const std::string& value, unsigned missing = 0xFFFFFFFFu);
void setstring(const std::string& key, const std::string& value, const std::string& text);
void setdword(const std::string& key, const std::string& value, unsigned number);

// Runs a program with arguments (no shell) and stdin text; exit code,
// stdout and stderr. Bounded by 60 s.
struct run_result {
    int code = -1;
    std::string out, err;
};
run_result run(const std::vector<std::string>& argv, const std::string& input = "");
std::string host();  // the built bxsetuphost

}  // namespace setuptest
