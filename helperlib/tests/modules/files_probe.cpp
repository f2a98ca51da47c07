// A second module of the test process, with its own copy of the helper
// library: its file helpers answer through whatever file calls it reaches.
#include "ulvhlps/hlp.h"

extern "C" ULV_API int probe_doesfileexist(const char* path) { return ulvhlps::hlp_c::doesfileexist(path); }
