/*
 * Runs the test web site as a Python child process and talks to it through files in one folder:
 * answers are written there, the request log is read back.
 */
#include "resetpeer.h"

#include <filesystem>
#include <vector>

#include "sandbox.h"

namespace formtest {

ResetPeer::ResetPeer(const std::string& folder, const std::string& serverPem) : folder_(folder) {
    // The folder must exist before the child is told to use it for its port file.
    std::filesystem::create_directories(folder_);
    const std::string portFile = folder_ + "/port";
    peer_.emplace(std::vector<std::string>{"/usr/bin/python3", std::string(BXFORM_TEST_DIR) + "/resetpeer.py",
                                           "--dir", folder_, "--portfile", portFile, "--pem", serverPem,
                                           "--lifetime", "300"},
                  portFile);
}

void ResetPeer::answer(int status, const std::string& body) const {
    ulvtest::writeFile(folder_ + "/body", body);
    ulvtest::writeFile(folder_ + "/status", std::to_string(status));
}

std::string ResetPeer::requests() const {
    // No log file yet counts as no requests.
    const std::string path = folder_ + "/requests.txt";
    return std::filesystem::exists(path) ? ulvtest::readFile(path) : std::string();
}

}  // namespace formtest
