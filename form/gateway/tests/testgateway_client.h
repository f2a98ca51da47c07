// Test-side helpers for the test gateway (tests/testgateway.cpp): where it
// is, how to set its answers and what it received.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sandbox.h"

namespace testgw {

inline std::string path(bool eightNames = false) {
    return std::string(ULV_PROGRAM_DIR) + (eightNames ? "/bxtestgw8.cgw" : "/bxtestgw.cgw");
}

// A folder of the sandbox that the gateway reads its config from and writes
// its calls to; ULV_TESTGW_DIR points at it for the sandbox's lifetime.
class Control {
public:
    explicit Control(ulvtest::Sandbox& box) : dir_(box.path("testgw")) {
        ulvtest::writeFile(dir_ + "/config", "");
        box.setEnv("ULV_TESTGW_DIR", dir_);
    }
    // Replaces the config with these key=value lines.
    void configure(const std::vector<std::string>& lines) const {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        ulvtest::writeFile(dir_ + "/config", text);
    }
    // Every call so far, in order.
    std::vector<nlohmann::json> calls() const {
        std::vector<nlohmann::json> out;
        std::string text = ulvtest::readFile(dir_ + "/calls.jsonl");
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            if (end > at) out.push_back(nlohmann::json::parse(text.substr(at, end - at)));
            at = end + 1;
        }
        return out;
    }
    // The calls of one entry point.
    std::vector<nlohmann::json> calls(const std::string& name) const {
        std::vector<nlohmann::json> out;
        for (auto& c : calls())
            if (c["call"] == name) out.push_back(c);
        return out;
    }
    void clearCalls() const { ulvtest::writeFile(dir_ + "/calls.jsonl", ""); }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

}  // namespace testgw
