// ulvreg: queries, sets, deletes, exports and imports registry keys, in the
// manner of Windows' reg.exe.
//
//   ulvreg query  <key> [/v name | /ve] [/s]
//   ulvreg add    <key> [/v name | /ve] [/t type] [/d data] [/f]
//   ulvreg delete <key> [/v name | /ve | /va] [/f]
//   ulvreg export <key> <file.reg> [/y]
//   ulvreg import <file.reg>
//
// Keys are written ROOT\path\below with ROOT one of HKLM, HKCU, HKCR, HKU,
// HKCC or their long names, without case.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "w32/text.h"

namespace {

const char* const kUsage =
    "Usage:\n"
    "  ulvreg query  <key> [/v name | /ve] [/s]\n"
    "  ulvreg add    <key> [/v name | /ve] [/t REG_SZ|REG_EXPAND_SZ|REG_MULTI_SZ|REG_DWORD|REG_QWORD|REG_BINARY]\n"
    "                [/d data] [/f]\n"
    "  ulvreg delete <key> [/v name | /ve | /va] [/f]\n"
    "  ulvreg export <key> <file.reg> [/y]\n"
    "  ulvreg import <file.reg>\n"
    "<key>: ROOT\\subkey, ROOT = HKLM, HKCU, HKCR, HKU, HKCC or the long names (HKEY_LOCAL_MACHINE, ...).\n"
    "REG_MULTI_SZ data separates its strings with \\0.\n";

int syntax() {
    // Returning the exit code lets callers end with "return syntax()", so each usage error prints
    // the same two lines and gives 1.
    std::fputs("ERROR: Invalid syntax.\nType \"ulvreg /?\" for usage.\n", stderr);
    return 1;
}

// Takes '/' or '-' as the prefix and compares the whole rest without case, so "-VE" matches "ve"
// but "/ve" does not match "v". A lone "/" or an empty argument is no switch.
bool isSwitch(const std::string& arg, const char* name) {
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return false;
    return strcasecmp(arg.c_str() + 1, name) == 0;
}

// Fills root and sub from the typed path, then builds display from the root's name rather than
// from what was typed. A bare root gets no trailing backslash. On false, display is left as it
// was.
bool parseKey(const std::string& text, ulvreg::KeyArg* key) {
    std::u16string wide = w32::text::utf8ToUtf16(text);
    if (!w32::registry::parseKeyPath(wide, &key->root, &key->sub)) return false;
    key->display = w32::registry::rootName(key->root);
    if (!key->sub.empty()) key->display += u"\\" + key->sub;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return syntax();
    if (isSwitch(args[0], "?") || isSwitch(args[0], "h") || args[0] == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string command = args[0];
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char above 127 can have.
    for (auto& c : command) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    // Handled ahead of the key parsing because its only argument is a file name, which parseKey
    // would refuse.
    if (command == "import") {
        if (args.size() != 2) return syntax();
        return ulvreg::importFile(args[1]);
    }
    if (args.size() < 2) return syntax();
    ulvreg::KeyArg key;
    if (!parseKey(args[1], &key)) return ulvreg::fail("Invalid key name.");

    ulvreg::Options opt;
    std::vector<std::string> positional;
    int valueSwitches = 0;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the following argument, so the loop does not look at it again and it may
        // itself look like a switch: "/d /f" stores "/f" as data and does not set force. False
        // when nothing follows.
        auto next = [&](std::string* out) {
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        std::string v;
        if (isSwitch(a, "v")) {
            if (!next(&v)) return syntax();
            opt.value = w32::text::utf8ToUtf16(v);
            ++valueSwitches;
        } else if (isSwitch(a, "ve")) {
            // An engaged but empty name selects the default value; a disengaged optional means
            // that neither /v nor /ve was given.
            opt.value = u"";
            ++valueSwitches;
        } else if (isSwitch(a, "va") && command == "delete") {
            opt.allValues = true;
            ++valueSwitches;
        } else if (isSwitch(a, "s") && command == "query") {
            opt.recurse = true;
        } else if ((isSwitch(a, "f") && (command == "add" || command == "delete")) ||
                   (isSwitch(a, "y") && command == "export")) {
            opt.force = true;
        } else if (isSwitch(a, "t") && command == "add") {
            if (!next(&v)) return syntax();
            opt.type = v;
        } else if (isSwitch(a, "d") && command == "add") {
            if (!next(&v)) return syntax();
            opt.data = w32::text::utf8ToUtf16(v);
        } else {  // file names may start with '/' too
            // A switch that does not belong to the command also lands here, so "query <key> /f"
            // ends as a syntax error because query accepts no positionals.
            positional.push_back(a);
        }
    }
    // /v, /ve and /va exclude each other, and a repeated one counts again: "/v a /v b" gives 2 and
    // is refused.
    if (valueSwitches > 1) return syntax();

    if (command == "query") return positional.empty() ? ulvreg::query(key, opt) : syntax();
    if (command == "add") return positional.empty() ? ulvreg::add(key, opt) : syntax();
    if (command == "delete") return positional.empty() ? ulvreg::remove(key, opt) : syntax();
    if (command == "export") {
        // The loop accepts /v and /ve for any command, so export has to turn them down here.
        if (positional.size() != 1 || valueSwitches) return syntax();
        return ulvreg::exportFile(key, positional[0], opt);
    }
    // An unknown command gets here only after its key has parsed; with a bad key the key error is
    // reported instead.
    return syntax();
}
