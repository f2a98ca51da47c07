/*
 * Hands out a file's bytes singly from a block buffer, which peek refills once index_ reaches
 * count_; readbyte is peek plus one step.
 */
#include "ulvhlps/bufferedreader.h"

#include <cstring>

namespace ulvhlps {

using namespace w32;

bufferedreader_c::bufferedreader_c(binaryfile_c* file) : file_(file) { reset(); }

void bufferedreader_c::detach() {
    file_ = nullptr;
    reset();
}

void bufferedreader_c::reset() {
    std::memset(buffer_, 0, sizeof buffer_);
    count_ = index_ = 0;
}

int bufferedreader_c::peek(BYTE* out) {
    if (!out || !file_) return 0;
    if (index_ >= count_) {
        DWORD got = 0;
        if (!file_->read(buffer_, kSize, &got) || got == 0) return 0;
        count_ = static_cast<int>(got);
        index_ = 0;
    }
    *out = buffer_[index_];
    return 1;
}

int bufferedreader_c::readbyte(BYTE* out) {
    if (!peek(out)) return 0;
    ++index_;
    return 1;
}

DWORD bufferedreader_c::tell() {
    if (!file_) return 0xFFFFFFFFu;
    DWORD p = file_->getposition();
    // The file stands after the whole block, so unread bytes are subtracted: position 100 with 70
    // unread gives 30.
    return p == 0xFFFFFFFFu ? p : p - static_cast<DWORD>(count_ - index_);
}

}  // namespace ulvhlps
