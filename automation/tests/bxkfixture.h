// A small printed-job file: one fine A4 page with a black line near its top.
#pragma once

#include <string>

namespace bxfaxapitest {

// Writes it to path; false on failure.
bool writePrintedJob(const std::string& path);

}  // namespace bxfaxapitest
