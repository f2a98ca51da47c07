/*
 * Closes the held handle once; the null left behind makes later calls return FALSE.
 */
#include "ulvhlps/handle.h"

#include "w32/handle.h"

namespace ulvhlps {

w32::BOOL handle_c::close() {
    if (!handle_) return w32::FALSE;
    w32::BOOL result = w32::CloseHandle(handle_);
    handle_ = nullptr;
    return result;
}

}  // namespace ulvhlps
