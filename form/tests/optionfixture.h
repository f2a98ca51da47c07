// What the option page tests share: a program folder in the sandbox that
// holds the gateway files under their installed names (copies of the test
// gateway), the connection-test stand-in and "cacerts.pem".
#pragma once

#include <filesystem>
#include <string>

#include "sandbox.h"
#include "testgateway_client.h"

namespace formtest {

class ProgramFolder {
public:
    explicit ProgramFolder(ulvtest::Sandbox& box) : dir_(box.path("prog")) {
        std::filesystem::create_directories(dir_);
    }
    // Copies the test gateway as `name` (bxsmtpgw.cgw, bxwsapi.cgw, onx.cgw).
    std::string addGateway(const std::string& name) const {
        const std::string to = dir_ + "/" + name;
        std::filesystem::copy_file(testgw::path(), to, std::filesystem::copy_options::overwrite_existing);
        return to;
    }
    // A file of that name that is no shared object.
    void addBroken(const std::string& name) const { ulvtest::writeFile(dir_ + "/" + name, "not a module\n"); }
    // The connection-test stand-in as bxwsapi.cgw.
    void addTestConnection() const {
        std::filesystem::copy_file(std::string(ULV_TEST_BINARY_DIR) + "/bxtestwsapi.cgw", dir_ + "/bxwsapi.cgw",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

}  // namespace formtest
