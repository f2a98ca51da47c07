// Growable, heap-backed narrow and wide strings: ulvhlps::string_c holds
// bytes in the ANSI code page (or UTF-8 where a caller says so),
// ulvhlps::stringw_c UTF-16 units. Both are the same template; each takes
// text of the other width through the code-page conversion.
//
// Contract:
// - Every allocation for n characters gets the capacity step(n), the next
//   multiple of 128 strictly above n; the buffer has capacity + 1 characters,
//   zero-filled, so the text is always terminated.
// - An object owns at most one buffer; copies get their own. Without a buffer
//   (after init, release or a failed allocation) the text reads as empty.
// - Running out of memory never throws: allocate leaves no buffer, reserve
//   keeps the old one, and the operations built on them change nothing.
// - Assignments and appends replace the buffer only when the text does not
//   fit, so a shrinking text never releases memory; truncate always does.
// - Objects are not shared between threads.
#pragma once

#include <concepts>
#include <cstdarg>

#include "w32/types.h"

namespace ulvhlps {

template <class Ch>
class basic_string_c {
    static constexpr bool narrow = std::same_as<Ch, char>;

public:
    using char_type = Ch;
    // The text of the other width, taken through the ANSI code page.
    using other_type = std::conditional_t<narrow, w32::WCHAR, char>;

    basic_string_c();                        // empty, capacity 128
    basic_string_c(const Ch* text);          // capacity follows the text
    basic_string_c(const other_type* text);  // converted
    explicit basic_string_c(int n);          // capacity step(n)
    basic_string_c(const basic_string_c& other);
    ~basic_string_c();

    // Buffer management.
    void init();                // forgets the buffer without freeing it
    int allocate(int n);        // only without a buffer: 1, or 0 (buffer exists / no memory)
    int reserve(int n);         // always replaces the buffer (capacity step(n), text cut to fit)
    void release();
    Ch* getbuffer(int n);       // reserve(n), then the buffer or null
    int fitbuffer(int n);       // reserve(n + 1); n = -1: reserve(length + 1)
    void empty();               // zeros over the whole capacity
    int truncate(int n);        // when n < length: reserve(n) and end at n; returns the length

    // Characters and properties.
    Ch setat(int i, Ch c);      // c, or 0 when there is no buffer or i is outside 0..capacity-1
    Ch getat(int i) const;
    int length() const;
    int getmaxlength() const { return capacity_ - 1; }
    int isempty() const;
    Ch* getstring() const { return text_; }
    void makelower();

    // Searches: the index of the match, or -1.
    int findchar(Ch c) const;
    int reversefind(Ch c) const;
    int find(const Ch* text) const;

    // Assigning and appending; each returns the object. (The discarded
    // branches keep compilers that instantiate constrained-out members happy.)
    basic_string_c& assign(const Ch* text);
    basic_string_c& append(const Ch* text);
    basic_string_c& assignwide(const w32::WCHAR* text) requires narrow {
        if constexpr (narrow) return assignother(text); else return assign(text);
    }
    basic_string_c& appendwide(const w32::WCHAR* text) requires narrow {
        if constexpr (narrow) return appendother(text); else return append(text);
    }
    basic_string_c& assignnarrow(const char* text) requires(!narrow) {
        if constexpr (!narrow) return assignother(text); else return assign(text);
    }
    basic_string_c& appendnarrow(const char* text) requires(!narrow) {
        if constexpr (!narrow) return appendother(text); else return append(text);
    }
    basic_string_c& operator=(const Ch* text) { return assign(text); }
    basic_string_c& operator=(const basic_string_c& other);
    basic_string_c& operator=(Ch c);
    basic_string_c& operator=(const other_type* text);
    basic_string_c& operator+=(const Ch* text) { return append(text); }
    basic_string_c& operator+=(const basic_string_c& other);
    basic_string_c& operator+=(Ch c);
    basic_string_c& operator+=(const other_type* text);
    // Appends c unless the text already ends with it (an empty text gets it).
    void addtrailing(Ch c);

    // printf-style formatting with the Windows rules (w32/format.h).
    // format: at least capacity 640, then the text is the result cut to
    // capacity - 1 characters. appendformat: at least 513 free characters,
    // then the result is appended, cut to the free room; returns the number
    // of characters appended, -1 when the result was cut, 0 without a buffer.
    basic_string_c& format(const Ch* fmt, ...);
    int appendformat(const Ch* fmt, ...);

    // Substrings (negative counts and positions count as 0).
    basic_string_c left(int n) const;        // empty unless the text has at least n characters
    basic_string_c right(int n) const;       // likewise
    basic_string_c mid(int pos) const;       // empty unless pos < length
    basic_string_c mid(int pos, int n) const;

    // -1, 0 or 1 comparing unsigned characters; an object without a buffer
    // is greater than anything.
    int compare(const basic_string_c& other) const;
    bool operator==(const basic_string_c& other) const { return compare(other) == 0; }
    bool operator<(const basic_string_c& other) const { return compare(other) == -1; }
    // Case-insensitive comparison (negative, 0 or positive); 1 without a buffer.
    int comparenocase(const Ch* text) const;

private:
    // Text of the other width, converted with the ANSI code page.
    basic_string_c& assignother(const other_type* text);
    basic_string_c& appendother(const other_type* text);

    basic_string_c& vformat(const Ch* fmt, va_list args);
    int vappendformat(const Ch* fmt, va_list args);
    basic_string_c& assignview(const Ch* text, int n);
    basic_string_c& appendview(const Ch* text, int n);

    Ch* text_ = nullptr;
    w32::LONG capacity_ = 0;
};

using string_c = basic_string_c<char>;
using stringw_c = basic_string_c<w32::WCHAR>;

extern template class basic_string_c<char>;
extern template class basic_string_c<w32::WCHAR>;

}  // namespace ulvhlps
