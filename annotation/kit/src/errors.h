// The kit's error codes and the thread's last error.
#pragma once

#include <cstdint>

namespace ulvimaging {

constexpr std::int32_t kErrOpen = -6;      // the reference cannot be opened
constexpr std::int32_t kErrPage = -7;      // no such page
constexpr std::int32_t kErrWrite = -8;     // an output cannot be written (the fax writer's)
constexpr std::int32_t kErrMemory = -30;   // out of memory, or not supported
constexpr std::int32_t kErrArgument = -40; // a value out of range
constexpr std::int32_t kErrHandle = -50;   // bad handle
constexpr std::int32_t kErrNoSlot = -53;   // no free slot

void setlasterror(std::int32_t code);

}  // namespace ulvimaging
