// Mutexes: per-thread recursive ownership inside the process, an exclusive
// byte lock on the name's file between processes, and a holder record in
// that file that tells the next owner whether the last one ended holding it.
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "sync_objectfile.h"
#include "w32/error.h"
#include "w32/sync.h"

namespace w32 {

namespace {

using kernel::Deadline;
using kernel::tryLockByte;
using kernel::unlockByte;

constexpr off_t kOwnerByte = 2;
constexpr std::uint32_t kRecordMagic = 0x4D564C55;  // "ULVM"
constexpr std::uint32_t kStateFree = 0;
constexpr std::uint32_t kStateHeld = 1;

// The holder record at the start of the file: magic, state, holder pid.
// Written as held when a process takes the mutex and as free when it
// releases; a process that ends in between leaves "held" behind.
struct Record {
    std::uint32_t magic = kRecordMagic;
    std::uint32_t state = kStateFree;
    std::uint32_t pid = 0;
    std::uint32_t reserved = 0;
};

bool writeRecord(int fd, std::uint32_t state) {
    Record r;
    r.state = state;
    r.pid = static_cast<std::uint32_t>(getpid());
    return pwrite(fd, &r, sizeof r, 0) == static_cast<ssize_t>(sizeof r);
}

bool recordSaysHeld(int fd) {
    Record r;
    if (pread(fd, &r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) return false;
    return r.magic == kRecordMagic && r.state == kStateHeld;
}

class MutexCore;

// The mutexes the current thread owns; a thread that ends abandons them.
struct OwnedByThread {
    std::vector<std::weak_ptr<MutexCore>> cores;
    ~OwnedByThread();
};
thread_local OwnedByThread tOwned;

class MutexCore : public std::enable_shared_from_this<MutexCore> {
public:
    explicit MutexCore(std::shared_ptr<kernel::ObjectFile> file) : file_(std::move(file)) {}

    ~MutexCore() {
        // The last handle of the process closed while a thread owned it.
        if (file_ && count_ > 0) {
            writeRecord(file_->fd(), kStateFree);
            unlockByte(file_->fd(), kOwnerByte);
        }
    }

    DWORD wait(DWORD ms) {
        Deadline deadline(ms);
        const auto me = std::this_thread::get_id();
        std::unique_lock lk(lock_);
        if (owner_ == me && count_ > 0) {
            if (count_ == kMaxRecursion) {
                SetLastError(ERROR_TOO_MANY_POSTS);
                return WAIT_FAILED;
            }
            ++count_;
            return WAIT_OBJECT_0;
        }
        // In-process phase: wait until no thread of ours owns it or is
        // taking it from another process.
        while (owner_ != std::thread::id()) {
            if (deadline.expired()) return WAIT_TIMEOUT;
            cv_.wait_for(lk, deadline.slice(std::chrono::milliseconds(100)));
        }
        owner_ = me;  // claimed: others of this process wait for us
        bool abandoned = abandoned_;
        abandoned_ = false;
        if (file_) {
            lk.unlock();
            bool got = false;
            for (;;) {
                if (tryLockByte(file_->fd(), kOwnerByte, F_WRLCK)) {
                    got = true;
                    break;
                }
                if (!deadline.pause()) break;
            }
            if (got) {
                abandoned = recordSaysHeld(file_->fd());
                writeRecord(file_->fd(), kStateHeld);
            }
            lk.lock();
            if (!got) {
                owner_ = std::thread::id();
                cv_.notify_one();
                return WAIT_TIMEOUT;
            }
        }
        count_ = 1;
        tOwned.cores.push_back(weak_from_this());
        return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
    }

    bool release() {
        std::lock_guard g(lock_);
        if (owner_ != std::this_thread::get_id() || count_ == 0) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        if (--count_ == 0) {
            if (file_) {
                writeRecord(file_->fd(), kStateFree);
                unlockByte(file_->fd(), kOwnerByte);
            }
            owner_ = std::thread::id();
            forget();
            cv_.notify_one();
        }
        return true;
    }

    // Runs on the ending thread: what it still owns becomes abandoned. The
    // holder record stays "held", which tells the next owner of a named one.
    void abandonByEndingThread() {
        std::lock_guard g(lock_);
        if (owner_ != std::this_thread::get_id() || count_ == 0) return;
        count_ = 0;
        owner_ = std::thread::id();
        if (file_) unlockByte(file_->fd(), kOwnerByte);
        else abandoned_ = true;
        cv_.notify_one();
    }

private:
    static constexpr unsigned long kMaxRecursion = 0x7FFFFFFF;

    void forget() {
        auto& v = tOwned.cores;
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->lock().get() == this) {
                v.erase(it);
                break;
            }
    }

    std::mutex lock_;
    std::condition_variable cv_;
    std::thread::id owner_;      // set while a thread owns or claims it
    unsigned long count_ = 0;    // recursion count of the owner
    bool abandoned_ = false;     // unnamed: the owner thread ended holding it
    std::shared_ptr<kernel::ObjectFile> file_;  // null for an unnamed mutex
};

OwnedByThread::~OwnedByThread() {
    auto cores = std::move(this->cores);
    for (auto& weak : cores)
        if (auto core = weak.lock()) core->abandonByEndingThread();
}

class MutexObject : public KernelObject {
public:
    explicit MutexObject(std::shared_ptr<MutexCore> core) : core(std::move(core)) {}
    DWORD wait(DWORD ms) override { return core->wait(ms); }
    std::shared_ptr<MutexCore> core;
};

// One core per name in the process, so that all its handles share the owner.
struct NamedCores {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<MutexCore>> byPath;
};
NamedCores& namedCores() {
    static NamedCores* n = new NamedCores;  // used by thread exits after static destruction
    return *n;
}

bool resetRecord(int fd) {
    if (ftruncate(fd, 0) != 0 || !writeRecord(fd, kStateFree)) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

// The core for a name; null with the last error set.
std::shared_ptr<MutexCore> findOrOpen(const std::string& name, bool create, bool* existed) {
    // A mutex name is one name: a backslash after the optional prefix would
    // name a folder of the object namespace, which Windows refuses.
    if (kernel::withoutPrefix(name).find('\\') != std::string_view::npos) {
        SetLastError(ERROR_BAD_PATHNAME);
        return nullptr;
    }
    std::string path = kernel::objectPath(kernel::Kind::Mutex, name, nullptr);
    if (path.empty()) return nullptr;
    NamedCores& n = namedCores();
    std::lock_guard g(n.lock);
    if (auto it = n.byPath.find(path); it != n.byPath.end()) {
        if (auto core = it->second.lock()) {
            *existed = true;
            return core;
        }
        n.byPath.erase(it);
    }
    kernel::OpenRequest request;
    request.path = path;
    request.create = create;
    request.reset = resetRecord;
    auto file = kernel::openObjectFile(request, existed);
    if (!file) return nullptr;
    auto core = std::make_shared<MutexCore>(std::move(file));
    n.byPath[path] = core;
    return core;
}

HANDLE createMutex(BOOL initialOwner, const std::optional<std::string>& name) {
    bool existed = false;
    std::shared_ptr<MutexCore> core;
    if (name) {
        core = findOrOpen(*name, true, &existed);
        if (!core) return nullptr;
    } else {
        core = std::make_shared<MutexCore>(nullptr);
    }
    if (initialOwner && !existed) core->wait(0);  // a fresh name: nobody else can own it
    HANDLE h = handles::insert(std::make_shared<MutexObject>(core));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE openMutex(const std::optional<std::string>& name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    auto core = findOrOpen(*name, false, &existed);
    if (!core) return nullptr;
    return handles::insert(std::make_shared<MutexObject>(core));
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR name) {
    return createMutex(bInitialOwner, kernel::nameFromWide(name));
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR name) {
    return createMutex(bInitialOwner, kernel::nameFromAnsi(name));
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) { return openMutex(kernel::nameFromWide(name)); }
HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) { return openMutex(kernel::nameFromAnsi(name)); }

BOOL ReleaseMutex(HANDLE mutex) {
    auto object = handles::get<MutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->core->release() ? TRUE : FALSE;
}

}  // namespace w32
