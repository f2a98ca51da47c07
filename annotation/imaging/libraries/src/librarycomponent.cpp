/*
 * Keeps opened record libraries in memory under small handles and answers reads from that copy. A
 * change goes through reload, then edits a copy of the records, saves it to the file and only then
 * puts it in place of the records in memory. That order matters: a failed save leaves memory with
 * the records as last read. Records are found by the index stored in their image, not by their
 * position, which shifts when an earlier one is deleted.
 */
#include "qqlibs/librarycomponent.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "w32/folders.h"

namespace qqlibs {

const LibraryComponent::Open* LibraryComponent::find(int16_t handle) const {
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
}

LibraryComponent::Open* LibraryComponent::find(int16_t handle) {
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
}

// The counter moves on after every use, so a closed handle is not given out again until the
// numbers wrap from 32767 to 1. The search for a free one always ends, since fewer than 64 are in
// use at this point.
int16_t LibraryComponent::keep(const std::string& path, std::vector<RecordImage> records) {
    if (open_.size() >= kMaxOpen) return -1;
    while (open_.count(nextHandle_)) nextHandle_ = nextHandle_ == 32767 ? 1 : int16_t(nextHandle_ + 1);
    const int16_t handle = nextHandle_;
    nextHandle_ = nextHandle_ == 32767 ? 1 : int16_t(nextHandle_ + 1);
    open_[handle] = Open{path, std::move(records)};
    return handle;
}

int16_t LibraryComponent::open(const char* path) {
    if (!path || !*path) return -1;
    LoadedLibrary lib = loadLibraryFile(path, format_);
    if (lib.status != LoadStatus::Loaded) return -1;
    return keep(path, std::move(lib.records));
}

int16_t LibraryComponent::create(const char* path) {
    if (!path || !*path) return -1;
    const std::string p = path;
    LoadedLibrary lib = loadLibraryFile(p, format_);
    // A missing file goes on to be created, and a damaged one only once it has been moved aside.
    // An unreadable one is refused, because its contents are unknown.
    if (lib.status == LoadStatus::Loaded || lib.status == LoadStatus::Unreadable) return -1;
    if (lib.status == LoadStatus::Damaged && keepDamagedFile(p).empty()) return -1;
    const auto slash = p.rfind('/');
    // For "a/b/lib.dat" this makes "a/b". A slash at position 0 means the parent is the root,
    // which needs no creating.
    if (slash != std::string::npos && slash > 0) w32::folders::makeDirs(p.substr(0, slash), 0700);
    if (!saveLibraryFile(p, format_, {})) return -1;
    return keep(p, {});
}

// Nothing is written here, because each change was already saved when it was made.
int16_t LibraryComponent::close(int16_t handle) { return open_.erase(handle) ? 0 : -1; }

// The buffer at out must have room for a full record of the format; its size cannot be checked
// here.
int16_t LibraryComponent::give(const RecordImage& record, uint8_t* out) const {
    if (!out) return -1;
    std::memcpy(out, record.data(), format_.recordSize);
    return recordImageIndex(record.data());
}

// Gives a position, not an index. It fits in int16_t because a library holds at most 32767
// records, so the highest position is 32766.
int16_t LibraryComponent::positionOf(const Open& o, int16_t index) const {
    for (std::size_t i = 0; i < o.records.size(); ++i)
        if (recordImageIndex(o.records[i].data()) == index) return int16_t(i);
    return -1;
}

int16_t LibraryComponent::first(int16_t handle, uint8_t* out) const {
    const Open* o = find(handle);
    return o && !o->records.empty() ? give(o->records.front(), out) : -1;
}

int16_t LibraryComponent::last(int16_t handle, uint8_t* out) const {
    const Open* o = find(handle);
    return o && !o->records.empty() ? give(o->records.back(), out) : -1;
}

int16_t LibraryComponent::next(int16_t handle, int16_t from, uint8_t* out) const {
    const Open* o = find(handle);
    if (!o) return -1;
    const int16_t at = positionOf(*o, from);
    // Covers both an unknown starting index and the last record, so the caller cannot tell them
    // apart by the result.
    if (at < 0 || std::size_t(at) + 1 >= o->records.size()) return -1;
    return give(o->records[at + 1], out);
}

int16_t LibraryComponent::prev(int16_t handle, int16_t from, uint8_t* out) const {
    const Open* o = find(handle);
    if (!o) return -1;
    const int16_t at = positionOf(*o, from);
    // Position 0 is the first record, with nothing before it; -1 means that the starting index was
    // not found.
    if (at <= 0) return -1;
    return give(o->records[at - 1], out);
}

int16_t LibraryComponent::byIndex(int16_t handle, int16_t index, uint8_t* out) const {
    const Open* o = find(handle);
    if (!o || index < 1) return -1;
    const int16_t at = positionOf(*o, index);
    return at < 0 ? -1 : give(o->records[at], out);
}

// On false the records in memory are untouched and the caller gives up its change, so the file is
// not overwritten.
bool LibraryComponent::reload(Open& o) const {
    LoadedLibrary lib = loadLibraryFile(o.path, format_);
    if (lib.status == LoadStatus::Loaded) {
        o.records = std::move(lib.records);
        return true;
    }
    // A file removed meanwhile is written again from what was read.
    return lib.status == LoadStatus::Missing;
}

int16_t LibraryComponent::modify(int16_t handle, int16_t index, const uint8_t* in) {
    Open* o = find(handle);
    if (!o || !in || index < 1 || !reload(*o)) return -1;
    // Looked up only after the reload, which may have moved or removed the record.
    const int16_t at = positionOf(*o, index);
    if (at < 0) return -1;
    std::vector<RecordImage> records = o->records;
    records[at].assign(in, in + format_.recordSize);
    // Whatever index the caller's bytes carry is replaced, so a change cannot create a duplicate.
    setRecordImageIndex(records[at].data(), index);
    if (!saveLibraryFile(o->path, format_, records)) return -1;
    o->records = std::move(records);
    return index;
}

int16_t LibraryComponent::add(int16_t handle, const uint8_t* in) {
    Open* o = find(handle);
    // The capacity test runs last so that it counts the reloaded records. It also guarantees that
    // the search below finds a free index.
    if (!o || !in || !reload(*o) || o->records.size() >= kMaxLibraryRecords) return -1;
    std::set<int16_t> used;
    for (const auto& r : o->records) used.insert(recordImageIndex(r.data()));
    // The set is sorted, so rbegin is the highest index. With 1, 2 and 5 in use the new one is 6;
    // with 1, 2 and 32767 it is 0 here, and the loop then picks 3.
    int16_t index = used.empty() ? 1 : int16_t(*used.rbegin() < 32767 ? *used.rbegin() + 1 : 0);
    for (int16_t i = 1; index == 0; ++i)
        if (!used.count(i)) index = i;
    std::vector<RecordImage> records = o->records;
    records.emplace_back(in, in + format_.recordSize);
    setRecordImageIndex(records.back().data(), index);
    if (!saveLibraryFile(o->path, format_, records)) return -1;
    o->records = std::move(records);
    return index;
}

int16_t LibraryComponent::remove(int16_t handle, int16_t index) {
    Open* o = find(handle);
    if (!o || index < 1 || !reload(*o)) return -1;
    const int16_t at = positionOf(*o, index);
    if (at < 0) return -1;
    std::vector<RecordImage> records = o->records;
    // Erasing keeps the order of the remaining records, so stepping with next and prev still
    // follows the file.
    records.erase(records.begin() + at);
    if (!saveLibraryFile(o->path, format_, records)) return -1;
    o->records = std::move(records);
    return 0;
}

}  // namespace qqlibs
