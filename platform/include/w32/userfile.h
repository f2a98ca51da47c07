// Writing a file the user names. Every writer of the suite that takes a
// target name (saves, burns, exports, converters, the registry export, ini
// files) goes through here, so that a target is treated by what it is:
//
//   absent or a regular file   the file is built complete in a private work
//                              folder (mode 0700; named ".NAME.PID.XXXXXX",
//                              NAME cut to 32 bytes) beside it and renamed onto
//                              the name: a reader sees the old or the whole
//                              new file, a failure leaves the old one as it
//                              was. A replaced file keeps its mode (less the
//                              set-id bits), exactly its access list, its
//                              extended attributes but file capabilities
//                              (and, when the writer may and the folder is
//                              not a shared sticky one, its owner and group);
//                              a new one gets what a file made with its
//                              source's mode, else 0666, gets in the folder
//                              (within the umask, or the folder's default
//                              access list cut to it).
//   a symbolic link            resolved (also a dangling one, and chains, and
//                              links to folders anywhere in the name); the
//                              file it names is written as above and the link
//                              is kept. A link that another user placed in a
//                              sticky folder open to all is not followed (the
//                              kernel's rule for such links), wherever in the
//                              name it is met.
//   a file with other names    (hard links) keeps its inode: the room for the
//                              new content is reserved first, then the
//                              complete work file is copied into it, so that
//                              all its names see the new content. Also taken
//                              for a file that cannot be replaced but may be
//                              written (bind-mounted over another, in a folder
//                              the writer may not write, or whose access list
//                              or attributes a new file could not carry).
//                              Such a write is not atomic: a kill on the way
//                              can leave a mix of old and new, as for cp.
//                              Writers of one user into one file take turns.
//   a character device, FIFO   written straight into (what -o /dev/null,
//   or /dev/stdout             /dev/stdout and a FIFO are named for), never
//                              replaced. A FIFO waits a bounded time for a
//                              reader, and each write a bounded time for the
//                              reader to take something.
//   a block device, socket or  refused with a message.
//   folder
//   one of the document's      refused with a message, before anything is
//   own files                  written (device and inode: any spelling, any
//                              link).
//   a read-only file (no       refused with a message, for every writer (as a
//   write permission bit)      read-only file is on Windows).
//   another user's file in a   refused: a file, FIFO or device of neither the
//   sticky folder open to      writer nor the folder's owner (the kernel's
//   others                     rule for files planted in /tmp).
//   /dev/stdout, /dev/fd/N     refused when the program was started without
//                              that descriptor.
//
// The name is resolved once, folder by folder, and everything after is done
// relative to the folder found, checked against the file found.
//
// The content is always built first in a work file (for a device or FIFO in
// the user's private temporary folder), so a writer that needs to seek (a
// TIFF) works the same for every kind of target. Paths are UTF-8. Errors are
// reported as text naming the file or folder and the reason, plus a Windows
// error number; nothing here prints.
#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>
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
    noreader,     // a FIFO that no reader opened in time, or whose reader stopped reading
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
    // it becomes the writer's own, without an access list: program files
    // that a spooler runs only when they are root's at that mode, files that
    // hold secrets. A file that cannot become the writer's is refused before
    // anything is written. Zero: the rules above.
    unsigned mode = 0;
    // Longest wait for a FIFO's reader, in milliseconds.
    unsigned readerWaitMs = 10000;
    // Longest wait, in milliseconds, for a reader of a FIFO, pipe or device
    // to take more of the content (counted from its last progress).
    unsigned progressWaitMs = 10000;
    // A writer running as root follows only root's links: a link of another
    // user, in any folder and anywhere in the name, is refused (the machine's
    // settings files, which a link could otherwise lead onto any file).
    bool rootLinksOnly = false;
    // The constructor only resolves the name; makeWork() makes the work file.
    // For a writer that first takes a lock of its own and reads the old file
    // through folderFd(), or that opens the file itself (an append).
    bool workLater = false;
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

    // Makes the work file of a Target made with Options::workLater; true at
    // once when it is there. False with error() set.
    bool makeWork();

    // False when the target is refused or no work file could be made;
    // error() says why and nothing was touched.
    bool ok() const { return fault_ == Fault::none; }
    // The work file to write (exists, empty, mode 0600), or empty when !ok().
    // Beside the target it is named through the work folder's descriptor
    // (/proc/self/fd/N/NAME), valid in this process while the Target lives.
    const std::string& workPath() const { return work_; }
    // A name for a further work file in the same private folder (a writer's
    // own temporary files); empty without a folder.
    std::string scratchPath(const std::string& name) const;
    // Why the writer's own writes into the work file may have failed, when
    // the Target can tell: "No space left on device" when the disk holding
    // it is full, else empty. A Target dropped uncommitted on a full disk
    // leaves lastFailure() saying so, naming the file.
    std::string workFault() const;
    // Puts the complete work file in place. False with error() set: a new or
    // regular target is then as it was; a linked file or a stream may hold
    // part of the new content.
    bool commit();

    Kind kind() const { return kind_; }
    // Whether the content is written into the existing file instead of
    // replacing it (not atomic).
    bool inPlace() const { return inPlace_; }
    // The file that is written: the name with its links resolved (the name
    // itself for a stream).
    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }
    // The folder the file is in (an O_PATH descriptor, valid while the
    // Target lives; -1 for a stream named through a descriptor) and the
    // file's name there: what reads the old file or makes one beside it goes
    // through these, never through the name again.
    int folderFd() const { return dirFd_; }
    const std::string& fileName() const { return last_; }
    // Whether st (of a file opened through folderFd()) is the file that was
    // found (device and inode); false for a new file.
    bool isFound(const struct stat& st) const;
    Fault fault() const { return fault_; }
    // "cannot write NAME: REASON", naming the file or folder at fault.
    const std::string& error() const { return error_; }
    // The Windows error for fault() (ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND,
    // ERROR_DISK_FULL, ...); 0 when ok().
    DWORD lastError() const { return lastError_; }

