/*
 * Fills Options by asking the option helpers for one name after the other. Both texts pass through
 * one buffer, so machine is copied out before subkey is read; an absent option keeps its default.
 */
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

}  // namespace ulvver
