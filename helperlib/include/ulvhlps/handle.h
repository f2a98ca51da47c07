// ulvhlps::handle_c: owns one kernel handle (null when none) and closes it
// when it is closed or destroyed.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

class handle_c {
public:
    handle_c() = default;
    explicit handle_c(w32::HANDLE handle) : handle_(handle) {}
    ~handle_c() { close(); }
    handle_c(const handle_c&) = delete;
    handle_c& operator=(const handle_c&) = delete;

    // Closes the handle (CloseHandle), sets it to null and returns
    // CloseHandle's result. Without a handle: FALSE, and the thread's last
    // error is left as it was.
    w32::BOOL close();
    w32::HANDLE get() const { return handle_; }

protected:
    w32::HANDLE handle_ = nullptr;
};

}  // namespace ulvhlps
