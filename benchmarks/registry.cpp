// Registry writes and reads against a plain SQLite key-value loop: 10,000
// distinct values each, one transaction per write, in a fresh temporary
// hive. The plain loop uses the same journal (WAL, synchronous=NORMAL); the
// one with SQLite's defaults (1,000 writes) shows what an fsync per write
// costs. Listing a key's values by index (RegEnumValue from 0 up, as
// ulvreg query does) at 1,000 to 32,000 values: the time per value stays
// the same when the listing is linear.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "w32/registry.h"
#include "w32/text.h"

using namespace w32;

namespace {

// Sets both the number of names that names() and keys() build and the iterations registered at the
// end. As the two match, the index modulo all.size() never wraps and each timed write inserts a
// new value instead of replacing one.
constexpr int kValues = 10000;

// A temporary folder that the registry's hives and the plain database live
// in, removed at the end.
class Scratch {
public:
    // The variables have to be set before the benchmark's first registry call, so each benchmark
    // declares its Scratch first. mkdtemp fills in the X's inside tmpl itself, which is why dir_
    // is copied from it afterwards.
    Scratch() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ulvbench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
        std::filesystem::create_directories(dir_ + "/root");
        std::filesystem::create_directories(dir_ + "/home/.config");
        setenv("ULV_ROOT", (dir_ + "/root").c_str(), 1);
        setenv("HOME", (dir_ + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/home/.config").c_str(), 1);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor. Being
    // declared first, a Scratch is destroyed last, so a PlainStore in the same function has closed
    // its database by then.
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// Built ahead of the timed loops, so that the conversion to UTF-16 is not measured.
std::vector<std::u16string> names(const char* prefix) {
    std::vector<std::u16string> out;
    for (int i = 0; i < kValues; ++i) out.push_back(text::utf8ToUtf16(prefix + std::to_string(i)));
    return out;
}

// The caller owns the returned handle and ends it with RegCloseKey.
HKEY openKey(const char16_t* path) {
    HKEY h = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    return h;
}

void RegistryWrite(benchmark::State& state) {
    Scratch scratch;
    HKEY h = openKey(u"Software\\Bench\\Write");
    auto all = names("value_");
    size_t i = 0;
    for (auto _ : state) {
        DWORD v = static_cast<DWORD>(i);
        if (RegSetValueExW(h, all[i % all.size()].c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) != 0)
            state.SkipWithError("RegSetValueEx failed");
        ++i;
    }
    // Runs after the loop, so the flush is not part of the time per write.
    RegFlushKey(h);
    RegCloseKey(h);
}

void RegistryRead(benchmark::State& state) {
    Scratch scratch;
    HKEY h = openKey(u"Software\\Bench\\Read");
    auto all = names("value_");
    // Fills the key outside the timed loop; only the queries below are measured.
    for (size_t i = 0; i < all.size(); ++i) {
        DWORD v = static_cast<DWORD>(i);
        RegSetValueExW(h, all[i].c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    }
    size_t i = 0;
    for (auto _ : state) {
        // size is the buffer's capacity going in and the value's length coming out, so it is set
        // anew for each query.
        DWORD v = 0, size = 4;
        if (RegQueryValueExW(h, all[i % all.size()].c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) != 0)
            state.SkipWithError("RegQueryValueEx failed");
        benchmark::DoNotOptimize(v);
        ++i;
    }
    RegCloseKey(h);
}

void RegistryListValues(benchmark::State& state) {
    Scratch scratch;
    HKEY h = openKey(u"Software\\Bench\\List");
    const auto count = static_cast<DWORD>(state.range(0));
    for (DWORD i = 0; i < count; ++i) {
        const std::u16string name = text::utf8ToUtf16("CP" + std::to_string(i));
        const std::u16string data = text::utf8ToUtf16("Cover " + std::to_string(i) + ".1");
        // The length is in bytes and includes the terminating null: "Cover 7.1" has 9 characters,
        // so (9 + 1) * 2 = 20.
        RegSetValueExW(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>((data.size() + 1) * 2));
    }
    for (auto _ : state) {
        DWORD listed = 0;
        // Any non-zero result ends the listing, an error as well as the end of the values; the
        // comparison with count below tells them apart.
        for (;; ++listed) {
            WCHAR name[32];
            BYTE data[64];
            // cch counts characters and cb bytes, and the call overwrites both, hence the reset
            // per value. The longest entry, "CP31999" with "Cover 31999.1", needs 7 characters and
            // 28 bytes.
            DWORD cch = 32, cb = sizeof data, type = 0;
            if (RegEnumValueW(h, listed, name, &cch, nullptr, &type, data, &cb) != 0) break;
        }
        if (listed != count) state.SkipWithError("the listing missed values");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    RegCloseKey(h);
}

// The peer: one table, a prepared statement, autocommit.
class PlainStore {
public:
    // The table must exist before the statements are prepared, since SQLite compiles them against
    // the schema. CREATE TABLE has no IF NOT EXISTS, so the file must be new.
    PlainStore(const std::string& file, bool wal) {
        sqlite3_open(file.c_str(), &db_);
        if (wal) sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "CREATE TABLE kv(k TEXT PRIMARY KEY, v BLOB) WITHOUT ROWID", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO kv(k, v) VALUES(?, ?)", -1, &put_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT v FROM kv WHERE k=?", -1, &get_, nullptr);
    }
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    ~PlainStore() {
        sqlite3_finalize(put_);
        sqlite3_finalize(get_);
        sqlite3_close(db_);
    }
    bool put(const std::string& k, std::uint32_t v) {
        // SQLITE_STATIC makes no copy, so k must outlive the step; every call binds again before
        // stepping.
        sqlite3_bind_text(put_, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
        sqlite3_bind_blob(put_, 2, &v, 4, SQLITE_TRANSIENT);
        bool ok = sqlite3_step(put_) == SQLITE_DONE;
        sqlite3_reset(put_);
        return ok;
    }
    bool get(const std::string& k, std::uint32_t* v) {
        sqlite3_bind_text(get_, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
        bool ok = sqlite3_step(get_) == SQLITE_ROW && sqlite3_column_bytes(get_, 0) == 4;
        // The blob pointer is valid only until the reset, so the bytes are copied out first.
        // Without a 4-byte row, v is left untouched.
        if (ok) std::memcpy(v, sqlite3_column_blob(get_, 0), 4);
        sqlite3_reset(get_);
        return ok;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
};

// The same names as names("value_"), in UTF-8, so both stores work on equal keys.
std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (int i = 0; i < kValues; ++i) out.push_back("value_" + std::to_string(i));
    return out;
}

void PlainSqliteWrite(benchmark::State& state) {
    Scratch scratch;
    PlainStore store(scratch.dir() + "/plain.db", state.range(0) != 0);
    auto all = keys();
    size_t i = 0;
    for (auto _ : state) {
        if (!store.put(all[i % all.size()], static_cast<std::uint32_t>(i))) state.SkipWithError("insert failed");
        ++i;
    }
}

void PlainSqliteRead(benchmark::State& state) {
    Scratch scratch;
    PlainStore store(scratch.dir() + "/plain.db", true);
    auto all = keys();
    for (size_t i = 0; i < all.size(); ++i) store.put(all[i], static_cast<std::uint32_t>(i));
    size_t i = 0;
    for (auto _ : state) {
        std::uint32_t v = 0;
        if (!store.get(all[i % all.size()], &v)) state.SkipWithError("select failed");
        benchmark::DoNotOptimize(v);
        ++i;
    }
}

}  // namespace

BENCHMARK(RegistryWrite)->Iterations(kValues)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainSqliteWrite)->Arg(1)->Iterations(kValues)->Unit(benchmark::kMicrosecond)->ArgName("wal");
BENCHMARK(PlainSqliteWrite)->Arg(0)->Iterations(kValues / 10)->Unit(benchmark::kMicrosecond)->ArgName("wal");
BENCHMARK(RegistryRead)->Iterations(kValues)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainSqliteRead)->Iterations(kValues)->Unit(benchmark::kMicrosecond);
// One iteration suffices, as it already makes count calls.
BENCHMARK(RegistryListValues)->Arg(1000)->Arg(8000)->Arg(32000)->Iterations(1)->Unit(benchmark::kMillisecond);
