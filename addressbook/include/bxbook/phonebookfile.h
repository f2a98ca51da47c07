// PhoneBookFile: the phone book store. A phone book is one .fpb file, a
// 324-byte header followed by 705-byte slots, one contact per slot,
// addressed by a 1-based slot index that never moves (deleting a contact
// marks its slot free; a later contact may reuse it). The layout is
// byte-exact with the Windows clients' books, little-endian, written and
// read field by field:
//
//   header   0 "FPB\0" | 4 name (stored text, 64) | 68 u16 1 | 70 u16 3 |
//            72 u32 free-slot hint | 76 248 zero bytes
//   slot n   at n * 705 - 381: 0 state (0 in use, 1 free, other values
//            neither listed nor reused) | 1 group | 65 first name |
//            129 last name | 193 company (256) | 449 department |
//            513 e-mail | 577 fax number | 641 voice number
//
// (64-byte fields unless noted; group to department are stored texts, see
// bxbook/storedtext.h; the last three 8-bit texts in the ANSI code page.)
//
// The store works on one current book: Open and Create make a book current,
// the other operations act on it. The current book is held by a descriptor
// that takes no part in sharing (O_PATH); each operation opens that file
// through it (never its name again), works and closes it; no handle with
// data access stays open between calls. An operation finds first that the
// name still leads to that file: a book that went away or was replaced
// fails (ERROR_FILE_NOT_FOUND, in a folder others may write
// kUnsafeBookError) instead of being changed where no one sees it.
//
// A book in a folder that anyone but the user and root may change is
// refused (kUnsafeBookError) when its name there is a link, is not a regular
// file, has other names (hard links), or no longer leads to the file that
// was listed (device and inode): another user could otherwise steer the
// user's writes into a book of the user's elsewhere. Such a folder is one
// whose group or others may write it (sticky or not), one another user
// owns, or one below a folder that others may change (one another user
// owns, or one others may write without the sticky bit, or with it when the
// entry below is another user's), on the way its name is written and on the
// way it really lies. A link another user made on the way, in a folder that
// lets others replace it, is never followed: the book is refused, and Create
// makes none there. In the user's own folders a link is followed as before.
//
// Reading operations share the file with other readers; writing ones refuse
// every other open and are refused while any other handle is open, also in
// other processes (the platform's share modes). An open refused by sharing
// is retried for a bounded time (sharingWaitMs) before the operation fails,
// so a listing that meets another program's single write waits for it
// instead of failing.
//
// Results: 1 (or a slot index) for success, 0 for failure. Every write is
// checked: a short or failed write makes the operation fail. A refused add
// leaves the book as it was: the room for a slot past the end is reserved
// before anything is written, and a failure puts back size, slot and hint. The last
// failure's Windows error is kept (lastError).
//
// An add writes its slot whole while the slot is still marked free, and
// marks it in use last: an add cut short at any point (the program killed)
// leaves no slot that reads as a contact. A book whose length is not the
// header and whole slots ends in a piece of a slot: when that piece is
// marked free it is room an add set aside and never finished, which readers
// pass over and the next writing operation cuts off; otherwise the book was
// cut inside a contact and every operation refuses it (kDamagedBookError, as
// for a missing or damaged header) rather than read half a contact or write
// past the cut.
//
// Guarded changes: Update, Delete, SetGroup and ReadExpected can be given
// the contact as it was listed; the slot is then changed (or read) only
// when it still holds that contact in use, checked and changed under one
// writing open, so a slot that another program deleted or reused meanwhile
// is never taken for the contact on screen (kStaleSlotError).
//
// One object is used by one thread; its current book, header copy and
// listing cursor are its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "w32/types.h"

