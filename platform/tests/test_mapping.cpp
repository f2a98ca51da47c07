// File mappings: unnamed and named, views, sizes, access, and a mapping
// shared with a second process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "peer_process.h"
#include "sandbox.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/handle.h"
#include "w32/mapping.h"

using namespace w32;

namespace {

// Checks that views of one mapping share memory, that sizes, offsets and access rights are
// enforced, and how long a named mapping lives. The tests create or open a mapping by handle, map
// views from it and compare what one view writes with what another reads. Handles and views are
// released separately, and either can keep a named mapping alive. The last test has a helper
// process do the writing.
class Mapping : public ::testing::Test {
protected:
    ulvtest::Sandbox sandbox;
};

}  // namespace

TEST_F(Mapping, ViewsOfOneMappingShareMemory) {
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, 8, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // A length of 0 maps from the offset to the end, here the whole 8 bytes, so a[1] and b[1] are
    // the same second word, bytes 4 to 7.
    auto* a = static_cast<std::uint32_t*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* b = static_cast<const std::uint32_t*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 8));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], 0u);
    a[1] = 0x12345678;
    EXPECT_EQ(b[1], 0x12345678u);
    // A private copy sees the contents but writes only to itself.
    auto* copy = static_cast<std::uint32_t*>(MapViewOfFile(m, FILE_MAP_COPY, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[1], 0x12345678u);
    copy[1] = 1;
    EXPECT_EQ(a[1], 0x12345678u);
    // Views outlive the handle.
    CloseHandle(m);
    a[0] = 7;
    EXPECT_EQ(b[0], 7u);
    for (const void* view : {static_cast<const void*>(a), static_cast<const void*>(b), static_cast<const void*>(copy)})
        EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(a));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST_F(Mapping, RefusedArgumentsAndViews) {
    HANDLE ro = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 4096, nullptr);
    ASSERT_NE(ro, nullptr);
    // The mapping is 4096 bytes and read-only. Offset 4096 is not a multiple of the allocation
    // granularity, 4097 bytes run one past the end, and an offset of one full granule is aligned
    // but starts beyond the end, which is why its error differs from that of 4096.
    struct Case {
        DWORD access, offsetLow;
        SIZE_T bytes;
        DWORD error;
    } views[] = {
        {FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
        {FILE_MAP_ALL_ACCESS, 0, 0, ERROR_ACCESS_DENIED},
        {FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
        {FILE_MAP_READ, 0, 4097, ERROR_INVALID_PARAMETER},
        {FILE_MAP_READ, MAPPING_ALLOCATION_GRANULARITY, 0, ERROR_INVALID_PARAMETER},
        {0, 0, 0, ERROR_INVALID_PARAMETER},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.access);
        EXPECT_EQ(MapViewOfFile(ro, v.access, 0, v.offsetLow, v.bytes), nullptr);
        EXPECT_EQ(GetLastError(), v.error);
    }
    // A view of exactly the full size succeeds, so the refusals above come from their arguments
    // and not from an unusable mapping.
    void* view = MapViewOfFile(ro, FILE_MAP_READ, 0, 0, 4096);
    EXPECT_NE(view, nullptr);
    UnmapViewOfFile(view);
    CloseHandle(ro);

    EXPECT_EQ(MapViewOfFile(nullptr, FILE_MAP_READ, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // With no file behind the mapping there is nothing to take a size from, so 0 is refused.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, 0x40 /* execute */, 0, 4, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateFileMappingA(reinterpret_cast<HANDLE>(0x104), nullptr, PAGE_READWRITE, 0, 4, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "Global\\missing"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Mapping, NamedMappingKeepsItsSizeAndIsFreshAfterItsLastHandle) {
    const char* name = "Global\\ulv_debuglog_services";
    HANDLE first = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, name);
    ASSERT_NE(first, nullptr);
    // The last error tells a creator whether it made the mapping or joined one: ERROR_SUCCESS
    // here, ERROR_ALREADY_EXISTS for the second call below.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    struct stat st;
    ASSERT_EQ(stat((folders::machineRuntime() + "/mapping.ulv_debuglog_services").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 8);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // also for root: nobody else may lock it

    auto* flags = static_cast<std::uint32_t*>(MapViewOfFile(first, FILE_MAP_WRITE, 0, 0, 8));
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags[0], 0u);
    EXPECT_EQ(flags[1], 0u);
    flags[1] = 42;

    HANDLE second = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                       u"Global\\ulv_debuglog_services");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(MapViewOfFile(second, FILE_MAP_READ, 0, 0, 4096), nullptr);  // still 8 bytes
    HANDLE opened = OpenFileMappingW(FILE_MAP_READ, FALSE, u"Global\\ulv_debuglog_services");
    ASSERT_NE(opened, nullptr);
    // The rights asked for at open bound the views: the mapping itself is writable, but this
    // handle was opened for reading.
    EXPECT_EQ(MapViewOfFile(opened, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    auto* seen = static_cast<const std::uint32_t*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen[1], 42u);
    UnmapViewOfFile(seen);
    CloseHandle(second);
    CloseHandle(opened);

    // The view keeps the name alive after the last handle closes.
    CloseHandle(first);
    HANDLE reopened = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    ASSERT_NE(reopened, nullptr);
    CloseHandle(reopened);
    // This drops the last hold on the old mapping, so the next create makes a new one, zeroed and
    // 4 bytes long instead of 8.
    UnmapViewOfFile(flags);

    HANDLE fresh = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, name);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* zero = static_cast<const std::uint32_t*>(MapViewOfFile(fresh, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero[0], 0u);
    EXPECT_EQ(MapViewOfFile(fresh, FILE_MAP_READ, 0, 0, 8), nullptr);  // the new creator's size
    UnmapViewOfFile(zero);
    CloseHandle(fresh);
}

TEST_F(Mapping, AnotherProcessWritesWhatWeRead) {
    const char* name = "Global\\|home|logs|a.ulv_log.txt";
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, name);
    ASSERT_NE(m, nullptr);
    // volatile makes the compiler load the value from memory at the check, since another process
    // changes it.
    auto* flag = static_cast<volatile std::uint32_t*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 4));
    ASSERT_NE(flag, nullptr);
    ulvtest::PeerProcess writer({ulvtest::helperProgram("ulvtest_kernel_peer"), "mapping-write", name, "0x5A5A0001"});
    // Waiting for the helper to exit puts its write before the read of *flag.
    EXPECT_EQ(writer.wait(), 0);
    EXPECT_EQ(*flag, 0x5A5A0001u);
    UnmapViewOfFile(const_cast<std::uint32_t*>(flag));
    CloseHandle(m);
}
