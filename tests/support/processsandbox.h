// The sandbox of a whole test program. Every test program (and every corpus
// replay and benchmark) enters it before any of its own code runs, so that
// whatever a test does before, between or without a Sandbox of its own
// reaches a temporary folder and never the caller's machine-wide settings,
// registry, profile or private folders. A child process inherits it; a
// child that is itself a test program keeps it rather than making another.
// The program that made it removes it at its end.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ulvtest {

// The variables a sandbox in `dir` sets (or, without a value, unsets):
// ULV_ROOT, HOME, the XDG folders, TMPDIR, the locale, a printer.
std::vector<std::pair<std::string, std::optional<std::string>>> sandboxVariables(const std::string& dir);
// Makes the folders that those variables name under `dir`.
void makeSandboxFolders(const std::string& dir);

// Makes (or, in a child, takes over) the program's sandbox and points the
// environment into it; called once before any static object of the program
// is built. Aborts the program when no sandbox can be made.
void enterProcessSandbox();
// The program's sandbox folder; empty before enterProcessSandbox.
const std::string& processSandboxDir();
// Points the environment into the program's sandbox again.
void restoreProcessSandbox();

// The folders of the sandboxes alive in this process and its parents, the
// program's own first, separated by colons: a child process inherits them
// with the environment that points into them.
inline constexpr const char* kSandboxList = "ULVTEST_SANDBOXES";
// The value of that list with dir added.
std::string sandboxListWith(const std::string& dir);

// Whether path lies inside the program's sandbox or a Sandbox still alive.
bool insideSandbox(const std::string& path);
// The first of ULV_ROOT, HOME and the XDG folders that points outside every
// sandbox (or, for ULV_ROOT and HOME, is unset), as "NAME=value"; empty
// when all point inside.
std::string variableOutsideSandbox();

}  // namespace ulvtest
