/*
 * Redirects the environment into a fresh folder for one test and undoes it at the end, with small
 * file helpers beside it. The constructor makes the folders first and then sends each variable
 * through setEnv, which keeps the old value for the destructor to put back.
 */
#include "sandbox.h"

#include "processsandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ulvtest {

namespace fs = std::filesystem;

Sandbox::Sandbox() {
    std::string tmpl = (fs::temp_directory_path() / "ulvtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    makeSandboxFolders(dir_);
    for (auto& [name, value] : sandboxVariables(dir_)) setEnv(name, std::move(value));
    // Reads the list as it still stands, so a nested Sandbox adds its folder after the outer ones
    // and both count as inside.
    setEnv(kSandboxList, sandboxListWith(dir_));
}

Sandbox::~Sandbox() {
    for (auto& [name, value] : saved_) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::string Sandbox::path(const std::string& relative) const { return dir_ + "/" + relative; }

void Sandbox::setEnv(const std::string& name, std::optional<std::string> value) {
    // Only the first change of a name is saved: set twice, it still returns to its value from
    // before the sandbox.
    if (!saved_.count(name)) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
}

bool writeFile(const std::string& path, const std::string& bytes) {
    fs::path p(path);
    std::error_code ec;
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields the end iterator at once, hence an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string helperProgram(const std::string& name) {
#ifdef ULV_TEST_BINARY_DIR
    return std::string(ULV_TEST_BINARY_DIR) + "/" + name;
#else
    return name;
#endif
}

}  // namespace ulvtest
