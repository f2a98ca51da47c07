// The replaceable system interfaces: default objects, replacements seen by
// every module of the process, the handle holder and the scratch buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "sandbox.h"
#include "ulvhlps/closehandle.h"
#include "ulvhlps/heapbuffer.h"
#include "ulvhlps/providers.h"
#include "w32/error.h"
#include "w32/handle.h"
#include "w32/sync.h"
#include "w32/text.h"

using ulvhlps::subsystemproviders;

namespace {

// The sandbox gives narrow paths, the system interfaces take UTF-16.
std::u16string wide(const std::string& s) { return w32::text::utf8ToUtf16(s); }

// A replacement that counts the directory searches passing through it.
class CountingIO : public CSystemIO {
public:
    std::atomic<int> firsts{0};
    std::atomic<int> closes{0};
    w32::HANDLE FindFirstFileW(w32::LPCWSTR pattern, w32::LPWIN32_FIND_DATAW data) override {
        // Counted before the call is passed on, so a search that finds nothing counts as well.
        ++firsts;
        return CSystemIO::FindFirstFileW(pattern, data);
    }
    w32::BOOL FindClose(w32::HANDLE find) override {
        ++closes;
        return CSystemIO::FindClose(find);
    }
};

// Empties the slots again whatever a test left behind.
class Providers : public ::testing::Test {
protected:
    // A replacement is a local object of the test and is gone once the test body returns, but its
    // slot would keep the pointer. Clearing here also works after a failed ASSERT has left the
    // test early.
    void TearDown() override {
        // 0 to 2 are the slot numbers that set accepts.
        for (int slot = 0; slot < 3; ++slot) subsystemproviders::set(slot, nullptr);
    }
    ulvtest::Sandbox sandbox;
};

// The probe module: a second module of this process with its own copy of
// the library, loaded through the default module calls.
class ProbeModule {
public:
    // The member initializers run before this body, so a module that does not load leaves both
    // function pointers null and loaded() false.
    ProbeModule() : path_(wide(ulvtest::helperProgram("ulvtest_providers_probe.so"))) {
        module_ = dll_.LoadLibraryW(path_.c_str());
        if (!module_) return;
        // Nothing checks these casts: the types must match what the module exports.
        getio = reinterpret_cast<void* (*)()>(dll_.GetProcAddress(module_, "probe_getio"));
        fileexists = reinterpret_cast<int (*)(const w32::WCHAR*)>(dll_.GetProcAddress(module_, "probe_fileexists"));
    }
    ~ProbeModule() {
        // getio and fileexists point into the module, so they must not be called once this object
        // is gone.
        if (module_) dll_.FreeLibrary(module_);
    }
    bool loaded() const { return getio && fileexists; }
    std::u16string fileName() {
        // The returned length leaves out the terminator and so sets the string's size; a failed
        // call returns 0 and gives an empty string.
        w32::WCHAR name[w32::MAX_PATH] = {};
        w32::DWORD n = dll_.GetModuleFileNameW(module_, name, w32::MAX_PATH);
        return std::u16string(name, n);
    }
    const std::u16string& path() const { return path_; }
    void* (*getio)() = nullptr;
    int (*fileexists)(const w32::WCHAR*) = nullptr;

private:
    CSystemDLL dll_;
    std::u16string path_;
    w32::HMODULE module_ = nullptr;
};

}  // namespace

