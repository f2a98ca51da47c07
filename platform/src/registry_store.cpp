#include "registry_store.h"

#include <fcntl.h>
#include <locale.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <sys/file.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "w32/error.h"
#include "w32/folders.h"
#include "w32/text.h"

namespace w32::registry::detail {

namespace {

// One table for the whole BMP, built once: the fold must not depend on the
// process's locale, because folded names are stored in the hives.
const std::array<char16_t, 0x10000>& foldTable() {
    static const std::array<char16_t, 0x10000> table = [] {
        std::array<char16_t, 0x10000> t{};
        locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        for (unsigned c = 0; c < 0x10000; ++c) {
            char16_t up = static_cast<char16_t>(c);
            if (c >= 'a' && c <= 'z') {
                up = static_cast<char16_t>(c - 'a' + 'A');
            } else if (c >= 0x80 && (c < 0xD800 || c > 0xDFFF) && loc) {
                wint_t u = towupper_l(static_cast<wint_t>(c), loc);
                if (u < 0x10000 && (u < 0xD800 || u > 0xDFFF)) up = static_cast<char16_t>(u);
            }
            t[c] = up;
        }
        if (loc) freelocale(loc);
        return t;
    }();
    return table;
}

std::string utf8(std::u16string_view s) { return text::utf16ToUtf8(s); }

std::u16string columnText(sqlite3_stmt* st, int col) {
    const unsigned char* p = sqlite3_column_text(st, col);
    int n = sqlite3_column_bytes(st, col);
    return p ? text::utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n)))
             : std::u16string();
}

