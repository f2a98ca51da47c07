// The converter's files: a source read through a buffer, and a destination
// that replaces its target only once it is complete.
#pragma once

#include <string>

#include "w32/types.h"

namespace bxutf8conv {

// A file opened for reading without sharing.
class SourceFile {
public:
    SourceFile() = default;
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    bool open(const char* path);
    void close();
    // Up to size bytes at the start of the file; false on a read error.
    bool readHead(unsigned char* buffer, int size, int* count);
    // The next byte: 1 with *byte set, 0 at the end, -1 on a read error.
    int next(unsigned char* byte);

private:
    w32::HANDLE handle_ = nullptr;
    unsigned char buffer_[16384];
    w32::DWORD filled_ = 0;
    w32::DWORD pos_ = 0;
};

// A new file beside the target, created without sharing; commit() renames
// it onto the target (an existing target keeps its permissions), and
// anything not committed is deleted again.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool create(const char* target);
    // Buffered; false once a write has failed.
    bool write(const void* bytes, int count);
    bool commit();

private:
    bool flush();
    void discard();

    std::string target_;
    std::string temp_;
    w32::HANDLE handle_ = nullptr;
    char buffer_[16384];
    int filled_ = 0;
    bool failed_ = false;
};

}  // namespace bxutf8conv
