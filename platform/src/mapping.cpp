// Memory-backed file mappings: a memfd for unnamed ones, the name's file
// under the runtime folders for named ones, mapped with mmap.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "sync_objectfile.h"
#include "w32/error.h"
#include "w32/mapping.h"

namespace w32 {

namespace {

// The memory behind one mapping, shared by its handles and views.
struct Section {
    // Set by insertMapping once the size is known; MapViewOfFile maps from this descriptor.
    std::shared_ptr<kernel::ObjectFile> file;
    // Bytes in the file when the handle was made, read by fstat rather than taken from the
    // caller's request. MapViewOfFile checks its ranges against this number.
    std::uint64_t size = 0;
};

// What a mapping handle refers to. The section is shared with the views, so a view stays valid
// after the handle has gone; the access right belongs to this handle alone, and two handles to one
// name may differ in it.
class MappingObject : public KernelObject {
public:
    MappingObject(std::shared_ptr<Section> section, bool writable)
        : section(std::move(section)), writable(writable) {}
    std::shared_ptr<Section> section;
    bool writable;
};

// Views keep their section, and so the name's presence lock, until unmapped:
// a new creator could otherwise reset the file under them.
struct Views {
    std::mutex lock;
    // Keyed by the address mmap returned. The length is kept because munmap needs it and
    // UnmapViewOfFile is given just the address.
    std::map<std::uintptr_t, std::pair<std::size_t, std::shared_ptr<Section>>> byBase;
};
Views& views() {
    // Never deleted, so the table can still be used while static objects are destroyed at exit.
    static Views* v = new Views;
    return *v;
}

// On failure the last error is set and *size is left as it was.
bool sizeOfFile(int fd, std::uint64_t* size) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

HANDLE insertMapping(std::shared_ptr<kernel::ObjectFile> file, bool writable) {
    auto section = std::make_shared<Section>();
    // The size has to be read before the next line moves `file` away.
    if (!sizeOfFile(file->fd(), &section->size)) return nullptr;
    section->file = std::move(file);
    return handles::insert(std::make_shared<MappingObject>(std::move(section), writable));
}

HANDLE createMapping(HANDLE file, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                     const std::optional<std::string>& name) {
    if (file != INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // SEC_COMMIT is accepted and dropped. Any other extra flag stays in `page`, so the exact
    // comparisons below refuse it.
    DWORD page = protect & ~SEC_COMMIT;
    // The two halves form one 64-bit size: high 1 and low 0 give 4294967296. The upper limit below
    // is there because ftruncate takes a signed off_t.
    std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    if ((page != PAGE_READONLY && page != PAGE_READWRITE) || size == 0 ||
        size > static_cast<std::uint64_t>(INT64_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool wantWrite = page == PAGE_READWRITE;

    if (!name) {
        int fd = memfd_create("ulv-mapping", MFD_CLOEXEC);
        if (fd < 0) {
            SetLastErrorFromErrno();
            return nullptr;
        }
        auto memory = std::make_shared<kernel::ObjectFile>(fd, false);
        // A new memfd is empty; this gives it its size, and the added bytes read as zero. It must
        // come before insertMapping, which reads the size back from the file.
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
            SetLastErrorFromErrno();
            return nullptr;
        }
        HANDLE h = insertMapping(std::move(memory), wantWrite);
        if (h) SetLastError(ERROR_SUCCESS);
        return h;
    }

    std::string path = kernel::objectPath(kernel::Kind::Mapping, *name, nullptr);
    if (path.empty()) return nullptr;
    kernel::OpenRequest request;
    request.path = path;
    request.create = true;
    request.allowReadOnly = true;
    // Cutting to 0 first drops whatever an earlier user of the name left; growing again then
    // yields zeros. A single ftruncate to `size` would keep the old bytes.
    request.reset = [size](int fd) {
        // Zero-filled with the creator's size.
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        return true;
    };
    bool existed = false;
    auto object = kernel::openObjectFile(request, &existed);
    if (!object) return nullptr;
    // The request lets the file be opened read-only, so creation can succeed without write access.
    // The handle then refuses write views in MapViewOfFile.
    bool writable = wantWrite && !object->readOnly();
    HANDLE h = insertMapping(std::move(object), writable);
    // An existing name still gives a valid handle; the last error is how the caller tells the two
    // cases apart.
    if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE openMapping(DWORD access, const std::optional<std::string>& name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path = kernel::objectPath(kernel::Kind::Mapping, *name, nullptr);
    if (path.empty()) return nullptr;
    const bool wantWrite = (access & FILE_MAP_WRITE) != 0;
    kernel::OpenRequest request;
    request.path = path;
    // A caller that asks for write access does not accept a read-only open; a reader does.
    request.allowReadOnly = !wantWrite;
    bool existed = false;
    auto object = kernel::openObjectFile(request, &existed);
    if (!object) return nullptr;
    bool writable = wantWrite && !object->readOnly();
    return insertMapping(std::move(object), writable);
}

}  // namespace

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name) {
    return createMapping(file, protect, maximumSizeHigh, maximumSizeLow, kernel::nameFromWide(name));
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name) {
    return createMapping(file, protect, maximumSizeHigh, maximumSizeLow, kernel::nameFromAnsi(name));
}

HANDLE OpenFileMappingW(DWORD desiredAccess, BOOL, LPCWSTR name) {
    return openMapping(desiredAccess, kernel::nameFromWide(name));
}

HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL, LPCSTR name) {
    return openMapping(desiredAccess, kernel::nameFromAnsi(name));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow, SIZE_T bytes) {
    auto object = handles::get<MappingObject>(mapping);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Copy access is matched exactly, while read and write are tested as bits. A copy view is
    // private, so its writes never reach the section and it needs no writable handle.
    const bool copy = desiredAccess == FILE_MAP_COPY;
    const bool write = (desiredAccess & FILE_MAP_WRITE) != 0;
    if (!copy && !write && !(desiredAccess & FILE_MAP_READ)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (write && !object->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::uint64_t offset = (static_cast<std::uint64_t>(fileOffsetHigh) << 32) | fileOffsetLow;
    if (offset % MAPPING_ALLOCATION_GRANULARITY != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    const Section& section = *object->section;
    // The offset is tested first so that the subtraction cannot wrap. With size 100 and offset 0,
    // a request for 101 bytes is refused.
    if (offset >= section.size || (bytes != 0 && bytes > section.size - offset)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Zero bytes means up to the end of the section. The length is settled here, since mmap
    // refuses 0 and the table needs the real one.
    if (bytes == 0) bytes = static_cast<SIZE_T>(section.size - offset);
    int prot = copy || write ? PROT_READ | PROT_WRITE : PROT_READ;
    void* base = mmap(nullptr, bytes, prot, copy ? MAP_PRIVATE : MAP_SHARED, section.file->fd(),
                      static_cast<off_t>(offset));
    if (base == MAP_FAILED) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    Views& v = views();
    // The lock is taken after mmap. If the kernel reuses an address that is just being unmapped,
    // this waits until UnmapViewOfFile has erased the old entry.
    std::lock_guard g(v.lock);
    v.byBase[reinterpret_cast<std::uintptr_t>(base)] = {bytes, object->section};
    return base;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
    // Declared before the guard, so it is destroyed after the guard: if this was the section's
    // last owner, the section is released with the table unlocked.
    std::shared_ptr<Section> keep;  // released after the view is gone
    Views& v = views();
    std::lock_guard g(v.lock);
    auto it = v.byBase.find(reinterpret_cast<std::uintptr_t>(baseAddress));
    if (it == v.byBase.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    // Unmapping and erasing happen under one lock. Otherwise another thread could map the same
    // address and record it in between, and the erase would remove that new view's entry.
    munmap(const_cast<void*>(baseAddress), it->second.first);
    keep = std::move(it->second.second);
    v.byBase.erase(it);
    return TRUE;
}

}  // namespace w32
