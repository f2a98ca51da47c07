/*
 * Closes the held handle and marks it invalid, so a second close() does nothing.
 */
#include "ulvhlps/closehandle.h"

#include "w32/handle.h"

namespace ulvhlps {

void closehandle_c::close() {
    if (handle_ != w32::INVALID_HANDLE_VALUE && handle_ != nullptr) w32::CloseHandle(handle_);
    handle_ = w32::INVALID_HANDLE_VALUE;
}

}  // namespace ulvhlps
