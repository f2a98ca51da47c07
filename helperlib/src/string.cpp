// The string classes without their formatting operations (string_format.cpp),
// so that modules that never format do not pull in the format engine.
#include "ulvhlps/string.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chars.h"
#include "w32/text.h"

namespace ulvhlps {

namespace {

// The next multiple of 128 strictly above n; 0 when that does not fit.
w32::LONG capacitystep(int n) {
    if (n < 0) n = 0;
    // The 0 makes newbuffer return null, so a size that is too large looks like a failed
    // allocation to the callers.
    if (n >= INT_MAX - 128) return 0;
    // For example 0 and 127 give 128, and 128 gives 256.
    return (n / 128 + 1) * 128;
}

template <class Ch>
Ch* newbuffer(w32::LONG capacity) {
    if (capacity <= 0) return nullptr;
    // One extra element holds the terminator beyond the capacity. The memory starts zeroed, and it
    // must come from calloc because release and reserve hand it to free.
    return static_cast<Ch*>(std::calloc(static_cast<std::size_t>(capacity) + 1, sizeof(Ch)));
}

// The unused pointer parameter only selects the overload by the wanted character type, so template
// code can call towidth for either width.
std::string towidth(const w32::WCHAR* s, char*) { return w32::text::fromWide(chars::view(s), w32::CP_ACP); }
std::u16string towidth(const char* s, w32::WCHAR*) { return w32::text::toWide(chars::view(s), w32::CP_ACP); }

}  // namespace

template <class Ch>
basic_string_c<Ch>::basic_string_c() {
    // A default string gets a real, empty buffer of 128 characters and not a null one, which
    // matters to methods that treat null apart.
    allocate(2);
}

template <class Ch>
basic_string_c<Ch>::basic_string_c(const Ch* text) {
    assign(text);
}

template <class Ch>
basic_string_c<Ch>::basic_string_c(const other_type* text) {
    *this = text;
}

template <class Ch>
basic_string_c<Ch>::basic_string_c(int n) {
    // The number is a size to make room for, not a value to convert; the string starts empty.
    allocate(n);
}

template <class Ch>
basic_string_c<Ch>::basic_string_c(const basic_string_c& other) {
    // Copying a string without a buffer goes through assign(nullptr), so the copy is an empty
    // string with a buffer.
    assign(other.text_ ? other.text_ : static_cast<const Ch*>(nullptr));
}

template <class Ch>
basic_string_c<Ch>::~basic_string_c() {
    release();
}

template <class Ch>
void basic_string_c<Ch>::init() {
    // Forgets the buffer without freeing it; release is the one that frees.
    text_ = nullptr;
    capacity_ = 0;
}

template <class Ch>
int basic_string_c<Ch>::allocate(int n) {
    // Works only on a string without a buffer, so existing text is never dropped. Use reserve to
    // resize.
    if (text_) return 0;
    w32::LONG cap = capacitystep(n);
    text_ = newbuffer<Ch>(cap);
    capacity_ = text_ ? cap : 0;
    return text_ ? 1 : 0;
}

template <class Ch>
int basic_string_c<Ch>::reserve(int n) {
    // Always moves to a new buffer, even for a smaller size, so pointers into the old one become
    // invalid. On failure the old buffer and text stay as they were.
    w32::LONG cap = capacitystep(n);
    Ch* fresh = newbuffer<Ch>(cap);
    if (!fresh) return 0;
    if (text_) {
        std::size_t keep = chars::len(text_);
        // Shrinking cuts the text: 300 characters after reserve(10) leave the first 128.
        if (keep > static_cast<std::size_t>(cap)) keep = static_cast<std::size_t>(cap);
        std::memcpy(fresh, text_, keep * sizeof(Ch));
        std::free(text_);
    }
    text_ = fresh;
    capacity_ = cap;
    text_[cap] = 0;
    return 1;
}

template <class Ch>
void basic_string_c<Ch>::release() {
    std::free(text_);
    text_ = nullptr;
    capacity_ = 0;
}

template <class Ch>
Ch* basic_string_c<Ch>::getbuffer(int n) {
    // The pointer holds until the next call that reserves or releases. The current text is kept up
    // to the new capacity.
    return reserve(n) ? text_ : nullptr;
}

template <class Ch>
int basic_string_c<Ch>::fitbuffer(int n) {
    // -1 means fit to the current text: 200 characters ask for 201 and get a capacity of 256.
    if (n == -1) return reserve(text_ ? length() + 1 : 1);
    return reserve(n + 1);
}

template <class Ch>
void basic_string_c<Ch>::empty() {
    // Clears the whole buffer, not just the first character, and keeps the capacity.
    if (text_) std::memset(text_, 0, (static_cast<std::size_t>(capacity_) + 1) * sizeof(Ch));
}

template <class Ch>
int basic_string_c<Ch>::truncate(int n) {
    int len = length();
    if (n < 0) n = 0;
    // Text that is already short enough is left alone and its length returned. Otherwise reserve
    // may also shrink the buffer before the cut.
    if (n >= len) return len;
    if (!reserve(n)) return 0;
    text_[n] = 0;
    return n;
}

template <class Ch>
Ch basic_string_c<Ch>::setat(int i, Ch c) {
    // The limit is the capacity, not the length, so characters past the current end can be set.
    // The final slot at index capacity_ is out of reach and keeps the string terminated.
    if (!text_ || i < 0 || i >= capacity_) return 0;
    text_[i] = c;
    return c;
}

template <class Ch>
Ch basic_string_c<Ch>::getat(int i) const {
    if (!text_ || i < 0 || i >= capacity_) return 0;
    return text_[i];
}

template <class Ch>
int basic_string_c<Ch>::length() const {
    return text_ ? static_cast<int>(chars::len(text_)) : 0;
}

template <class Ch>
int basic_string_c<Ch>::isempty() const {
    return (!text_ || !text_[0]) ? 1 : 0;
}

template <class Ch>
void basic_string_c<Ch>::makelower() {
    if (!text_) return;
    for (w32::LONG i = 0; i < capacity_ && text_[i]; ++i) text_[i] = chars::lower(text_[i]);
}

template <class Ch>
int basic_string_c<Ch>::findchar(Ch c) const {
    if (!text_) return -1;
    auto pos = chars::view(text_).find(c);
    return pos == std::basic_string_view<Ch>::npos ? -1 : static_cast<int>(pos);
}

template <class Ch>
int basic_string_c<Ch>::reversefind(Ch c) const {
    if (!text_) return -1;
    auto pos = chars::view(text_).rfind(c);
    return pos == std::basic_string_view<Ch>::npos ? -1 : static_cast<int>(pos);
}

template <class Ch>
int basic_string_c<Ch>::find(const Ch* text) const {
    if (!text_ || !text) return -1;
    // An empty search text is found at position 0.
    auto pos = chars::view(text_).find(chars::view(text));
    return pos == std::basic_string_view<Ch>::npos ? -1 : static_cast<int>(pos);
}

template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::assignview(const Ch* text, int n) {
    // If no room can be made, the old text stays and the caller gets no sign of it beyond the
    // unchanged content.
    if (n >= capacity_ && !reserve(n)) return *this;
    // The source may lie inside our own buffer (assigning a piece of ourselves).
    std::memmove(text_, text, static_cast<std::size_t>(n) * sizeof(Ch));
    text_[n] = 0;
    return *this;
}

template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::appendview(const Ch* text, int n) {
    int len = length();
    // Keeps len + n + 1 within what capacitystep accepts and the sum from overflowing. A text that
    // is too long is not appended at all.
    if (n > INT_MAX - 130 - len) return *this;
    // With 100 characters in a capacity of 128, adding 28 reaches 128, so reserve(129) raises the
    // capacity to 256.
    if (len + n >= capacity_) {
        // Appending part of ourselves: keep the source alive across the reserve.
        if (text_ && text >= text_ && text <= text_ + capacity_) {
            std::basic_string<Ch> copy(text, static_cast<std::size_t>(n));
            if (!reserve(len + n + 1)) return *this;
            std::memcpy(text_ + len, copy.data(), static_cast<std::size_t>(n) * sizeof(Ch));
            text_[len + n] = 0;
            return *this;
        }
        if (!reserve(len + n + 1)) return *this;
    }
    // The source may be this string's own text. Its length was taken beforehand, so overwriting
    // its terminator does no harm.
    std::memmove(text_ + len, text, static_cast<std::size_t>(n) * sizeof(Ch));
    text_[len + n] = 0;
    return *this;
}

template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::assign(const Ch* text) {
    static const Ch none[1] = {0};
    // Null is assigned as an empty string, whereas append treats null as nothing to do.
    if (!text) text = none;
    std::size_t n = chars::len(text);
    // Bounds the length so that the cast to int is exact; a longer text leaves the string
    // unchanged.
    if (n > static_cast<std::size_t>(INT_MAX - 256)) return *this;
    return assignview(text, static_cast<int>(n));
}

template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::append(const Ch* text) {
    if (!text) return *this;
    std::size_t n = chars::len(text);
    if (n > static_cast<std::size_t>(INT_MAX - 256)) return *this;
    return appendview(text, static_cast<int>(n));
}

// Text of the other width is converted first and then placed by its real
// length: a UTF-16 unit can become up to three bytes of UTF-8.
template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::assignother(const other_type* text) {
    auto s = towidth(text, static_cast<Ch*>(nullptr));
    return assignview(s.c_str(), static_cast<int>(s.size()));
}

template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::appendother(const other_type* text) {
    auto s = towidth(text, static_cast<Ch*>(nullptr));
    return appendview(s.c_str(), static_cast<int>(s.size()));
}

template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::operator=(const basic_string_c& other) {
    if (this == &other) return *this;
    return assign(other.text_);
}

template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::operator=(Ch c) {
    // Assigning the zero character empties the string, as the array then holds an empty text.
    const Ch one[2] = {c, 0};
    return assign(one);
}

template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::operator=(const other_type* text) {
    // The branch is chosen at compile time, so each width uses only the conversion from the other
    // one.
    if constexpr (narrow)
        return assignwide(text);
    else
        return assignnarrow(text);
}

template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::operator+=(const basic_string_c& other) {
    if (!other.text_) return *this;
    return appendview(other.text_, other.length());
}

template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::operator+=(Ch c) {
    const Ch one[2] = {c, 0};
    return append(one);
}

template <class Ch>
basic_string_c<Ch>& basic_string_c<Ch>::operator+=(const other_type* text) {
    if constexpr (narrow)
        return appendwide(text);
    else
        return appendnarrow(text);
}

template <class Ch>
void basic_string_c<Ch>::addtrailing(Ch c) {
    if (!text_) return;
    int len = length();
    // Adding '/' to "dir" gives "dir/", and a second call changes nothing. An empty string does
    // get the character.
    if (len > 0 && text_[len - 1] == c) return;
    *this += c;
}

template <class Ch>
basic_string_c<Ch> basic_string_c<Ch>::left(int n) const {
    basic_string_c r;
    if (n < 0) n = 0;
    // Asking for more than there is gives an empty string, not the whole text: left(5) of "abc" is
    // empty. right follows the same rule.
    if (length() >= n && text_) r.assignview(text_, n);
    return r;
}

template <class Ch>
basic_string_c<Ch> basic_string_c<Ch>::right(int n) const {
    basic_string_c r;
    if (n < 0) n = 0;
    int len = length();
    if (len >= n && text_) r.assignview(text_ + (len - n), n);
    return r;
}

template <class Ch>
basic_string_c<Ch> basic_string_c<Ch>::mid(int pos) const {
    basic_string_c r;
    if (pos < 0) pos = 0;
    int len = length();
    if (pos < len) r.assignview(text_ + pos, len - pos);
    return r;
}

template <class Ch>
basic_string_c<Ch> basic_string_c<Ch>::mid(int pos, int n) const {
    basic_string_c r;
    if (pos < 0) pos = 0;
    if (n < 0) n = 0;
    int len = length();
    // Unlike left and right, this clamps the count: mid(3, 10) of "hello" gives "lo". Comparing
    // len - pos with n avoids the overflow that pos + n could cause.
    if (pos < len) r.assignview(text_ + pos, len - pos >= n ? n : len - pos);
    return r;
}

template <class Ch>
int basic_string_c<Ch>::compare(const basic_string_c& other) const {
    // A string without a buffer sorts after one that has one. Two such strings give 1, not 0.
    if (!text_ || !other.text_) return !text_ ? 1 : -1;
    int c = chars::view(text_).compare(chars::view(other.text_));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <class Ch>
int basic_string_c<Ch>::comparenocase(const Ch* text) const {
    if (!text_) return 1;
    static const Ch none[1] = {0};
    // A null argument compares as an empty text, while a missing buffer on this side was already
    // answered with 1.
    return chars::comparenocase(text_, text ? text : none);
}

// The member bodies are visible only here, so both widths are instantiated for other modules to
// link against. The formatting members have no body here and are instantiated beside theirs.
template class basic_string_c<char>;
template class basic_string_c<w32::WCHAR>;

}  // namespace ulvhlps
