// The registry's storage: one hive = one SQLite database.
//
//   keys(id, parent, name, name_fold)           unique (parent, name_fold)
//   "values"(key, name, name_fold, type, data)  primary key (key, name_fold)
//
// The root key of a hive is the virtual id 0 (never a row); ids are never
// reused (AUTOINCREMENT), so a handle to a deleted key cannot reach a new
// one. Names are stored as UTF-8, folded names beside them for lookups and
// ordering. Every change runs in one BEGIN IMMEDIATE transaction; writers in
// several processes take turns through a lock file beside the hive and wait
// a long bounded time, so that they queue instead of failing.
//
// The machine hive is shared with users who may not write it, and a user
// who may open a file that SQLite locks may hold its locks and stop every
// change. So the hive itself lives in a folder of its writer's alone,
// "<folder>/private/machine.db" (0700, the files 0600), and after every
// change the writer replaces "<folder>/machine.db", a copy readable by all
// (written in the private folder and renamed onto it, so that no other user
// can open or lock it while it is made). Other users read that copy as an
// immutable database: no lock of theirs touches the writer's files, and a
// read sees the copy made after the last change, taken up again when it is
// replaced. A copy that could not be made (a full disk) is made again at
// flush(), and a missing, damaged or stale one by the next writer that
// opens the hive. An earlier
// installation's hive at "<folder>/machine.db" (open to all) is copied into
// the private folder by the writer's first open.
// Private to the platform library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "w32/types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace w32::registry::detail {

// The case fold of names: every UTF-16 code unit to its Unicode simple
// uppercase (see registry.h).
std::u16string fold(std::u16string_view name);
// Whether fold(name) == folded, without making the folded copy.
bool equalsFolded(std::u16string_view name, std::u16string_view folded);
// fold() in UTF-8, as stored in name_fold.
std::string foldKey(std::u16string_view name);

struct StoredValue {
    std::u16string name;
    DWORD type = 0;
    std::string data;
};

class Hive {
public:
    enum class Kind { machine, user, empty };

    // The hive at `path`, created (with its folder) when missing and
    // possible. A hive that cannot be created reads as empty and refuses
    // changes; one that cannot be written is opened read-only.
    static std::shared_ptr<Hive> open(Kind kind, const std::string& path);
    // A hive with nothing in it that refuses every change.
    static std::shared_ptr<Hive> empty();
    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    // The file this process uses: the user hive, the machine hive's own file
    // for its writer, the copy for other users.
    const std::string& path() const { return path_; }
    // Where the environment put the hive (what currentHive() compares).
    const std::string& location() const { return location_; }
    bool present() const { return db_ != nullptr; }
    bool writable() const { return db_ != nullptr && writable_; }
    // Why the hive cannot be used at all: ERROR_REGISTRY_CORRUPT for a file
    // that is not a hive, ERROR_BUSY for a new hive that another process
    // kept locked while it was being laid out, ERROR_ACCESS_DENIED for a
    // machine hive in a folder another user may change; 0 otherwise. Every
    // transaction answers it.
    LONG failure() const { return error_; }

    // Runs body inside a transaction with the hive's lock held: committed
    // when it returns ERROR_SUCCESS, rolled back otherwise. write() fails
    // with ERROR_ACCESS_DENIED on a hive that cannot be written. Nested calls
    // on the same hive join the open transaction.
    LONG read(const std::function<LONG()>& body);
    LONG write(const std::function<LONG()>& body);
    // Makes every committed change durable on disk (they survive a crash of
    // any program without it), and the machine hive's copy current
    // (ERROR_REGISTRY_IO_FAILED when it still cannot be made). ERROR_SUCCESS
    // on a hive that cannot be written.
    LONG flush();
    // flush() when this process committed a change since the last one.
    LONG flushChanges();

