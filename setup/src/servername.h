// Machine names and the fax server's shares. A name given to an entry point
// is cleaned (every '\', '/' and white-space character removed) and must
// then be a host name: labels of letters, digits, '-' and '_', none empty,
// each at most 63 characters, 253 in all. "\\name\share" is the folder
// <SharesRoot>/<name in lower case>/<share>, where SharesRoot is HKLM
// "SOFTWARE\Ulv FAX & VOICE\Setup" "SharesRoot", else $ULV_ROOT/mnt/ulv (the
// administrator mounts the servers' shares there).
#pragma once

#include <string>

namespace bxsetup {

std::string cleanname(const char* name);
bool ishostname(const std::string& name);
// Cleans `raw` into `out`; false with the log line "<entry> _ invalid
// server name" when the result is not empty and no host name. An empty
// result is true with out empty (the callers decide what "no server" means).
bool servername(const char* raw, const char* entry, std::string& out);

std::string sharesroot();
// The folder of \\server\share, and a file below it (rest with '\' or '/').
std::string sharefolder(const std::string& server, const std::string& share);
std::string sharefile(const std::string& server, const std::string& share, const std::string& rest);
// The Windows form "\\server\share" kept in registry texts.
std::string sharetext(const std::string& server, const std::string& share);

// The local computer's name (gethostname, first label).
std::string computername();

// Copies text into buffer of size characters, always terminated (nothing
// when buffer is null or size < 1); cut at a character boundary.
void copyout(const std::string& text, char* buffer, int size);

}  // namespace bxsetup

namespace bxsetup {
// The folder of the library these helpers are built into.
std::string libraryfolder();
}  // namespace bxsetup
