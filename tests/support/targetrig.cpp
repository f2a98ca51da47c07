// Targets of every kind for writer tests, and the check of what they are after.
#include "targetrig.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>

#include "sandbox.h"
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
        if (n[0] == '.' || (n.size() > 5 && n.compare(n.size() - 5, 5, ".part") == 0)) {
            which = folder + "/" + n;
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

const std::vector<TargetKind>& allTargetKinds() {
    static const std::vector<TargetKind> kinds = {TargetKind::absent,   TargetKind::regular, TargetKind::symlink,
                                                  TargetKind::danglinglink, TargetKind::hardlink, TargetKind::device,
                                                  TargetKind::fifo,     TargetKind::socket,  TargetKind::folder};
    return kinds;
}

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
    }
    return "?";
}

TargetRig::TargetRig(const std::string& folder, TargetKind kind, const std::string& fileName,
                     const std::string& oldBytes)
    : folder_(folder), other_(folder + "/elsewhere"), name_(folder + "/" + fileName), file_(name_), kind_(kind) {
    ::mkdir(other_.c_str(), 0755);
    switch (kind) {
        case TargetKind::absent: break;
        case TargetKind::regular:
            writeFile(name_, oldBytes);
            ::chmod(name_.c_str(), 0640);
            break;
        case TargetKind::symlink:
            file_ = other_ + "/" + fileName;
            writeFile(file_, oldBytes);
            ::chmod(file_.c_str(), 0640);
            if (::symlink(("elsewhere/" + fileName).c_str(), name_.c_str()) != 0) available_ = false;
            break;
        case TargetKind::danglinglink:
            file_ = other_ + "/" + fileName;
            if (::symlink(file_.c_str(), name_.c_str()) != 0) available_ = false;
            break;
        case TargetKind::hardlink:
            writeFile(name_, oldBytes);
            second_ = other_ + "/second-" + fileName;
            if (::link(name_.c_str(), second_.c_str()) != 0) available_ = false;
            break;
        case TargetKind::device:
            if (::mknod(name_.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) available_ = false;
            break;
        case TargetKind::fifo: {
            if (::mkfifo(name_.c_str(), 0600) != 0) {
                available_ = false;
                break;
            }
            // The reader opens first (without waiting for a writer) and reads
            // until the writer closes its end or two minutes pass.
            // The rig is ready once the reader has the FIFO open: a writer
            // that comes (or a release that is tried) before would find no
            // reader.
            auto opened = std::make_shared<std::promise<void>>();
            std::future<void> ready = opened->get_future();
            reader_ = std::thread([this, opened] {
                const int fd = ::open(name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                opened->set_value();
                if (fd < 0) return;
                const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
                bool opened = false;
                std::string got;
                while (std::chrono::steady_clock::now() < end) {
                    pollfd p{fd, POLLIN, 0};
                    const int r = ::poll(&p, 1, 100);
                    if (r <= 0) continue;
                    char buf[65536];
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
                fifoBytes_ = got;
                fifoDone_ = true;
            });
            if (ready.wait_for(kStartWait) != std::future_status::ready) available_ = false;
            break;
        }
        case TargetKind::socket: {
            listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            if (name_.size() >= sizeof a.sun_path) {
                available_ = false;
                break;
            }
            std::strcpy(a.sun_path, name_.c_str());
            if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) available_ = false;
            break;
        }
        case TargetKind::folder: ::mkdir(name_.c_str(), 0755); break;
    }
    struct stat st {};
    if (::lstat(name_.c_str(), &st) == 0) inode_ = st.st_ino;
}

TargetRig::~TargetRig() {
    if (reader_.joinable()) {
        // Release a reader that no writer ever came to.
        const int fd = ::open(name_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        reader_.join();
    }
    if (listenFd_ >= 0) ::close(listenFd_);
}

bool TargetRig::holdsContent() const {
    switch (kind_) {
        case TargetKind::absent:
        case TargetKind::regular:
        case TargetKind::symlink:
        case TargetKind::danglinglink:
        case TargetKind::hardlink: return true;
        default: return false;
    }
}

std::string TargetRig::received() {
    if (kind_ == TargetKind::fifo) {
        if (reader_.joinable()) reader_.join();
        return fifoBytes_;
    }
    return holdsContent() ? readFile(file_) : std::string();
}

::testing::AssertionResult TargetRig::check(bool succeeded) {
    const char* k = targetKindName(kind_);
    if (succeeded == refused())
        return ::testing::AssertionFailure() << k << ": the writer " << (succeeded ? "succeeded" : "failed")
                                             << " on " << name_;
    struct stat st {};
    if (::lstat(name_.c_str(), &st) != 0) return ::testing::AssertionFailure() << k << ": " << name_ << " is gone";
    switch (kind_) {
        case TargetKind::absent:
        case TargetKind::regular:
            if (!S_ISREG(st.st_mode)) return ::testing::AssertionFailure() << k << ": not a regular file afterwards";
            if (kind_ == TargetKind::regular && (st.st_mode & 0777) != 0640)
                return ::testing::AssertionFailure() << k << ": mode " << std::oct << (st.st_mode & 0777)
                                                     << " instead of the replaced file's 640";
            break;
        case TargetKind::symlink:
        case TargetKind::danglinglink: {
            if (!S_ISLNK(st.st_mode)) return ::testing::AssertionFailure() << k << ": the link was replaced";
            struct stat fs {};
            if (::lstat(file_.c_str(), &fs) != 0 || !S_ISREG(fs.st_mode))
                return ::testing::AssertionFailure() << k << ": the file the link names is not a regular file";
            if (kind_ == TargetKind::symlink && (fs.st_mode & 0777) != 0640)
                return ::testing::AssertionFailure() << k << ": the linked file's mode changed";
            break;
        }
        case TargetKind::hardlink: {
            struct stat ss {};
            if (::lstat(second_.c_str(), &ss) != 0 || ss.st_ino != st.st_ino || st.st_ino != inode_)
                return ::testing::AssertionFailure() << k << ": the names are no longer one file";
            if (readFile(second_) != readFile(name_))
                return ::testing::AssertionFailure() << k << ": the second name sees other content";
            break;
        }
        case TargetKind::device:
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
    }
    std::string left;
    for (const std::string& f : {folder_, other_})
        if (leftoverWork(f, left)) return ::testing::AssertionFailure() << k << ": work folder left: " << left;
    return ::testing::AssertionSuccess();
}

}  // namespace ulvtest
