/*
 * Tops up the window from the source, decodes the character at its front and shifts the rest down;
 * characters still buffered at the end of the source are delivered before End is returned.
 */
#include "window.h"

#include <cstring>

#include "scalar.h"
#include "ulvutf8/codec.h"

namespace bxutf8conv {

Utf8Window::Step Utf8Window::next(std::uint32_t* cp) {
    while (!ended_ && count_ < kCapacity - 1) {
        unsigned char byte;
        const int got = source_.next(&byte);
        if (got < 0) return Step::ReadError;
        if (got == 0) {
            ended_ = true;
        } else if (byte != 0) {
            window_[count_++] = static_cast<char>(byte);
        }
    }
    window_[count_] = 0;
    if (count_ == 0) return Step::End;
    int length = 1;
    *cp = decodeScalar(window_, &length);
    const Step step = *cp == ulvutf8::kInvalid ? Step::Invalid : Step::Character;
    // Dropping a single byte lets decoding resume inside a broken sequence: E2 41 loses E2 and
    // keeps the A.
    if (step == Step::Invalid) length = 1;
    std::memmove(window_, window_ + length, count_ - length);
    count_ -= length;
    return step;
}

}  // namespace bxutf8conv