TEST_F(Providers, EmptyTableGivesTheDefaultsAndAReplacementReachesEveryModule) {
    ProbeModule probe;
    // The pointers would be null otherwise, so the test has to stop here.
    ASSERT_TRUE(probe.loaded()) << w32::GetLastError();
    EXPECT_EQ(probe.fileName(), probe.path());
    ASSERT_TRUE(ulvtest::writeFile(sandbox.path("there.txt"), "x"));
    const std::u16string there = wide(sandbox.path("there.txt"));
    const std::u16string missing = wide(sandbox.path("missing.txt"));

    // get shows the bare slot, null while nothing is set, whereas getio and getdll fall back on a
    // default object.
    EXPECT_EQ(subsystemproviders::get(subsystemproviders::systemio), nullptr);
    EXPECT_NE(dynamic_cast<CSystemIO*>(subsystemproviders::getio()), nullptr);
    EXPECT_NE(dynamic_cast<CSystemDLL*>(subsystemproviders::getdll()), nullptr);
    EXPECT_EQ(probe.fileexists(there.c_str()), 1);
    EXPECT_EQ(probe.fileexists(missing.c_str()), 0);

    CountingIO counting;
    ASSERT_EQ(subsystemproviders::setio(&counting), 1);
    EXPECT_EQ(subsystemproviders::getio(), static_cast<ISystemIO*>(&counting));
    // The probe returns a void pointer, so it has to be compared with the ISystemIO address, the
    // one setio was given. The address of the whole object need not be the same.
    EXPECT_EQ(probe.getio(), static_cast<ISystemIO*>(&counting));
    EXPECT_EQ(probe.fileexists(there.c_str()), 1);
    EXPECT_EQ(probe.fileexists(missing.c_str()), 0);
    // One search for each of the two files the probe was asked about, which shows that its calls
    // pass through the replacement.
    EXPECT_EQ(counting.firsts, 2);
    EXPECT_EQ(counting.closes, 1);  // only the search that found something is closed

    ASSERT_EQ(subsystemproviders::setio(nullptr), 1);
    // The probe may not hold on to an object it got earlier: after the slot is emptied it has to
    // use a default again.
    EXPECT_NE(probe.getio(), static_cast<ISystemIO*>(&counting));
    EXPECT_EQ(probe.fileexists(there.c_str()), 1);
    EXPECT_EQ(counting.firsts, 2);  // back to the direct calls
}

TEST_F(Providers, SlotsAreKeptApartAndOtherSlotNumbersAreRefused) {
    int registry = 0;
    CSystemDLL dll;
    // The slot keeps a plain pointer and nothing is called through it here, so the address of an
    // int will do.
    ASSERT_EQ(subsystemproviders::set(subsystemproviders::systemregistry, &registry), 1);
    ASSERT_EQ(subsystemproviders::setdll(&dll), 1);
    EXPECT_EQ(subsystemproviders::get(subsystemproviders::systemio), nullptr);
    EXPECT_EQ(subsystemproviders::get(subsystemproviders::systemregistry), &registry);
    EXPECT_EQ(subsystemproviders::getdll(), static_cast<ISystemDLL*>(&dll));
    // The file slot is still empty although the other two are filled, so the default object comes
    // back.
    EXPECT_NE(dynamic_cast<CSystemIO*>(subsystemproviders::getio()), nullptr);
    // One below the range, the first one past it and one far outside.
    for (int slot : {-1, 3, 63}) {
        EXPECT_EQ(subsystemproviders::set(slot, &registry), 0);
        EXPECT_EQ(subsystemproviders::get(slot), nullptr);
    }
}