std::string columnBlob(sqlite3_stmt* st, int col) {
    const void* p = sqlite3_column_blob(st, col);
    int n = sqlite3_column_bytes(st, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

void bindText(sqlite3_stmt* st, int idx, const std::string& s) {
    sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Resets a cached statement when a primitive is done with it.
struct Use {
    sqlite3_stmt* st;
    ~Use() {
        if (st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    }
};

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " name_fold TEXT NOT NULL,"
    " UNIQUE(parent, name_fold));"
    "CREATE TABLE IF NOT EXISTS \"values\"("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " name_fold TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(key, name_fold)) WITHOUT ROWID;";

// How long a change waits for its turn, and SQLite for its own locks, before
// it fails with ERROR_BUSY. Long, because writers queue behind each other.
constexpr int kBusyTimeoutMs = 30000;

// Writers of a hive take turns through an flock on "<hive>.lock", held
// around each write transaction. SQLite's busy handler sleeps ever longer
// between tries (up to 100 ms), so newcomers overtake a writer that has
// already waited for seconds; the lock is tried every millisecond at most,
// and the kernel drops it with a writer that dies. Where the lock file
// cannot be opened, SQLite's own locking still keeps the hive consistent.
class WriterTurn {
public:
    WriterTurn() = default;
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;
    ~WriterTurn() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }

    // ERROR_SUCCESS when it is this writer's turn, ERROR_BUSY after the bound.
    LONG take(const std::string& hivePath) {
        const std::string file = hivePath + ".lock";
        // O_NONBLOCK: a FIFO put in its place must not stall the open.
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        struct stat st {};
        if (fd_ >= 0 && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ < 0) return static_cast<LONG>(ERROR_SUCCESS);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        useconds_t pause = 50;
        while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return static_cast<LONG>(ERROR_SUCCESS);
            if (std::chrono::steady_clock::now() >= deadline) return static_cast<LONG>(ERROR_BUSY);
            usleep(pause);
            pause = std::min<useconds_t>(pause * 2, 1000);
        }
        return static_cast<LONG>(ERROR_SUCCESS);
    }

private:
    int fd_ = -1;
};

}  // namespace

std::u16string fold(std::u16string_view name) {
    const auto& t = foldTable();
    std::u16string out(name);
    for (auto& c : out) c = t[c];
    return out;
}

bool equalsFolded(std::u16string_view name, std::u16string_view folded) {
    if (name.size() != folded.size()) return false;
    const auto& t = foldTable();
    for (std::size_t i = 0; i < name.size(); ++i)
        if (t[name[i]] != folded[i]) return false;
    return true;
}

std::string foldKey(std::u16string_view name) { return utf8(fold(name)); }

std::shared_ptr<Hive> Hive::empty() { return std::shared_ptr<Hive>(new Hive); }

namespace {

// Whether the hive's tables exist. A plain read: it needs no write lock, so
// a writer holding the hive for a long time does not keep it from opening.
int schemaPresent(sqlite3* db, bool* present) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('keys','values')", -1, &st,
                                nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            *present = sqlite3_column_int(st, 0) == 2;
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    return rc;
}

bool isCorrupt(int rc) { return (rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT; }

std::string hiveFolder(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The machine hive's own folder, beside its copy.
std::string privateFolder(const std::string& copy) { return hiveFolder(copy) + "/private"; }

// A path as the path of a file: URI (RFC 3986 unreserved characters and '/'
// kept, every other byte escaped).
std::string uriPath(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<Hive> Hive::open(Kind kind, const std::string& path) {
    std::shared_ptr<Hive> h(new Hive);
    h->location_ = h->path_ = path;
    if (kind == Kind::empty) return h;
    const std::string dir = hiveFolder(path);
    if (kind == Kind::user) {
        if (folders::makePrivateDir(dir)) h->openFile(0600);
        return h;
    }
    // In a place where another user may swap a folder or a link on the way
    // the hive is refused: its writer would make, replace and remove files
    // wherever that user's names lead, and its readers read what that user
    // put there.
    if (!folders::othersCannotChange(dir)) {
        h->error_ = static_cast<LONG>(ERROR_ACCESS_DENIED);
        return h;
    }
    // Other users pass these folders to read the copy: 0755 whatever the
    // umask. May fail for a user: then only reading is possible.
    folders::makeOpenDirs(dir);
    const std::string own = privateFolder(path);
    if (!folders::makePrivateDir(own)) {
        h->openReader();
        return h;
    }
    h->path_ = own + "/" + path.substr(dir.size() + 1);
    h->copy_ = path;
    struct stat st {};
    if (lstat(h->path_.c_str(), &st) != 0 && errno == ENOENT && !h->adoptEarlierHive()) return h;
    h->openFile(0600);
    if (!h->writable()) return h;
    // A missing or damaged copy, one older than the hive's last change (it
    // could not be written then, as on a full disk), or the earlier
    // installation's hive still in its place (its log beside it), is made
    // now.
    if (lstat((path + "-wal").c_str(), &st) == 0 || lstat((path + "-shm").c_str(), &st) == 0 || h->copyBehind()) {
        WriterTurn turn;
        if (turn.take(h->path_) == static_cast<LONG>(ERROR_SUCCESS)) h->publishCopy();
    }
    return h;
}

void Hive::openFile(unsigned mode) {
    const std::string& path = path_;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
        fchmod(fd, mode);  // the umask must not narrow or widen the mode
        ::close(fd);
    } else if (errno != EEXIST) {
        return;  // cannot be created: an empty hive that refuses changes
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        db = nullptr;
        rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close(db);
            return;
        }
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 0);
    // Whether this process may write is a matter of the file's permissions
    // alone; a busy hive is never taken for a read-only one.
    const bool writable = sqlite3_db_readonly(db, "main") == 0 && access(path.c_str(), W_OK) == 0;
    bool present = false;
    rc = schemaPresent(db, &present);
    if (rc == SQLITE_OK && !present && writable) {
        // A new hive: switch it to WAL and lay out the tables. Keep the -wal
        // and -shm files after the last writer closes, so that readers who
        // cannot create files in the hive's folder can still read it.
        int one = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &one);
        // Switching a fresh file to WAL can meet another process doing the
        // same; the busy handler does not cover it, so retry a bounded time.
        for (int attempt = 0; attempt < kBusyTimeoutMs / 50; ++attempt) {
            rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
            usleep(50 * 1000);
        }
        WriterTurn turn;
        if (rc == SQLITE_OK && turn.take(path) != static_cast<LONG>(ERROR_SUCCESS)) rc = SQLITE_BUSY;
        if (rc == SQLITE_OK) {
            // Another process may have laid it out meanwhile: IF NOT EXISTS.
            rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            else sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        present = rc == SQLITE_OK;
    }
    if (!present) {
        // Not laid out (yet): a damaged file, a hive that is busy being
        // created, or one this process cannot create. Opened again at the
        // next call.
        if (isCorrupt(rc)) error_ = static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
        else if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) error_ = static_cast<LONG>(ERROR_BUSY);
        sqlite3_close(db);
        return;
    }
    if (writable) {
        int one = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &one);
        // A commit goes to the log without an fsync: it survives the crash
        // of any program at once, and reaches the disk at flush(), at the
        // log's checkpoints and when the hive is closed.
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    db_ = db;
    writable_ = writable;
}

namespace {

std::int64_t nanoseconds(const struct timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

bool Hive::ReaderFile::is(const struct stat& st) const {
    if (st.st_dev != dev || st.st_ino != ino) return false;
    return !copy || (st.st_size == size && nanoseconds(st.st_mtim) == mtimeNs && nanoseconds(st.st_ctim) == ctimeNs);
}

void Hive::openReader() {
    reader_ = true;
    readerFile_ = ReaderFile{};
    // The file is opened here before SQLite opens it by name, and held: what
    // SQLite opened is known to be this file when the name still leads to it
    // afterwards (it cannot have left and come back under another file's
    // inode number while it is held).
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        return;
    }
    // With a private folder beside it the file is a copy that is never
    // changed in place: read without any lock and without the writer's log.
    // Without one it is an earlier installation's hive, read as SQLite reads
    // it until its writer has moved it.
    struct stat own {};
    const bool copy = lstat(privateFolder(path_).c_str(), &own) == 0;
    readerFile_ = {fd, true, copy, st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
    sqlite3* db = nullptr;
    int rc = copy ? sqlite3_open_v2(("file:" + uriPath(path_) + "?immutable=1").c_str(), &db,
                                    SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr)
                  : sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    struct stat now {};
    readerFile_.known = stat(path_.c_str(), &now) == 0 && readerFile_.is(now);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 0);
    bool present = false;
    rc = schemaPresent(db, &present);
    if (!present) {
        if (isCorrupt(rc)) error_ = static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
        sqlite3_close(db);
        return;
    }
    db_ = db;
}

void Hive::followReplacedCopy() {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0 || (readerFile_.known && readerFile_.is(st))) return;
    closeDatabase();
    error_ = 0;
    openReader();
}

bool Hive::adoptEarlierHive() {
    struct stat st {};
    if (lstat(copy_.c_str(), &st) != 0) return true;  // a new installation
    if (!S_ISREG(st.st_mode)) return true;           // nothing to take: start empty
    WriterTurn turn;
    if (turn.take(path_) != static_cast<LONG>(ERROR_SUCCESS)) {
        error_ = static_cast<LONG>(ERROR_BUSY);
        return false;
    }
    if (lstat(path_.c_str(), &st) == 0) return true;  // another writer was first
    // The earlier hive is read through SQLite, its log included, into a
    // file of the private folder that takes the hive's name when complete.
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(copy_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::string made = path_ + ".new";
    ::unlink(made.c_str());
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(st, 1, made.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        ::unlink(made.c_str());
        error_ = isCorrupt(rc) ? static_cast<LONG>(ERROR_REGISTRY_CORRUPT) : fail(rc);
        path_ = copy_;  // the file at fault
        return false;
    }
    // Made in rollback mode: switched to WAL, as every hive is.
    if (sqlite3_open_v2(made.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    chmod(made.c_str(), 0600);
    if (rename(made.c_str(), path_.c_str()) != 0) {
        error_ = static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
        return false;
    }
    return true;
}

namespace {

// Whether a copy looks whole: SQLite's header, and as many pages as the
// header says (a copy cut short or lost to a crash before it reached the
// disk fails this). Reads 100 bytes.
bool wholeCopy(const std::string& file, off_t size) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    unsigned char h[100];
    const bool read = ::pread(fd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
    ::close(fd);
    if (!read || std::memcmp(h, "SQLite format 3", 16) != 0) return false;
    auto be = [&h](int at, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | h[at + i];
        return v;
    };
    const std::uint32_t pageSize = be(16, 2) == 1 ? 65536u : be(16, 2);
    return be(24, 4) == be(92, 4) && off_t(pageSize) * be(28, 4) == size;
}

}  // namespace

bool Hive::copyBehind() const {
    // Every change is written to the log first, and the copy made after it.
    struct stat copy {}, log {};
    if (lstat(copy_.c_str(), &copy) != 0 || !S_ISREG(copy.st_mode) || !wholeCopy(copy_, copy.st_size)) return true;
    if (lstat((path_ + "-wal").c_str(), &log) != 0) return false;
    return copy.st_mtim.tv_sec < log.st_mtim.tv_sec ||
           (copy.st_mtim.tv_sec == log.st_mtim.tv_sec && copy.st_mtim.tv_nsec < log.st_mtim.tv_nsec);
}

void Hive::publishCopy() {
    if (!db_ || copy_.empty()) return;
    copyBehind_ = true;  // until the new copy is in place
    // Written in the private folder, then renamed onto the copy (the same
    // file system): a reader has the old copy or the new one, never part of
    // one, and no other user can open the file while SQLite writes and locks
    // it, so none can hold the writer up or keep a change from the copy.
    const std::string made = privateFolder(copy_) + "/copy.db.new";
    ::unlink(made.c_str());
    // The copy is written without syncs (VACUUM INTO takes the hive's
    // setting): it can be made again from the hive at any time, and flush()
    // puts it on disk with the hive.
    sqlite3_exec(db_, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "VACUUM INTO ?", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, made.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_DONE || chmod(made.c_str(), 0644) != 0 || rename(made.c_str(), copy_.c_str()) != 0) {
        ::unlink(made.c_str());
        return;  // the copy stays as it was: made again at flush() or by the next writer
    }
    copyBehind_ = false;
    // The earlier installation's log and lock are no longer anybody's.
    for (const char* suffix : {"-wal", "-shm", ".lock"}) ::unlink((copy_ + suffix).c_str());
}

void Hive::closeDatabase() {
    valueCursor_ = ValueCursor{};
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    statements_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    // Closed after SQLite's own: closing a descriptor of a file drops every
    // POSIX lock the process holds on it.
    if (readerFile_.fd >= 0) ::close(readerFile_.fd);
    readerFile_.fd = -1;
}

Hive::~Hive() {
    flushChanges();
    closeDatabase();
}

LONG Hive::flush() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (error_) return error_;
    if (!writable()) return static_cast<LONG>(ERROR_SUCCESS);
    // An fsync reaches a file's data whoever wrote it: the log holds every
    // commit not yet copied into the database, which holds the rest.
    LONG result = static_cast<LONG>(ERROR_SUCCESS);
    changed_ = false;
    if (copyBehind_) {
        // A change other users do not see yet: the copy could not be made.
        WriterTurn turn;
        if (turn.take(path_) == static_cast<LONG>(ERROR_SUCCESS)) publishCopy();
        if (copyBehind_) result = static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
    }
    for (const std::string& file : {path_ + "-wal", path_, copy_}) {
        if (file.empty()) continue;
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (fdatasync(fd) != 0) result = static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
        ::close(fd);
    }
    return result;
}

LONG Hive::flushChanges() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return changed_ ? flush() : static_cast<LONG>(ERROR_SUCCESS);
}

LONG Hive::fail(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_CANTOPEN: return static_cast<LONG>(ERROR_ACCESS_DENIED);
        case SQLITE_FULL: return static_cast<LONG>(ERROR_DISK_FULL);
        case SQLITE_NOMEM: return static_cast<LONG>(ERROR_OUTOFMEMORY);
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return static_cast<LONG>(ERROR_BUSY);
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
        case SQLITE_TOOBIG: return static_cast<LONG>(ERROR_INVALID_PARAMETER);
        default: return static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
    }
}

sqlite3_stmt* Hive::statement(const char* sql) {
    for (auto& [s, st] : statements_)
        if (s == sql) return st;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    statements_.emplace_back(sql, st);
    return st;
}

LONG Hive::transaction(bool write, const std::function<LONG()>& body) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (reader_ && depth_ == 0) followReplacedCopy();
    if (error_) return error_;
    if (write && !writable()) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    if (write) ++writes_;
    const bool outer = depth_ == 0 && db_ != nullptr;
    WriterTurn turn;
    if (outer) {
        if (write) {
            if (LONG r = turn.take(path_)) return r;
        }
        int rc = sqlite3_exec(db_, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }
    ++depth_;
    LONG result;
    try {
        result = body();
    } catch (const std::bad_alloc&) {
        result = static_cast<LONG>(ERROR_OUTOFMEMORY);
    }
    --depth_;
    if (outer) {
        if (result == static_cast<LONG>(ERROR_SUCCESS)) {
            int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                result = fail(rc);
            } else if (write) {
                changed_ = true;
                publishCopy();  // still this writer's turn: copies follow changes in order
            }
        } else {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    return result;
}

LONG Hive::read(const std::function<LONG()>& body) { return transaction(false, body); }
LONG Hive::write(const std::function<LONG()>& body) { return transaction(true, body); }

bool Hive::keyExists(std::int64_t id) {
    if (id == 0) return true;
    if (!db_) return false;
    sqlite3_stmt* st = statement("SELECT 1 FROM keys WHERE id=?");
    if (!st) return false;
    Use use{st};
    sqlite3_bind_int64(st, 1, id);
    return sqlite3_step(st) == SQLITE_ROW;
}

LONG Hive::findChild(std::int64_t parent, std::u16string_view name, std::int64_t* id) {
    if (!db_) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    sqlite3_stmt* st = statement("SELECT id FROM keys WHERE parent=? AND name_fold=?");
    if (!st) return fail(sqlite3_errcode(db_));
    Use use{st};
    sqlite3_bind_int64(st, 1, parent);
    bindText(st, 2, foldKey(name));
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        *id = sqlite3_column_int64(st, 0);
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_FILE_NOT_FOUND) : fail(rc);
}

LONG Hive::createChild(std::int64_t parent, std::u16string_view name, std::int64_t* id) {
    if (!db_) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    sqlite3_stmt* st = statement("INSERT INTO keys(parent, name, name_fold) VALUES(?, ?, ?)");
    if (!st) return fail(sqlite3_errcode(db_));
    Use use{st};
    sqlite3_bind_int64(st, 1, parent);
    bindText(st, 2, utf8(name));
    bindText(st, 3, foldKey(name));
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) return fail(rc);
    *id = sqlite3_last_insert_rowid(db_);
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG Hive::childAt(std::int64_t parent, DWORD index, std::u16string* name) {
    if (!db_) return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
    sqlite3_stmt* st = statement("SELECT name FROM keys WHERE parent=? ORDER BY name_fold LIMIT 1 OFFSET ?");
    if (!st) return fail(sqlite3_errcode(db_));
    Use use{st};
    sqlite3_bind_int64(st, 1, parent);
    sqlite3_bind_int64(st, 2, index);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        *name = columnText(st, 0);
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_NO_MORE_ITEMS) : fail(rc);
}

