// Line reading through a small read-ahead buffer, shared by the narrow
// (bytes) and wide (UTF-16 units) text files.
#pragma once

#include <string>

#include "fileops.h"

namespace ulvhlps::lines {

// A view of a text file's buffer members: the units, how many it holds, the
// read index and the offset of the last line read.
template <class Unit, int N>
struct buffer {
    Unit (&data)[N];
    int& count;
    int& index;
    w32::DWORD& lineoffset;

    void reset() {
        count = 0;
        index = 0;
    }

    // Refills when used up: one read of the whole buffer; a failed read or
    // no whole unit means the end of the file.
    bool fill(w32::HANDLE h) {
        if (index < count) return true;
        w32::DWORD got = 0;
        if (!fileops::read(h, data, sizeof data, &got) || got < sizeof(Unit)) {
            reset();
            return false;
        }
        count = static_cast<int>(got / sizeof(Unit));
        index = 0;
        // A trailing part of a unit is no unit: step back over it, so the
        // position stays that of the units buffered (the line offset relies
        // on it).
        if (got % sizeof(Unit)) fileops::seek(h, -static_cast<w32::LONG>(got % sizeof(Unit)), w32::FILE_CURRENT);
        return true;
    }
    bool take(w32::HANDLE h, Unit& c) {
        if (!fill(h)) return false;
        c = data[index++];
        return true;
    }
    bool peek(w32::HANDLE h, Unit& c) {
        if (!fill(h)) return false;
        c = data[index];
        return true;
    }

    // The file offset of the first unread unit, 0xFFFFFFFF when the position
    // cannot be read.
    void markline(w32::HANDLE h) {
        w32::DWORD pos = fileops::position(h);
        lineoffset = pos == 0xFFFFFFFFu ? pos : pos - static_cast<w32::DWORD>((count - index) * sizeof(Unit));
    }

    // Reads one line (or the next piece of a long one) into out of size
    // units, terminator included: at most size - 1 units are stored. A CR LF
    // pair ends the line and is removed, also when its CR was the last unit
    // that fitted; a lone CR or LF stays. The length up to the first zero, or
    // -1 at the end of the file with nothing read, for a null buffer or a
    // size below 2 (no unit would fit).
    int readline(w32::HANDLE h, Unit* out, int size) {
        markline(h);
        if (!out || size < 2) return -1;
        int n = 0;
        bool any = false;
        Unit c;
        while (n < size - 1 && take(h, c)) {
            any = true;
            out[n++] = c;
            if (c == Unit('\n') && n >= 2 && out[n - 2] == Unit('\r')) {
                n -= 2;
                break;
            }
            if (n == size - 1 && c == Unit('\r') && peek(h, c) && c == Unit('\n')) {
                take(h, c);
                --n;
                break;
            }
        }
        out[n] = 0;
        if (!any) return -1;
        int len = 0;
        while (out[len]) ++len;
        return len;
    }

    // The same without a limit; false at the end of the file with nothing read.
    bool readline(w32::HANDLE h, std::basic_string<Unit>& out) {
        markline(h);
        out.clear();
        bool any = false;
        Unit c;
        while (take(h, c)) {
            any = true;
            out += c;
            if (c == Unit('\n') && out.size() >= 2 && out[out.size() - 2] == Unit('\r')) {
                out.erase(out.size() - 2);
                break;
            }
        }
        return any;
    }
};

}  // namespace ulvhlps::lines