TEST_F(Providers, DefaultFileObjectReachesThePlatformSlotBySlot) {
    CSystemIO io;
    const std::u16string dir = wide(sandbox.path("d"));
    const std::u16string file = dir + u"/a.txt";
    const std::u16string copy = dir + u"/b.txt";
    const std::u16string moved = dir + u"/c.txt";

    ASSERT_TRUE(io.CreateDirectoryW(dir.c_str(), nullptr));
    EXPECT_EQ(io.GetFileAttributesW(dir.c_str()) & w32::FILE_ATTRIBUTE_DIRECTORY, w32::FILE_ATTRIBUTE_DIRECTORY);
    // CREATE_NEW fails if the file exists, so success also shows that the directory started
    // without it.
    w32::HANDLE h = io.CreateFileW(file.c_str(), w32::GENERIC_READ | w32::GENERIC_WRITE, 0, nullptr,
                                   w32::CREATE_NEW, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, w32::INVALID_HANDLE_VALUE);
    w32::DWORD done = 0;
    ASSERT_TRUE(io.WriteFile(h, "hello world", 11, &done, nullptr));
    EXPECT_EQ(done, 11u);
    EXPECT_TRUE(io.FlushFileBuffers(h));
    EXPECT_EQ(io.GetFileSize(h, nullptr), 11u);
    // Offset 6 is the w of "hello world"; the five bytes read from there are "world".
    EXPECT_EQ(io.SetFilePointer(h, 6, nullptr, w32::FILE_BEGIN), 6u);
    char text[8] = {};
    ASSERT_TRUE(io.ReadFile(h, text, 5, &done, nullptr));
    // ReadFile adds no terminator, so the string is built from the count it reports.
    EXPECT_EQ(std::string(text, done), "world");
    w32::LARGE_INTEGER to{}, at{};
    to.QuadPart = 5;
    // SetEndOfFile cuts at the current position, so the pointer has to move first: from 11 bytes
    // the file shrinks to 5.
    ASSERT_TRUE(io.SetFilePointerEx(h, to, &at, w32::FILE_BEGIN));
    ASSERT_TRUE(io.SetEndOfFile(h));
    w32::LARGE_INTEGER size{};
    ASSERT_TRUE(io.GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 5);
    EXPECT_TRUE(io.LockFile(h, 0, 0, 1, 0));
    // Unlocking has to name the same range as the lock, here one byte at offset 0.
    EXPECT_TRUE(io.UnlockFile(h, 0, 0, 1, 0));
    ASSERT_TRUE(io.CloseHandle(h));
    // The handle is used up by the first close, and a second one has to fail with an error that
    // says so.
    EXPECT_FALSE(io.CloseHandle(h));
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_HANDLE);

    // TRUE forbids overwriting, which is no obstacle as b.txt does not exist yet.
    ASSERT_TRUE(io.CopyFileW(file.c_str(), copy.c_str(), w32::TRUE));
    // Now b.txt exists, so the flag makes this copy fail. Without it the next call overwrites the
    // file.
    EXPECT_FALSE(io.CopyFileExW(file.c_str(), copy.c_str(), nullptr, nullptr, nullptr, w32::COPY_FILE_FAIL_IF_EXISTS));
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_FILE_EXISTS);
    EXPECT_TRUE(io.CopyFileExW(file.c_str(), copy.c_str(), nullptr, nullptr, nullptr, 0));
    // The rename leaves a.txt and c.txt, the two names that the search below expects in this
    // order.
    ASSERT_TRUE(io.MoveFileExW(copy.c_str(), moved.c_str(), 0));

    w32::WIN32_FIND_DATAW found;
    h = io.FindFirstFileW((dir + u"/*.txt").c_str(), &found);
    ASSERT_NE(h, w32::INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(found.cFileName), u"a.txt");
    ASSERT_TRUE(io.FindNextFileW(h, &found));
    EXPECT_EQ(std::u16string(found.cFileName), u"c.txt");
    // The end of a search looks like a failure; only ERROR_NO_MORE_FILES tells the two apart.
    EXPECT_FALSE(io.FindNextFileW(h, &found));
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_NO_MORE_FILES);
    ASSERT_TRUE(io.FindClose(h));

    // RemoveDirectoryW takes only an empty directory, so both files have to go first.
    ASSERT_TRUE(io.DeleteFileW(moved.c_str()));
    ASSERT_TRUE(io.DeleteFileW(file.c_str()));
    EXPECT_EQ(io.GetFileAttributesW(file.c_str()), w32::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(io.RemoveDirectoryW(dir.c_str()));

    w32::WCHAR temp[w32::MAX_PATH];
    w32::DWORD length = io.GetTempPathW(w32::MAX_PATH, temp);
    ASSERT_GT(length, 0u);
    // The length does not count the terminator, so this is the last character of the path, and a
    // file name can be appended directly.
    EXPECT_EQ(temp[length - 1], u'/');
    w32::WCHAR name[w32::MAX_PATH];
    // With the number 0 the call picks a free name and also creates the file, which is why its
    // attributes can be read next.
    EXPECT_NE(io.GetTempFileNameW(temp, u"ulv", 0, name), 0u);
    EXPECT_NE(io.GetFileAttributesW(name), w32::INVALID_FILE_ATTRIBUTES);
}

