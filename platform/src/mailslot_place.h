// Private to the mailslots: where a mailslot name lives, in the pieces a
// writer needs to reach its socket without following another user's link.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace w32::mailslot {

struct SlotPlace {
    // A folder taken as it stands: the machine's slot folder, the process's
    // own runtime folder, or the machine's folder of the users' runtime
    // folders ($ULV_ROOT/run/user).
    std::string base;
    // Folders below base, each of them the owner's.
    std::vector<std::string> folders;
    std::string file;      // the socket's file name
    bool machine = false;  // a machine slot: base and socket the machine owner's
    uid_t owner = 0;       // otherwise: whose the folders and the socket are
};

// The place of a slot name; false with the last error set (as socketPath).
bool placeOf(const std::string& name, SlotPlace& place);
// base/folders.../file
std::string pathOf(const SlotPlace& place);

}  // namespace w32::mailslot
