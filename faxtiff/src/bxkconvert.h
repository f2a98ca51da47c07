// The conversion behind tiffConvertBxkW, also from memory (tests, fuzzing).
#pragma once

#include "bxkreader.h"

namespace bxpages {

// Converts the job read from `memory`, or else from the file `jobfile`,
// into `tifffile`; 0 or -1 (nothing left at the output path by this call).
int convertbxk(bxksource* memory, const char16_t* jobfile, const char16_t* tifffile);

}  // namespace bxpages
