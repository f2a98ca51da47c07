// The system-call facade: slots reach the platform calls, and the slots
// of facilities this platform lacks fail as the Windows call reports it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sandbox.h"
#include "ulvhlps/systemcalls.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/registry.h"
#include "w32/text.h"

using ulvhlps::getsystemcalls;

namespace {

// GoogleTest builds a new fixture object for each test, so every test gets its own Sandbox object,
// while the call table comes from getsystemcalls.
class SystemCallsTest : public ::testing::Test {
protected:
    ulvtest::Sandbox sandbox;
    // The table is reached through the returned pointer, which must not be null because it is
    // dereferenced here.
    SystemCalls& sys = *getsystemcalls();
};

}  // namespace

// One file goes through its whole life here: written through the narrow slot, reopened through the
// wide one, read to its end and deleted. The order matters, because each handle is opened without
// sharing and blocks further opens until it is closed.
TEST_F(SystemCallsTest, FileSlotsPassArgumentsAndResultsUnchanged) {
    const std::string path = sandbox.path("job.tif");
    w32::HANDLE h = sys.CreateFileA(path.c_str(), w32::GENERIC_WRITE, 0, nullptr, w32::CREATE_ALWAYS,
                                    w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, w32::INVALID_HANDLE_VALUE);
    w32::DWORD done = 0;
    // The bytes are a little-endian TIFF header: "II", the number 42 and the 32-bit offset 8. They
    // contain zeros, so the length is passed explicitly instead of being measured as a string.
    ASSERT_TRUE(sys.WriteFile(h, "II*\0\x08\0\0\0", 8, &done, nullptr));
    EXPECT_EQ(done, 8u);
    // Without this close the reopening below would fail with a sharing violation.
    ASSERT_TRUE(sys.CloseHandle(h));

    // The wide slot needs the same path in UTF-16; finding the file through it shows that both
    // slots name files alike.
    const std::u16string wide = w32::text::utf8ToUtf16(path);
    h = sys.CreateFileW(wide.c_str(), w32::GENERIC_READ, 0, nullptr, w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    ASSERT_NE(h, w32::INVALID_HANDLE_VALUE);
    // No sharing: a second open through the facade meets the platform's refusal.
    EXPECT_EQ(sys.CreateFileA(path.c_str(), w32::GENERIC_READ, 0, nullptr, w32::OPEN_EXISTING, 0, nullptr),
              w32::INVALID_HANDLE_VALUE);
    EXPECT_EQ(sys.GetLastError(), w32::ERROR_SHARING_VIOLATION);
    // The return value is the new position. Moving to 4 skips the byte order mark and the 42, so
    // the next read yields the offset field.
    EXPECT_EQ(sys.SetFilePointer(h, 4, nullptr, w32::FILE_BEGIN), 4u);
    unsigned char offset[4] = {};
    ASSERT_TRUE(sys.ReadFile(h, offset, 4, &done, nullptr));
    EXPECT_EQ(done, 4u);
    // The low byte comes first, so the offset 8 appears in the first of the four bytes.
    EXPECT_EQ(offset[0], 8);
    ASSERT_TRUE(sys.ReadFile(h, offset, 4, &done, nullptr));
    EXPECT_EQ(done, 0u);  // at the end: success with nothing read
    ASSERT_TRUE(sys.CloseHandle(h));

    // The directory itself is missing, which gives a path error; a missing file in an existing
    // directory would give ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(sys.CreateFileA(sandbox.path("none/x").c_str(), w32::GENERIC_READ, 0, nullptr, w32::OPEN_EXISTING, 0,
                              nullptr),
              w32::INVALID_HANDLE_VALUE);
    EXPECT_EQ(sys.GetLastError(), w32::ERROR_PATH_NOT_FOUND);
    // The file is deleted only after both handles are closed.
    EXPECT_TRUE(sys.DeleteFileA(path.c_str()));
}

