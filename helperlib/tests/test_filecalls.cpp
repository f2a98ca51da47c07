// A replacement file-call object registered for the process reaches the
// file helpers and file classes of every module, and leaving the slot
// empty again restores the direct calls.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "sandbox.h"
#include "testfolder.h"
#include "ulvhlps/binaryfile.h"
#include "ulvhlps/hlp.h"
#include "ulvhlps/providers.h"
#include "w32/folders.h"
#include "w32/module.h"

using namespace ulvhlps;
using namespace ulvhlps::testing;

namespace {

// Counts three of the calls and passes them on to the base class, so the helpers still work on
// real files while the test sees which way they went.
class CountingIO : public CSystemIO {
public:
    std::atomic<int> creates{0}, firsts{0}, closes{0};
    w32::HANDLE CreateFileW(w32::LPCWSTR name, w32::DWORD access, w32::DWORD share, w32::LPSECURITY_ATTRIBUTES sa,
                            w32::DWORD disposition, w32::DWORD flags, w32::HANDLE templ) override {
        ++creates;
        return CSystemIO::CreateFileW(name, access, share, sa, disposition, flags, templ);
    }
    w32::HANDLE FindFirstFileW(w32::LPCWSTR pattern, w32::LPWIN32_FIND_DATAW data) override {
        ++firsts;
        return CSystemIO::FindFirstFileW(pattern, data);
    }
    w32::BOOL FindClose(w32::HANDLE find) override {
        ++closes;
        return CSystemIO::FindClose(find);
    }
};

struct ProviderSlot : ::testing::Test {
    // Runs even when a failed ASSERT ends the test early. The registered object is a local of the
    // test, so the slot would otherwise keep pointing to a destroyed object.
    void TearDown() override { subsystemproviders::setio(nullptr); }
};

}  // namespace

TEST_F(ProviderSlot, ReplacementReachesFileHelpersOfEveryModule) {
    // RTLD_LOCAL keeps the module's symbols out of the global scope, so the probe is reached
    // through this handle only.
    void* module = dlopen(ulvtest::helperProgram("ulvtest_files_probe.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto probe = reinterpret_cast<int (*)(const char*)>(dlsym(module, "probe_doesfileexist"));
    ASSERT_NE(probe, nullptr);
    TestFolder t;
    writebytes(t.path("there.txt"), "x");
    const std::string there = t.path("there.txt"), missing = t.path("missing.txt");

    CountingIO io;
    ASSERT_EQ(subsystemproviders::setio(&io), 1);
    EXPECT_EQ(hlp_c::doesfileexist(there.c_str()), 1);
    EXPECT_EQ(probe(there.c_str()), 1);
    EXPECT_EQ(probe(missing.c_str()), 0);
    // Two searches for there.txt, one from the program and one from the module, and one for
    // missing.txt.
    EXPECT_EQ(io.firsts, 3);  // slot 19 for each search
    // A search that finds nothing leaves no handle to close, hence 3 - 1 = 2.
    EXPECT_EQ(io.closes, 2);  // slot 21 for the two that found the file
    binaryfile_c file;
    EXPECT_EQ(file.open(there.c_str(), 0, 0), 1);
    EXPECT_EQ(io.creates, 1);
    file.close();

    ASSERT_EQ(subsystemproviders::setio(nullptr), 1);
    EXPECT_EQ(hlp_c::doesfileexist(there.c_str()), 1);
    EXPECT_EQ(probe(there.c_str()), 1);
    // The same object was opened through the replacement before. creates stays at 1, so the slot
    // is consulted at each open and not remembered by the object.
    EXPECT_EQ(file.open(there.c_str(), 0, 0), 1);
    EXPECT_EQ(io.firsts, 3);
    EXPECT_EQ(io.creates, 1);
    dlclose(module);
}

// Helpers that call the system directly ignore the replacement.
TEST_F(ProviderSlot, DirectHelpersBypassTheReplacement) {
    TestFolder t;
    writebytes(t.path("d/a.txt"), "x");
    CountingIO io;
    ASSERT_EQ(subsystemproviders::setio(&io), 1);
    EXPECT_EQ(hlp_c::deletefiles(t.path("d").c_str(), 0), 1);
    // No search went through the replacement, although the file is gone.
    EXPECT_EQ(io.firsts, 0);
    EXPECT_FALSE(present(t.path("d/a.txt")));
}

TEST(ModulePath, FilesBesideTheProgramAndAModule) {
    const std::string folder = w32::folders::programFolder();
    char out[1024];
    // A null module stands for the running program, so the path starts with the program's folder.
    ASSERT_EQ(hlp_c::getmodulepath("bxclient.ini", nullptr, out, sizeof out, nullptr), 1);
    EXPECT_EQ(std::string(out), folder + "/bxclient.ini");
    char16_t wout[1024];
    // The wide form takes its size in characters, not bytes.
    ASSERT_EQ(hlp_c::getmodulepathw(u"", nullptr, wout, 1024, nullptr), 1);
    EXPECT_EQ(ascii(wout), folder + "/");  // an empty name gives the folder

    const std::string probe = ulvtest::helperProgram("ulvtest_files_probe.so");
    w32::HMODULE module = w32::LoadLibraryA(probe.c_str());
    ASSERT_NE(module, nullptr);
    // With no name, the module's own path is used and its extension replaced: cutting the 2
    // characters of "so" keeps the dot, so "cfg" completes the expected path.
    ASSERT_EQ(hlp_c::getmodulepath(nullptr, "cfg", out, sizeof out, module), 1);
    EXPECT_EQ(std::string(out), probe.substr(0, probe.size() - 2) + "cfg");
    // The extension may come with its dot, as here, or without it, as in the call above.
    ASSERT_EQ(hlp_c::getmodulepath("cacerts", ".pem", out, sizeof out, module), 1);
    EXPECT_EQ(std::string(out), probe.substr(0, probe.rfind('/') + 1) + "cacerts.pem");
    w32::FreeLibrary(module);

    char small[8] = "old";
    // The file name alone has 12 characters and cannot fit in 8. The call fails and leaves the
    // buffer as it was.
    EXPECT_EQ(hlp_c::getmodulepath("bxclient.ini", nullptr, small, sizeof small, nullptr), 0);  // would be cut
    EXPECT_STREQ(small, "old");
    EXPECT_EQ(hlp_c::getmodulepath(nullptr, nullptr, out, sizeof out, nullptr), 0);
    EXPECT_EQ(hlp_c::getmodulepath("a", nullptr, nullptr, 10, nullptr), 0);
    EXPECT_EQ(hlp_c::getmodulepath("a", nullptr, out, 0, nullptr), 0);
}
