// Loading modules by path, exports by name, handles and module paths.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fifoguard.h"
#include "sandbox.h"
#include "w32/error.h"
#include "w32/module.h"
#include "w32/text.h"

using namespace w32;

namespace {

const std::string kSampleName = "ulvtest_sample.so";
std::string samplePath() { return ulvtest::helperProgram(kSampleName); }

std::string selfPath() {
    char buf[PATH_MAX + 1] = {};
    const ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

int probe() { return 7; }  // an address inside the test program

using AnswerFn = int (*)();

}  // namespace

TEST(Modules, LoadFindCallAndFree) {
    SetLastError(0);
    ASSERT_EQ(GetModuleHandleA(kSampleName.c_str()), nullptr);  // not loaded yet
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    HMODULE h = LoadLibraryA(samplePath().c_str());
    ASSERT_NE(h, nullptr) << GetLastError();
    auto answer = reinterpret_cast<AnswerFn>(GetProcAddress(h, "ulvtest_sample_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    // The same module gives the same handle, whichever way it is reached.
    EXPECT_EQ(GetModuleHandleA(kSampleName.c_str()), h);
    EXPECT_EQ(GetModuleHandleW(u"ULVTEST_SAMPLE.SO"), h);  // base names compare without case
    EXPECT_EQ(GetModuleHandleA(samplePath().c_str()), h);
    EXPECT_EQ(moduleFromAddress(reinterpret_cast<const void*>(answer)), h);

    char path[PATH_MAX];
    EXPECT_EQ(GetModuleFileNameA(h, path, sizeof path), samplePath().size());
    EXPECT_EQ(std::string(path), samplePath());

    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "no_such_export"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(1))), nullptr);  // ordinal
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    // Two loads need two frees.
    ASSERT_EQ(LoadLibraryW(text::utf8ToUtf16(samplePath()).c_str()), h);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(GetModuleHandleA(kSampleName.c_str()), h);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(GetModuleHandleA(kSampleName.c_str()), nullptr);

    // A handle of an unloaded module is refused, not handed to the loader.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "ulvtest_sample_answer"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(GetModuleFileNameA(h, path, sizeof path), 0u);
    EXPECT_FALSE(FreeLibrary(h));
}

TEST(Modules, BareNamesComeFromTheProgramFolder) {
    ulvtest::Sandbox sandbox;
    // The test program lives beside the sample module; a bare name finds it
    // there even when the current folder is elsewhere.
    const std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(sandbox.dir().c_str()), 0);
    HMODULE h = LoadLibraryA(kSampleName.c_str());
    EXPECT_EQ(chdir(cwd.c_str()), 0);
    ASSERT_NE(h, nullptr) << GetLastError();
    char path[PATH_MAX];
    ASSERT_GT(GetModuleFileNameA(h, path, sizeof path), 0u);
    EXPECT_EQ(std::string(path).substr(0, std::string(path).rfind('/')), selfPath().substr(0, selfPath().rfind('/')));
    EXPECT_TRUE(FreeLibrary(h));

    // A module only in the current folder is not found by its bare name.
    ASSERT_TRUE(ulvtest::writeFile(sandbox.path("only_here.so"), ulvtest::readFile(samplePath())));
    ASSERT_EQ(chdir(sandbox.dir().c_str()), 0);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("only_here.so"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(chdir(cwd.c_str()), 0);
}

