// The converter's files: a source read through a buffer, and a destination
// that replaces its target only once it is complete.
#pragma once

#include <memory>
#include <string>

#include "w32/types.h"

namespace w32::userfile {
class Target;
}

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

// The target's work file (the suite's writer of users' files), opened
// without sharing; commit() puts it in place (renamed onto a regular file,
// which keeps its permissions; a link's file written and the link kept; a
// file with other names, a device or FIFO written into), and anything not
// committed is deleted again. A new target takes the source's mode within
// the umask.
class ReplacementFile {
public:
    ReplacementFile();
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool create(const char* target, const char* source);
    // Buffered; false once a write has failed.
    bool write(const void* bytes, int count);
    bool commit();

private:
    bool flush();
    void discard();

    std::unique_ptr<w32::userfile::Target> target_;
    w32::HANDLE handle_ = nullptr;
    char buffer_[16384];
    int filled_ = 0;
    bool failed_ = false;
};

}  // namespace bxutf8conv