TEST_F(Providers, CallsThatThePlatformDoesNotOfferReportNotImplemented) {
    CSystemIO io;
    CSystemDLL dll;
    auto notImplemented = [] { return w32::GetLastError() == w32::ERROR_CALL_NOT_IMPLEMENTED; };
    // Cleared before each call so that the error of the one before cannot pass for a new one.
    w32::SetLastError(0);
    EXPECT_EQ(io.CreateIoCompletionPort(w32::INVALID_HANDLE_VALUE, nullptr, 0, 0), nullptr);
    EXPECT_TRUE(notImplemented());
    w32::SetLastError(0);
    EXPECT_FALSE(io.GetQueuedCompletionStatus(nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(notImplemented());
    w32::SetLastError(0);
    // Failure is INVALID_HANDLE_VALUE here, but null for CreateIoCompletionPort above; a caller
    // has to test for the right one.
    EXPECT_EQ(io.FindFirstChangeNotificationW(u"/", w32::FALSE, 1), w32::INVALID_HANDLE_VALUE);
    EXPECT_TRUE(notImplemented());
    w32::SetLastError(0);
    EXPECT_FALSE(io.ReadDirectoryChangesW(nullptr, nullptr, 0, w32::FALSE, 0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(notImplemented());
    w32::SetLastError(0);
    auto progress = [](w32::LARGE_INTEGER, w32::LARGE_INTEGER, w32::LARGE_INTEGER, w32::LARGE_INTEGER, w32::DWORD,
                       w32::DWORD, w32::HANDLE, w32::HANDLE, w32::LPVOID) -> w32::DWORD { return 0; };
    // The progress callback is what gets this call refused: with null in its place CopyFileExW
    // copies, as the test before this one shows.
    EXPECT_FALSE(io.CopyFileExW(u"/a", u"/b", progress, nullptr, nullptr, 0));
    EXPECT_TRUE(notImplemented());
    w32::SetLastError(0);
    w32::WCHAR buffer[16];
    EXPECT_EQ(dll.GetDllDirectoryW(16, buffer), 0u);
    EXPECT_TRUE(notImplemented());
    w32::SetLastError(0);
    EXPECT_FALSE(dll.SetDllDirectoryW(u"/"));
    EXPECT_TRUE(notImplemented());
}

TEST(CloseHandleHolder, ClosesOnceAndNeverAnInvalidHandle) {
    // Other handles may be open in the process, so the checks compare with this count instead of
    // with zero.
    const std::size_t before = w32::handles::count();
    {
        // Neither holder owns anything, so close and both destructors must leave the count alone.
        ulvhlps::closehandle_c none;
        none.close();
        ulvhlps::closehandle_c invalid(w32::INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(w32::handles::count(), before);

    ulvhlps::closehandle_c holder(w32::CreateEventW(nullptr, w32::TRUE, w32::FALSE, nullptr));
    ASSERT_NE(holder.get(), nullptr);
    EXPECT_EQ(w32::handles::count(), before + 1);
    holder.close();
    // close puts the invalid value in place of the handle, which keeps a second close and the
    // destructor from closing it again.
    EXPECT_EQ(holder.get(), w32::INVALID_HANDLE_VALUE);
    EXPECT_EQ(w32::handles::count(), before);
    w32::SetLastError(0);
    holder.close();  // a second close must not reach CloseHandle
    EXPECT_EQ(w32::GetLastError(), 0u);

    {
        // Here no close is called: the destructor at the end of the block has to do it.
        ulvhlps::closehandle_c scoped(w32::CreateEventW(nullptr, w32::TRUE, w32::FALSE, nullptr));
        EXPECT_EQ(w32::handles::count(), before + 1);
    }
    EXPECT_EQ(w32::handles::count(), before);
}

TEST(HeapBuffer, ShortBuffersStayInsideTheObjectLongOnesComeFromTheHeap) {
    struct Case {
        w32::DWORD n;
        // Whether the storage lies within the object itself. 1023 characters still do, 1024 are
        // the first that do not.
        bool inside;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{1023, true}, Case{1024, false}, Case{70000, false}}) {
        SCOPED_TRACE(c.n);
        ulvhlps::heapbufferw buffer(c.n);
        w32::WCHAR* p = buffer.getbuffer();
        ASSERT_NE(p, nullptr);
        const auto* begin = reinterpret_cast<const char*>(&buffer);
        const auto* at = reinterpret_cast<const char*>(p);
        // The address tells where the storage came from: within the object's own bytes or
        // somewhere else.
        EXPECT_EQ(at >= begin && at < begin + sizeof(buffer), c.inside);
        for (w32::DWORD i = 0; i < c.n; ++i) p[i] = u'x';  // all n characters are usable
    }
}