LONG Hive::children(std::int64_t parent, std::vector<std::pair<std::int64_t, std::u16string>>* out) {
    out->clear();
    if (!db_) return static_cast<LONG>(ERROR_SUCCESS);
    sqlite3_stmt* st = statement("SELECT id, name FROM keys WHERE parent=? ORDER BY name_fold");
    if (!st) return fail(sqlite3_errcode(db_));
    Use use{st};
    sqlite3_bind_int64(st, 1, parent);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) out->emplace_back(sqlite3_column_int64(st, 0), columnText(st, 1));
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_SUCCESS) : fail(rc);
}

LONG Hive::childCount(std::int64_t parent, DWORD* count) {
    *count = 0;
    if (!db_) return static_cast<LONG>(ERROR_SUCCESS);
    sqlite3_stmt* st = statement("SELECT count(*) FROM keys WHERE parent=?");
    if (!st) return fail(sqlite3_errcode(db_));
    Use use{st};
    sqlite3_bind_int64(st, 1, parent);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) return fail(rc);
    *count = static_cast<DWORD>(sqlite3_column_int64(st, 0));
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG Hive::getValue(std::int64_t key, std::u16string_view name, DWORD* type, std::string* data) {
    if (!db_) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    sqlite3_stmt* st = statement("SELECT type, data FROM \"values\" WHERE key=? AND name_fold=?");
    if (!st) return fail(sqlite3_errcode(db_));
    Use use{st};
    sqlite3_bind_int64(st, 1, key);
    bindText(st, 2, foldKey(name));
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        *type = static_cast<DWORD>(sqlite3_column_int64(st, 0));
        *data = columnBlob(st, 1);
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_FILE_NOT_FOUND) : fail(rc);
}

