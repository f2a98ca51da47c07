// The hand-over section "brevonix viewer" of bxprog.ini, read through its
// registry image: the user's (HKCU, kHandoverSectionKey) first, the
// machine's (HKLM, the same key) as a read-only fall-back, as the
// print job starter reads "ClientName". Every key read is deleted from the
// user's image, so a section is taken once.
#pragma once

#include <string>
#include <vector>

namespace viewer {

// The most files one hand-over merges (the merge reads no more inputs).
inline constexpr int kMaxHandoverFiles = 256;

struct HandoverSection {
    int command = 1;    // 3: print and exit; anything else: open
    int filecount = 0;
    // file0 when filecount is below 2, else file0 .. file<filecount-1>; a
    // key that is missing gives "".
    std::vector<std::string> files;
    // A path of more than kMaxHandoverPath characters (the reader would have
    // cut it) was taken out of the list; the first such path.
    bool refusedLong = false;
    std::string refusedPath;
};

// Reads and empties the section. filecount is bounded by kMaxHandoverFiles.
HandoverSection takeHandoverSection();

}  // namespace viewer
