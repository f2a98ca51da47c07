// Formatting operations of the string classes, through the suite's one
// format engine (Windows printf rules).
#include <cstdarg>
#include <string>

#include "chars.h"
#include "ulvhlps/string.h"
#include "w32/format.h"

namespace ulvhlps {

// Builds formatted text in a temporary string and copies it into the object's own buffer, either
// replacing the text or adding to its end. The variadic forms only wrap the va_list ones. Room for
// at least 512 characters is made beforehand, and longer output is cut to the buffer, not grown to
// fit.
template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::vformat(const Ch* fmt, va_list args) {
    if (!fmt) return *this;
    if (capacity_ <= 512 && !reserve(512)) return *this;
    std::basic_string<Ch> s = w32::fmt::vformat(fmt, args);
    chars::copycut<Ch>(text_, static_cast<std::size_t>(capacity_), s);
    return *this;
}

template <class Ch>
int basic_string_c<Ch>::vappendformat(const Ch* fmt, va_list args) {
    if (!fmt) return 0;
    if (!text_) return 0;
    int len = length();
    // With 100 characters in a capacity of 128 only 27 are free, so reserve(613) raises the
    // capacity to 640.
    if (capacity_ - len - 1 <= 512 && !reserve(len + 513)) return 0;
    std::basic_string<Ch> s = w32::fmt::vformat(fmt, args);
    // The free room, capacity - length - 1 characters, plus the terminator.
    std::size_t room = static_cast<std::size_t>(capacity_ - len);
    std::size_t n = chars::copycut<Ch>(text_ + len, room, s);
    // -1 means the output was cut; the part that fitted has still been appended.
    return n < s.size() ? -1 : static_cast<int>(n);
}

template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::format(const Ch* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vformat(fmt, args);
    va_end(args);
    return *this;
}

template <class Ch>
int basic_string_c<Ch>::appendformat(const Ch* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = vappendformat(fmt, args);
    va_end(args);
    return n;
}

// These members are defined only in this module, so each is instantiated here by name for both
// widths.
template basic_string_c<char>& basic_string_c<char>::vformat(const char*, va_list);
template int basic_string_c<char>::vappendformat(const char*, va_list);
template basic_string_c<w32::WCHAR>& basic_string_c<w32::WCHAR>::vformat(const w32::WCHAR*, va_list);
template int basic_string_c<w32::WCHAR>::vappendformat(const w32::WCHAR*, va_list);
template basic_string_c<char>& basic_string_c<char>::format(const char*, ...);
template int basic_string_c<char>::appendformat(const char*, ...);
template basic_string_c<w32::WCHAR>& basic_string_c<w32::WCHAR>::format(const w32::WCHAR*, ...);
template int basic_string_c<w32::WCHAR>::appendformat(const w32::WCHAR*, ...);

}  // namespace ulvhlps
