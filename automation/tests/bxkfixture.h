// Printed-job files for the tests: a small one (one fine A4 page with a
// black line near its top) and a long one (full pages of varied lines, so
// that its conversion takes a while).
#pragma once

#include <string>

namespace bxfaxapitest {

// Writes the small job to path; false on failure.
bool writePrintedJob(const std::string& path);

// The bytes of a job of that many full fine A4 pages.
std::string longPrintedJob(int pages);

}  // namespace bxfaxapitest