LONG Hive::setValue(std::int64_t key, std::u16string_view name, DWORD type, std::string_view data) {
    if (!db_) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    // An existing value keeps the case of its name, as on Windows.
    sqlite3_stmt* st = statement(
        "INSERT INTO \"values\"(key, name, name_fold, type, data) VALUES(?, ?, ?, ?, ?) "
        "ON CONFLICT(key, name_fold) DO UPDATE SET type=excluded.type, data=excluded.data");
    if (!st) return fail(sqlite3_errcode(db_));
    Use use{st};
    sqlite3_bind_int64(st, 1, key);
    bindText(st, 2, utf8(name));
    bindText(st, 3, foldKey(name));
    sqlite3_bind_int64(st, 4, type);
    static const char kNothing = 0;  // a null pointer would bind NULL, not an empty blob
    sqlite3_bind_blob64(st, 5, data.empty() ? &kNothing : data.data(), data.size(), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_SUCCESS) : fail(rc);
}

LONG Hive::deleteValue(std::int64_t key, std::u16string_view name) {
    if (!db_) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    sqlite3_stmt* st = statement("DELETE FROM \"values\" WHERE key=? AND name_fold=?");
    if (!st) return fail(sqlite3_errcode(db_));
    Use use{st};
    sqlite3_bind_int64(st, 1, key);
    bindText(st, 2, foldKey(name));
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) return fail(rc);
    return sqlite3_changes(db_) > 0 ? static_cast<LONG>(ERROR_SUCCESS) : static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

