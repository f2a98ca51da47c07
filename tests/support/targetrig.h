// Every kind of target a writer can be handed, made in a test's folder, and
// the check of what the target is afterwards. Each writer of the suite runs
// the same table: make a TargetRig for a kind, run the writer on name(),
// then check(): a file kind must hold the new content at its real place with
// its links and names kept, a device or FIFO must still be one (a FIFO's
// reader gets the content), and a folder or socket must be refused and left
// as it was.
//
// The device is a private node made with mknod (the null device, c 1 3) in
// the test's folder, never the machine's /dev/null; the kind is skipped
// (available() false) where mknod is not allowed. The kinds planted by
// another user (uid 65534) make the folder a sticky one open to all, as
// /tmp, and need root; the bind mount needs root and a process that may take
// a private mount namespace of its own (one thread). A writer whose name is
// fixed skips the kinds whose name() is not folder/fileName. The kinds with a
// default access list give it to the folder for the rig's lifetime.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ulvtest {

enum class TargetKind {
    absent,        // nothing at the name
    regular,       // a file with old content (mode 0640)
    symlink,       // a link to a file with old content in another folder
    danglinglink,  // a link to a name in another folder with nothing there
    hardlink,      // a file with old content and a second name
    device,        // a private null device node
    fifo,          // a FIFO with a reader
    socket,        // a bound unix socket
    folder,        // a folder
    readonly,      // a file with old content and no write permission (0444)
    aclfile,       // a file (0640) whose access list shuts uid 65534 out, with a user. attribute
    deadwork,      // a file with old content beside the work folder of a killed writer
    bindmount,     // a file with another file bind-mounted over it
    neverread,     // a FIFO whose reader opens it and never reads (a one-page pipe)
    plantedfile,   // another user's 0666 file in a sticky folder open to all
    plantedfifo,   // another user's FIFO with a reader there
    plantedlink,   // another user's file with a second name there
    midlink,       // a folder/work/FILE where another user's link work leads to root's private folder
    fifoswap,      // another user's FIFO there, renamed into a link to root's file once the writer began
    aclnew,        // nothing at the name, in a folder whose default access list gives uid 65534 r-- and others ---
    aclplain,      // a file (0640) without an access list of its own in such a folder
    folderswap,    // folder/A/vic/FILE, A another user's folder, which exchanges vic with a look-alike of its
                   // own again and again while the writer runs; the look-alike's FILE is that user's link to
                   // root's private file (not in allTargetKinds(): the kernel lets a writer follow that link,
                   // a writer that follows only root's links must not)
};

// Every kind, for a table of cases.
const std::vector<TargetKind>& allTargetKinds();
const char* targetKindName(TargetKind kind);

class TargetRig {
public:
    // Makes the target `fileName` of the kind in `folder` (which must exist);
    // the file kinds hold `oldBytes` first.
    TargetRig(const std::string& folder, TargetKind kind, const std::string& fileName,
              const std::string& oldBytes = "old content");
    ~TargetRig();
    TargetRig(const TargetRig&) = delete;
    TargetRig& operator=(const TargetRig&) = delete;

    TargetKind kind() const { return kind_; }
    // False when the kind cannot be made here (mknod refused): skip it.
    bool available() const { return available_; }
    // The name to hand to the writer.
    const std::string& name() const { return name_; }
    // Where a file kind's content lands: the link's end, the file itself.
    const std::string& file() const { return file_; }
    // Whether a good writer must refuse this kind (a folder, a socket).
    // (A FIFO that is never read may take a small content or refuse a large
    // one: neither.)
    bool refused() const;
    // Words the message of a refused kind holds ("it is a folder").
    const char* reason() const;
    // Whether the content can be read back at file() afterwards.
    bool holdsContent() const;
    // How many times to run the writer before check(): a kind that races
    // the writer needs many runs to meet it. A racing kind's runs may each
    // succeed or be refused; received() is the content of the last that
    // succeeded.
    int rounds() const;
    // The two folders a folderswap rig exchanges, as descriptors (O_PATH)
    // opened before the exchanges began: root's (false) and the other
    // user's look-alike (true); -1 for the other kinds.
    int swappedFolder(bool theirs) const { return theirs ? theirsFd_ : oursFd_; }

    // Checks the target after the writer ran and reported `succeeded`: it
    // succeeded exactly when the kind is not refused; the kind is kept (a
    // link is still a link to file(), a hard link's names are still one
    // inode, a device is still a device, a FIFO still a FIFO); a refused
    // target is as it was; no work file is left in the folders involved.
    // Wait for a FIFO's reader first (received()).
    // A writer that gives its files a fixed mode passes it: the file kinds
    // must have that mode instead of their own, and no access list.
    ::testing::AssertionResult check(bool succeeded, unsigned fixedMode = 0);
    // The bytes that arrived: file()'s content for the file kinds, what the
    // FIFO's reader got (waiting, bounded, for the writer to close it).
    std::string received();

private:
    void startReader();
    void stopThreads();

    std::string folder_, other_, name_, file_, second_;
    std::string oldBytes_;
    std::string victim_;  // a file of root's that must stay as it was
    std::string source_;  // what is bind-mounted over name_
    TargetKind kind_;
    bool available_ = true;
    unsigned long inode_ = 0;
    int listenFd_ = -1;
    std::string fifoBytes_;
    bool fifoDone_ = false;
    std::thread reader_;
    int neverFd_ = -1;
    bool mounted_ = false;
    bool defaultAcl_ = false;
    std::atomic<bool> stop_{false};
    std::thread swapper_;
    pid_t swapperPid_ = -1;  // the other user's process that exchanges the folders
    int swapFolderFd_ = -1;  // the folder A it exchanges them in
    unsigned long swappedIno_ = 0;  // vic's folder
    int oursFd_ = -1, theirsFd_ = -1;  // vic and look
};

}  // namespace ulvtest
