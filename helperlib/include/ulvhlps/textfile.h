// Text files: binary files with line reading through a 256-unit read-ahead
// buffer, line writing with CR LF and (narrow) a hex dump writer.
// textfile_c works in bytes, textfilew_c in UTF-16 code units.
//
// Contract:
// - readline (buffer, size): records the line offset (the file offset of
//   the first unread unit), then copies units into the buffer until a CR LF
//   pair has been copied, size - 1 units have been stored, or the file ends.
//   The buffer holds size units with the terminator, never more. A CR LF
//   pair is removed from the end (also when its CR was the last unit that
//   fitted); a lone CR or LF stays. A longer line comes in pieces: the next
//   call goes on where this one stopped. Returns the length up to the first
//   zero unit, or -1 when the file ended before any unit was read, for a
//   null buffer, or for a size below 2.
// - readline (string): the same rules without a limit; the length, or -1.
// - writeline: the text without its terminator, then CR LF. Returns the
//   bytes of the text written (for textfilew_c twice the units), 0 when
//   writing the text failed (CR LF then not written), -1 for null text.
// - Moving the position with seek does not empty the read-ahead buffer:
//   call resetbuffer after a seek between line reads. close empties it.
#pragma once

#include "ulvhlps/binaryfile.h"
#include "ulvhlps/string.h"

namespace ulvhlps {

class textfile_c : public binaryfile_c {
public:
    int close() override;
    virtual int readline(string_c& line);
    virtual int readline(char* buffer, int size);
    virtual int writeline(const char* text);
    // One line per 16 bytes: " %08X  " of the row's offset in the block,
    // "%02X " per byte (".. " past the end, one more blank after the eighth
    // position), a blank, then the bytes as characters (control characters
    // as '.'). 0 for null data or a zero count, else 1.
    virtual int writehexdump(const void* data, w32::DWORD count);
    virtual void resetbuffer();
    virtual w32::DWORD getlineoffset();

private:
    char line_[256] = {};
    int count_ = 0;
    int index_ = 0;
    w32::DWORD lineoffset_ = 0;
};

class textfilew_c : public binaryfilew_c {
public:
    int close() override;
    int readline(w32::WCHAR* buffer, int size);
    int readline(stringw_c& line);
    int writeline(const w32::WCHAR* text);
    // The next code unit through the buffer; 0 at the end of the file.
    w32::WCHAR readchar();
    void resetbuffer();
    w32::DWORD getlineoffset() const;

private:
    w32::WCHAR line_[256] = {};
    int count_ = 0;
    int index_ = 0;
    w32::DWORD lineoffset_ = 0;
};

}  // namespace ulvhlps
