// Events: four 32-bit words (magic, manual-reset flag, signalled flag,
// generation) in memory that every handle of the event maps. Setting bumps
// the generation and wakes futex waiters on it; waiters sleep in bounded
// slices, so a lost wake-up costs at most one slice.
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <ctime>

#include "sync_objectfile.h"
#include "w32/error.h"
#include "w32/sync.h"

namespace w32 {

namespace {

using kernel::Deadline;

constexpr std::uint32_t kEventMagic = 0x45564C55;  // "ULVE"
// Indexes of the state words, and so also the layout of a named event's file. kWords is the count,
// which makes kStateSize 4 * 4 = 16 bytes.
enum Word { kMagic, kManual, kSignalled, kGeneration, kWords };
constexpr std::size_t kStateSize = kWords * sizeof(std::uint32_t);
constexpr std::chrono::milliseconds kSlice(50);

using Atomic = std::atomic_ref<std::uint32_t>;
// The kernel compares the bare word, and other processes map it too, so a lock kept inside this
// process could not protect it.
static_assert(Atomic::is_always_lock_free, "futex words must be lock-free");

// Sleeps only if the word still equals expected, which the kernel tests as one step with going to
// sleep. The timeout is relative: 50 ms becomes 0 s and 50,000,000 ns. The result is dropped
// because a wake-up, a changed word, a signal and a timeout all send the caller back to test the
// state.
void futexWait(std::uint32_t* word, std::uint32_t expected, std::chrono::milliseconds ms) {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(ms.count() / 1000);
    ts.tv_nsec = static_cast<long>(ms.count() % 1000) * 1000000L;
    // Not FUTEX_PRIVATE: the word may be in a mapping shared with other processes.
    syscall(SYS_futex, word, FUTEX_WAIT, expected, &ts, nullptr, 0);
}

void futexWakeAll(std::uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

class EventObject : public KernelObject {
public:
    // Unnamed: the words live in this object.
    EventObject(bool manual, bool initial) : words_(local_) {
        local_[kMagic] = kEventMagic;
        local_[kManual] = manual ? 1 : 0;
        local_[kSignalled] = initial ? 1 : 0;
    }
    // Named: the words live in the name's file.
    EventObject(std::shared_ptr<kernel::ObjectFile> file, std::uint32_t* mapped)
        : file_(std::move(file)), words_(mapped) {}
    // This body runs before file_ is destroyed, so the words are unmapped while the presence lock
    // is still held. Without a file, words_ points at local_, which must not be unmapped.
    ~EventObject() override {
        if (file_) munmap(words_, kStateSize);
    }

    DWORD wait(DWORD ms) override {
        Deadline deadline(ms);
        const bool manual = words_[kManual] != 0;
        for (;;) {
            // Read the generation first: a set after this makes the futex
            // wait return at once.
            std::uint32_t generation = word(kGeneration).load();
            if (manual) {
                if (word(kSignalled).load() != 0) return WAIT_OBJECT_0;
            } else {
                // Test and clear are one step: of several waiters woken by one set, one turns 1
                // into 0 and the others go on waiting. Two sets with no wait between them release
                // just one waiter.
                std::uint32_t expected = 1;
                if (word(kSignalled).compare_exchange_strong(expected, 0)) return WAIT_OBJECT_0;
            }
            // Checked after the state, so a wait of 0 ms still takes an event that is already set.
            // A wait of 120 ms sleeps in slices of about 50, 50 and 20 ms.
            if (deadline.expired()) return WAIT_TIMEOUT;
            futexWait(&words_[kGeneration], generation, deadline.slice(kSlice));
        }
    }

    // The flag goes first: a waiter that reads the new generation then also sees the flag. In the
    // reverse order it could read the new generation, find the flag still 0 and sleep through the
    // wake-up.
    void set() {
        word(kSignalled).store(1);
        word(kGeneration).fetch_add(1);
        futexWakeAll(&words_[kGeneration]);
    }

    void reset() { word(kSignalled).store(0); }

private:
    Atomic word(Word w) { return Atomic(words_[w]); }

    std::shared_ptr<kernel::ObjectFile> file_;
    alignas(8) std::uint32_t local_[kWords] = {};
    std::uint32_t* words_;
};

// The manual and initial arguments reach the file only through reset, so a name that is already
// held keeps its own kind and state.
HANDLE openNamed(const std::string& name, bool create, bool manual, bool initial, bool* existed) {
    std::string path = kernel::objectPath(kernel::Kind::Event, name, nullptr);
    if (path.empty()) return nullptr;
    kernel::OpenRequest request;
    request.path = path;
    request.create = create;
    request.reset = [manual, initial](int fd) {
        std::uint32_t words[kWords] = {kEventMagic, manual ? 1u : 0u, initial ? 1u : 0u, 0};
        if (ftruncate(fd, 0) != 0 || pwrite(fd, words, sizeof words, 0) != static_cast<ssize_t>(sizeof words)) {
            SetLastErrorFromErrno();
            return false;
        }
        return true;
    };
    auto file = kernel::openObjectFile(request, existed);
    if (!file) return nullptr;
    std::uint32_t words[kWords] = {};
    // Checked before mapping: touching a mapping of an empty file would raise SIGBUS.
    if (pread(file->fd(), words, sizeof words, 0) != static_cast<ssize_t>(sizeof words) || words[kMagic] != kEventMagic) {
        SetLastError(ERROR_INVALID_HANDLE);  // not an event's file
        return nullptr;
    }
    void* mapped = mmap(nullptr, kStateSize, PROT_READ | PROT_WRITE, MAP_SHARED, file->fd(), 0);
    if (mapped == MAP_FAILED) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    // The object takes over the file, and with it the presence lock that keeps the name in use
    // until the object is destroyed.
    return handles::insert(std::make_shared<EventObject>(std::move(file), static_cast<std::uint32_t*>(mapped)));
}

HANDLE createEvent(BOOL manual, BOOL initial, const std::optional<std::string>& name) {
    bool existed = false;
    HANDLE h;
    if (name) {
        h = openNamed(*name, true, manual != FALSE, initial != FALSE, &existed);
        if (!h) return nullptr;
    } else {
        h = handles::insert(std::make_shared<EventObject>(manual != FALSE, initial != FALSE));
    }
    // Written on success too, since the handle alone does not tell a new event from one that
    // existed.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE openEvent(const std::optional<std::string>& name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    // With create false a name nobody holds fails before reset could run, so the two state flags
    // have no effect here.
    return openNamed(*name, false, false, false, &existed);
}

// The returned pointer keeps the event alive during the caller's operation, even if another thread
// closes the handle meanwhile.
std::shared_ptr<EventObject> eventOf(HANDLE h) {
    auto event = handles::get<EventObject>(h);
    if (!event) SetLastError(ERROR_INVALID_HANDLE);
    return event;
}

}  // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR name) {
    return createEvent(bManualReset, bInitialState, kernel::nameFromWide(name));
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR name) {
    return createEvent(bManualReset, bInitialState, kernel::nameFromAnsi(name));
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) { return openEvent(kernel::nameFromWide(name)); }
HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) { return openEvent(kernel::nameFromAnsi(name)); }

BOOL SetEvent(HANDLE event) {
    auto e = eventOf(event);
    if (!e) return FALSE;
    e->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto e = eventOf(event);
    if (!e) return FALSE;
    e->reset();
    return TRUE;
}

}  // namespace w32