namespace bxbook {

inline constexpr std::size_t kHeaderSize = 324;
inline constexpr std::size_t kSlotSize = 705;
inline constexpr std::size_t kMaxPathChars = 511;
inline constexpr std::uint8_t kSlotInUse = 0;
inline constexpr std::uint8_t kSlotFree = 1;

// The error of a guarded change whose slot no longer holds the listed
// contact (ERROR_INVALID_DATA).
inline constexpr w32::DWORD kStaleSlotError = 13;
// The error of a book refused in a folder others may write
// (ERROR_CANT_ACCESS_FILE).
inline constexpr w32::DWORD kUnsafeBookError = 1920;
// The error of a file that is not a whole phone book: its header is missing
// or damaged, or it was cut inside a contact (ERROR_BAD_FORMAT).
inline constexpr w32::DWORD kDamagedBookError = 11;

// Which file a name led to.
struct BookIdentity {
    unsigned long long device = 0, inode = 0;
    bool operator==(const BookIdentity&) const = default;
};

// The in-memory contact: wide texts UTF-16, the three 8-bit texts in the
// ANSI code page, each terminated within its field.
struct PhoneBookEntry {
    std::uint8_t flag = 0;
    char16_t group[64] = {};
    char16_t firstName[64] = {};
    char16_t lastName[64] = {};
    char16_t company[256] = {};
    char16_t department[64] = {};
    char email[64] = {};
    char faxNumber[64] = {};
    char voiceNumber[64] = {};
};
bool operator==(const PhoneBookEntry& a, const PhoneBookEntry& b);

// The header as held in memory.
struct PhoneBookHeader {
    std::uint8_t bytes[kHeaderSize] = {};
    std::uint32_t freeSlotHint() const;
    void setFreeSlotHint(std::uint32_t hint);
    bool valid() const;  // magic and the two format words
};

// The byte forms, for the store and for tests.
void encodeHeader(std::u16string_view name, std::uint8_t (&out)[kHeaderSize]);
void encodeSlot(const PhoneBookEntry& entry, std::uint8_t (&out)[kSlotSize]);
// Reads a slot's fields into entry (each field up to its NUL; the bytes
// after it carry no meaning).
void decodeSlot(const std::uint8_t (&in)[kSlotSize], PhoneBookEntry& entry);
// Offset of slot n (n >= 1).
inline std::uint64_t slotOffset(std::uint32_t n) { return std::uint64_t(n) * kSlotSize - 381; }

class PhoneBookFile {
public:
    PhoneBookFile() = default;
    ~PhoneBookFile();
    PhoneBookFile(const PhoneBookFile&) = delete;
    PhoneBookFile& operator=(const PhoneBookFile&) = delete;

    // Makes the book at path current when it exists, opens for reading, its
    // header passes the check and it holds whole slots (see above). A path
    // over kMaxPathChars is refused. In a folder others may change, also a
    // book refused as above; with listed, one that is no longer that file. A
    // refused book leaves the current one.
    int Open(const std::u16string& path, const BookIdentity* listed = nullptr);
    // Creates a new book at path, exclusively: an existing file is never
    // replaced (ERROR_FILE_EXISTS). Writes the header (name as stored text,
    // hint 1) and makes it current. The book takes its name with its header
    // written (where the file system makes unnamed files; elsewhere a failed
    // write removes the file again).
    int Create(const std::u16string& path, std::u16string_view displayName);
    std::u16string DisplayName() const;
    const std::u16string& path() const { return path_; }
    bool isOpen() const { return !path_.empty(); }
    // The current book's file.
    BookIdentity identity() const { return identity_; }

