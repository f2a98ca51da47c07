// Private helpers shared by the window endpoints and the mailslots: names of
// socket files and AF_UNIX addresses.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace w32::ipc {

// A file name for an arbitrary name: ASCII letters, digits, '_' and '-' stand
// as they are, every other byte becomes %XX. Names whose escaped form exceeds
// maxLength become "#" + 16 hex digits of a hash of the name, so that the
// socket path stays within what sockaddr_un holds.
std::string fileNameFor(std::string_view name, std::size_t maxLength);
// ASCII upper / lower case of a UTF-8 text (the system's names are ASCII;
// other characters are left as they are).
std::string asciiUpper(std::string_view s);
std::string asciiLower(std::string_view s);
// 64-bit FNV-1a.
std::uint64_t fnv1a(std::string_view bytes);

// Fills an AF_UNIX address for a path; false with ERROR_FILENAME_EXCED_RANGE
// when the path does not fit.
bool makeAddress(const std::string& path, sockaddr_un& address, socklen_t& length);

// The uid of the peer of a connected socket (SO_PEERCRED); false when unknown.
bool peerUid(int fd, uid_t& uid, pid_t* pid = nullptr);

// Waits up to ms for fd to become readable (POLLIN, also on hang-up).
// 1 ready, 0 time-out, -1 error. EINTR is retried against the same deadline.
int waitReadable(int fd, int ms);

}  // namespace w32::ipc
