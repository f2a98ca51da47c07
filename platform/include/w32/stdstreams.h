// Whether a file the user names is the program's own standard output. A
// program that prints texts of its own ("The operation completed
// successfully.", result lines) and writes a file the user names sends
// those texts to standard error when that file is its standard output, so
// that the file holds exactly what was written to it.
#pragma once

#include <string>

#include "w32/types.h"

namespace w32::stdstreams {

// True for the names of descriptor 1 (/dev/stdout, /dev/fd/1,
// /proc/self/fd/1, /proc/thread-self/fd/1, /proc/PID/fd/1 of this process),
// and for any name whose file (links followed) is the regular file, FIFO or
// socket that descriptor 1 is (same device and inode), as when standard
// output is redirected into the very file named. A terminal or other
// character device on descriptor 1 counts only by those names: what is
// written and the texts both show on it, nothing is mixed into a file, and
// -o /dev/null stays quiet when standard output is /dev/null too.
ULV_API bool isStandardOutput(const std::string& name);

// Writes text (one line, its newline included) to standard error for a
// library that must not end or stall its host: at most a second's wait for
// room, and a reader that went away costs an EPIPE, not a SIGPIPE. False
// when it was not written whole.
ULV_API bool writeError(const std::string& text);

}  // namespace w32::stdstreams
