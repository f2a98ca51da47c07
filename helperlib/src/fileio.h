// The file-call object behind the file helpers, file classes and lists.
//
// fileio::get() is what an operation uses for its file-system calls: the
// process's registered replacement ISystemIO when there is one, the
// module's CSystemIO otherwise (ulvhlps::subsystemproviders::getio).
// fileio::direct() is the default object alone, for helpers that always
// call the system. Each operation takes the object at its start and uses it
// for its whole work.
#pragma once

#include "ulvhlps/providers.h"
#include "ulvhlps/systemio.h"

namespace ulvhlps::fileio {

using io_t = ISystemIO;

inline io_t* direct() {
    static CSystemIO io;
    return &io;
}

inline io_t* get() { return subsystemproviders::getio(); }

}  // namespace ulvhlps::fileio
