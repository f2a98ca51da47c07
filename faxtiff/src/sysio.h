// The file calls of the library, made through the process-wide system-call
// object (replaceable for tests that inject failing writes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ulvhlps/systemcalls.h"

namespace bxpages {

SystemCalls* sys();
// Replaces the system-call object; null restores the default. Tests only.
void setsys(SystemCalls* calls);

// Whole reads and writes, and positions; false / -1 on failure.
bool writeall(w32::HANDLE file, const void* data, std::size_t size);
long readsome(w32::HANDLE file, void* data, std::size_t size);  // bytes read, -1 on error
bool seekto(w32::HANDLE file, std::uint32_t pos);
std::int64_t tell(w32::HANDLE file);
std::int64_t seekend(w32::HANDLE file);
std::int64_t filesize(w32::HANDLE file);

}  // namespace bxpages
