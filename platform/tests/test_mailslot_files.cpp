// The mailslot through the file calls the system's programs use: CreateFile
// on the slot's name, WriteFile, ReadFile and CloseHandle.
#include <gtest/gtest.h>

#include <string>

#include "sandbox.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/mailslot.h"
#include "w32/system.h"
#include "w32/text.h"

using namespace w32;

// Sends one UTF-16 path through a mailslot and reads it back, with the reader's and the writer's
// handles in the same process. The slot must be created before CreateFileW opens it for writing:
// the second test skips that step and gets ERROR_FILE_NOT_FOUND.
TEST(MailslotThroughFiles, WriteAndReadWithTheFileCalls) {
    ulvtest::Sandbox box;
    // The job starter's slot: "\\.\mailslot\ulv\bxclient\<user>".
    char user[256];
    DWORD userSize = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &userSize));
    std::u16string slot = u"\\\\.\\mailslot\\ulv\\bxclient\\" + text::utf8ToUtf16(user);
    const char16_t* name = slot.c_str();
    // The first zero sets no limit on message size; the second is the read time-out that the empty
    // read further down depends on.
    HANDLE reader = CreateMailslotW(name, 0, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);

    HANDLE writer = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
    const std::u16string path = u"/var/spool/ulv/job.bxk";
    DWORD written = 0;
    // WriteFile counts bytes: the path has 22 char16_t units, so 44 bytes go out with no
    // terminator, and the read side builds its string from got / 2 = 22 units.
    ASSERT_TRUE(WriteFile(writer, path.data(), static_cast<DWORD>(path.size() * 2), &written, nullptr));
    EXPECT_EQ(written, path.size() * 2);

    char16_t buf[256] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(reader, buf, sizeof buf, &got, nullptr)) << GetLastError();
    EXPECT_EQ(std::u16string(buf, got / 2), path);

    // Nothing more: the zero read time-out answers at once.
    EXPECT_FALSE(ReadFile(reader, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);

    EXPECT_TRUE(CloseHandle(writer));
    EXPECT_TRUE(CloseHandle(reader));
}

TEST(MailslotThroughFiles, MissingSlotIsFileNotFound) {
    ulvtest::Sandbox box;
    HANDLE h = CreateFileA("\\\\.\\mailslot\\ulv\\bxserver", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
