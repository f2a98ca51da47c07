// The working of a library component (template fields or stamps): libraries
// opened by handle, their records read in file order, and every change
// written through to the library file at once.
//
// Handles are 1..32767; every failure is -1. Records cross as byte images of
// the format's record size; the component sets their index field. Indexes are
// 1..32767 and stay with their record: a new record gets one above the
// highest in use (the lowest free one once 32767 is taken), so deleting a
// record changes no other index.
//
// A library stays as it was read at open, except that a change first reads
// the file again, so that what another process stored meanwhile is kept. A
// file that has become damaged is not overwritten (the change fails).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qqlibs/libraryfile.h"

namespace qqlibs {

class LibraryComponent {
public:
    explicit LibraryComponent(LibraryFormat format) : format_(format) {}

    // Opens an existing library: a missing, unreadable or damaged file fails.
    int16_t open(const char* path);
    // Makes a new empty library file and opens it (creating missing folders,
    // private to the user). An existing damaged file is first kept aside
    // (keepDamagedFile); an existing readable library is left alone and the
    // call fails, so that no records are lost.
    int16_t create(const char* path);
    int16_t close(int16_t handle);

    // Each gives the record's index and fills out, or -1 (none, or a bad
    // handle). next and prev step from the record whose index is given.
    int16_t first(int16_t handle, uint8_t* out) const;
    int16_t last(int16_t handle, uint8_t* out) const;
    int16_t next(int16_t handle, int16_t from, uint8_t* out) const;
    int16_t prev(int16_t handle, int16_t from, uint8_t* out) const;
    int16_t byIndex(int16_t handle, int16_t index, uint8_t* out) const;

    // Replace a record (its index), add one (the new index) and delete one
    // (0); -1 when the record is missing, the library is full or the file
    // could not be written (the library is then unchanged).
    int16_t modify(int16_t handle, int16_t index, const uint8_t* in);
    int16_t add(int16_t handle, const uint8_t* in);
    int16_t remove(int16_t handle, int16_t index);

private:
    struct Open {
        std::string path;
        std::vector<RecordImage> records;
    };
    static constexpr std::size_t kMaxOpen = 64;

    const Open* find(int16_t handle) const;
    Open* find(int16_t handle);
    int16_t keep(const std::string& path, std::vector<RecordImage> records);
    bool reload(Open& open) const;
    int16_t give(const RecordImage& record, uint8_t* out) const;
    int16_t positionOf(const Open& open, int16_t index) const;

    LibraryFormat format_;
    std::map<int16_t, Open> open_;
    int16_t nextHandle_ = 1;
};

}  // namespace qqlibs