private:
    bool fail(Fault fault, DWORD error, const std::string& text);
    bool resolve();
    bool placeRegular();
    bool refuse(const struct stat& st, const struct stat& folder);
    bool carryAttributes(int from, int to);
    bool newFileAccess(int to, unsigned mode);
    bool fixMode(int fd);
    bool mayOwn();
    bool notOwnable();
    bool placeInto();
    bool copyRange(int in, int out, long long from, long long to, bool stream);
    bool placeStream();
    int openWork(int flags) const;
    bool workGone();
    bool ownFile(const struct stat& st) const;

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
    int dirFd_ = -1;           // the folder the file is in (O_PATH), once resolved
    std::string last_;         // the file's name in it
    std::string folderText_;   // that folder's name, for messages and work paths
    unsigned long long dev_ = 0, ino_ = 0;  // the file found (not for a new file)
    long long size_ = 0;       // its size then
    bool shared_ = false;      // the folder is sticky and open to others
    bool viaDescriptor_ = false;
    bool inPlace_ = false;
    int workDirFd_ = -1;       // the work folder beside the file (O_PATH)
    std::string workDirName_;  // its name in dirFd_
    int lockFd_ = -1;          // the work folder, held locked while it is there
};

// The whole content `bytes` to `name` through a Target. False with *error
// (when given) set to the Target's message; *fault likewise.
ULV_API bool writeFile(const std::string& name, std::string_view bytes, const Options& options = {},
                       std::string* error = nullptr, Fault* fault = nullptr);
// The same through a Target made before (its work file is made when it is
// not yet there).
ULV_API bool writeFile(Target& target, std::string_view bytes, std::string* error = nullptr, Fault* fault = nullptr);

// Opens name to append to (a log): resolved and refused as a Target's name
// is; a new file is made at options.newMode within the umask, an existing one
// opened through the folder found and checked to be the file found, a FIFO
// without a reader fails at once. A blocking descriptor, or -1 with *error
// (when given) set to "cannot write NAME: REASON", *fault likewise.
ULV_API int openAppend(const std::string& name, const Options& options = {}, std::string* error = nullptr,
                       Fault* fault = nullptr);

// The error() text of the last Target on this thread that was refused or
// failed to commit, "" when the last Target made on it has not failed: for
// layers that hand back only a code, so that the program reporting the
// failure can still say which file or folder and why.
ULV_API std::string lastFailure();

// Removes the work folders (".NAME.PID.XXXXXX", NAME the first 32 bytes of
// base) that killed writers of base left in the folder folderFd, with all
// that is in them (the work folders of writers they called too; links are
// removed, never followed). Only the writer's own folders whose writer
// process is gone and that no process holds locked (every live writer holds
// its own).
ULV_API void removeDeadWork(int folderFd, const std::string& base);

// Whether two names are one existing file (device and inode, links
// followed); false when either is not there.
ULV_API bool sameFile(const std::string& a, const std::string& b);

// The process's umask, read without changing it (other threads may be
// creating files).
ULV_API unsigned currentUmask();

}  // namespace w32::userfile
