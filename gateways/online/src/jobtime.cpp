/*
 * Writes a time as UTC text, empty when it cannot be broken down; 0 gives
 * "1970-01-01T00:00:00+00:00".
 */
#include "jobtime.h"

#include <cstdio>

namespace onx {

std::string utcText(std::time_t t) {
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d+00:00", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace onx
