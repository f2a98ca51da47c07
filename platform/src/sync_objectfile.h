// Internal: the files behind named kernel objects (mutexes, events,
// mappings), their names, and the bounded waiting they share.
//
// Locks on an object file are open-file-description locks on single bytes,
// independent of the file's contents:
//   byte 0  presence: a shared lock held by every open of the name;
//   byte 1  guard: held briefly while an open tests presence and, when
//           nobody else holds the name, resets the contents;
//   byte 2  ownership of a mutex.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "w32/types.h"

namespace w32::kernel {

enum class Kind { Mutex, Event, Mapping };

// The file for a kernel-object name (UTF-8, prefixes included). Empty with
// the last error set when the folder cannot be had.
std::string objectPath(Kind kind, std::string_view name, bool* global);
// The name without its "Global\" or "Local\" prefix (compared without case).
std::string_view withoutPrefix(std::string_view name, bool* global = nullptr);

// The UTF-8 form of a W or A name; nullopt for null or empty (unnamed).
std::optional<std::string> nameFromWide(LPCWSTR name);
std::optional<std::string> nameFromAnsi(LPCSTR name);

class ObjectFile {
public:
    ObjectFile(int fd, bool readOnly) : fd_(fd), readOnly_(readOnly) {}
    ~ObjectFile();  // closing the descriptor drops its locks
    ObjectFile(const ObjectFile&) = delete;
    ObjectFile& operator=(const ObjectFile&) = delete;
    int fd() const { return fd_; }
    bool readOnly() const { return readOnly_; }

private:
    int fd_;
    bool readOnly_;
};

struct OpenRequest {
    std::string path;
    bool create = false;        // make the file when missing (Create*); else Open*
    bool allowReadOnly = false; // fall back to reading when writing is refused
    // Called under the guard when no other open holds the name: makes the
    // contents fresh. False with the last error set fails the open.
    std::function<bool(int fd)> reset;
};

// Opens (or creates) the file and takes the presence lock. *existed tells
// whether another open held the name. Null with the last error set:
// ERROR_FILE_NOT_FOUND for an Open of a name nobody holds,
// ERROR_ACCESS_DENIED for a file of another user (checked on the opened
// descriptor), which is never used, whoever asks.
std::shared_ptr<ObjectFile> openObjectFile(const OpenRequest& request, bool* existed);

// Open-file-description byte locks, never blocking. type: F_RDLCK or F_WRLCK.
bool tryLockByte(int fd, off_t byte, short type);
void unlockByte(int fd, off_t byte);

// A time-out as Windows gives it (INFINITE: never expires) and the pauses of
// a polling wait: 1 ms growing to 10 ms, never past the deadline.
class Deadline {
public:
    explicit Deadline(DWORD ms);
    bool expired() const;
    // How long the next bounded wait may last: at most `cap`.
    std::chrono::milliseconds slice(std::chrono::milliseconds cap) const;
    // Sleeps one polling step; false (without sleeping) once expired.
    bool pause();

private:
    bool infinite_;
    std::chrono::steady_clock::time_point end_;
    std::chrono::milliseconds step_{1};
};

}  // namespace w32::kernel
