// Line readers over an open file: every line comes back as UTF-16 text,
// whatever the file's encoding. CDBCSTextReader reads UTF-16 files (little-
// or big-endian), CMBCSTextReader files in a byte code page (UTF-8 or an ANSI code
// page), converted line by line through the suite's codec. The factories in
// textio/textreaderfactory.h choose the reader by byte-order mark.
//
// Contract:
// - ReadLine hands out the next line without its line break, zero-terminated,
//   in the reader's own buffers (valid until the next ReadLine or Release),
//   with its length in UTF-16 units (embedded zeros count). It returns 1 when
//   a line (possibly empty) was delivered, 0 when reading the file failed.
// - The end flag becomes 1 during the ReadLine that meets the end of the file
//   (or a read error), so that call still delivers its last line, and stays 1.
//   The usual loop is: while (!IsEndOfFile()) if (ReadLine(&t, &n)) use(t, n).
// - Line-break modes: LineBreakAny (1, the default) ends a line at CR LF, at a
//   lone CR and at a lone LF; LineBreakCrLf (0) ends it only at CR directly
//   followed by LF, every other CR and LF staying in the line. In that mode
//   the unit after a CR is kept without being looked at as a CR itself.
// - A line of any length comes back whole (up to 1,024 units from an inline
//   buffer, longer ones from a growable one).
// - The multibyte reader gives U+FFFD for bytes that are invalid in its code
//   page. A line it cannot convert at all (a code page the codec does not
//   support) comes back as an empty text (non-null, length 0) with result 1.
// - Release closes the file handle when the reader owns it, then destroys the
//   reader; destroying a reader otherwise never closes the handle.
// - A reader belongs to one thread at a time and reads the file through its
//   own buffer: nobody else may move the file position while it is in use.
#pragma once

#include <cstddef>
#include <string>

#include "w32/types.h"

class CTextReader {
public:
    static constexpr int LineBreakCrLf = 0;
    static constexpr int LineBreakAny = 1;

    CTextReader() = default;
    CTextReader(const CTextReader&) = delete;
    CTextReader& operator=(const CTextReader&) = delete;
    virtual ~CTextReader() = default;

    // Prepares decoding; S_OK or a failing HRESULT.
    virtual w32::HRESULT Init() = 0;
    // The next line and its length in units; 1, or 0 on a read error.
    virtual w32::BOOL ReadLine(const w32::WCHAR** text, int* length) = 0;
    // Closes an owned handle and destroys the reader.
    virtual void Release() = 0;
    virtual w32::BOOL IsEndOfFile();
    virtual void SetOwnsHandle(w32::BOOL owns);
    // LineBreakAny or LineBreakCrLf (any value but 0 counts as LineBreakAny).
    virtual void SetLineBreakMode(int mode);

protected:
    // Closes `file` when the reader owns it and marks it invalid.
    void closeOwnedHandle(w32::HANDLE& file);

    w32::BOOL endOfFile_ = 0;
    w32::BOOL ownsHandle_ = 0;
    int lineBreakMode_ = LineBreakAny;
};

namespace textio::detail {

// The line being collected: the first InlineUnits units in a fixed buffer,
// a longer line moved into a growable string.
template <typename Unit, std::size_t InlineUnits>
class LineBuffer {
public:
    void clear() {
        count_ = 0;
        long_.clear();
        isLong_ = false;
    }
    void append(Unit u) {
        if (isLong_) {
            long_.push_back(u);
        } else if (count_ < InlineUnits) {
            inline_[count_++] = u;
        } else {
            long_.reserve(2 * InlineUnits);
            long_.assign(inline_, count_);
            long_.push_back(u);
            isLong_ = true;
        }
    }
    // Zero-terminates the line and gives its text.
    const Unit* finish() {
        if (isLong_) return long_.c_str();
        inline_[count_] = Unit(0);
        return inline_;
    }
    std::size_t size() const { return isLong_ ? long_.size() : count_; }

private:
    Unit inline_[InlineUnits + 1];
    std::size_t count_ = 0;
    std::basic_string<Unit> long_;
    bool isLong_ = false;
};

// Units of the file (little-endian when wider than a byte, unless told
// big-endian) read through a buffer of BufferBytes. A unit split by a refill
// is completed by the next one; a partial unit at the end of the file is
// dropped.
template <typename Unit, std::size_t BufferBytes>
class UnitSource {
public:
    enum Outcome { Got, End, Error };

    UnitSource(w32::HANDLE file, w32::BOOL& endOfFile, bool bigEndian = false)
        : file_(file), endOfFile_(endOfFile), bigEndian_(bigEndian) {}
    w32::HANDLE file() const { return file_; }
    w32::HANDLE& fileRef() { return file_; }

    Outcome next(Unit& u) {
        Outcome o = peek(u);
        if (o == Got) ++index_;
        return o;
    }
    Outcome peek(Unit& u);

private:
    Outcome refill();

    w32::HANDLE file_;
    w32::BOOL& endOfFile_;
    bool bigEndian_;
    w32::BYTE bytes_[BufferBytes];
    std::size_t index_ = 0;  // in units
    std::size_t count_ = 0;  // in units
    std::size_t carry_ = 0;  // bytes of a split unit after the last whole one
};

// Collects the next line from `source` into `line` by the mode's rules;
// false on a read error.
template <typename Unit, std::size_t BufferBytes, std::size_t InlineUnits>
bool collectLine(UnitSource<Unit, BufferBytes>& source, LineBuffer<Unit, InlineUnits>& line, int mode);

// collectLine that turns running out of memory for a long line into a failed
// read (end flag set) instead of an exception.
template <typename Unit, std::size_t BufferBytes, std::size_t InlineUnits>
bool collectLineNoThrow(UnitSource<Unit, BufferBytes>& source, LineBuffer<Unit, InlineUnits>& line, int mode,
                        w32::BOOL& endOfFile);

}  // namespace textio::detail

// The UTF-16 reader, little-endian (or big-endian when asked): 16,384-byte
// reads, lines up to 1,024 units without heap allocation. Init does nothing.
class CDBCSTextReader : public CTextReader {
public:
    explicit CDBCSTextReader(w32::HANDLE file, bool bigEndian = false);

    w32::HRESULT Init() override;
    w32::BOOL ReadLine(const w32::WCHAR** text, int* length) override;
    void Release() override;

private:
    textio::detail::UnitSource<w32::WCHAR, 16384> source_;
    textio::detail::LineBuffer<w32::WCHAR, 1024> line_;
};

// The multibyte reader: 8,192-byte reads; each line's bytes are converted on
// their own from the reader's code page (CP_ACP and the like are resolved
// when the reader is made).
class CMBCSTextReader : public CTextReader {
public:
    CMBCSTextReader(w32::HANDLE file, w32::UINT codePage);

    w32::HRESULT Init() override;
    w32::BOOL ReadLine(const w32::WCHAR** text, int* length) override;
    void Release() override;

private:
    w32::UINT codePage_;
    textio::detail::UnitSource<char, 8192> source_;
    textio::detail::LineBuffer<char, 1024> line_;
    w32::WCHAR wide_[1024 + 1];
    std::u16string wideLong_;
};
