/*
 * Wraps one file handle per object and forwards every operation to fileops. In both classes open
 * and create derive access and sharing from a single mode value, while openex and createfile take
 * them from the caller. The narrow overloads of binaryfile_c only convert the path and call their
 * wide twin; binaryfilew_c repeats the wide set without them, so a change to one class usually
 * belongs in the other too.
 */
#include "ulvhlps/binaryfile.h"

#include <string>

#include "filenames.h"
#include "fileops.h"

namespace ulvhlps {

using namespace w32;
namespace ops = fileops;

namespace {
// A narrow path converted for the wide call; null stays null.
struct widepath {
    // A null path is remembered in its own flag, since the converted text alone could not tell
    // null from an empty path.
    explicit widepath(const char* p) : null(!p), text(filenames::widen(p)) {}
    // The pointer is valid only as long as this object. In the calls below the temporary lives to
    // the end of the full expression, so it outlasts the forwarded call.
    const WCHAR* get() const { return null ? nullptr : text.c_str(); }
    bool null;
    std::u16string text;
};
}  // namespace

binaryfile_c::~binaryfile_c() { ops::close(handle_); }

// OPEN_EXISTING makes this fail for a missing file; use create or openex to make one.
int binaryfile_c::open(const WCHAR* path, int append, DWORD mode) {
    return ops::createfile(handle_, path, append, ops::accessof(mode), ops::shareof(mode), nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL);
}
// get() returns a wide pointer, which selects the wide overload rather than this one again.
int binaryfile_c::open(const char* path, int append, DWORD mode) { return open(widepath(path).get(), append, mode); }
// CREATE_ALWAYS empties a file that already exists, so there is nothing to append to and append is
// passed as 0.
int binaryfile_c::create(const WCHAR* path, DWORD mode) {
    return ops::createfile(handle_, path, 0, ops::accessof(mode), ops::shareof(mode), nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL);
}
int binaryfile_c::create(const char* path, DWORD mode) { return create(widepath(path).get(), mode); }
int binaryfile_c::openex(const WCHAR* path, int append, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                         DWORD disposition, DWORD flags) {
    return ops::createfile(handle_, path, append, access, share, security, disposition, flags);
}
int binaryfile_c::openex(const char* path, int append, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                         DWORD disposition, DWORD flags) {
    return openex(widepath(path).get(), append, access, share, security, disposition, flags);
}
int binaryfile_c::createfile(const WCHAR* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags) {
    return ops::createfile(handle_, path, 0, access, share, security, disposition, flags);
}
int binaryfile_c::createfile(const char* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags) {
    return createfile(widepath(path).get(), access, share, security, disposition, flags);
}
int binaryfile_c::close() { return ops::close(handle_); }
// The object keeps ownership: its destructor still closes this handle.
HANDLE binaryfile_c::gethandle() { return handle_; }
int binaryfile_c::read(void* buffer, DWORD count, DWORD* done) { return ops::read(handle_, buffer, count, done); }
int binaryfile_c::write(const void* data, DWORD count, DWORD* done) { return ops::write(handle_, data, count, done); }
int binaryfile_c::seek(LONG offset) { return ops::seek(handle_, offset, FILE_BEGIN); }
// The offset counts from the end, so 0 goes to the end itself and -10 in a 100-byte file goes to
// position 90.
int binaryfile_c::seektoend(LONG offset) { return ops::seek(handle_, offset, FILE_END); }
int binaryfile_c::seekrelative(LONG offset) { return ops::seek(handle_, offset, FILE_CURRENT); }
DWORD binaryfile_c::getposition() { return ops::position(handle_); }

// Also runs after an explicit close() or when nothing was opened.
binaryfilew_c::~binaryfilew_c() { ops::close(handle_); }

int binaryfilew_c::open(const WCHAR* path, int append, DWORD mode) {
    return ops::createfile(handle_, path, append, ops::accessof(mode), ops::shareof(mode), nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL);
}
int binaryfilew_c::create(const WCHAR* path, DWORD mode) {
    return ops::createfile(handle_, path, 0, ops::accessof(mode), ops::shareof(mode), nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL);
}
int binaryfilew_c::openex(const WCHAR* path, int append, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags) {
    return ops::createfile(handle_, path, append, access, share, security, disposition, flags);
}
int binaryfilew_c::createfile(const WCHAR* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags) {
    return ops::createfile(handle_, path, 0, access, share, security, disposition, flags);
}
int binaryfilew_c::close() { return ops::close(handle_); }
int binaryfilew_c::read(void* buffer, DWORD count, DWORD* done) { return ops::read(handle_, buffer, count, done); }
int binaryfilew_c::write(const void* data, DWORD count, DWORD* done) { return ops::write(handle_, data, count, done); }
int binaryfilew_c::seek(LONG offset) { return ops::seek(handle_, offset, FILE_BEGIN); }
int binaryfilew_c::seektoend(LONG offset) { return ops::seek(handle_, offset, FILE_END); }
int binaryfilew_c::seekrelative(LONG offset) { return ops::seek(handle_, offset, FILE_CURRENT); }
DWORD binaryfilew_c::getposition() { return ops::position(handle_); }

}  // namespace ulvhlps
