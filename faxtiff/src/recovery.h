// The recovery routine behind tiffRecoverFax and tiffRecoverFaxEx.
#pragma once

namespace bxpages {

// Decodes every line of every page of inpath and codes it again into a new
// file at outpath (at most 100,000 lines a page). lsbfirst chooses the bit
// order of pages that have a FillOrder tag (their tag itself is not used);
// pages without one are read most significant bit first. With errorpermille
// the refused lines per thousand delivered lines are stored (1000 when no
// more lines were delivered than refused). 1 on success; 0 on failure, and
// the output is then as it was. An output naming the input is refused, and
// a file without a page fails.
int recoverfax(const char* inpath, const char* outpath, int lsbfirst, unsigned* errorpermille);

}  // namespace bxpages
