/*
 * Gives a whole test program one temporary folder and points its environment there. The first call
 * of enterProcessSandbox either takes the first folder of an inherited list or makes a new one,
 * and only the process that made it removes it at exit. The list in the environment is also what
 * insideSandbox reads, so it has to change together with the variables it vouches for.
 */
#include "processsandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace ulvtest {

namespace {

std::string& programSandboxFolder() {
    static std::string* dir = new std::string;  // lives until the last atexit handler
    return *dir;
}

// Stays -1, which no process id equals, in a program that took over its parent's folder.
pid_t g_programSandboxOwner = -1;

void removeProgramSandbox() {
    // A forked child that ends through exit() leaves its parent's folder.
    if (getpid() != g_programSandboxOwner || programSandboxFolder().empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(programSandboxFolder(), ec);
}

void pointEnvironmentInto(const std::string& dir) {
    for (const auto& [name, value] : sandboxVariables(dir)) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
}

bool pathWithin(std::string_view path, std::string_view dir) {
    // The character after the prefix decides: "/tmp/a" holds "/tmp/a/x" but not "/tmp/ab".
    return !dir.empty() && path.substr(0, dir.size()) == dir && (path.size() == dir.size() || path[dir.size()] == '/');
}

}  // namespace

std::vector<std::pair<std::string, std::optional<std::string>>> sandboxVariables(const std::string& dir) {
    std::vector<std::pair<std::string, std::optional<std::string>>> vars{
        {"ULV_ROOT", dir + "/root"},
        {"HOME", dir + "/home"},
        {"XDG_CONFIG_HOME", dir + "/home/.config"},
        {"XDG_DATA_HOME", dir + "/home/.local/share"},
        {"XDG_RUNTIME_DIR", dir + "/run"},
        {"TMPDIR", std::nullopt},
        {"XDG_CACHE_HOME", std::nullopt},  // HOME's .cache
        {"XDG_STATE_HOME", std::nullopt},  // HOME's .local/state
        // A printer of the caller's shell: a test's print goes where the
        // test says (or to a dialog), never to the caller's queue or file.
        {"ULV_VIEWER_PRINTER", std::nullopt},
    };
    // One locale whatever the caller's: formats, names and code sets of the
    // C library are those of C.UTF-8.
    for (const char* name : {"LANG", "LANGUAGE", "LC_CTYPE", "LC_TIME", "LC_NUMERIC", "LC_COLLATE", "LC_MESSAGES"})
        vars.emplace_back(name, std::nullopt);
    // LC_ALL outranks LANG and the other LC_ variables, so a category not named above cannot bring
    // the caller's locale back.
    vars.emplace_back("LC_ALL", "C.UTF-8");
    return vars;
}

void makeSandboxFolders(const std::string& dir) {
    for (const char* sub : {"/root", "/home/.config", "/home/.local/share", "/run"})
        std::filesystem::create_directories(dir + sub);
    // The XDG rules want the runtime folder open to its owner alone, whatever the umask left.
    chmod((dir + "/run").c_str(), 0700);
}

void enterProcessSandbox() {
    if (!programSandboxFolder().empty()) return;
    // A child of a sandboxed test program stays in the sandbox it was given.
    if (const char* list = std::getenv(kSandboxList); list && *list) {
        const std::string_view all(list);
        // "/tmp/a:/tmp/b" gives "/tmp/a"; without a colon the whole text is taken. The environment
        // stays as inherited, so it may still point into a later folder of the list.
        programSandboxFolder() = std::string(all.substr(0, all.find(':')));
        return;
    }
    try {
        // The caller's TMPDIR still counts here; it is unset only after the folder exists.
        std::string tmpl = (std::filesystem::temp_directory_path() / "ulvtest-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        programSandboxFolder() = tmpl;
        g_programSandboxOwner = getpid();
        std::atexit(removeProgramSandbox);
        makeSandboxFolders(tmpl);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the test program's sandbox cannot be made: %s\n", e.what());
        std::abort();
    }
    pointEnvironmentInto(programSandboxFolder());
    setenv(kSandboxList, programSandboxFolder().c_str(), 1);
}

const std::string& processSandboxDir() { return programSandboxFolder(); }

void restoreProcessSandbox() {
    if (programSandboxFolder().empty()) return;
    pointEnvironmentInto(programSandboxFolder());
    // The list shrinks to the program's own folder, so a Sandbox still alive no longer counts for
    // insideSandbox.
    setenv(kSandboxList, programSandboxFolder().c_str(), 1);
}

std::string sandboxListWith(const std::string& dir) {
    const char* old = std::getenv(kSandboxList);
    return old && *old ? std::string(old) + ":" + dir : dir;
}

bool insideSandbox(const std::string& path) {
    // Takes out "..", so that "/tmp/a/../b" is judged as "/tmp/b"; symbolic links are not
    // resolved.
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    const char* list = std::getenv(kSandboxList);
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        if (pathWithin(normal, rest.substr(0, colon))) return true;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

std::string variableOutsideSandbox() {
    for (const char* name :
         {"ULV_ROOT", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const char* value = std::getenv(name);
        // An unset XDG config, data, cache or state folder falls back to one below HOME, which is
        // checked itself.
        const bool required = std::string_view(name) == "ULV_ROOT" || std::string_view(name) == "HOME";
        if (!value || !*value) {
            if (required) return std::string(name) + " unset";
            continue;
        }
        if (!insideSandbox(value)) return std::string(name) + "=" + value;
    }
    return {};
}

}  // namespace ulvtest
