// ulvhlps::heapbufferw: a wide scratch buffer of n characters. Below 1,024
// characters it is the object's own storage; from 1,024 on it comes from the
// heap (getbuffer gives null when that memory is not available) and is
// returned by the destructor. The contents start undefined. Not shared
// between threads.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

class heapbufferw {
public:
    static constexpr w32::DWORD insidesize = 1024;

    explicit heapbufferw(w32::DWORD n);
    ~heapbufferw();
    heapbufferw(const heapbufferw&) = delete;
    heapbufferw& operator=(const heapbufferw&) = delete;

    w32::WCHAR* getbuffer() { return buffer_; }

private:
    w32::WCHAR inside_[insidesize];
    w32::WCHAR* buffer_;
};

}  // namespace ulvhlps
