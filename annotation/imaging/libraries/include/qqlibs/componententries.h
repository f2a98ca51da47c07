// The eleven entry points of a library component over a LibraryComponent,
// for either record type: records cross as the caller's structures and are
// stored as their byte images. A null record fails (-1).
#pragma once

#include <cstdint>

#include "qqlibs/librarycomponent.h"
#include "qqlibs/records.h"

namespace qqlibs {

template <class Record>
struct RecordCodec;

template <>
struct RecordCodec<_reze_record_struct> {
    static constexpr std::size_t kSize = kRezeRecordSize;
    static constexpr const LibraryFormat& kFormat = kTemplateFieldLibrary;
    static void read(const uint8_t* in, _reze_record_struct& r) { readRezeRecord(in, r); }
    static void write(const _reze_record_struct& r, uint8_t* out) { writeRezeRecord(r, out); }
};

template <>
struct RecordCodec<_stamp_record_struct> {
    static constexpr std::size_t kSize = kStampRecordSize;
    static constexpr const LibraryFormat& kFormat = kStampLibrary;
    static void read(const uint8_t* in, _stamp_record_struct& r) { readStampRecord(in, r); }
    static void write(const _stamp_record_struct& r, uint8_t* out) { writeStampRecord(r, out); }
};

template <class Record>
class ComponentEntries {
    using Codec = RecordCodec<Record>;

public:
    ComponentEntries() : library_(Codec::kFormat) {}

    int16_t open(const char* path) { return library_.open(path); }
    int16_t create(const char* path) { return library_.create(path); }
    int16_t close(int16_t lib) { return library_.close(lib); }

    int16_t getFirst(int16_t lib, Record* r) {
        return fill(r, [&](uint8_t* image) { return library_.first(lib, image); });
    }
    int16_t getLast(int16_t lib, Record* r) {
        return fill(r, [&](uint8_t* image) { return library_.last(lib, image); });
    }
    int16_t getNext(int16_t lib, Record* r) {
        return fill(r, [&](uint8_t* image) { return library_.next(lib, r->index, image); });
    }
    int16_t getPrev(int16_t lib, Record* r) {
        return fill(r, [&](uint8_t* image) { return library_.prev(lib, r->index, image); });
    }
    int16_t getIndex(int16_t lib, int16_t index, Record* r) {
        return fill(r, [&](uint8_t* image) { return library_.byIndex(lib, index, image); });
    }
    int16_t modify(int16_t lib, int16_t index, const Record* r) {
        if (!r) return -1;
        uint8_t image[Codec::kSize];
        Codec::write(*r, image);
        return library_.modify(lib, index, image);
    }
    int16_t add(int16_t lib, const Record* r) {
        if (!r) return -1;
        uint8_t image[Codec::kSize];
        Codec::write(*r, image);
        return library_.add(lib, image);
    }
    int16_t remove(int16_t lib, int16_t index) { return library_.remove(lib, index); }

private:
    // Runs a read into an image and gives the image to the caller's record
    // when the read found one; the record is left alone otherwise.
    template <class Read>
    int16_t fill(Record* r, Read read) {
        if (!r) return -1;
        uint8_t image[Codec::kSize];
        const int16_t result = read(image);
        if (result >= 0) Codec::read(image, *r);
        return result;
    }

    LibraryComponent library_;
};

}  // namespace qqlibs
