// The commands of ulvreg, one function each, on parsed arguments. Each
// writes what Windows' reg.exe would write (results on stdout, "ERROR: ..."
// on stderr) and returns the exit code: 0 done (or a question answered No),
// 1 failed (or a question nobody answered), 3 a change of the machine hive
// stored but not seen by other users yet (the copy they read could not be
// made, as on a full disk).
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "w32/registry.h"

namespace ulvreg {

struct KeyArg {
    w32::HKEY root = nullptr;
    std::u16string sub;      // below the root, as typed
    std::u16string display;  // full root name + "\" + sub, for output
};

struct Options {
    std::optional<std::u16string> value;  // /v name, or "" for /ve
    bool allValues = false;               // /va
    bool recurse = false;                 // /s
    bool force = false;                   // /f or /y
    std::optional<std::string> type;      // /t
    std::optional<std::u16string> data;   // /d
};

int query(const KeyArg& key, const Options& opt);
int add(const KeyArg& key, const Options& opt);
int remove(const KeyArg& key, const Options& opt);
int exportFile(const KeyArg& key, const std::string& file, const Options& opt);
int importFile(const std::string& file);

// Asks a Yes/No question on the terminal (the question on `to`); none: no
// answer (end of input).
enum class Answer { yes, no, none };
Answer confirm(const std::string& question, std::FILE* to = stdout);
int fail(const std::string& message);

}  // namespace ulvreg