TEST(Modules, LoadErrors) {
    ulvtest::Sandbox sandbox;
    ASSERT_TRUE(ulvtest::writeFile(sandbox.path("text.so"), "this is not a module\n"));
    ASSERT_TRUE(ulvtest::writeFile(sandbox.path("short.so"), "\x7f"));
    // A module cut short, as a copy that stopped leaves it: its header and
    // program headers are whole (the first kilobyte), its segments are not.
    const std::string sample = ulvtest::readFile(samplePath());
    ASSERT_GT(sample.size(), 2048u);
    ASSERT_TRUE(ulvtest::writeFile(sandbox.path("cut.so"), sample.substr(0, 1024)));
    struct Case {
        std::string path;
        DWORD error;
    } cases[] = {
        {sandbox.path("missing.so"), ERROR_MOD_NOT_FOUND},
        {sandbox.path("nofolder/missing.so"), ERROR_MOD_NOT_FOUND},
        {sandbox.path("text.so"), ERROR_BAD_EXE_FORMAT},
        {sandbox.path("short.so"), ERROR_BAD_EXE_FORMAT},
        {sandbox.path("cut.so"), ERROR_BAD_EXE_FORMAT},
        {selfPath(), ERROR_BAD_EXE_FORMAT},  // an executable is not a loadable module
        {sandbox.dir(), ERROR_ACCESS_DENIED},
        {"", ERROR_MOD_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryExA(c.path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), nullptr) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// What lies at a module's path is looked at before anything opens it: a
// FIFO (or a link to one) fails at once instead of waiting for a writer,
// and a module that another user may change or replace, the file or a
// folder on its way, is refused. A module of the user's own, also in a
// sticky folder open to all or through a link, loads.
TEST(Modules, NoFilesAndWhatOthersMayChangeAreRefusedAtOnce) {
    ulvtest::Sandbox sandbox;
    const std::string sample = ulvtest::readFile(samplePath());
    auto place = [&](const std::string& folder, unsigned folderMode, unsigned fileMode) {
        std::filesystem::create_directories(sandbox.path(folder));
        const std::string path = sandbox.path(folder + "/m.so");
        EXPECT_TRUE(ulvtest::writeFile(path, sample));
        EXPECT_EQ(chmod(path.c_str(), fileMode), 0);
        EXPECT_EQ(chmod(sandbox.path(folder).c_str(), folderMode), 0);
        return path;
    };
    const std::string fifo = sandbox.path("fifo.so"), toFifo = sandbox.path("tofifo.so");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(fifo.c_str(), toFifo.c_str()), 0);
    const std::string toSample = sandbox.path("tosample.so");
    ASSERT_EQ(symlink(place("own", 0700, 0755).c_str(), toSample.c_str()), 0);
    struct Case {
        std::string path;
        DWORD error;  // 0: loads
    } cases[] = {
        {fifo, ERROR_BAD_EXE_FORMAT},
        {toFifo, ERROR_BAD_EXE_FORMAT},
        {place("otherswrite", 0755, 0757), ERROR_ACCESS_DENIED},
        {place("groupwrite", 0755, 0775), ERROR_ACCESS_DENIED},
        {place("openfolder", 0777, 0755), ERROR_ACCESS_DENIED},
        {place("openfolder/below", 0755, 0755), ERROR_ACCESS_DENIED},
        {place("sticky", 01777, 0755), 0},
        {toSample, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HMODULE h = nullptr;
        DWORD error = 0;  // the last error is the loading thread's
        EXPECT_TRUE(ulvtest::returnsWithoutPeer(fifo, [&] {
            SetLastError(0);
            h = LoadLibraryA(c.path.c_str());
            error = GetLastError();
        }));
        if (c.error) {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(error, c.error);
        } else {
            ASSERT_NE(h, nullptr) << error;
            EXPECT_NE(GetProcAddress(h, "ulvtest_sample_answer"), nullptr);
            EXPECT_TRUE(FreeLibrary(h));
        }
    }
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A folder of another user on a module's way (as root, a folder of uid
// 65534 that holds a module of root's) is refused: that user may replace it.
TEST(Modules, AnotherUsersFolderOnTheWayIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    ulvtest::Sandbox sandbox;
    const std::string folder = sandbox.path("theirs"), path = folder + "/m.so";
    ASSERT_TRUE(ulvtest::writeFile(path, ulvtest::readFile(samplePath())));
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The same module once the folder is root's again loads.
    ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
    HMODULE h = LoadLibraryA(path.c_str());
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(h));
}

TEST(Modules, TheProgramAndTheLayer) {
    HMODULE program = GetModuleHandleW(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(moduleFromAddress(reinterpret_cast<const void*>(&probe)), program);
    EXPECT_TRUE(FreeLibrary(program));  // harmless
    EXPECT_EQ(GetModuleHandleA(nullptr), program);

    const std::string self = selfPath();
    WCHAR wpath[PATH_MAX];
    EXPECT_EQ(GetModuleFileNameW(nullptr, wpath, PATH_MAX), self.size());
    EXPECT_EQ(text::utf16ToUtf8(wpath), self);
    EXPECT_EQ(GetModuleHandleA(self.substr(self.rfind('/') + 1).c_str()), program);

    // The layer's own library is found from one of its functions.
    HMODULE layer = moduleFromAddress(reinterpret_cast<const void*>(&GetModuleFileNameA));
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(layer, program);
    EXPECT_EQ(GetModuleHandleA("libulvplatform.so"), layer);
    char path[PATH_MAX];
    ASSERT_GT(GetModuleFileNameA(layer, path, sizeof path), 0u);
    EXPECT_EQ(std::string(path).substr(std::string(path).rfind('/') + 1), "libulvplatform.so");
    EXPECT_NE(GetProcAddress(layer, "_ZN3w3217moduleFromAddressEPKv"), nullptr);

    SetLastError(0);
    EXPECT_EQ(moduleFromAddress(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    int onTheStack = 0;
    EXPECT_EQ(moduleFromAddress(&onTheStack), nullptr);
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1234), path, sizeof path), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Modules, FileNameIsCutToTheBuffer) {
    const std::string self = selfPath();
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(buf), self.substr(0, 4));
    EXPECT_EQ(buf[5], 'x');

    // Exactly the length is one too small: the terminator needs its place.
    std::string exact(self.size(), 'x');
    EXPECT_EQ(GetModuleFileNameA(nullptr, exact.data(), static_cast<DWORD>(self.size())), self.size());
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}