    // Writes the entry into the first free slot at or after the hint (or
    // past the end) and returns its index.
    std::uint32_t Add(const PhoneBookEntry& entry);
    // Adds the entries (each with flag 0) under one writing open, and leaves
    // the book byte for byte as the same Adds one after another would: the
    // same slots, free ones first, each written whole before it is marked in
    // use, the header written once at the end. Room past the end is reserved
    // for all of them at once: a disk that cannot hold them all refuses the
    // batch and leaves the book as it was. Entries past the last slot a book
    // can address are refused (ERROR_HANDLE_DISK_FULL) and those before them
    // kept. indices gets the slot of every entry added, in order; returns how
    // many were added (lastError tells why the rest were not).
    std::size_t AddBatch(const std::vector<PhoneBookEntry>& entries, std::vector<std::uint32_t>& indices);
    // Rewrites every field of an existing slot from an entry whose flag is
    // 0, leaving the bytes after each text; with expected, only when the
    // slot still holds it.
    int Update(const PhoneBookEntry& entry, std::uint32_t index, const PhoneBookEntry* expected = nullptr);
    // Marks the slot free; lowers the hint to it.
    int Delete(std::uint32_t index, const PhoneBookEntry* expected = nullptr);
    // Replaces the group field only (the stored text zero-padded; none or
    // empty: 64 zero bytes, the contact then has no group).
    int SetGroup(std::uint32_t index, const char16_t* group, const PhoneBookEntry* expected = nullptr);
    // Reads a whole slot, whatever its state.
    int Read(std::uint32_t index, PhoneBookEntry& entry);
    // Reads the slot only when it holds `expected` in use (entry = the slot).
    int ReadExpected(std::uint32_t index, const PhoneBookEntry& expected, PhoneBookEntry& entry);

    // Listing with the shared cursor: the first / next slot in use whose
    // group equals the filter without case (any, without one); 0 at the end.
    std::uint32_t FindFirst(PhoneBookEntry& entry, const char16_t* group = nullptr);
    std::uint32_t FindNext(PhoneBookEntry& entry, const char16_t* group = nullptr);
    // The whole book (or one group) in slot order in one read pass under one
    // open: a consistent view even while other programs wait to write.
    // False when the book cannot be read.
    using Visit = std::function<void(std::uint32_t index, const PhoneBookEntry& entry)>;
    bool List(const Visit& visit, const char16_t* group = nullptr);

    // Failure reason of the last failed operation (Windows error number).
    w32::DWORD lastError() const { return lastError_; }
    // Bytes this object wrote to books (the benchmark shows that an edit
    // writes one slot).
    std::uint64_t bytesWritten() const { return bytesWritten_; }
    // How long an open refused by sharing is retried (default 2,000 ms).
    void setSharingWaitMs(unsigned ms) { sharingWaitMs_ = ms; }

private:
    w32::HANDLE openCurrent(bool write, PhoneBookHeader* header = nullptr, std::uint64_t* size = nullptr);
    int fail(w32::DWORD error);
    bool readHeader(w32::HANDLE h, PhoneBookHeader& header);
    bool checkBook(w32::HANDLE h, bool write, PhoneBookHeader& header, std::uint64_t& size);
    bool writeHeader(w32::HANDLE h);
    bool writeAt(w32::HANDLE h, std::uint64_t offset, const void* data, std::size_t size);
    int readSlot(w32::HANDLE h, std::uint32_t index, std::uint8_t (&slot)[kSlotSize]);
    std::uint32_t FindFreeSlot(w32::HANDLE h, std::uint64_t size);
    std::uint32_t nextFreeSlot(w32::HANDLE h, std::uint32_t index, std::uint64_t size);
    bool reserve(w32::HANDLE h, std::uint64_t from, std::uint64_t to);
    bool writeNewSlot(w32::HANDLE h, std::uint32_t index, const PhoneBookEntry& entry);
    int createWhole(const std::string& path, const PhoneBookHeader& header);
    void makeCurrent(int book, bool shared, const std::u16string& path, const PhoneBookHeader& header);
    std::uint32_t scan(std::uint32_t from, PhoneBookEntry& entry, const char16_t* group);
    bool guard(w32::HANDLE h, std::uint32_t index, const PhoneBookEntry* expected, std::uint8_t (&slot)[kSlotSize]);

    std::u16string path_;
    int book_ = -1;  // the current book (O_PATH)
    BookIdentity identity_;
    bool shared_ = false;  // its folder is one others may change (judged when it became current)
    PhoneBookHeader header_;
    std::uint32_t cursor_ = 0;
    w32::DWORD lastError_ = 0;
    std::uint64_t bytesWritten_ = 0;
    unsigned sharingWaitMs_ = 2000;
};

// Whether two group names are equal without regard to case.
bool sameGroup(std::u16string_view a, std::u16string_view b);

}  // namespace bxbook
