// The times of an online job: its start (now, or the user's schedule), its
// expiry seven minutes later, both written as UTC text for the service.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "w32/types.h"

namespace onx {

inline constexpr std::time_t kJobLifetimeSeconds = 420;

// "%04d-%02d-%02dT%02d:%02d:%02d+00:00" of the time broken down as UTC.
std::string utcText(std::time_t t);

// A schedule chosen by the user in local time, as seconds since 1970;
// nothing when the fields do not name a time.
std::optional<std::time_t> fromLocalTime(const w32::SYSTEMTIME& local);

}  // namespace onx
