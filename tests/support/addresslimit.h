// A cap on the address space of a process that a test runs on hostile input,
// so that an allocation sized by a far larger input fails at once instead of
// succeeding slowly. The address sanitizer's shadow memory needs far more
// than any such cap: under it no cap is set.
#pragma once

#include <string>

namespace ulvtest {

// True in a build with the address sanitizer.
bool addressSanitizer();
// "ulimit -v <kilobytes> && " to put before a /bin/sh command, or "" under
// the address sanitizer.
std::string addressLimitPrefix(unsigned long kilobytes);
// Caps this process at the address space it has now plus `extraBytes`;
// false under the address sanitizer or when the cap cannot be set.
bool limitAddressSpace(unsigned long long extraBytes);

}  // namespace ulvtest
