// BxkReader: the tags and raw blocks of a printed-job file (.bxk). A tag is
// the text between < and > (at most 127 bytes), lower-cased, with all but
// a-z and 0-9 removed, matched by prefix against the table of names; its
// argument is the number formed by its digits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "w32/types.h"

namespace bxpages {

enum bxktag : int {
    kBxkEnd = -2,
    kBxkUnknown = -1,
    kBxkStartFax = 0,
    kBxkStopFax = 1,
    kBxkStartPage = 2,
    kBxkStopPage = 3,
    kBxkA4 = 4,
    kBxkLetter = 5,
    kBxkLegal = 6,
    kBxkFine = 7,
    kBxkNormal = 8,
    kBxkPortrait = 9,
    kBxkLandscape = 10,
    kBxkWhiteLines = 11,
    kBxkSendBlock = 12,
    kBxkAbort = 13,
    kBxkWs = 14,
    kBxkA5 = 15,
    kBxkBpp = 16,
};

// Where the bytes come from: the job file, or memory (tests, fuzzing).
class bxksource {
public:
    virtual ~bxksource() = default;
    // Up to size bytes; 0 at the end, -1 on a read error.
    virtual long read(std::uint8_t* out, std::size_t size) = 0;
};

class filesource : public bxksource {
public:
    explicit filesource(w32::HANDLE file) : file_(file) {}
    long read(std::uint8_t* out, std::size_t size) override;

private:
    w32::HANDLE file_;
};

class memorysource : public bxksource {
public:
    memorysource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    long read(std::uint8_t* out, std::size_t size) override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

class BxkReader {
public:
    explicit BxkReader(bxksource& src) : src_(src) {}

    // The next tag's code; for whitelines, ws, sendblock and bpp its
    // argument (saturated at 2^31 - 1) in arg.
    int readtag(std::uint32_t& arg);
    // Reads exactly n bytes into out; false when the data ends first.
    bool readbytes(std::uint8_t* out, std::size_t n);
    // Skips up to n bytes (fewer at the end of the data).
    void skip(std::uint64_t n);

    // Matches a cleaned tag text (tests).
    static int match(const char* tag, std::uint32_t& arg);

private:
    bool nextbyte(std::uint8_t& b);

    bxksource& src_;
    std::uint8_t buf_[16384];
    std::size_t fill_ = 0;
    std::size_t pos_ = 0;
    bool end_ = false;
};

}  // namespace bxpages
