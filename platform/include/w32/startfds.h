// The descriptors a program had when it started. A program started with
// standard input, output or error closed gets /dev/null on them before any
// of its own code runs, so that the first file it opens cannot take their
// place; what was open is kept, so that a name such as /dev/stdout can be
// refused when it names a descriptor the program was not handed.
#pragma once

#include "w32/types.h"

namespace w32::startfds {

// Whether descriptor fd was open when the program started (before the
// closed standard ones got /dev/null). False for fd < 0.
ULV_API bool wasOpen(int fd);

}  // namespace w32::startfds
