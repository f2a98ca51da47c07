// ulvhlps::hlp_c: the helper library's static functions under one name
// (ulvhlps::hlp_c::trim, ulvhlps::hlp_c::getfilename, ...). Each concern
// declares its functions in a struct of its own header; hlp_c gathers them.
// A new concern adds its struct here as one more base.
//
// Conventions of every function: narrow and wide twins (the wide one named
// with a trailing w); narrow text is ANSI, wide text UTF-16; sizes count
// characters; results 1 for success, 0 for failure, -1 for a missing
// position; null pointers give 0 or do nothing; nothing is thrown or logged;
// the system's error stays in the thread's last error.
#pragma once

#include "ulvhlps/codepage.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/options.h"
#include "ulvhlps/path.h"
#include "ulvhlps/scrambler.h"
#include "ulvhlps/servicedescription.h"
#include "ulvhlps/sysinfo.h"
#include "ulvhlps/text.h"
#include "ulvhlps/timehelpers.h"
#include "ulvhlps/tokens.h"
#include "ulvhlps/windowhelpers.h"

namespace ulvhlps {

class hlp_c : public hlp_path,
              public hlp_window,
              public hlp_text,
              public hlp_tokens,
              public hlp_codepage,
              public hlp_options,
              public hlp_scrambler,
              public hlp_time,
              public hlp_system,
              public hlp_service,
              public hlp_files {};

}  // namespace ulvhlps