std::int64_t Hive::dataVersion() {
    sqlite3_stmt* st = statement("PRAGMA data_version");
    if (!st) return -1;
    Use use{st};
    return sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
}

LONG Hive::valueAt(std::int64_t key, DWORD index, StoredValue* out) {
    if (!db_) return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
    const std::int64_t version = dataVersion();
    ValueCursor& c = valueCursor_;
    const bool follows = version >= 0 && c.key == key && c.writes == writes_ && c.version == version &&
                         (index == c.index || index == c.index + 1);
    sqlite3_stmt* st = nullptr;
    if (!follows) {
        st = statement(
            "SELECT name, type, data, name_fold FROM \"values\" WHERE key=? ORDER BY name_fold LIMIT 1 OFFSET ?");
    } else if (index == c.index) {
        st = statement(
            "SELECT name, type, data, name_fold FROM \"values\" WHERE key=? AND name_fold>=? ORDER BY name_fold "
            "LIMIT 1");
    } else {
        st = statement(
            "SELECT name, type, data, name_fold FROM \"values\" WHERE key=? AND name_fold>? ORDER BY name_fold "
            "LIMIT 1");
    }
    if (!st) return fail(sqlite3_errcode(db_));
    Use use{st};
    sqlite3_bind_int64(st, 1, key);
    if (follows) bindText(st, 2, c.fold);
    else sqlite3_bind_int64(st, 2, index);
    c = ValueCursor{};
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        out->name = columnText(st, 0);
        out->type = static_cast<DWORD>(sqlite3_column_int64(st, 1));
        out->data = columnBlob(st, 2);
        const unsigned char* fold = sqlite3_column_text(st, 3);
        if (fold && version >= 0) {
            const auto size = static_cast<size_t>(sqlite3_column_bytes(st, 3));
            c = ValueCursor{key, index, std::string(reinterpret_cast<const char*>(fold), size), writes_, version};
        }
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_NO_MORE_ITEMS) : fail(rc);
}

