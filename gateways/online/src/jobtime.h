// The times of an online job: its start (now, or the user's schedule as
// cgw::scheduleFromLocalTime converts it), its expiry seven minutes later,
// both written as UTC text for the service.
#pragma once

#include <ctime>
#include <string>

namespace onx {

inline constexpr std::time_t kJobLifetimeSeconds = 420;

// "%04d-%02d-%02dT%02d:%02d:%02d+00:00" of the time broken down as UTC.
std::string utcText(std::time_t t);

}  // namespace onx
