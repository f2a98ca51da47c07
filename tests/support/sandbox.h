// A private sandbox for one test: a fresh temporary folder that ULV_ROOT,
// HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR point into (TMPDIR,
// XDG_CACHE_HOME, XDG_STATE_HOME and ULV_VIEWER_PRINTER unset), so that
// nothing touches the real machine. The environment is restored and the
// folder removed when the sandbox ends. Child processes inherit it. Outside
// any, a test runs in its program's sandbox (processsandbox.h).
#pragma once

#include <map>
#include <optional>
#include <string>

namespace ulvtest {

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& dir() const { return dir_; }
    // dir() + "/" + relative
    std::string path(const std::string& relative) const;
    // Sets (or with nullopt unsets) a variable for the sandbox's lifetime.
    void setEnv(const std::string& name, std::optional<std::string> value);

private:
    std::string dir_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// Writes bytes to a file (creating folders); returns false on failure.
bool writeFile(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when missing.
std::string readFile(const std::string& path);
// The path of a test helper program built beside the tests.
std::string helperProgram(const std::string& name);

}  // namespace ulvtest
