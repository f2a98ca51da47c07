// Prints the process's ANSI and OEM code pages and the ANSI form of "€" in
// hex, so that tests can check how ULV_ANSI_CODEPAGE is read at start.
#include <cstdio>
#include <string>

#include "w32/text.h"

int main() {
    std::string euro = w32::text::fromWide(u"\u20AC");
    std::printf("%u %u", w32::GetACP(), w32::GetOEMCP());
    for (unsigned char c : euro) std::printf(" %02X", c);
    std::printf("\n");
    return 0;
}
