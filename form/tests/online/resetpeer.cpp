#include "resetpeer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "sandbox.h"

extern char** environ;

namespace formtest {

ResetPeer::ResetPeer(const std::string& folder, const std::string& serverPem) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    const std::string portFile = folder_ + "/port";
    std::vector<std::string> argv = {"/usr/bin/python3", std::string(BXFORM_TEST_DIR) + "/resetpeer.py", "--dir",
                                     folder_, "--portfile", portFile, "--pem", serverPem, "--lifetime", "300"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        pid_ = -1;
        return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
        if (std::filesystem::exists(portFile)) {
            port_ = std::atoi(ulvtest::readFile(portFile).c_str());
            break;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ResetPeer::~ResetPeer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ResetPeer::answer(int status, const std::string& body) const {
    ulvtest::writeFile(folder_ + "/body", body);
    ulvtest::writeFile(folder_ + "/status", std::to_string(status));
}

std::string ResetPeer::requests() const {
    const std::string path = folder_ + "/requests.txt";
    return std::filesystem::exists(path) ? ulvtest::readFile(path) : std::string();
}

}  // namespace formtest
