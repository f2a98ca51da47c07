// ulvhlps::closehandle_c: owns one kernel handle, where INVALID_HANDLE_VALUE
// (or null) means none. close closes the handle once and then holds
// INVALID_HANDLE_VALUE; the destructor closes too. Not shared between
// threads.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

class closehandle_c {
public:
    explicit closehandle_c(w32::HANDLE handle = w32::INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~closehandle_c() { closehandle_c::close(); }
    closehandle_c(const closehandle_c&) = delete;
    closehandle_c& operator=(const closehandle_c&) = delete;

    virtual void close();
    w32::HANDLE get() const { return handle_; }

private:
    w32::HANDLE handle_;
};

}  // namespace ulvhlps
