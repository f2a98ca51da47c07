// The readers' common part: the flags, the buffered unit source and the
// line-break rules.
#include "textio/textreader.h"

#include <cstring>
#include <new>

#include "w32/file.h"
#include "w32/handle.h"

using namespace w32;

// Draws units one at a time from a byte buffer filled by ReadFile and gathers them into lines. A
// ReadLine goes through collectLineNoThrow to collectLine, which takes units with next and peek;
// these call refill once the buffer is used up. The end flag is shared: refill sets it through a
// reference to the reader's own member, which IsEndOfFile returns.
BOOL CTextReader::IsEndOfFile() { return endOfFile_; }
void CTextReader::SetOwnsHandle(BOOL owns) { ownsHandle_ = owns; }
void CTextReader::SetLineBreakMode(int mode) { lineBreakMode_ = mode; }

void CTextReader::closeOwnedHandle(HANDLE& file) {
    if (ownsHandle_ && file && file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
}

namespace textio::detail {

template <typename Unit, std::size_t BufferBytes>
typename UnitSource<Unit, BufferBytes>::Outcome UnitSource<Unit, BufferBytes>::peek(Unit& u) {
    if (index_ >= count_) {
        Outcome o = refill();
        if (o != Got) return o;
    }
    const BYTE* p = bytes_ + index_ * sizeof(Unit);
    if constexpr (sizeof(Unit) == 1) {
        u = static_cast<Unit>(p[0]);
    } else {
        u = bigEndian_ ? static_cast<Unit>((p[0] << 8) | p[1]) : static_cast<Unit>(p[0] | (p[1] << 8));
    }
    return Got;
}

template <typename Unit, std::size_t BufferBytes>
typename UnitSource<Unit, BufferBytes>::Outcome UnitSource<Unit, BufferBytes>::refill() {
    // Keep the bytes of a unit that the last read split.
    if (carry_) std::memmove(bytes_, bytes_ + count_ * sizeof(Unit), carry_);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file_, bytes_ + carry_, static_cast<DWORD>(BufferBytes - carry_), &got, nullptr)) {
            endOfFile_ = 1;
            return Error;
        }
        if (got == 0) {
            endOfFile_ = 1;
            carry_ = 0;
            count_ = index_ = 0;
            return End;
        }
        // Five bytes of UTF-16 give count_ 2 and carry_ 1; the next refill moves that odd byte to
        // the front and reads behind it.
        std::size_t total = carry_ + got;
        count_ = total / sizeof(Unit);
        carry_ = total % sizeof(Unit);
        index_ = 0;
        // A read that yields only half a unit goes round again, its byte already at the front of
        // the buffer.
        if (count_) return Got;
    }
}

template <typename Unit, std::size_t BufferBytes, std::size_t InlineUnits>
bool collectLine(UnitSource<Unit, BufferBytes>& source, LineBuffer<Unit, InlineUnits>& line, int mode) {
    using Source = UnitSource<Unit, BufferBytes>;
    constexpr Unit CR = Unit('\r');
    constexpr Unit LF = Unit('\n');
    line.clear();
    Unit u{};
    for (;;) {
        auto o = source.next(u);
        if (o == Source::Error) return false;
        if (o == Source::End) return true;
        if (mode != CTextReader::LineBreakCrLf) {
            if (u == LF) return true;
            if (u == CR) {
                Unit after{};
                o = source.peek(after);
                if (o == Source::Error) return false;
                // Peeking leaves a unit other than LF for the next line. It also meets the end
                // after a final lone CR, so the flag rises with that line and no empty one
                // follows.
                if (o == Source::Got && after == LF) source.next(after);
                return true;
            }
            line.append(u);
            continue;
        }
        if (u != CR) {
            line.append(u);
            continue;
        }
        Unit after{};
        o = source.next(after);
        if (o == Source::Error) return false;
        if (o == Source::Got && after == LF) return true;
        // The CR proved to be text. The unit behind it is appended unexamined, so CR CR LF stays
        // in the line as three units; at the end of the file there is no such unit.
        line.append(CR);
        if (o == Source::End) return true;
        line.append(after);
    }
}

template <typename Unit, std::size_t BufferBytes, std::size_t InlineUnits>
bool collectLineNoThrow(UnitSource<Unit, BufferBytes>& source, LineBuffer<Unit, InlineUnits>& line, int mode,
                        BOOL& endOfFile) {
    try {
        return collectLine(source, line, mode);
    } catch (const std::bad_alloc&) {
        line.clear();
        // Ends the caller's loop, which would otherwise resume in the middle of the abandoned
        // line.
        endOfFile = 1;
        return false;
    }
}

// The template bodies are visible only here, so the sizes must match the readers' members in the
// header; a reader with other sizes needs its own instantiations.
template class UnitSource<WCHAR, 16384>;
template class UnitSource<char, 8192>;
template bool collectLine(UnitSource<WCHAR, 16384>&, LineBuffer<WCHAR, 1024>&, int);
template bool collectLine(UnitSource<char, 8192>&, LineBuffer<char, 1024>&, int);
template bool collectLineNoThrow(UnitSource<WCHAR, 16384>&, LineBuffer<WCHAR, 1024>&, int, BOOL&);
template bool collectLineNoThrow(UnitSource<char, 8192>&, LineBuffer<char, 1024>&, int, BOOL&);

}  // namespace textio::detail
