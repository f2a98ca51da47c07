// Whether a page of an annotation file shows its base image or a stand-in
// for one that could not be read: for callers whose output must be the page
// itself (the command line's render), not the stand-in.
#pragma once

#include <cstdint>
#include <string>

namespace vad32an {

// The reference stored for page `page` (from 0) of the session's file when
// its base image could not be read and a blank page with a note stands in
// for it; empty when the page shows its base image (or there is no such
// page or file).
__attribute__((visibility("default"))) std::string missingBasePage(int16_t session, int16_t page);

}  // namespace vad32an
