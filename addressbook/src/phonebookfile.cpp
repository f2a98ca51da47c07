#include "bxbook/phonebookfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "bxbook/nocase.h"
#include "bxbook/storedtext.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/text.h"
#include "w32/time.h"

namespace bxbook {

namespace {

// Field offsets and sizes of a slot.
struct Field {
    std::size_t offset, size;
};
constexpr Field kGroup{1, 64}, kFirst{65, 64}, kLast{129, 64}, kCompany{193, 256}, kDepartment{449, 64},
    kEmail{513, 64}, kFax{577, 64}, kVoice{641, 64};
static_assert(kVoice.offset + kVoice.size == kSlotSize);

void putU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void putU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
std::uint16_t getU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t getU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::string_view fieldView(const std::uint8_t* slot, Field f) {
    return std::string_view(reinterpret_cast<const char*>(slot) + f.offset, f.size);
}

// Writes text and its terminator into the field, leaving the bytes after it.
void overlay(std::uint8_t* slot, Field f, std::string_view bytes) {
    std::size_t n = bytes.size() < f.size ? bytes.size() : f.size - 1;
    std::memcpy(slot + f.offset, bytes.data(), n);
    slot[f.offset + n] = 0;
}

template <std::size_t N>
void putStored(std::uint8_t* slot, Field f, const char16_t (&text)[N]) {
    overlay(slot, f, EncodeStoredText(fieldText(text), f.size));
}
// The same, but a field whose text reads back unchanged keeps its bytes, so
// an edit of one field never rewrites another in a different form.
template <std::size_t N>
void putStoredIfChanged(std::uint8_t* slot, Field f, const char16_t (&text)[N]) {
    if (DecodeStoredText(fieldView(slot, f)) == fieldText(text)) return;
    putStored(slot, f, text);
}
template <std::size_t N>
void putAnsi(std::uint8_t* slot, Field f, const char (&text)[N]) {
    overlay(slot, f, cutAnsi(fieldText(text), f.size - 1));
}
template <std::size_t N>
void getStored(const std::uint8_t* slot, Field f, char16_t (&out)[N]) {
    setWide(out, DecodeStoredText(fieldView(slot, f)));
}
template <std::size_t N>
void getAnsi(const std::uint8_t* slot, Field f, char (&out)[N]) {
    std::string_view v = fieldView(slot, f);
    std::size_t n = 0;
    while (n < v.size() && v[n]) ++n;
    setAnsi(out, v.substr(0, n));
}

bool seek(w32::HANDLE h, std::uint64_t offset) {
    w32::LARGE_INTEGER d{};
    d.QuadPart = static_cast<long long>(offset);
    return w32::SetFilePointerEx(h, d, nullptr, w32::FILE_BEGIN) != 0;
}

// Reads up to size bytes; the count read (0 at the end), -1 on an error.
long long readSome(w32::HANDLE h, void* buffer, std::size_t size) {
    std::size_t total = 0;
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (total < size) {
        w32::DWORD got = 0;
        if (!w32::ReadFile(h, p + total, static_cast<w32::DWORD>(size - total), &got, nullptr)) return -1;
        if (got == 0) break;
        total += got;
    }
    return static_cast<long long>(total);
}

struct Closer {
    w32::HANDLE h;
    ~Closer() {
        if (h != w32::INVALID_HANDLE_VALUE) w32::CloseHandle(h);
    }
};

bool groupMatches(const PhoneBookEntry& e, const char16_t* group) {
    return !group || equalNoCase(fieldText(e.group), std::u16string_view(group));
}

}  // namespace

bool operator==(const PhoneBookEntry& a, const PhoneBookEntry& b) {
    return a.flag == b.flag && fieldText(a.group) == fieldText(b.group) &&
           fieldText(a.firstName) == fieldText(b.firstName) && fieldText(a.lastName) == fieldText(b.lastName) &&
           fieldText(a.company) == fieldText(b.company) && fieldText(a.department) == fieldText(b.department) &&
           fieldText(a.email) == fieldText(b.email) && fieldText(a.faxNumber) == fieldText(b.faxNumber) &&
           fieldText(a.voiceNumber) == fieldText(b.voiceNumber);
}

bool sameGroup(std::u16string_view a, std::u16string_view b) { return equalNoCase(a, b); }

std::uint32_t PhoneBookHeader::freeSlotHint() const { return getU32(bytes + 72); }
void PhoneBookHeader::setFreeSlotHint(std::uint32_t hint) { putU32(bytes + 72, hint); }
bool PhoneBookHeader::valid() const {
    return bytes[0] == 'F' && bytes[1] == 'P' && bytes[2] == 'B' && bytes[3] == 0 && getU16(bytes + 68) == 1 &&
           getU16(bytes + 70) == 3;
}

void encodeHeader(std::u16string_view name, std::uint8_t (&out)[kHeaderSize]) {
    std::memset(out, 0, kHeaderSize);
    std::memcpy(out, "FPB", 4);
    std::string stored = EncodeStoredText(name, 64);
    std::memcpy(out + 4, stored.data(), stored.size());
    putU16(out + 68, 1);
    putU16(out + 70, 3);
    putU32(out + 72, 1);
}

void encodeSlot(const PhoneBookEntry& e, std::uint8_t (&out)[kSlotSize]) {
    std::memset(out, 0, kSlotSize);
    out[0] = e.flag;
    putStored(out, kGroup, e.group);
    putStored(out, kFirst, e.firstName);
    putStored(out, kLast, e.lastName);
    putStored(out, kCompany, e.company);
    putStored(out, kDepartment, e.department);
    putAnsi(out, kEmail, e.email);
    putAnsi(out, kFax, e.faxNumber);
    putAnsi(out, kVoice, e.voiceNumber);
}

void decodeSlot(const std::uint8_t (&in)[kSlotSize], PhoneBookEntry& e) {
    e.flag = in[0];
    getStored(in, kGroup, e.group);
    getStored(in, kFirst, e.firstName);
    getStored(in, kLast, e.lastName);
    getStored(in, kCompany, e.company);
    getStored(in, kDepartment, e.department);
    getAnsi(in, kEmail, e.email);
    getAnsi(in, kFax, e.faxNumber);
    getAnsi(in, kVoice, e.voiceNumber);
}

int PhoneBookFile::fail(w32::DWORD error) {
    lastError_ = error ? error : w32::ERROR_GEN_FAILURE;
    return 0;
}

namespace {

w32::HANDLE openBook(const std::u16string& path, bool write, w32::DWORD disposition, unsigned waitMs) {
    const w32::DWORD access = write ? (w32::GENERIC_READ | w32::GENERIC_WRITE) : w32::GENERIC_READ;
    const w32::ULONGLONG until = w32::GetTickCount64() + waitMs;
    for (;;) {
        w32::HANDLE h = w32::CreateFileW(path.c_str(), access, w32::FILE_SHARE_READ, nullptr, disposition,
                                         w32::FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != w32::INVALID_HANDLE_VALUE) return h;
        if (w32::GetLastError() != w32::ERROR_SHARING_VIOLATION || w32::GetTickCount64() >= until) return h;
        w32::Sleep(2);
        w32::SetLastError(w32::ERROR_SHARING_VIOLATION);
    }
}

// The name that opens the file of a descriptor again, whatever took its
// name meanwhile.
std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

w32::HANDLE openBookFile(int book, bool write, unsigned waitMs) {
    return openBook(w32::text::utf8ToUtf16(descriptorPath(book)), write, w32::OPEN_EXISTING, waitMs);
}

w32::DWORD bookPathError(int err, w32::DWORD missing) {
    if (err == ENOENT) return missing;
    if (err == ENOTDIR) return w32::ERROR_PATH_NOT_FOUND;
    return w32::ErrorFromErrno(err);
}

bool usersOrRoots(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

// Whether anyone but the user and root may change the entries of a folder:
// another user owns it, or its group or others may write it (sticky or not).
bool othersMayWrite(const struct stat& folder) {
    return !usersOrRoots(folder) || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whether anyone but the user and root may replace the entry (its lstat) of
// the folder above it: as the folder's owner or through its write bits,
// unless the sticky bit keeps the entry to its owner, the user or root.
bool othersMayReplace(const struct stat& folder, const struct stat& entry) {
    if (!usersOrRoots(folder)) return true;
    if (!(folder.st_mode & (S_IWGRP | S_IWOTH))) return false;
    return !(folder.st_mode & S_ISVTX) || !usersOrRoots(entry);
}

constexpr int kMaxFolderDepth = 256;

// Whether a folder above the open folder dir (whose stat is folder), as it
// really lies, lets others replace what is below it.
bool othersMayReplaceAbove(int dir, const struct stat& folder) {
    struct stat below = folder;
    int at = dir;
    bool replaceable = true;  // also when the way up cannot be read
    for (int depth = 0; depth < kMaxFolderDepth; ++depth) {
        const int up = ::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (at != dir) ::close(at);
        at = up;
        struct stat st {};
        if (up < 0 || ::fstat(up, &st) != 0) break;
        if (st.st_dev == below.st_dev && st.st_ino == below.st_ino) {  // the root
            replaceable = false;
            break;
        }
        if (othersMayReplace(st, below)) break;
        below = st;
    }
    if (at >= 0 && at != dir) ::close(at);
    return replaceable;
}

// How the way a folder's name is written lies (links followed as the name
// is resolved): the user's alone, with a folder that lets others replace
// what follows it, or through a link another user made in such a folder,
// which is never followed.
enum class Way { own, othersMayReplace, othersLink };

Way judgeWay(const std::string& folder) {
    std::string at = folder.front() == '/' ? "/" : ".";
    std::size_t pos = 0;
    bool replaceable = false;
    for (int depth = 0; pos < folder.size(); ++depth) {
        if (depth == kMaxFolderDepth) return Way::othersMayReplace;
        std::size_t end = folder.find('/', pos);
        if (end == std::string::npos) end = folder.size();
        const std::string part = folder.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        const std::string next = (at == "/" ? "/" : at + "/") + part;
        struct stat fs {}, es {};
        if (::stat(at.c_str(), &fs) != 0 || ::lstat(next.c_str(), &es) != 0) return Way::othersMayReplace;
        if (othersMayReplace(fs, es)) {
            if (S_ISLNK(es.st_mode) && !usersOrRoots(es)) return Way::othersLink;
            replaceable = true;
        }
        at = next;
    }
    return replaceable ? Way::othersMayReplace : Way::own;
}

// The folder part of a book's path ("." for a bare name, "/" for the root).
std::string folderOf(const std::string& path) {
    const std::size_t cut = path.rfind('/');
    return cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
}

// The book a path names, as a descriptor without data access (O_PATH), or -1
// with error set. In a folder that others may change (shared: see
// phonebookfile.h), the name must be the file itself (no link), a regular
// file with that one name, and the file listed when one was. judged: shared
// holds the judgement made when the book was opened, and only the folder
// itself is looked at again (the rest of the way no other user can have
// changed unless it was judged shared); otherwise the whole way is judged
// and shared receives it.
int findBook(const std::string& path, const BookIdentity* listed, bool judged, bool& shared, w32::DWORD& error) {
    const std::size_t cut = path.rfind('/');
    const std::string folder = folderOf(path);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") {
        error = w32::ERROR_ACCESS_DENIED;  // a folder
        return -1;
    }
    const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        error = bookPathError(errno, w32::ERROR_PATH_NOT_FOUND);
        return -1;
    }
    struct stat ds {};
    if (::fstat(dir, &ds) != 0) {
        error = w32::ErrorFromErrno(errno);
        ::close(dir);
        return -1;
    }
    if (judged) {
        shared = shared || othersMayWrite(ds);
    } else {
        const Way way = judgeWay(folder);
        if (way == Way::othersLink) {
            error = kUnsafeBookError;
            ::close(dir);
            return -1;
        }
        shared = othersMayWrite(ds) || othersMayReplaceAbove(dir, ds) || way == Way::othersMayReplace;
    }
    const int fd = ::openat(dir, name.c_str(), O_PATH | O_CLOEXEC | (shared ? O_NOFOLLOW : 0));
    const int err = errno;
    ::close(dir);
    if (fd < 0) {
        error = bookPathError(err, w32::ERROR_FILE_NOT_FOUND);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = w32::ErrorFromErrno(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = shared ? kUnsafeBookError : w32::ERROR_ACCESS_DENIED;
    } else if (shared && (st.st_nlink > 1 || (listed && listed->inode != 0 &&
                                               !(*listed == BookIdentity{st.st_dev, st.st_ino})))) {
        error = kUnsafeBookError;
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace

PhoneBookFile::~PhoneBookFile() {
    if (book_ >= 0) ::close(book_);
}

void PhoneBookFile::makeCurrent(int book, bool shared, const std::u16string& path, const PhoneBookHeader& header) {
    if (book_ >= 0) ::close(book_);
    book_ = book;
    shared_ = shared;
    struct stat st {};
    identity_ = ::fstat(book, &st) == 0 ? BookIdentity{st.st_dev, st.st_ino} : BookIdentity{};
    path_ = path;
    header_ = header;
    cursor_ = 0;
}

w32::HANDLE PhoneBookFile::openCurrent(bool write, PhoneBookHeader* header, std::uint64_t* size) {
    if (book_ < 0) {
        fail(w32::ERROR_FILE_NOT_FOUND);
        return w32::INVALID_HANDLE_VALUE;
    }
    // The name must still lead to the book: one that went away, or was
    // replaced, is not written (nor read) as if it were still there.
    w32::DWORD error = 0;
    const int named = findBook(w32::text::utf16ToUtf8(path_), &identity_, true, shared_, error);
    if (named < 0) {
        fail(error);
        return w32::INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    const bool same = ::fstat(named, &st) == 0 && identity_ == BookIdentity{st.st_dev, st.st_ino};
    ::close(named);
    if (!same) {
        fail(w32::ERROR_FILE_NOT_FOUND);
        return w32::INVALID_HANDLE_VALUE;
    }
    w32::HANDLE h = openBookFile(book_, write, sharingWaitMs_);
    if (h == w32::INVALID_HANDLE_VALUE) {
        fail(w32::GetLastError());
        return h;
    }
    PhoneBookHeader onDisk;
    std::uint64_t length = 0;
    if (!checkBook(h, write, header ? *header : onDisk, size ? *size : length)) {
        w32::CloseHandle(h);
        return w32::INVALID_HANDLE_VALUE;
    }
    return h;
}

// The header, and the length in whole slots. A piece of a slot at the end
// that is marked free is room an add set aside and never finished (the
// program was killed before it wrote the slot whole): readers pass over it
// and a writer cuts it off. Any other piece is a book cut inside a contact.
bool PhoneBookFile::checkBook(w32::HANDLE h, bool write, PhoneBookHeader& header, std::uint64_t& size) {
    if (!readHeader(h, header)) return false;
    w32::LARGE_INTEGER length{};
    if (!w32::GetFileSizeEx(h, &length)) return fail(w32::GetLastError());
    size = static_cast<std::uint64_t>(length.QuadPart);
    if (size < kHeaderSize) return fail(kDamagedBookError);  // cut since the header was read
    const std::uint64_t whole = kHeaderSize + (size - kHeaderSize) / kSlotSize * kSlotSize;
    if (size == whole) return true;
    std::uint8_t state = kSlotInUse;
    if (!seek(h, whole)) return fail(w32::GetLastError());
    const long long got = readSome(h, &state, 1);
    if (got < 0) return fail(w32::GetLastError());
    if (got != 1 || state != kSlotFree) return fail(kDamagedBookError);
    if (write && ::ftruncate(w32::files::object(h)->fd(), static_cast<off_t>(whole)) != 0)
        return fail(w32::ErrorFromErrno(errno));
    size = whole;
    return true;
}

bool PhoneBookFile::readHeader(w32::HANDLE h, PhoneBookHeader& header) {
    if (!seek(h, 0)) return fail(w32::GetLastError());
    long long got = readSome(h, header.bytes, kHeaderSize);
    if (got < 0) return fail(w32::GetLastError());
    if (got != static_cast<long long>(kHeaderSize) || !header.valid()) return fail(kDamagedBookError);
    return true;
}

bool PhoneBookFile::writeAt(w32::HANDLE h, std::uint64_t offset, const void* data, std::size_t size) {
    if (!seek(h, offset)) return fail(w32::GetLastError());
    w32::DWORD written = 0;
    if (!w32::WriteFile(h, data, static_cast<w32::DWORD>(size), &written, nullptr)) return fail(w32::GetLastError());
    bytesWritten_ += written;
    if (written != size) return fail(w32::ERROR_HANDLE_DISK_FULL);
    return true;
}

bool PhoneBookFile::writeHeader(w32::HANDLE h) { return writeAt(h, 0, header_.bytes, kHeaderSize); }

int PhoneBookFile::Open(const std::u16string& path, const BookIdentity* listed) {
    if (path.empty()) return fail(w32::ERROR_FILE_NOT_FOUND);
    if (path.size() > kMaxPathChars) return fail(w32::ERROR_FILENAME_EXCED_RANGE);
    w32::DWORD error = 0;
    bool shared = false;
    const int book = findBook(w32::text::utf16ToUtf8(path), listed, false, shared, error);
    if (book < 0) return fail(error);
    PhoneBookHeader header;
    bool ok = false;
    {
        w32::HANDLE h = openBookFile(book, false, sharingWaitMs_);
        if (h == w32::INVALID_HANDLE_VALUE) {
            fail(w32::GetLastError());
        } else {
            Closer c{h};
            std::uint64_t size = 0;
            ok = checkBook(h, false, header, size);
        }
    }
    if (!ok) {
        ::close(book);
        return 0;
    }
    makeCurrent(book, shared, path, header);
    return 1;
}

// The new book at path with its header, given its name only once it is
// whole: the header is written into an unnamed file of the folder, which is
// then linked in under the name, never over a name that exists. A program
// killed on the way leaves no book without a header, and no one opens the
// book before it has one. The new book (O_PATH), or -1 with error set, or
// kNoUnnamedFile when the folder makes no unnamed file (error then unset).
namespace {
constexpr int kNoUnnamedFile = -2;
}

int PhoneBookFile::createWhole(const std::string& path, const PhoneBookHeader& header) {
    const std::size_t cut = path.rfind('/');
    const std::string folder = folderOf(path);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return kNoUnnamedFile;
    const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return kNoUnnamedFile;  // the named road tells why
    const int fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        ::close(dir);
        return kNoUnnamedFile;
    }
    std::size_t done = 0;
    int err = 0;
    while (done < kHeaderSize) {
        const ssize_t n = ::pwrite(fd, header.bytes + done, kHeaderSize - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : 0;
            break;
        }
        done += static_cast<std::size_t>(n);
        bytesWritten_ += static_cast<std::uint64_t>(n);
    }
    int book = -1;
    if (done != kHeaderSize)
        fail(err ? w32::ErrorFromErrno(err) : w32::ERROR_HANDLE_DISK_FULL);
    else if (::linkat(AT_FDCWD, descriptorPath(fd).c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        fail(errno == EEXIST ? w32::ERROR_FILE_EXISTS : bookPathError(errno, w32::ERROR_PATH_NOT_FOUND));
    else if ((book = ::open(descriptorPath(fd).c_str(), O_PATH | O_CLOEXEC)) < 0)
        fail(w32::ErrorFromErrno(errno));
    ::close(fd);
    ::close(dir);
    return book;
}

int PhoneBookFile::Create(const std::u16string& path, std::u16string_view displayName) {
    if (path.empty()) return fail(w32::ERROR_INVALID_NAME);
    if (path.size() > kMaxPathChars) return fail(w32::ERROR_FILENAME_EXCED_RANGE);
    // Never through a link another user made where others may change the way.
    if (judgeWay(folderOf(w32::text::utf16ToUtf8(path))) == Way::othersLink) return fail(kUnsafeBookError);
    PhoneBookHeader header;
    encodeHeader(displayName, header.bytes);
    int book = createWhole(w32::text::utf16ToUtf8(path), header);
    if (book == -1) return 0;
    if (book == kNoUnnamedFile) {
        // Created under its name, then written; a failed write removes it.
        w32::HANDLE h = openBook(path, true, w32::CREATE_NEW, 0);
        if (h == w32::INVALID_HANDLE_VALUE) return fail(w32::GetLastError());
        bool ok = writeAt(h, 0, header.bytes, kHeaderSize);
        // The new file itself, not whatever may take its name later.
        book = ok ? ::open(descriptorPath(w32::files::object(h)->fd()).c_str(), O_PATH | O_CLOEXEC) : -1;
        if (ok && book < 0) ok = fail(w32::ErrorFromErrno(errno));
        w32::CloseHandle(h);
        if (!ok) {
            w32::DWORD error = lastError_;
            w32::DeleteFileW(path.c_str());
            return fail(error);
        }
    }
    // How its folder is judged, as an Open would.
    bool shared = false;
    w32::DWORD error = 0;
    const int named = findBook(w32::text::utf16ToUtf8(path), nullptr, false, shared, error);
    if (named >= 0) ::close(named);
    makeCurrent(book, shared || named < 0, path, header);
    return 1;
}

std::u16string PhoneBookFile::DisplayName() const {
    return DecodeStoredText(std::string_view(reinterpret_cast<const char*>(header_.bytes) + 4, 64));
}

std::uint32_t PhoneBookFile::FindFreeSlot(w32::HANDLE h, std::uint64_t size) {
    std::uint32_t index = header_.freeSlotHint();
    if (index == 0) index = 1;
    // The hint comes from whichever client wrote the header last: a damaged
    // one must not send the scan, and the write after it, past the file's end.
    std::uint64_t slots = size > kHeaderSize ? (size - kHeaderSize) / kSlotSize : 0;
    if (index > slots + 1) index = static_cast<std::uint32_t>(slots + 1);
    return nextFreeSlot(h, index, size);
}

// The first slot at or after index that is free or lies past the book's
// whole slots (size); 0 when none is left that a slot index can address.
std::uint32_t PhoneBookFile::nextFreeSlot(w32::HANDLE h, std::uint32_t index, std::uint64_t size) {
    constexpr std::uint32_t kLastSlot = 0xFFFFFFFFu / kSlotSize;
    for (;; ++index) {
        if (index > kLastSlot) return fail(w32::ERROR_HANDLE_DISK_FULL);
        if (slotOffset(index) >= size) return index;
        if (!seek(h, slotOffset(index))) return fail(w32::GetLastError());
        std::uint8_t state = 0;
        long long got = readSome(h, &state, 1);
        if (got < 0) return fail(w32::GetLastError());
        if (got == 0 || state == kSlotFree) return index;
    }
}

// Reserves [from, to) past the end of the file, so that a full disk refuses
// the add before anything is written. The length stays: the room is not
// part of the book before the slot is written into it. A file system that
// reserves nothing is written as it is (a failed write is undone).
bool PhoneBookFile::reserve(w32::HANDLE h, std::uint64_t from, std::uint64_t to) {
    const int fd = w32::files::object(h)->fd();
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(to - from)) == 0)
        return true;
    const int err = errno;
    if (err == EOPNOTSUPP || err == ENOSYS) return true;
    (void)::ftruncate(fd, static_cast<off_t>(from));
    return fail(w32::ErrorFromErrno(err));
}

// A contact into a free slot: written whole while still free, then marked
// in use, so that cut short anywhere it leaves no slot that reads as a
// contact.
bool PhoneBookFile::writeNewSlot(w32::HANDLE h, std::uint32_t index, const PhoneBookEntry& entry) {
    std::uint8_t slot[kSlotSize];
    encodeSlot(entry, slot);
    const std::uint8_t state = slot[0];
    slot[0] = kSlotFree;
    const std::uint64_t at = slotOffset(index);
    return writeAt(h, at, slot, kSlotSize) && writeAt(h, at, &state, 1);
}

std::uint32_t PhoneBookFile::Add(const PhoneBookEntry& entry) {
    // Another program may have moved the hint since this book was opened.
    PhoneBookHeader onDisk;
    std::uint64_t oldSize = 0;
    w32::HANDLE h = openCurrent(true, &onDisk, &oldSize);
    if (h == w32::INVALID_HANDLE_VALUE) return 0;
    Closer c{h};
    header_ = onDisk;
    const std::uint32_t index = FindFreeSlot(h, oldSize);
    if (!index) return 0;
    // A refused add leaves the book as it was: size, slot and hint.
    const std::uint64_t at = slotOffset(index);
    const bool grows = at + kSlotSize > oldSize;
    std::uint8_t old[kSlotSize];
    if (grows ? !reserve(h, oldSize, at + kSlotSize) : !readSlot(h, index, old)) return 0;
    header_.setFreeSlotHint(index);
    if (writeNewSlot(h, index, entry) && writeHeader(h)) return index;
    const w32::DWORD error = lastError_;
    if (grows)
        (void)::ftruncate(w32::files::object(h)->fd(), static_cast<off_t>(oldSize));
    else
        writeAt(h, at, old, kSlotSize);
    header_ = onDisk;
    writeHeader(h);
    return fail(error);
}

std::size_t PhoneBookFile::AddBatch(const std::vector<PhoneBookEntry>& entries, std::vector<std::uint32_t>& indices) {
    indices.clear();
    if (entries.empty()) return 0;
    for (const PhoneBookEntry& e : entries)
        if (e.flag != kSlotInUse) return fail(w32::ERROR_INVALID_PARAMETER);
    PhoneBookHeader onDisk;
    std::uint64_t oldSize = 0;
    w32::HANDLE h = openCurrent(true, &onDisk, &oldSize);
    if (h == w32::INVALID_HANDLE_VALUE) return 0;
    Closer c{h};
    header_ = onDisk;
    // The slots the Adds would take in turn: each one's search starts at
    // the slot the one before took (the hint it left), which is in use then.
    std::vector<std::uint32_t> slots;
    slots.reserve(entries.size());
    for (std::uint32_t index = FindFreeSlot(h, oldSize); index; index = nextFreeSlot(h, index + 1, oldSize)) {
        slots.push_back(index);
        if (slots.size() == entries.size()) break;
    }
    if (slots.empty()) return 0;
    const w32::DWORD refused = slots.size() < entries.size() ? lastError_ : 0;
    // Free slots inside the book come first; the rest follow one another
    // from its end.
    std::size_t reused = 0;
    while (reused < slots.size() && slotOffset(slots[reused]) < oldSize) ++reused;
    const std::size_t appended = slots.size() - reused;
    const std::uint64_t base = appended ? slotOffset(slots[reused]) : oldSize;
    if (appended && !reserve(h, oldSize, base + appended * kSlotSize)) return 0;

    // A failure puts back size, slots and hint, as a refused Add does.
    std::vector<std::uint8_t> old(reused * kSlotSize);
    auto slotIn = [](std::vector<std::uint8_t>& bytes, std::size_t i) -> std::uint8_t(&)[kSlotSize] {
        return *reinterpret_cast<std::uint8_t(*)[kSlotSize]>(bytes.data() + i * kSlotSize);
    };
    std::size_t touched = 0;
    auto undo = [&] {
        const w32::DWORD error = lastError_;
        if (appended) (void)::ftruncate(w32::files::object(h)->fd(), static_cast<off_t>(oldSize));
        for (std::size_t i = 0; i < touched; ++i) writeAt(h, slotOffset(slots[i]), &slotIn(old, i), kSlotSize);
        header_ = onDisk;
        writeHeader(h);
        indices.clear();
        return static_cast<std::size_t>(fail(error));
    };
    for (std::size_t i = 0; i < reused; ++i)
        if (!readSlot(h, slots[i], slotIn(old, i))) return undo();

    // The free slots inside the book are each written as Add writes one.
    for (std::size_t i = 0; i < reused; ++i) {
        touched = i + 1;
        if (!writeNewSlot(h, slots[i], entries[i])) return undo();
    }
    // Past the end, one write per slot: the slot before, again as it was but
    // with its in-use mark, then the new one whole and still free. Cut short
    // anywhere, the book ends in whole contacts and at most one free slot,
    // whole or not, just as after an Add cut short.
    std::vector<std::uint8_t> run(appended * kSlotSize);
    for (std::size_t i = 0; i < appended; ++i) {
        encodeSlot(entries[reused + i], slotIn(run, i));
        run[i * kSlotSize] = kSlotFree;
    }
    // (Written at their offsets straight to the file: one call per slot.)
    const int fd = w32::files::object(h)->fd();
    for (std::size_t i = 0; i <= appended && appended; ++i) {
        const std::size_t from = i == 0 ? 0 : (i - 1) * kSlotSize;
        const std::size_t size = i == 0 ? kSlotSize : i < appended ? 2 * kSlotSize : 1;
        if (i > 0) run[from] = kSlotInUse;
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::pwrite(fd, run.data() + from + done, size - done, static_cast<off_t>(base + from + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fail(n < 0 ? w32::ErrorFromErrno(errno) : w32::ERROR_HANDLE_DISK_FULL);
                return undo();
            }
            done += static_cast<std::size_t>(n);
            bytesWritten_ += static_cast<std::uint64_t>(n);
        }
    }
    header_.setFreeSlotHint(slots.back());
    if (!writeHeader(h)) return undo();
    indices = std::move(slots);
    if (refused) fail(refused);
    return indices.size();
}

int PhoneBookFile::readSlot(w32::HANDLE h, std::uint32_t index, std::uint8_t (&slot)[kSlotSize]) {
    if (index == 0) return fail(w32::ERROR_INVALID_PARAMETER);
    if (!seek(h, slotOffset(index))) return fail(w32::GetLastError());
    long long got = readSome(h, slot, kSlotSize);
    if (got < 0) return fail(w32::GetLastError());
    if (got != static_cast<long long>(kSlotSize)) return fail(w32::ERROR_HANDLE_EOF);
    return 1;
}

bool PhoneBookFile::guard(w32::HANDLE h, std::uint32_t index, const PhoneBookEntry* expected,
                          std::uint8_t (&slot)[kSlotSize]) {
    if (!readSlot(h, index, slot)) return false;
    if (!expected) return true;
    PhoneBookEntry now;
    decodeSlot(slot, now);
    if (now.flag != kSlotInUse || !(now == *expected)) return fail(kStaleSlotError);
    return true;
}

int PhoneBookFile::Update(const PhoneBookEntry& entry, std::uint32_t index, const PhoneBookEntry* expected) {
    if (entry.flag != kSlotInUse) return fail(w32::ERROR_INVALID_PARAMETER);
    w32::HANDLE h = openCurrent(true);
    if (h == w32::INVALID_HANDLE_VALUE) return 0;
    Closer c{h};
    std::uint8_t slot[kSlotSize];
    if (!guard(h, index, expected, slot)) return 0;
    slot[0] = entry.flag;
    putStoredIfChanged(slot, kGroup, entry.group);
    putStoredIfChanged(slot, kFirst, entry.firstName);
    putStoredIfChanged(slot, kLast, entry.lastName);
    putStoredIfChanged(slot, kCompany, entry.company);
    putStoredIfChanged(slot, kDepartment, entry.department);
    putAnsi(slot, kEmail, entry.email);
    putAnsi(slot, kFax, entry.faxNumber);
    putAnsi(slot, kVoice, entry.voiceNumber);
    return writeAt(h, slotOffset(index), slot, kSlotSize) ? 1 : 0;
}

int PhoneBookFile::Delete(std::uint32_t index, const PhoneBookEntry* expected) {
    w32::HANDLE h = openCurrent(true);
    if (h == w32::INVALID_HANDLE_VALUE) return 0;
    Closer c{h};
    std::uint8_t slot[kSlotSize];
    if (!guard(h, index, expected, slot)) return 0;
    const std::uint8_t state = kSlotFree;
    if (!writeAt(h, slotOffset(index), &state, 1)) return 0;
    PhoneBookHeader onDisk;
    if (!readHeader(h, onDisk)) return 0;
    header_ = onDisk;
    if (index < header_.freeSlotHint()) {
        header_.setFreeSlotHint(index);
        if (!writeHeader(h)) return 0;
    }
    return 1;
}

int PhoneBookFile::SetGroup(std::uint32_t index, const char16_t* group, const PhoneBookEntry* expected) {
    w32::HANDLE h = openCurrent(true);
    if (h == w32::INVALID_HANDLE_VALUE) return 0;
    Closer c{h};
    std::uint8_t slot[kSlotSize];
    if (!guard(h, index, expected, slot)) return 0;
    std::uint8_t field[64] = {};
    if (group && *group) {
        std::string stored = EncodeStoredText(std::u16string_view(group), 64);
        std::memcpy(field, stored.data(), stored.size());
    }
    return writeAt(h, slotOffset(index) + kGroup.offset, field, sizeof field) ? 1 : 0;
}

int PhoneBookFile::Read(std::uint32_t index, PhoneBookEntry& entry) {
    w32::HANDLE h = openCurrent(false);
    if (h == w32::INVALID_HANDLE_VALUE) return 0;
    Closer c{h};
    std::uint8_t slot[kSlotSize];
    if (!readSlot(h, index, slot)) return 0;
    decodeSlot(slot, entry);
    return 1;
}

int PhoneBookFile::ReadExpected(std::uint32_t index, const PhoneBookEntry& expected, PhoneBookEntry& entry) {
    w32::HANDLE h = openCurrent(false);
    if (h == w32::INVALID_HANDLE_VALUE) return 0;
    Closer c{h};
    std::uint8_t slot[kSlotSize];
    if (!guard(h, index, &expected, slot)) return 0;
    decodeSlot(slot, entry);
    return 1;
}

std::uint32_t PhoneBookFile::scan(std::uint32_t from, PhoneBookEntry& entry, const char16_t* group) {
    std::uint32_t found = 0;
    std::uint32_t index = from;
    bool stop = false;
    w32::HANDLE h = openCurrent(false);
    if (h == w32::INVALID_HANDLE_VALUE) return 0;
    Closer c{h};
    if (!seek(h, slotOffset(from))) return fail(w32::GetLastError());
    std::uint8_t slot[kSlotSize];
    while (!stop) {
        if (readSome(h, slot, kSlotSize) != static_cast<long long>(kSlotSize)) break;
        if (slot[0] == kSlotInUse) {
            PhoneBookEntry e;
            decodeSlot(slot, e);
            if (groupMatches(e, group)) {
                entry = e;
                found = index;
                stop = true;
                break;
            }
        }
        ++index;
    }
    cursor_ = found ? found : index;
    return found;
}

std::uint32_t PhoneBookFile::FindFirst(PhoneBookEntry& entry, const char16_t* group) {
    cursor_ = 1;
    return scan(1, entry, group);
}

std::uint32_t PhoneBookFile::FindNext(PhoneBookEntry& entry, const char16_t* group) {
    if (cursor_ == 0) return 0;
    return scan(cursor_ + 1, entry, group);
}

bool PhoneBookFile::List(const Visit& visit, const char16_t* group) {
    w32::HANDLE h = openCurrent(false);
    if (h == w32::INVALID_HANDLE_VALUE) return false;
    Closer c{h};
    if (!seek(h, kHeaderSize)) return fail(w32::GetLastError());
    constexpr std::size_t kBatch = 256;
    std::vector<std::uint8_t> buffer(kBatch * kSlotSize);
    std::uint32_t index = 1;
    PhoneBookEntry e;
    for (;;) {
        long long got = readSome(h, buffer.data(), buffer.size());
        if (got < 0) return fail(w32::GetLastError());
        std::size_t whole = static_cast<std::size_t>(got) / kSlotSize;
        for (std::size_t i = 0; i < whole; ++i, ++index) {
            const auto& slot = *reinterpret_cast<const std::uint8_t(*)[kSlotSize]>(buffer.data() + i * kSlotSize);
            if (slot[0] != kSlotInUse) continue;
            decodeSlot(slot, e);
            if (groupMatches(e, group)) visit(index, e);
        }
        if (whole < kBatch) break;
    }
    return true;
}

}  // namespace bxbook