LONG Hive::values(std::int64_t key, std::vector<StoredValue>* out) {
    out->clear();
    if (!db_) return static_cast<LONG>(ERROR_SUCCESS);
    sqlite3_stmt* st = statement("SELECT name, type, data FROM \"values\" WHERE key=? ORDER BY name_fold");
    if (!st) return fail(sqlite3_errcode(db_));
    Use use{st};
    sqlite3_bind_int64(st, 1, key);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out->push_back({columnText(st, 0), static_cast<DWORD>(sqlite3_column_int64(st, 1)), columnBlob(st, 2)});
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_SUCCESS) : fail(rc);
}

LONG Hive::deleteKey(std::int64_t id) {
    if (!db_) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    for (const char* sql : {"DELETE FROM \"values\" WHERE key=?", "DELETE FROM keys WHERE id=?"}) {
        sqlite3_stmt* st = statement(sql);
        if (!st) return fail(sqlite3_errcode(db_));
        Use use{st};
        sqlite3_bind_int64(st, 1, id);
        int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) return fail(rc);
    }
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG Hive::deleteTree(std::int64_t id) {
    if (!db_) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    static const char* const kDeleteValues =
        "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent=t.id) "
        "DELETE FROM \"values\" WHERE key IN t";
    static const char* const kDeleteKeys =
        "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent=t.id) "
        "DELETE FROM keys WHERE id IN t";
    for (const char* sql : {kDeleteValues, kDeleteKeys}) {
        sqlite3_stmt* st = statement(sql);
        if (!st) return fail(sqlite3_errcode(db_));
        Use use{st};
        sqlite3_bind_int64(st, 1, id);
        int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) return fail(rc);
    }
    return static_cast<LONG>(ERROR_SUCCESS);
}

std::string hivePath(Hive::Kind kind) {
    switch (kind) {
        case Hive::Kind::machine: return folders::machinePath("etc/ulv/registry/machine.db");
        case Hive::Kind::user: return folders::userConfig() + "/ulv/registry/user.db";
        default: return {};
    }
}

std::shared_ptr<Hive> currentHive(Hive::Kind kind) {
    // The hives in use; at the end of the process each one changed is
    // flushed, also one that an open key handle keeps alive.
    struct Cache {
        std::mutex mutex;
        std::shared_ptr<Hive> slots[2];
        ~Cache() {
            for (auto& slot : slots)
                if (slot) slot->flushChanges();
        }
    };
    static Cache cache;
    static std::shared_ptr<Hive> none = Hive::empty();
    if (kind == Hive::Kind::empty) return none;
    const std::string path = hivePath(kind);
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto& slot = cache.slots[kind == Hive::Kind::machine ? 0 : 1];
    // A hive that could not be opened is tried again: another process may
    // have created it since.
    if (!slot || slot->location() != path || !slot->present()) slot = Hive::open(kind, path);
    return slot;
}

}  // namespace w32::registry::detail
