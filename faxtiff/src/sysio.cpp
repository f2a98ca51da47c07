/*
 * Routes file operations through whichever system-call object sys() returns at the time of the
 * call, and turns a failed call into false or -1.
 */
#include "sysio.h"

#include <atomic>

namespace bxpages {

namespace {
std::atomic<SystemCalls*> g_override{nullptr};
}

SystemCalls* sys() {
    // Pairs with the release store in setsys, so a thread that sees the new pointer also sees what
    // was written to the object before it was set.
    SystemCalls* s = g_override.load(std::memory_order_acquire);
    return s ? s : ulvhlps::getsystemcalls();
}

void setsys(SystemCalls* calls) { g_override.store(calls, std::memory_order_release); }

bool writeall(w32::HANDLE file, const void* data, std::size_t size) {
    if (size == 0) return true;
    if (size > 0x7FFFFFFF) return false;
    w32::DWORD done = 0;
    if (!sys()->WriteFile(file, data, static_cast<w32::DWORD>(size), &done, nullptr)) return false;
    // A short write counts as failure too.
    return done == size;
}

long readsome(w32::HANDLE file, void* data, std::size_t size) {
    if (size == 0) return 0;
    // Cut down rather than refused as in writeall, so the count fits a 32-bit long.
    if (size > 0x7FFFFFFF) size = 0x7FFFFFFF;
    w32::DWORD done = 0;
    if (!sys()->ReadFile(file, data, static_cast<w32::DWORD>(size), &done, nullptr)) return -1;
    return static_cast<long>(done);
}

bool seekto(w32::HANDLE file, std::uint32_t pos) {
    w32::LARGE_INTEGER d{};
    // Widened from unsigned, so 0x80000000 stays a positive offset.
    d.QuadPart = pos;
    return sys()->SetFilePointerEx(file, d, nullptr, w32::FILE_BEGIN) != 0;
}

std::int64_t tell(w32::HANDLE file) {
    w32::LARGE_INTEGER d{}, now{};
    if (!sys()->SetFilePointerEx(file, d, &now, w32::FILE_CURRENT)) return -1;
    return now.QuadPart;
}

std::int64_t seekend(w32::HANDLE file) {
    w32::LARGE_INTEGER d{}, now{};
    // Unlike filesize, this moves the file pointer.
    if (!sys()->SetFilePointerEx(file, d, &now, w32::FILE_END)) return -1;
    return now.QuadPart;
}

std::int64_t filesize(w32::HANDLE file) {
    w32::LARGE_INTEGER s{};
    if (!sys()->GetFileSizeEx(file, &s)) return -1;
    return s.QuadPart;
}

}  // namespace bxpages
