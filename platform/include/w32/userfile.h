// Writing a file the user names. Every writer of the suite that takes a
// target name (saves, burns, exports, converters, the registry export, ini
// files) goes through here, so that a target is treated by what it is:
//
//   absent or a regular file   the file is built complete in a private work
//                              folder (mode 0700; named ".NAME.PID.XXXXXX",
//                              NAME cut to 32 bytes) beside it and renamed onto
//                              the name: a reader sees the old or the whole
//                              new file, a failure leaves the old one as it
//                              was. A replaced file keeps its mode (and, when
//                              the writer may, its owner and group); a new
//                              one takes its source's mode, else 0666, within
//                              the umask.
//   a symbolic link            resolved (also a dangling one, and chains);
//                              the file it names is written as above and the
//                              link is kept. A link that another user placed
//                              in a sticky folder open to all is not followed
//                              (the kernel's rule for such links).
//   a file with other names    (hard links) keeps its inode: the complete
//                              work file is copied into it, so that all its
//                              names see the new content.
//   a character device, FIFO   written straight into (what -o /dev/null,
//   or /dev/stdout             /dev/stdout and a FIFO are named for), never
//                              replaced. A FIFO waits a bounded time for a
//                              reader.
//   a block device, socket or  refused with a message.
//   folder
//   one of the document's      refused with a message, before anything is
//   own files                  written (device and inode: any spelling, any
//                              link).
//
// The content is always built first in a work file (for a device or FIFO in
// the user's private temporary folder), so a writer that needs to seek (a
// TIFF) works the same for every kind of target. Paths are UTF-8. Errors are
// reported as text naming the file or folder and the reason, plus a Windows
// error number; nothing here prints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "w32/types.h"

namespace w32::userfile {

// What a target name turned out to be.
enum class Kind {
    newfile,   // nothing there yet (or a dangling link's end)
    regular,   // a regular file with one name
    linked,    // a regular file with other hard links
    stream,    // a character device, a FIFO, or a descriptor such as /dev/stdout
};

// Why a target could not be written.
enum class Fault {
    none,
    ownfile,      // it is one of the document's own files
    notafile,     // a folder, socket or block device
    denied,       // the file or its folder may not be written, or a link may not be followed
    noreader,     // a FIFO that no reader opened in time
    missing,      // the folder it would be made in is not there
    failed,       // reading or writing failed on the way (disk full, I/O error)
};

struct Options {
    // The file the content comes from: a new file takes its mode (within the
    // umask). Empty: 0666 within the umask.
    std::string source;
    // The document's own files (its image, its side files, its stamps): a
    // target that is one of them is refused.
    std::vector<std::string> ownFiles;
    // Flush the file to disk before it takes the name (files that must
    // survive a power cut, such as the user's libraries).
    bool durable = false;
    // The mode of a new file without a source, within the umask (0600 for
    // the user's private files).
    unsigned newMode = 0666;
    // Nonzero: the mode a file gets, new or replaced (or written into), and
    // it becomes the writer's own: program files that a spooler runs only
    // when they are root's at that mode. Zero: the rules above.
    unsigned mode = 0;
    // Longest wait for a FIFO's reader, in milliseconds.
    unsigned readerWaitMs = 10000;
};

// One file being written to a name. Construct, write the complete content at
// workPath(), then commit(). Dropped without a commit, the work file goes and
// the target is untouched.
class ULV_API Target {
public:
    explicit Target(const std::string& name, Options options = {});
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // False when the target is refused or no work file could be made;
    // error() says why and nothing was touched.
    bool ok() const { return fault_ == Fault::none; }
    // The work file to write (exists, empty, mode 0600), or empty when !ok().
    const std::string& workPath() const { return work_; }
    // A name for a further work file in the same private folder (a writer's
    // own temporary files); empty without a folder.
    std::string scratchPath(const std::string& name) const;
    // Puts the complete work file in place. False with error() set: a new or
    // regular target is then as it was; a linked file or a stream may hold
    // part of the new content.
    bool commit();

    Kind kind() const { return kind_; }
    // The file that is written: the name with its links resolved (the name
    // itself for a stream).
    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }
    Fault fault() const { return fault_; }
    // "cannot write NAME: REASON", naming the file or folder at fault.
    const std::string& error() const { return error_; }
    // The Windows error for fault() (ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND,
    // ERROR_DISK_FULL, ...); 0 when ok().
    DWORD lastError() const { return lastError_; }

private:
    bool fail(Fault fault, DWORD error, const std::string& text);
    bool resolve();
    bool makeWork();
    bool placeRegular();
    bool copyInto(int fd);
    bool placeLinked();
    bool placeStream();

    std::string name_;
    Options options_;
    std::string path_;
    std::string folder_;  // private work folder (removed with what is in it)
    std::string work_;
    Kind kind_ = Kind::newfile;
    Fault fault_ = Fault::none;
    DWORD lastError_ = 0;
    std::string error_;
    bool committed_ = false;
    unsigned mode_ = 0;
    int uid_ = -1, gid_ = -1;  // owner to keep on a replaced file
};

// The whole content `bytes` to `name` through a Target. False with *error
// (when given) set to the Target's message; *fault likewise.
ULV_API bool writeFile(const std::string& name, std::string_view bytes, const Options& options = {},
                       std::string* error = nullptr, Fault* fault = nullptr);

// The error() text of the last Target on this thread that was refused or
// failed to commit, "" when the last Target made on it has not failed: for
// layers that hand back only a code, so that the program reporting the
// failure can still say which file or folder and why.
ULV_API std::string lastFailure();

// Whether two names are one existing file (device and inode, links
// followed); false when either is not there.
ULV_API bool sameFile(const std::string& a, const std::string& b);

// The process's umask, read without changing it (other threads may be
// creating files).
ULV_API unsigned currentUmask();

}  // namespace w32::userfile
