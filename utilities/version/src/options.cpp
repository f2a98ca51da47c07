#include "ulvver/options.h"

#include "ulvhlps/hlp.h"

namespace ulvver {

Options parseOptions(const char* commandLine) {
    Options options;
    char value[256];
    if (ulvhlps::hlp_c::getcommandlineoption(commandLine, "machine", value, 128, 0, nullptr)) {
        ulvhlps::hlp_c::removechars(value, "\\/");
        options.machine = value;
    }
    w32::LONG number = 0;
    if (ulvhlps::hlp_c::getcommandlineoptionnumber(commandLine, "parenthwnd", &number, 0, nullptr))
        options.parentWindow = number;
    if (ulvhlps::hlp_c::getcommandlineoption(commandLine, "subkey", value, 256, 0, nullptr)) options.subkey = value;
    return options;
}

std::string commandLineFromArgs(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        const auto colon = arg.find(':');
        if (colon != std::string::npos && (arg[0] == '-' || arg[0] == '/') && arg.find(' ') != std::string::npos &&
            colon + 1 < arg.size() && arg[colon + 1] != '"' && arg[colon + 1] != '\'')
            arg = arg.substr(0, colon + 1) + '"' + arg.substr(colon + 1) + '"';
        if (!line.empty()) line += ' ';
        line += arg;
    }
    return line;
}

}  // namespace ulvver
