// bxsetuphlp.so: the entry points of bxsetupcore, exported by name (the
// version script lists them). Loading does nothing else: the module log
// opens with the first text an entry point writes, once every part of the
// library has started, and stops when the library is unloaded.
#include "bxsetuphlp/exports.h"
