/*
 * Keeps two process-wide tables: open objects by handle value, and opener functions by device name
 * prefix. An opener returns a HANDLE, which handles::insert issues for a shared object;
 * CloseHandle and WaitForSingleObject then find that object again through the table. Each table
 * has its own mutex, held while the table is searched or changed but not while an opener, a wait
 * or the final release of an object runs.
 */
#include "w32/handle.h"

#include <cctype>
#include <mutex>
#include <vector>
#include <unordered_map>

#include "w32/error.h"

namespace w32 {

KernelObject::~KernelObject() = default;

// Default for objects that cannot be waited on; WaitForSingleObject passes this failure on
// unchanged.
DWORD KernelObject::wait(DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

BOOL StreamObject::read(void*, DWORD, DWORD* read, OVERLAPPED*) {
    if (read) *read = 0;
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL StreamObject::write(const void*, DWORD, DWORD* written, OVERLAPPED*) {
    if (written) *written = 0;
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

namespace devices {
namespace {
struct Registry {
    std::mutex lock;
    std::vector<std::pair<std::string, Opener>> prefixes;
};
// Never deleted, so the registry stays usable while static objects are being constructed or
// destroyed.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}
bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}
}  // namespace

void registerPrefix(const std::string& prefix, Opener opener) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    r.prefixes.emplace_back(prefix, std::move(opener));
}

// The first registered prefix that matches wins, so registration order decides between overlapping
// prefixes. False means that no prefix matched; a failed opener still gives true, with its failure
// in *result.
bool open(const std::string& name, DWORD access, DWORD share, DWORD disposition, HANDLE* result) {
    Opener opener;
    {
        Registry& r = registry();
        std::lock_guard g(r.lock);
        for (auto& [prefix, fn] : r.prefixes)
            if (startsWithNoCase(name, prefix)) {
                // Copied so that the opener runs after the lock is released and may itself use the
                // registry.
                opener = fn;
                break;
            }
    }
    if (!opener) return false;
    *result = opener(name, access, share, disposition);
    return true;
}
}  // namespace devices

namespace handles {
namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    std::uintptr_t next = 0x100;
};

Table& table() {
    static Table* t = new Table;  // outlives static destructors of other modules
    return *t;
}

}  // namespace

HANDLE insert(std::shared_ptr<KernelObject> object) {
    Table& t = table();
    std::lock_guard g(t.lock);
    std::uintptr_t v;
    // After a wrap, old handles may still be open, so values in use are skipped. Values run 0x100,
    // 0x104 and so on up to 0x7FFFFFEC, after which next returns to 0x100.
    do {
        v = t.next;
        t.next += 4;
        if (t.next >= 0x7FFFFFF0u) t.next = 0x100;  // stay in 32 bits, as callers may store them so
    } while (t.objects.count(v));
    t.objects.emplace(v, std::move(object));
    return reinterpret_cast<HANDLE>(v);
}

// The returned shared_ptr keeps the object alive through the caller's operation, even if another
// thread closes the handle meanwhile.
std::shared_ptr<KernelObject> lookup(HANDLE h) {
    Table& t = table();
    std::lock_guard g(t.lock);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
    return it == t.objects.end() ? nullptr : it->second;
}

bool remove(HANDLE h) {
    std::shared_ptr<KernelObject> object;
    {
        Table& t = table();
        std::lock_guard g(t.lock);
        auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
        if (it == t.objects.end()) return false;
        // Taking the reference out before the erase keeps the destructor from running under the
        // lock.
        object = std::move(it->second);
        t.objects.erase(it);
    }
    object.reset();  // outside the table lock: a destructor may block briefly (flush, unlock)
    return true;
}

std::size_t count() {
    Table& t = table();
    std::lock_guard g(t.lock);
    return t.objects.size();
}

}  // namespace handles

BOOL CloseHandle(HANDLE h) {
    if (!handles::remove(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
    auto object = handles::lookup(h);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->wait(ms);
}

}  // namespace w32
