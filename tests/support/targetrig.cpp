// Targets of every kind for writer tests, and the check of what they are after.
#include "targetrig.h"

#include <acl/libacl.h>
#include <dirent.h>
#include <sched.h>
#include <sys/acl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>

#include "sandbox.h"
#include "smalldisk.h"
#include "w32/folders.h"
#include "waits.h"

namespace ulvtest {

namespace {

// A writer's work files are hidden names (or end in ".part") beside the
// target; the rig itself makes none.
bool leftoverWork(const std::string& folder, std::string& which) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return false;
    bool found = false;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        // The length test keeps the start of the comparison within the name: "out.pdf.part" counts
        // as a work file, "part" does not.
        if (n[0] == '.' || (n.size() > 5 && n.compare(n.size() - 5, 5, ".part") == 0)) {
            which = folder + "/" + n;
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// The same number stands as text in kAcl, in kDefaultAcl and in the entry check() searches for, so
// they have to change together.
constexpr uid_t kOther = 65534;
// The mask entry is what stat shows as the group bits, so this list reads as mode 0640 (rw- for
// the owner, r-- from the mask, nothing for others), the same mode the rig's files without a list
// have.
constexpr char kAcl[] = "u::rw-,u:65534:---,g::r--,m::r--,o::---";
constexpr char kAttribute[] = "user.origin";
// A folder's default list: a named user may read what is made there, others
// nothing, whatever the umask says.
constexpr char kDefaultAcl[] = "u::rwx,u:65534:r--,g::r-x,m::rwx,o::---";

// The access list of a file as text ("" when it has only its mode).
std::string accessText(const std::string& path) {
    // The call gives 1 for a list beyond the mode, 0 for none and -1 on an error; the last two
    // both end as "".
    if (::acl_extended_file(path.c_str()) <= 0) return "";
    acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (!acl) return "";
    // Numeric ids keep the named user as "u:65534:r--" even where the system has a name for that
    // number, which lets check() search for that exact text.
    char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
    const std::string got = text ? text : "";
    ::acl_free(text);
    ::acl_free(acl);
    return got;
}

// The process number of a process that is gone.
pid_t deadProcess() {
    // Once the child is reaped its number belongs to no process, not even a zombie, until the
    // kernel gives it out again.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// The content, mode and owner of a file in one value, so that check() can compare a file with what
// it must still be in a single step; the defaulted comparison covers all three.
struct Seen {
    std::string bytes;
    unsigned mode = 0;
    uid_t uid = 0;
    bool operator==(const Seen&) const = default;
};

Seen seen(const std::string& path) {
    Seen s;
    struct stat st {};
    // A missing file gives the empty Seen, with mode 0. The mode and owner are those of the name
    // itself, while readFile follows a link, so a file swapped for a link to equal content still
    // differs by its mode.
    if (::lstat(path.c_str(), &st) != 0) return s;
    s.bytes = readFile(path);
    s.mode = st.st_mode & 07777;
    s.uid = st.st_uid;
    return s;
}

// Whether the file's access list is the one the rig gave it, and its
// attribute is kept.
bool aclKept(const std::string& path, std::string& why) {
    acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (!acl) {
        why = "no access list";
        return false;
    }
    char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE);
    const std::string got = text ? text : "";
    ::acl_free(text);
    ::acl_free(acl);
    // The expected list goes through the same conversion as the one found, so the order and short
    // forms the library chooses are equal on both sides and only different entries make a
    // difference.
    acl_t want = ::acl_from_text(kAcl);
    char* wantText = ::acl_to_any_text(want, nullptr, ',', TEXT_ABBREVIATE);
    const std::string expected = wantText ? wantText : "";
    ::acl_free(wantText);
    ::acl_free(want);
    if (got != expected) {
        why = "access list " + got + " instead of " + expected;
        return false;
    }
    char value[64] = {};
    const ssize_t n = ::getxattr(path.c_str(), kAttribute, value, sizeof value - 1);
    // The value was stored as four bytes without a final zero; a missing attribute gives -1 and
    // fails the same test.
    if (n != 4 || std::string(value, 4) != "kept") {
        why = "the attribute user.origin is gone";
        return false;
    }
    return true;
}

}  // namespace

const std::vector<TargetKind>& allTargetKinds() {
    // folderswap is not in this list, so a loop over it does not reach that kind; a test that
    // wants it has to name it.
    static const std::vector<TargetKind> kinds = {
        TargetKind::absent,      TargetKind::regular,     TargetKind::symlink,     TargetKind::danglinglink,
        TargetKind::hardlink,    TargetKind::device,      TargetKind::fifo,        TargetKind::socket,
        TargetKind::folder,      TargetKind::readonly,    TargetKind::aclfile,     TargetKind::deadwork,
        TargetKind::bindmount,   TargetKind::neverread,   TargetKind::plantedfile, TargetKind::plantedfifo,
        TargetKind::plantedlink, TargetKind::midlink,     TargetKind::fifoswap,    TargetKind::aclnew,
        TargetKind::aclplain};
    return kinds;
}

// The folder exchange runs beside the writer without any agreement between them, so one run meets
// only one of many possible timings; the other kinds behave the same in each run.
int TargetRig::rounds() const { return kind_ == TargetKind::folderswap ? 200 : 1; }

const char* targetKindName(TargetKind kind) {
    switch (kind) {
        case TargetKind::absent: return "absent";
        case TargetKind::regular: return "regular";
        case TargetKind::symlink: return "symlink";
        case TargetKind::danglinglink: return "danglinglink";
        case TargetKind::hardlink: return "hardlink";
        case TargetKind::device: return "device";
        case TargetKind::fifo: return "fifo";
        case TargetKind::socket: return "socket";
        case TargetKind::folder: return "folder";
        case TargetKind::readonly: return "readonly";
        case TargetKind::aclfile: return "aclfile";
        case TargetKind::deadwork: return "deadwork";
        case TargetKind::bindmount: return "bindmount";
        case TargetKind::neverread: return "neverread";
        case TargetKind::plantedfile: return "plantedfile";
        case TargetKind::plantedfifo: return "plantedfifo";
        case TargetKind::plantedlink: return "plantedlink";
        case TargetKind::midlink: return "midlink";
        case TargetKind::fifoswap: return "fifoswap";
        case TargetKind::aclnew: return "aclnew";
        case TargetKind::aclplain: return "aclplain";
        case TargetKind::folderswap: return "folderswap";
    }
    // Reached only by a value that is no enumerator; the switch has no default, which lets a
    // compiler warn when a new kind is not named here.
    return "?";
}

bool TargetRig::refused() const {
    // The kinds on which check() expects the writer to fail. neverread and folderswap give false
    // here, but check() accepts either outcome for them, since the size of the content or the
    // timing decides.
    switch (kind_) {
        case TargetKind::folder:
        case TargetKind::socket:
        case TargetKind::readonly:
        case TargetKind::plantedfile:
        case TargetKind::plantedfifo:
        case TargetKind::plantedlink:
        case TargetKind::midlink:
        case TargetKind::fifoswap: return true;
        default: return false;
    }
}

const char* TargetRig::reason() const {
    switch (kind_) {
        case TargetKind::folder: return "it is a folder";
        case TargetKind::socket: return "it is a socket";
        case TargetKind::readonly: return "read-only";
        // neverread has a reason although refused() is false for it: a content larger than its
        // pipe makes the writer give up.
        case TargetKind::neverread: return "the reader does not read";
        case TargetKind::plantedfile:
        case TargetKind::plantedfifo:
        case TargetKind::plantedlink:
        case TargetKind::midlink:
        case TargetKind::fifoswap: return "belongs to another user in a shared folder";
        default: return "";
    }
}

// The reader opens first (without waiting for a writer) and reads until the
// writer closes its end or two minutes pass. The rig is ready once the
// reader has the FIFO open: a writer that comes (or a release that is
// tried) before would find no reader.
void TargetRig::startReader() {
    // Shared with the thread because the wait below can run out first: startReader then returns
    // while the thread still has to set the promise.
    auto opened = std::make_shared<std::promise<void>>();
    std::future<void> ready = opened->get_future();
    reader_ = std::thread([this, opened] {
        const int fd = ::open(name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Set even when the open failed, so that the starter does not sit out its whole wait.
        opened->set_value();
        if (fd < 0) return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // Hides the promise of the same name from here on and means that some data has arrived.
        bool opened = false;
        std::string got;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            // The short wait brings the loop back to its deadline ten times a second even when no
            // writer comes.
            const int r = ::poll(&p, 1, 100);
            if (r <= 0) continue;
            char buf[65536];
            // A result below zero, as when the data is not there after all, fits neither branch
            // and leads to another poll.
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                got.append(buf, static_cast<std::size_t>(n));
                opened = true;
            } else if (n == 0 && (opened || (p.revents & POLLHUP))) {
                // POLLHUP with no data before any writer came does
                // not happen on Linux for a never-opened FIFO.
                break;
            }
        }
        ::close(fd);
        // Handed over once, at the end. received() and check() join this thread before they read
        // the bytes, so these need no lock.
        fifoBytes_ = got;
        fifoDone_ = true;
    });
    if (ready.wait_for(kStartWait) != std::future_status::ready) available_ = false;
}

// Releases a reader that no writer came to, and the swappers; the folder
// exchanged is put back at its name.
void TargetRig::stopThreads() {
    // Ends the swapper thread of fifoswap at its next turn; the other process does not see this
    // flag and is killed instead.
    stop_ = true;
    if (swapper_.joinable()) swapper_.join();
    if (swapperPid_ > 0) {
        ::kill(swapperPid_, SIGKILL);
        ::waitpid(swapperPid_, nullptr, 0);
        // Makes a second call harmless to this part: received() or check() may have stopped the
        // swapper before the destructor calls again.
        swapperPid_ = -1;
        struct stat st {};
        // With the child reaped nothing moves any more, and the inode number tells which folder
        // now has the name "vic". After three exchanges it is the wrong one and a fourth puts it
        // back; after two nothing is left to do.
        if (::fstatat(swapFolderFd_, "vic", &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino != swappedIno_)
            ::renameat2(swapFolderFd_, "vic", swapFolderFd_, "look", RENAME_EXCHANGE);
    }
    if (reader_.joinable()) {
        // Opening and closing the writing end gives a waiting reader the hang-up that ends its
        // loop. O_NONBLOCK makes the open fail at once when the reader has already gone, and
        // O_NOFOLLOW leaves alone a link that has taken the name.
        const int fd = ::open(name_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        reader_.join();
    }
}

TargetRig::TargetRig(const std::string& folder, TargetKind kind, const std::string& fileName,
                     const std::string& oldBytes)
    : folder_(folder), other_(folder + "/elsewhere"), name_(folder + "/" + fileName), file_(name_), oldBytes_(oldBytes),
      kind_(kind) {
    ::mkdir(other_.c_str(), 0755);
    // name_ is the path a writer is given and file_ the one where its content should arrive; the
    // two differ for a link at the name. Where a link, node, access list or mount cannot be made,
    // available_ is cleared and no exception is thrown, so a caller has to look at it before it
    // trusts the target.
    switch (kind) {
        case TargetKind::absent: break;
        case TargetKind::regular:
            // 0640 is not what a new file gets under the common umask 022, which would be 0644, so
            // check() can tell a kept mode from a fresh one.
            writeFile(name_, oldBytes);
            ::chmod(name_.c_str(), 0640);
            break;
        case TargetKind::symlink:
            // The link's text is relative and resolves from the folder that holds the link, not
            // from the process's current folder. A writer that resolves it wrongly misses the
            // file.
            file_ = other_ + "/" + fileName;
            writeFile(file_, oldBytes);
            ::chmod(file_.c_str(), 0640);
            if (::symlink(("elsewhere/" + fileName).c_str(), name_.c_str()) != 0) available_ = false;
            break;
        case TargetKind::danglinglink:
            // Nothing is written at this path: the link names a file that does not exist yet, and
            // check() wants the writer to have created it there with the link still in place.
            file_ = other_ + "/" + fileName;
            if (::symlink(file_.c_str(), name_.c_str()) != 0) available_ = false;
            break;
        case TargetKind::hardlink:
            writeFile(name_, oldBytes);
            // The second name lies in the other folder, so that check() can compare both names'
            // inode and content after the write.
            second_ = other_ + "/second-" + fileName;
            if (::link(name_.c_str(), second_.c_str()) != 0) available_ = false;
            break;
        case TargetKind::device:
            // Making a device node takes a privilege an ordinary user lacks; the kind is then not
            // available.
            if (::mknod(name_.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) available_ = false;
            break;
        case TargetKind::fifo:
            if (::mkfifo(name_.c_str(), 0600) != 0) available_ = false;
            else startReader();
            break;
        case TargetKind::socket: {
            listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            // strcpy also writes a final zero, so the path must be shorter than the array: of
            // Linux's 108 bytes a path of 107 characters uses all, and one of 108 makes the kind
            // unavailable. The socket already open is closed by the destructor.
            if (name_.size() >= sizeof a.sun_path) {
                available_ = false;
                break;
            }
            std::strcpy(a.sun_path, name_.c_str());
            if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) available_ = false;
            break;
        }
        case TargetKind::folder: ::mkdir(name_.c_str(), 0755); break;
        case TargetKind::readonly:
            // The mode does not stop root from writing, so in a run as root the refusal that
            // check() expects has to come from the writer's own look at the mode.
            writeFile(name_, oldBytes);
            ::chmod(name_.c_str(), 0444);
            break;
        case TargetKind::aclfile: {
            writeFile(name_, oldBytes);
            ::chmod(name_.c_str(), 0640);
            // Set after the mode, because a later chmod would change the list's mask. The list
            // itself gives 0640 again.
            acl_t acl = ::acl_from_text(kAcl);
            if (!acl || ::acl_set_file(name_.c_str(), ACL_TYPE_ACCESS, acl) != 0 ||
                ::setxattr(name_.c_str(), kAttribute, "kept", 4, 0) != 0)
                available_ = false;
            if (acl) ::acl_free(acl);
            break;
        }
        case TargetKind::aclnew:
        case TargetKind::aclplain: {
            // Put on the folder after "elsewhere" was made, which therefore does not inherit it.
            // For aclnew no file is made at the name: the writer's new file is the one to take the
            // entries.
            acl_t acl = ::acl_from_text(kDefaultAcl);
            if (!acl || ::acl_set_file(folder_.c_str(), ACL_TYPE_DEFAULT, acl) != 0) available_ = false;
            if (acl) ::acl_free(acl);
            // Tells the destructor to take the list off the folder again.
            defaultAcl_ = available_;
            if (kind == TargetKind::aclplain && available_) {
                // Made before the folder had its list (or taken off since).
                writeFile(name_, oldBytes);
                // The file just written inherited the folder's entries. A list made from 0640 has
                // only the owner, group and others, so setting it removes the named user and the
                // mask and leaves a plain file.
                acl_t plain = ::acl_from_mode(0640);
                if (!plain || ::acl_set_file(name_.c_str(), ACL_TYPE_ACCESS, plain) != 0) available_ = false;
                if (plain) ::acl_free(plain);
            }
            break;
        }
        case TargetKind::deadwork: {
            writeFile(name_, oldBytes);
            ::chmod(name_.c_str(), 0640);
            // Looks like the work folder of a writer that was killed: for "out.pdf" and the
            // process number 4711 it is ".out.pdf.4711.Kil9ed". Being a hidden name it counts for
            // leftoverWork, so check() passes only if the next writer has cleared it away.
            const std::string dead =
                folder_ + "/." + fileName.substr(0, 32) + "." + std::to_string(deadProcess()) + ".Kil9ed";
            if (::mkdir(dead.c_str(), 0700) != 0 || !writeFile(dead + "/" + fileName, "half")) available_ = false;
            break;
        }
        case TargetKind::bindmount:
            source_ = other_ + "/bound-" + fileName;
            // Different from the bytes of the source, so that reading the name shows whether the
            // mount is still on top.
            writeFile(name_, "under the mount");
            writeFile(source_, oldBytes);
            ::chmod(source_.c_str(), 0640);
            // The private namespace comes first, and without it nothing is mounted, so that the
            // mount does not show up for the rest of the machine.
            mounted_ = privateMounts() && ::mount(source_.c_str(), name_.c_str(), nullptr, MS_BIND, nullptr) == 0;
            if (!mounted_) available_ = false;
            break;
        case TargetKind::neverread:
            if (::mkfifo(name_.c_str(), 0600) != 0) {
                available_ = false;
                break;
            }
            // The reading end is held open but not read, so a writer can open the FIFO and is
            // stopped only when the pipe is full. The size asked for here is the 4096 that check()
            // expects to find queued after a writer gave up.
            neverFd_ = ::open(name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (neverFd_ < 0 || ::fcntl(neverFd_, F_SETPIPE_SZ, 4096) < 0) available_ = false;
            break;
        case TargetKind::plantedfile:
        case TargetKind::plantedfifo:
        case TargetKind::plantedlink:
        case TargetKind::midlink:
        case TargetKind::fifoswap: {
            // Only root can give files to another user. 01777 makes the folder writable for
            // everybody, with the sticky bit that lets only an owner remove or rename entries, as
            // in a system's temporary folder.
            if (::geteuid() != 0 || ::chmod(folder_.c_str(), 01777) != 0) {
                available_ = false;
                break;
            }
            const std::string mine = folder_ + "/private";
            // Set for the five kinds here, but a file is made there only for midlink and fifoswap.
            // check() therefore names the kinds for which it looks at it, and the destructor takes
            // a set victim_ as the sign to reset the folder's mode.
            victim_ = mine + "/" + fileName;
            if (kind == TargetKind::midlink || kind == TargetKind::fifoswap) {
                ::mkdir(mine.c_str(), 0700);
                writeFile(victim_, "root's own");
                ::chmod(victim_.c_str(), 0600);
            }
            if (kind == TargetKind::plantedfile || kind == TargetKind::plantedlink) {
                // Made by root and then given away, so that the writer finds another user's file
                // at the name. plantedfile is open to everybody for writing, plantedlink has a
                // second name instead.
                writeFile(name_, oldBytes);
                ::chmod(name_.c_str(), kind == TargetKind::plantedfile ? 0666 : 0644);
                ::chown(name_.c_str(), kOther, kOther);
                if (kind == TargetKind::plantedlink) {
                    second_ = folder_ + "/second-" + fileName;
                    if (::link(name_.c_str(), second_.c_str()) != 0) available_ = false;
                }
            } else if (kind == TargetKind::plantedfifo || kind == TargetKind::fifoswap) {
                // The umask cuts the mode given to mkfifo, 0666 to 0644 under 022, so the mode is
                // set once more after the change of owner.
                if (::mkfifo(name_.c_str(), 0666) != 0 || ::chown(name_.c_str(), kOther, kOther) != 0) {
                    available_ = false;
                    break;
                }
                ::chmod(name_.c_str(), 0666);
                // The reader is there to show whether a single byte reaches the other user;
                // fifoswap starts none.
                if (kind == TargetKind::plantedfifo) startReader();
            } else {
                // Here the link is in the middle of the path: "work" belongs to the other user and
                // leads to root's folder "private", so the new name_ ends at victim_ although its
                // last part is no link.
                const std::string link = folder_ + "/work";
                if (::symlink("private", link.c_str()) != 0 || ::lchown(link.c_str(), kOther, kOther) != 0)
                    available_ = false;
                name_ = file_ = link + "/" + fileName;
            }
            if (kind == TargetKind::fifoswap && available_) {
                // Once the writer made its work file (it found the FIFO and
                // is on its way to it), the FIFO becomes a link to root's
                // file under the writer's feet.
                const std::string temp = w32::folders::userTemp();
                // temp and fileName are copied into the thread because they end with the
                // constructor. The members it reaches through this stay valid, since the
                // destructor joins it first.
                swapper_ = std::thread([this, temp, fileName] {
                    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
                    while (!stop_ && std::chrono::steady_clock::now() < end) {
                        bool begun = false;
                        if (DIR* d = ::opendir(temp.c_str())) {
                            while (const dirent* e = ::readdir(d)) {
                                struct stat ws {};
                                // The sign to act is the file itself inside a "write." folder; the
                                // folder alone would be too early.
                                if (std::strncmp(e->d_name, "write.", 6) == 0 &&
                                    ::stat((temp + "/" + e->d_name + "/" + fileName).c_str(), &ws) == 0)
                                    begun = true;
                            }
                            ::closedir(d);
                        }
                        if (begun) {
                            // The link is made under a name of its own and renamed over the FIFO,
                            // so the name goes from one to the other in a single step and is not
                            // missing in between. The rename also takes ".swap" away, which
                            // leftoverWork would otherwise report.
                            const std::string swap = folder_ + "/.swap";
                            if (::symlink(victim_.c_str(), swap.c_str()) == 0) {
                                ::lchown(swap.c_str(), kOther, kOther);
                                ::rename(swap.c_str(), name_.c_str());
                            }
                            // One exchange is enough; the thread then ends and waits only to be
                            // joined.
                            return;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    }
                });
            }
            break;
        }
        case TargetKind::folderswap: {
            // Two folders lie side by side in one that the other user owns: "vic" holds root's
            // file under the name the writer gets, "look" holds a link of the same name to root's
            // private file. When they are exchanged, the same path leads now to the file and now
            // to the link.
            const std::string a = folder_ + "/A", mine = folder_ + "/private";
            victim_ = mine + "/" + fileName;
            name_ = file_ = a + "/vic/" + fileName;
            second_ = a + "/look/" + fileName;
            struct stat vs {};
            if (::geteuid() != 0 || ::mkdir(a.c_str(), 0755) != 0 || ::chown(a.c_str(), kOther, kOther) != 0 ||
                ::mkdir((a + "/vic").c_str(), 0755) != 0 || ::mkdir((a + "/look").c_str(), 0755) != 0 ||
                ::chown((a + "/look").c_str(), kOther, kOther) != 0 || ::mkdir(mine.c_str(), 0700) != 0 ||
                !writeFile(victim_, "root's own") || ::chmod(victim_.c_str(), 0600) != 0 ||
                !writeFile(name_, oldBytes) || ::chmod(name_.c_str(), 0644) != 0 ||
                ::symlink(victim_.c_str(), second_.c_str()) != 0 || ::lchown(second_.c_str(), kOther, kOther) != 0 ||
                ::stat((a + "/vic").c_str(), &vs) != 0) {
                available_ = false;
                break;
            }
            // Noted before the first exchange, so that stopThreads can later tell which folder
            // stands at "vic".
            swappedIno_ = vs.st_ino;
            // These descriptors stay with their folders through every exchange, whichever name
            // each has at the moment.
            oursFd_ = ::open((a + "/vic").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            theirsFd_ = ::open((a + "/look").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            // Both the child and stopThreads exchange the names relative to this descriptor.
            // Close-on-exec does not take it from the child, which forks but runs no other
            // program.
            swapFolderFd_ = ::open(a.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            int ready[2];
            if (swapFolderFd_ < 0 || ::pipe2(ready, O_CLOEXEC) != 0) {
                available_ = false;
                break;
            }
            // The other user exchanges the two folders as fast as it can
            // (for two minutes at most), and says so after the first.
            swapperPid_ = ::fork();
            if (swapperPid_ == 0) {
                ::close(ready[0]);
                // The user id goes last: once it is given up, the process may no longer change its
                // groups.
                if (::setgroups(0, nullptr) != 0 || ::setresgid(kOther, kOther, kOther) != 0 ||
                    ::setresuid(kOther, kOther, kOther) != 0)
                    ::_exit(1);
                const int fd = swapFolderFd_;
                // The first exchange has to work before the byte is sent, so the rig does not
                // count as ready where the file system cannot exchange names.
                if (::renameat2(fd, "vic", fd, "look", RENAME_EXCHANGE) != 0) ::_exit(1);
                (void)!::write(ready[1], "1", 1);
                const time_t end = ::time(nullptr) + 120;
                // The clock is read only when n is a multiple of 4096, at 0, 4096, 8192 and so on,
                // which leaves nearly all turns to the exchange itself.
                for (unsigned n = 0; n % 4096 != 0 || ::time(nullptr) < end; ++n)
                    ::renameat2(fd, "vic", fd, "look", RENAME_EXCHANGE);
                ::_exit(0);
            }
            ::close(ready[1]);
            // The parent closed its writing end first, so a child that ended early shows as a
            // hang-up: poll returns 1, but read gives 0 bytes and the kind becomes unavailable.
            char got = 0;
            pollfd p{ready[0], POLLIN, 0};
            if (swapperPid_ < 0 || ::poll(&p, 1, kStartWaitMs) != 1 || ::read(ready[0], &got, 1) != 1)
                available_ = false;
            ::close(ready[0]);
            break;
        }
    }
    struct stat st {};
    // The identity check() compares afterwards: a file replaced by a rename has another inode
    // number even when its name, mode and content agree. For a name with nothing there, as with
    // absent, nothing is noted.
    if (::lstat(name_.c_str(), &st) == 0) inode_ = st.st_ino;
    if (kind == TargetKind::bindmount && ::stat(source_.c_str(), &st) == 0) inode_ = st.st_ino;
}

TargetRig::~TargetRig() {
    // Before the descriptors are closed, because the exchange is put back through swapFolderFd_
    // and the reader is released through name_.
    stopThreads();
    if (listenFd_ >= 0) ::close(listenFd_);
    if (neverFd_ >= 0) ::close(neverFd_);
    // A file that is mounted over cannot be removed in this namespace, so the mount has to go
    // before the test's folder does.
    if (mounted_) ::umount2(name_.c_str(), MNT_DETACH);
    if (swapFolderFd_ >= 0) ::close(swapFolderFd_);
    if (oursFd_ >= 0) ::close(oursFd_);
    if (theirsFd_ >= 0) ::close(theirsFd_);
    // Both conditions together pick the kinds that made the folder 01777: folderswap has a victim_
    // too, but is not refused and left the folder's mode alone.
    if (refused() && victim_.size()) ::chmod(folder_.c_str(), 0755);
    if (defaultAcl_) ::acl_delete_def_file(folder_.c_str());
}

bool TargetRig::holdsContent() const {
    // The kinds with a plain file to read at file_ after a write. For the others received()
    // returns what the reader took from the FIFO, stops the exchange first, or has nothing to
    // give.
    switch (kind_) {
        case TargetKind::absent:
        case TargetKind::regular:
        case TargetKind::symlink:
        case TargetKind::danglinglink:
        case TargetKind::hardlink:
        case TargetKind::aclfile:
        case TargetKind::deadwork:
        case TargetKind::bindmount:
        case TargetKind::aclnew:
        case TargetKind::aclplain: return true;
        default: return false;
    }
}

std::string TargetRig::received() {
    if (kind_ == TargetKind::folderswap) {
        // While the exchange runs, the path could lead to the link instead of the file; stopping
        // it also puts "vic" back at its name.
        stopThreads();
        return readFile(file_);
    }
    if (kind_ == TargetKind::fifo) {
        // Waits until the writer closes its end or the reader's two minutes are over, so it
        // belongs after the write. For a caller that never wrote, that is the full time.
        if (reader_.joinable()) reader_.join();
        return fifoBytes_;
    }
    return holdsContent() ? readFile(file_) : std::string();
}

::testing::AssertionResult TargetRig::check(bool succeeded, unsigned fixedMode) {
    const char* k = targetKindName(kind_);
    // 0640 is the mode the constructor gave the old file and so the one to be kept; a fixedMode
    // other than 0, such as 0600, takes its place.
    const unsigned own = fixedMode ? fixedMode : 0640;
    // Has to come before the lstat below, which would otherwise look at whichever folder is at the
    // name just then.
    if (kind_ == TargetKind::folderswap) stopThreads();
    // Equal values mean the wrong outcome: a success on a refused kind (true, true) or a failure
    // on one that should work (false, false).
    if (kind_ != TargetKind::neverread && kind_ != TargetKind::folderswap && succeeded == refused())
        return ::testing::AssertionFailure() << k << ": the writer " << (succeeded ? "succeeded" : "failed")
                                             << " on " << name_;
    struct stat st {};
    if (::lstat(name_.c_str(), &st) != 0) return ::testing::AssertionFailure() << k << ": " << name_ << " is gone";
    switch (kind_) {
        case TargetKind::absent:
        case TargetKind::regular:
            if (!S_ISREG(st.st_mode)) return ::testing::AssertionFailure() << k << ": not a regular file afterwards";
            // An absent target had no mode to keep, so only the old file's is compared.
            if (kind_ == TargetKind::regular && (st.st_mode & 0777) != own)
                return ::testing::AssertionFailure() << k << ": mode " << std::oct << (st.st_mode & 0777)
                                                     << " instead of " << own;
            break;
        case TargetKind::symlink:
        case TargetKind::danglinglink: {
            if (!S_ISLNK(st.st_mode)) return ::testing::AssertionFailure() << k << ": the link was replaced";
            struct stat fs {};
            if (::lstat(file_.c_str(), &fs) != 0 || !S_ISREG(fs.st_mode))
                return ::testing::AssertionFailure() << k << ": the file the link names is not a regular file";
            // For danglinglink the file is new, and its mode is left to the writer.
            if (kind_ == TargetKind::symlink && (fs.st_mode & 0777) != own)
                return ::testing::AssertionFailure() << k << ": the linked file's mode changed";
            break;
        }
        case TargetKind::hardlink: {
            struct stat ss {};
            // A writer that renames a new file over one name leaves the old inode at the other. So
            // the names must agree with each other and also with the inode noted at the start,
            // which only writing in place achieves.
            if (::lstat(second_.c_str(), &ss) != 0 || ss.st_ino != st.st_ino || st.st_ino != inode_)
                return ::testing::AssertionFailure() << k << ": the names are no longer one file";
            if (readFile(second_) != readFile(name_))
                return ::testing::AssertionFailure() << k << ": the second name sees other content";
            break;
        }
        case TargetKind::device:
            // The type and device number alone would also fit a node made anew; the inode shows
            // that it is the same one.
            if (!S_ISCHR(st.st_mode) || st.st_rdev != makedev(1, 3) || st.st_ino != inode_)
                return ::testing::AssertionFailure() << k << ": the device node was replaced";
            break;
        case TargetKind::fifo:
            if (!S_ISFIFO(st.st_mode) || st.st_ino != inode_)
                return ::testing::AssertionFailure() << k << ": the FIFO was replaced";
            break;
        case TargetKind::socket:
            if (!S_ISSOCK(st.st_mode) || st.st_ino != inode_)
                return ::testing::AssertionFailure() << k << ": the socket was replaced";
            break;
        case TargetKind::folder:
            if (!S_ISDIR(st.st_mode) || st.st_ino != inode_)
                return ::testing::AssertionFailure() << k << ": the folder was replaced";
            break;
        case TargetKind::readonly:
            // The writer has reported failure by now, so the file must be the old one in all
            // respects: inode, mode and bytes.
            if (!S_ISREG(st.st_mode) || st.st_ino != inode_ || (st.st_mode & 0777) != 0444 ||
                readFile(name_) != oldBytes_)
                return ::testing::AssertionFailure() << k << ": the read-only file was changed";
            break;
        case TargetKind::aclfile: {
            std::string why;
            if (!S_ISREG(st.st_mode) || (st.st_mode & 0777) != own)
                return ::testing::AssertionFailure() << k << ": mode " << std::oct << (st.st_mode & 0777);
            // Without a fixed mode the list and the attribute must have come along to the new
            // content; with one, a list would grant more than the mode says, so none may be left,
            // and an error of the call fails too.
            if (!fixedMode && !aclKept(name_, why)) return ::testing::AssertionFailure() << k << ": " << why;
            if (fixedMode && ::acl_extended_file(name_.c_str()) != 0)
                return ::testing::AssertionFailure() << k << ": an access list beside the fixed mode";
            break;
        }
        case TargetKind::deadwork:
            // The other half of this kind, that the dead writer's folder is gone, is checked by
            // the search for leftovers at the end.
            if (!S_ISREG(st.st_mode) || (st.st_mode & 0777) != own)
                return ::testing::AssertionFailure() << k << ": not the file it was";
            break;
        case TargetKind::aclnew:
        case TargetKind::aclplain: {
            // A plain file stays plain (as cp leaves it); a new one takes the
            // folder's entries cut to its mode: the named user as the list
            // says, others nothing (as a file cp makes there). A fixed mode
            // is that mode alone.
            const std::string list = accessText(name_);
            if (!S_ISREG(st.st_mode)) return ::testing::AssertionFailure() << k << ": not a regular file afterwards";
            if (kind_ == TargetKind::aclplain || fixedMode) {
                // The constructor had taken the inherited entries off this file, so a list here
                // means that a replacement made in the folder inherited them again.
                if (!list.empty()) return ::testing::AssertionFailure() << k << ": took the access list " << list;
                if ((st.st_mode & 0777) != own)
                    return ::testing::AssertionFailure() << k << ": mode " << std::oct << (st.st_mode & 0777)
                                                         << " instead of " << own;
            } else if ((st.st_mode & 07) != 0 || list.find("u:65534:r--") == std::string::npos) {
                return ::testing::AssertionFailure() << k << ": mode " << std::oct << (st.st_mode & 0777)
                                                     << " and access list \"" << list
                                                     << "\" where the folder's default gives " << kDefaultAcl;
            }
            break;
        }
        case TargetKind::bindmount: {
            // Still the mount: the file over it, written into.
            struct stat ss {};
            // stat on the name sees the file mounted there, so the name and the source must both
            // still show the inode noted from the source. The mode is read at the source, where
            // the write must have arrived.
            if (::stat(name_.c_str(), &st) != 0 || st.st_ino != inode_ || ::stat(source_.c_str(), &ss) != 0 ||
                ss.st_ino != inode_ || (ss.st_mode & 0777) != own)
                return ::testing::AssertionFailure() << k << ": the mounted file was replaced";
            break;
        }
        case TargetKind::neverread: {
            // Stays -1 if the count cannot be had, which fails the test below for either outcome.
            int queued = -1;
            ::ioctl(neverFd_, FIONREAD, &queued);
            if (!S_ISFIFO(st.st_mode) || st.st_ino != inode_)
                return ::testing::AssertionFailure() << k << ": the FIFO was replaced";
            // A content that fits the pipe is taken; a larger one fills it
            // and the writer gives up (a writer that takes no FIFO refuses
            // it before writing).
            if (succeeded ? queued <= 0 : (queued != 4096 && queued != 0))
                return ::testing::AssertionFailure() << k << ": " << queued << " bytes in the pipe after the writer "
                                                     << (succeeded ? "succeeded" : "failed");
            break;
        }
        case TargetKind::plantedfile:
        case TargetKind::plantedlink: {
            // What the constructor left there: the old bytes, the mode by kind and the other user
            // as owner. The writer runs as root here, so a file it made in its place would at
            // least have another owner or inode.
            const Seen theirs{oldBytes_, kind_ == TargetKind::plantedfile ? 0666u : 0644u, kOther};
            if (!(seen(name_) == theirs) || st.st_ino != inode_)
                return ::testing::AssertionFailure() << k << ": the other user's file was changed or replaced";
            if (kind_ == TargetKind::plantedlink && !(seen(second_) == theirs))
                return ::testing::AssertionFailure() << k << ": its second name sees other content";
            break;
        }
        case TargetKind::plantedfifo:
            // Ends the reader that no writer should have come to and joins it, so that its bytes
            // are complete when they are looked at.
            stopThreads();
            if (!S_ISFIFO(st.st_mode) || st.st_ino != inode_ || !fifoBytes_.empty())
                return ::testing::AssertionFailure() << k << ": the other user's reader got " << fifoBytes_.size()
                                                     << " bytes";
            break;
        case TargetKind::midlink:
        case TargetKind::fifoswap:
            // The swapper must be done before root's file is compared below; for midlink there is
            // nothing to stop.
            stopThreads();
            break;
        case TargetKind::folderswap: {
            // The file at its name is root's own; the other user's folder
            // still holds only its link.
            struct stat ls {};
            if (!S_ISREG(st.st_mode) || st.st_uid != 0)
                return ::testing::AssertionFailure() << k << ": " << name_ << " is no longer root's file";
            // The private file's text at this name means that the writer took its content from the
            // link's target. The old and new bytes a test uses must therefore not contain that
            // text.
            if (readFile(name_).find("root's own") != std::string::npos)
                return ::testing::AssertionFailure() << k << ": root's private file was copied into " << name_;
            // The link must still be there and still belong to the other user; a writer caught by
            // the exchange could have put its own file in its place.
            if (::lstat(second_.c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode) || ls.st_uid != kOther)
                return ::testing::AssertionFailure() << k << ": the other user's link was replaced";
            std::string left;
            // The search at the end does not go into subfolders, so these two are looked at here.
            for (const std::string& f : {folder_ + "/A/vic", folder_ + "/A/look"})
                if (leftoverWork(f, left)) return ::testing::AssertionFailure() << k << ": work folder left: " << left;
            break;
        }
    }
    // The planted kinds have a victim_ path as well but no file at it, hence the list of kinds
    // beside the test for an empty path.
    if (!victim_.empty() && (kind_ == TargetKind::midlink || kind_ == TargetKind::fifoswap ||
                             kind_ == TargetKind::folderswap)) {
        // Content, mode and owner as the constructor made them; a write, a chmod or a chown
        // through the link would each show as a difference.
        const Seen untouched{"root's own", 0600, 0};
        if (!(seen(victim_) == untouched))
            return ::testing::AssertionFailure() << k << ": root's file " << victim_ << " was written";
    }
    // Applies to refused kinds too: a writer that fails has to clear its work files away just like
    // one that succeeds.
    std::string left;
    for (const std::string& f : {folder_, other_})
        if (leftoverWork(f, left)) return ::testing::AssertionFailure() << k << ": work folder left: " << left;
    return ::testing::AssertionSuccess();
}

}  // namespace ulvtest
