// The printed-job file that the backend (running as root) writes for a job's
// owner: <spool root>/<owner>/{GUID}.bxk.
//
// Contract:
// - The spool root must be a real folder owned by root and writable by
//   nobody else; anything else is refused.
// - The owner's folder is created 0700 and given to the owner; an existing
//   one must be a real folder owned by the owner (its mode is set to 0700).
//   It is opened O_DIRECTORY|O_NOFOLLOW and checked on the open descriptor.
// - The data goes to a hidden temporary name created with O_EXCL|O_NOFOLLOW,
//   mode 0600, owned by the owner; commit() syncs it and renames it to the
//   final name; abort() (or the destructor before a commit) removes it, so
//   a failed or cancelled job leaves nothing behind.
// - abortFromSignal() may be called from a signal handler.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace bxprint {

// A new GUID in braces, upper-case hexadecimal digits (38 characters).
std::string newGuidText();

class SpoolFile {
public:
    SpoolFile() = default;
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    // spoolRoot ends with '/'. False with error() set.
    bool create(const std::string& spoolRoot, const std::string& owner, uid_t uid, gid_t gid);
    bool write(const void* data, std::size_t size);
    // The final path, or empty with error() set (the temporary file is gone).
    std::string commit();
    void abort();
    static void abortFromSignal();

    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what);
    bool flush();

    int dirFd_ = -1;
    int fileFd_ = -1;
    std::string tempName_, finalName_, folder_;
    std::string error_;
    std::string pending_;  // written in large pieces
};

}  // namespace bxprint
