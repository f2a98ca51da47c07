// The 256-slot handle table and the calls that take and free slots: open,
// create and close, serialised among processes by "opensafe_mutex".
#include <memory>
#include <string>

#include "handles.h"
#include "littleendian.h"
#include "pagewriter.h"
#include "sysio.h"
#include "ulvhlps/mutex.h"
#include "w32/file.h"
#include "w32/text.h"

namespace bxpages {

namespace {

// A non-null entry is a handle in use and its index is the handle; the table owns the state, so
// resetting an entry ends every pointer slot() gave out for it.
std::unique_ptr<tifffile_s> g_slots[kMaxHandles];

ulvhlps::mutexobj& opensafe() {
    static ulvhlps::mutexobj m("opensafe_mutex");
    return m;
}

// Takes the lowest free index but does not reserve it: the caller holds the mutex until it has
// filled the entry, or two opens could get the same handle.
int freeslot() {
    for (int i = 0; i < kMaxHandles; ++i)
        if (!g_slots[i]) return i;
    return -1;
}

// Gives up a half-opened slot: the file is closed before the state that holds its handle goes, and
// no page is finished.
void dropslot(int i) {
    if (g_slots[i] && g_slots[i]->file && g_slots[i]->file != w32::INVALID_HANDLE_VALUE)
        sys()->CloseHandle(g_slots[i]->file);
    g_slots[i].reset();
}

}  // namespace

tifffile_s* slot(int handle) {
    // The cast turns a negative handle into a large number (-1 becomes 4294967295), so one
    // comparison refuses both ends of the range.
    if (static_cast<unsigned>(handle) >= kMaxHandles) return nullptr;
    return g_slots[handle].get();
}

int createwide(const char16_t* path, int* handle) {
    ulvhlps::mutexlock lock(opensafe());
    if (!path || !handle) return -1;
    int i = freeslot();
    if (i < 0) return -1;
    // CREATE_ALWAYS empties a file already at that path, and share mode 0 keeps others from
    // opening it until it is closed.
    w32::HANDLE h = sys()->CreateFileW(path, w32::GENERIC_WRITE, 0, nullptr,
                                       w32::CREATE_ALWAYS, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == w32::INVALID_HANDLE_VALUE) return -1;
    g_slots[i] = std::make_unique<tifffile_s>();
    tifffile_s& f = *g_slots[i];
    f.file = h;
    f.created = true;
    f.path = path;
    static const std::uint8_t header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
    if (!writeall(h, header, sizeof header)) {
        // Closed first, since a file opened without sharing cannot be deleted while its handle is
        // open.
        dropslot(i);
        sys()->DeleteFileW(path);
        return -1;
    }
    f.firstifd = f.nextifd = 0;
    // Offset 4 is the header's link to the first directory, still zero here; readdirectory later
    // moves linkpos to the link of the directory it read.
    f.linkpos = 4;
    f.pageno = 0;
    *handle = i;
    return 0;
}

void setacceptg4(int handle, int on) {
    if (tifffile_s* f = slot(handle)) f->acceptg4 = on;
}

}  // namespace bxpages

using namespace bxpages;

BXPAGES_API int tiffOpenFile(const char* path, int* handle) {
    ulvhlps::mutexlock lock(opensafe());
    if (!path || !handle) return -1;
    int i = freeslot();
    if (i < 0) return -1;
    w32::HANDLE h = sys()->CreateFileA(path, w32::GENERIC_READ, 0, nullptr, w32::OPEN_EXISTING,
                                       w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == w32::INVALID_HANDLE_VALUE) return -1;
    g_slots[i] = std::make_unique<tifffile_s>();
    tifffile_s& f = *g_slots[i];
    f.file = h;
    // Little-endian ("II") or big-endian ("MM") TIFF; the engine writes the
    // former only.
    std::uint8_t header[8];
    const bool read = readsome(h, header, 8) == 8;
    const bool little = read && header[0] == 'I' && header[1] == 'I' && header[2] == 42 && header[3] == 0;
    const bool big = read && header[0] == 'M' && header[1] == 'M' && header[2] == 0 && header[3] == 42;
    const std::uint32_t first = big ? std::uint32_t(header[4]) << 24 | std::uint32_t(header[5]) << 16 |
                                          std::uint32_t(header[6]) << 8 | header[7]
                                    : le32(header + 4);
    if (!(little || big) || first == 0) {
        dropslot(i);
        return -1;
    }
    f.bigendian = big;
    // With nextifd set too, tiffFindNextPage on a fresh handle finds the first page and numbers it
    // 1.
    f.firstifd = f.nextifd = first;
    f.size = filesize(h);
    f.readahead.setcapacity(f.size < 0 ? 0 : static_cast<std::uint64_t>(f.size));
    f.linkpos = 4;
    f.pageno = 0;
    *handle = i;
    return 0;
}

BXPAGES_API int tiffCreateFile(const char* path, int* handle) {
    // Null goes on to createwide, which refuses it with -1, so toWide never sees it.
    if (!path) return createwide(nullptr, handle);
    std::u16string wide = w32::text::toWide(path);
    return createwide(wide.c_str(), handle);
}

BXPAGES_API int tiffCreateFileW(const char16_t* path, int* handle) { return createwide(path, handle); }

BXPAGES_API int tiffCloseFile(int handle) {
    ulvhlps::mutexlock lock(opensafe());
    tifffile_s* f = slot(handle);
    if (!f) return -1;
    // A page still being written is finished while the file is open; a failure here makes the
    // close fail.
    if (f->written > 0 || f->lines > 0) {
        if (!finishpage(*f)) f->writeerror = true;
    }
    bool closed = sys()->CloseHandle(f->file) != 0;
    f->file = nullptr;
    // Only a created file can fail here and be deleted; for one opened for reading, a failed
    // CloseHandle still returns 0.
    bool failed = f->created && (f->writeerror || !closed);
    // Copied because the reset below destroys the state, and the delete after it needs the path.
    std::u16string path = f->path;
    g_slots[handle].reset();
    if (failed) {
        sys()->DeleteFileW(path.c_str());
        return -1;
    }
    return 0;
}