    // Primitives, only inside read() / write().
    bool keyExists(std::int64_t id);
    LONG findChild(std::int64_t parent, std::u16string_view name, std::int64_t* id);
    LONG createChild(std::int64_t parent, std::u16string_view name, std::int64_t* id);
    LONG childAt(std::int64_t parent, DWORD index, std::u16string* name);
    LONG children(std::int64_t parent, std::vector<std::pair<std::int64_t, std::u16string>>* out);
    LONG childCount(std::int64_t parent, DWORD* count);
    LONG getValue(std::int64_t key, std::u16string_view name, DWORD* type, std::string* data);
    LONG setValue(std::int64_t key, std::u16string_view name, DWORD type, std::string_view data);
    LONG deleteValue(std::int64_t key, std::u16string_view name);
    LONG valueAt(std::int64_t key, DWORD index, StoredValue* out);
    LONG values(std::int64_t key, std::vector<StoredValue>* out);
    // Removes one key row and its values (children are the caller's concern).
    LONG deleteKey(std::int64_t id);
    // Removes a key with everything below it; id 0 empties the hive.
    LONG deleteTree(std::int64_t id);

private:
    Hive() = default;
    // Opens path_ (made with `mode` when missing) as the hive.
    void openFile(unsigned mode);
    // The machine hive of another user: the copy, or an earlier
    // installation's hive where there is no private folder yet.
    void openReader();
    // A reader takes up a copy replaced since it opened it.
    void followReplacedCopy();
    // The writer's first open of a machine hive that has no file of its own
    // yet takes the earlier installation's (or a copy's) contents. False
    // with error_ set when that cannot be read.
    bool adoptEarlierHive();
    // Replaces the copy with the hive's contents now; under the writer's turn.
    void publishCopy();
    // Whether the copy is missing, damaged or older than the hive's last change.
    bool copyBehind() const;
    void closeDatabase();
    LONG transaction(bool write, const std::function<LONG()>& body);
    sqlite3_stmt* statement(const char* sql);
    LONG fail(int rc);

    std::string location_;
    std::string path_;
    std::string copy_;  // the machine hive's copy for other users (writer only)
    bool reader_ = false;
    // The file a reader opened, held open beside SQLite's own descriptor so
    // that no other file can take its inode number meanwhile, and what its
    // fstat said. known is false when it is not sure to be the file SQLite
    // reads (replaced while SQLite opened it): taken up again at the next
    // transaction.
    struct ReaderFile {
        int fd = -1;
        bool known = false;
        bool copy = false;  // never changed in place: size and times count too
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        std::int64_t mtimeNs = 0, ctimeNs = 0;
        // Whether st is this file: the same device and inode number (which
        // no other file can have while it is held) and, for a copy, the same
        // size, modification and change times.
        bool is(const struct stat& st) const;
    } readerFile_;
    sqlite3* db_ = nullptr;
    bool writable_ = false;
    LONG error_ = 0;
    bool changed_ = false;  // a change committed since the last flush, under mutex_
    bool copyBehind_ = false;  // a change the copy could not take yet, under mutex_
    std::recursive_mutex mutex_;
    int depth_ = 0;  // open transaction nesting, under mutex_
    std::uint64_t writes_ = 0;  // write transactions of this process, under mutex_
    // The value valueAt() gave last: the next index is found from its name,
    // not by counting from the first again, while the hive is as it was
    // (no write here, the same data version), so that listing a key's
    // values one index after the other takes time linear in their number.
    struct ValueCursor {
        std::int64_t key = -1;
        DWORD index = 0;
        std::string fold;
        std::uint64_t writes = 0;
        std::int64_t version = -1;
    } valueCursor_;
    // SQLite's data version of the hive (changed by other connections'
    // commits); -1 when it cannot be read. Inside a transaction.
    std::int64_t dataVersion();
    std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
};

// The file of a kind's hive as the environment names it now ("" for empty).
std::string hivePath(Hive::Kind kind);
// The hive of a kind at the location the environment names now.
std::shared_ptr<Hive> currentHive(Hive::Kind kind);

}  // namespace w32::registry::detail
