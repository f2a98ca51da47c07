// A job's schedule as the host hands it over: a calendar time the user chose
// in local time, converted for services that take UTC.
#pragma once

#include <ctime>
#include <optional>

#include "w32/types.h"

namespace cgw {

// The local calendar time as seconds since 1970 UTC, by the local zone's
// rules on that date (the process's time-zone setting is left as it was);
// nothing when the fields do not name a time (year before 1970, month,
// day, hour, minute or second out of range).
std::optional<std::time_t> scheduleFromLocalTime(const w32::SYSTEMTIME& local);

}  // namespace cgw
