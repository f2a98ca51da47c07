// Pseudo-random numbers, the system's version and error texts.
//
// Contract:
// - getrandom follows one fixed sequence from the seed (1,234 at start, one
//   seed for every thread of the process): seed = ((seed x 34,049 + 34,050)
//   / 5) + 1 in wrapping 32-bit signed arithmetic, cut to its low 16 bits,
//   and the result is seed modulo n.
// - The version reported is that of the Windows NT family whose calls the
//   platform layer offers.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

struct hlp_system {
    static void setrandomseed(w32::LONG seed);
    // The next number in 0..n-1; 0 (the sequence not advanced) when n is 0 or below.
    static int getrandom(int n);

    // Sets the given numbers (each may be null); 1 on the Windows NT platform.
    static int getosversion(w32::DWORD* major, w32::DWORD* minor, w32::DWORD* build);
    // The family code: 1 NT before 5, 5 (5.0 and x.0), 6 (x.1), 8 (other NT
    // versions); 2, 3, 7, 9 for the Windows 9x family, 4 for Win32s, 0 when
    // unknown.
    static int getostype();

    // The text for a Windows error code with every CR and LF removed, cut to
    // size characters including the terminator; 1, or 0 when no text exists
    // for the code (ERROR_MR_MID_NOT_FOUND, output untouched) or out is null
    // or size is 0 or less. Modules carry no message tables here, so
    // module is accepted and not searched.
    static int formatmessage(char* out, int size, w32::DWORD code, w32::HMODULE module);
    static int formatmessagew(w32::WCHAR* out, int size, w32::DWORD code, w32::HMODULE module);
};

}  // namespace ulvhlps
