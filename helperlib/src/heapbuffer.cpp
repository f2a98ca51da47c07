/*
 * Uses the object's own array below insidesize units, else the heap, where a failed allocation
 * leaves buffer_ null.
 */
#include "ulvhlps/heapbuffer.h"

#include <new>

namespace ulvhlps {

heapbufferw::heapbufferw(w32::DWORD n)
    : buffer_(n < insidesize ? inside_ : new (std::nothrow) w32::WCHAR[n]) {}

heapbufferw::~heapbufferw() {
    if (buffer_ != inside_) delete[] buffer_;
}

}  // namespace ulvhlps