TEST_F(SystemCallsTest, RegistryProfileAndModuleSlotsReachThePlatform) {
    w32::HKEY key = nullptr;
    // Registry calls return their error code directly, so these checks compare the result and do
    // not ask GetLastError. The key is created through the wide slot and opened below through the
    // narrow one.
    ASSERT_EQ(sys.RegCreateKeyExW(w32::HKEY_CURRENT_USER, u"SOFTWARE\\Ulv FAX & VOICE\\Test", 0, nullptr, 0,
                                  w32::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              static_cast<w32::LONG>(w32::ERROR_SUCCESS));
    const char value[] = "C:\\Fax";
    // sizeof counts the terminator, 7 bytes for six characters, so the stored value reads back as
    // a complete C string.
    ASSERT_EQ(sys.RegSetValueExA(key, "folder", 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(value),
                                 sizeof value),
              static_cast<w32::LONG>(w32::ERROR_SUCCESS));
    ASSERT_EQ(sys.RegCloseKey(key), static_cast<w32::LONG>(w32::ERROR_SUCCESS));
    // The lower-case path must open the key created above, since registry key names ignore case.
    ASSERT_EQ(sys.RegOpenKeyExA(w32::HKEY_CURRENT_USER, "software\\ulv fax & voice\\test", 0, w32::KEY_READ, &key),
              static_cast<w32::LONG>(w32::ERROR_SUCCESS));
    char read[32] = {};
    // size goes in as the room in the buffer and comes back as the number of bytes stored, so it
    // has to be set before the query.
    w32::DWORD size = sizeof read, type = 0;
    ASSERT_EQ(sys.RegQueryValueExA(key, "folder", nullptr, &type, reinterpret_cast<w32::BYTE*>(read), &size),
              static_cast<w32::LONG>(w32::ERROR_SUCCESS));
    EXPECT_EQ(type, w32::REG_SZ);
    EXPECT_STREQ(read, value);
    EXPECT_EQ(sys.RegQueryValueExA(key, "missing", nullptr, nullptr, nullptr, nullptr),
              static_cast<w32::LONG>(w32::ERROR_FILE_NOT_FOUND));
    sys.RegCloseKey(key);

    const std::string ini = sandbox.path("bxprog.ini");
    // The blanks around the equals sign and after the value are there to be trimmed, and the
    // lookup below spells section and key in lower case to show that case is ignored.
    ASSERT_TRUE(ulvtest::writeFile(ini, "[Printer]\r\nName = Brevonix \r\n"));
    char text[16] = {};
    // The result counts the characters copied without the terminator: 8 for the trimmed value.
    EXPECT_EQ(sys.GetPrivateProfileStringA("printer", "name", "none", text, sizeof text, ini.c_str()), 8u);
    EXPECT_STREQ(text, "Brevonix");

    char program[w32::MAX_PATH] = {};
    w32::DWORD length = sys.GetModuleFileNameA(nullptr, program, w32::MAX_PATH);
    ASSERT_GT(length, 0u);
    // A null module means the running program, so this check depends on the test executable
    // keeping helperlib_tests in its path.
    EXPECT_NE(std::string(program, length).find("helperlib_tests"), std::string::npos);
    EXPECT_EQ(sys.GetModuleHandleA(nullptr), sys.GetModuleHandleA(nullptr));
    EXPECT_EQ(sys.LoadLibraryA(sandbox.path("missing.so").c_str()), nullptr);
    EXPECT_EQ(sys.GetLastError(), w32::ERROR_MOD_NOT_FOUND);
}

TEST_F(SystemCallsTest, SlotsWithoutAPlatformFacilityFailAsWindowsReportsIt) {
    // Pairs a slot name, used only in failure output, with a call that returns true when the slot
    // reports failure in its own way.
    struct Case {
        const char* slot;
        std::function<bool(SystemCalls&)> failsAsWindows;
    };
    // There is no common failure value, so each lambda tests the one its function uses: zero or
    // false, a null handle, INVALID_HANDLE_VALUE, WAIT_FAILED, a negative number, or for
    // FindExecutableA a value of at most 32. The arguments are mostly null, as only the failure
    // report matters.
    const Case cases[] = {
        {"QueryDosDeviceW", [](SystemCalls& s) { return s.QueryDosDeviceW(u"C:", nullptr, 0) == 0; }},
        {"CreateTimerQueueTimer",
         [](SystemCalls& s) { return !s.CreateTimerQueueTimer(nullptr, nullptr, nullptr, nullptr, 0, 0, 0); }},
        {"GetCommState", [](SystemCalls& s) { return !s.GetCommState(nullptr, nullptr); }},
        {"CreateThread",
         [](SystemCalls& s) { return s.CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr) == nullptr; }},
        {"CreateIoCompletionPort",
         [](SystemCalls& s) { return s.CreateIoCompletionPort(w32::INVALID_HANDLE_VALUE, nullptr, 0, 0) == nullptr; }},
        {"InitializeSecurityDescriptor", [](SystemCalls& s) { return !s.InitializeSecurityDescriptor(nullptr, 1); }},
        {"RegisterWaitForSingleObject",
         [](SystemCalls& s) { return !s.RegisterWaitForSingleObject(nullptr, nullptr, nullptr, nullptr, 0, 0); }},
        {"EnumPrintersA",
         [](SystemCalls& s) { return !s.EnumPrintersA(2, nullptr, 2, nullptr, 0, nullptr, nullptr); }},
        {"AddPrinterA", [](SystemCalls& s) { return s.AddPrinterA(nullptr, 2, nullptr) == nullptr; }},
        {"DocumentPropertiesW",
         [](SystemCalls& s) { return s.DocumentPropertiesW(nullptr, nullptr, nullptr, nullptr, nullptr, 0) < 0; }},
        {"ShellExecuteExW", [](SystemCalls& s) { return !s.ShellExecuteExW(nullptr); }},
        {"FindExecutableA",
         [](SystemCalls& s) { return reinterpret_cast<w32::INT_PTR>(s.FindExecutableA("a.txt", nullptr, nullptr)) <= 32; }},
        {"OpenProcess", [](SystemCalls& s) { return s.OpenProcess(0, w32::FALSE, 1) == nullptr; }},
        {"WaitForInputIdle", [](SystemCalls& s) { return s.WaitForInputIdle(nullptr, 0) == w32::WAIT_FAILED; }},
        {"CreateToolhelp32Snapshot",
         [](SystemCalls& s) { return s.CreateToolhelp32Snapshot(2, 0) == w32::INVALID_HANDLE_VALUE; }},
        {"SetNamedSecurityInfoW",
         [](SystemCalls& s) {
             // This function returns the error code itself, yet the loop below expects the same
             // code from GetLastError too.
             return s.SetNamedSecurityInfoW(nullptr, w32::SE_OBJECT_TYPE{1}, 4, nullptr, nullptr, nullptr, nullptr) ==
                    w32::ERROR_CALL_NOT_IMPLEMENTED;
         }},
        {"GetTokenInformation",
         [](SystemCalls& s) { return !s.GetTokenInformation(nullptr, w32::TOKEN_INFORMATION_CLASS{1}, nullptr, 0, nullptr); }},
        {"FindResourceExW", [](SystemCalls& s) { return s.FindResourceExW(nullptr, u"6", u"1", 0) == nullptr; }},
        {"LoadStringA", [](SystemCalls& s) { return s.LoadStringA(nullptr, 1, nullptr, 0) == 0; }},
    };
    for (const Case& c : cases) {
        // Adds the slot name to any failure message, since the checks below are shared by all
        // cases.
        SCOPED_TRACE(c.slot);
        // Clearing the code first keeps the value set by one slot from satisfying the check for
        // the next. It is set directly and read back through the facade, so both must work on the
        // same last-error value.
        w32::SetLastError(0);
        EXPECT_TRUE(c.failsAsWindows(sys));
        EXPECT_EQ(sys.GetLastError(), w32::ERROR_CALL_NOT_IMPLEMENTED);
    }
}
