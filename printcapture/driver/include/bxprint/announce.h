// The announcement of a finished printed-job file: its path as UTF-16LE
// without terminator (2n bytes for n code units), one datagram to the fax
// server's mailslot "\\.\mailslot\ulv\bxserver" and one to the owner's job
// starter "\\.\mailslot\ulv\bxclient\<owner>". A slot without reader is
// not an error: the server may run elsewhere, the owner may have no session.
#pragma once

#include <string>

namespace bxprint {

// The message for a path (UTF-8 in, UTF-16LE bytes out).
std::string jobPathMessage(const std::string& path);

struct AnnounceResult {
    bool server = false;  // written to the server's slot
    bool owner = false;   // written to the owner's slot
};
AnnounceResult announceJob(const std::string& path, const std::string& owner);

}  // namespace bxprint
