/*
 * Checks the static system helpers: the pseudo-random generator, the Windows version answers and
 * the system message texts. The generator keeps its state between calls, so the tests set the seed
 * before drawing. Message lookups report success as 1 and failure as 0.
 */
#include "ulvhlps/sysinfo.h"

#include <gtest/gtest.h>

#include <string>

#include "w32/error.h"

using ulvhlps::hlp_system;

TEST(Random, FixedSequenceFromTheSeed) {
    hlp_system::setrandomseed(1234);
    EXPECT_EQ(hlp_system::getrandom(65536), 21496);
    EXPECT_EQ(hlp_system::getrandom(65536), 48383);
    EXPECT_EQ(hlp_system::getrandom(65536), 35892);
    hlp_system::setrandomseed(1234);
    // Reseeding restarts the sequence, and the range acts as a remainder: the first draw, 21496,
    // modulo 10 is 6.
    EXPECT_EQ(hlp_system::getrandom(10), 6);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(hlp_system::getrandom(1), 0);
    // Seeds whose products wrap around 32 bits stay in the 16-bit range.
    hlp_system::setrandomseed(-2147483647 - 1);
    for (int i = 0; i < 100; ++i) {
        int r = hlp_system::getrandom(65536);
        // The lower bound catches a wrapped negative state leaking its sign into the result.
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 65536);
    }
}

TEST(Random, NonPositiveRangesGiveZeroAndKeepTheSequence) {
    hlp_system::setrandomseed(1234);
    EXPECT_EQ(hlp_system::getrandom(0), 0);
    EXPECT_EQ(hlp_system::getrandom(-7), 0);
    // This is still the first value after the seed, so the two rejected calls did not advance the
    // state. A range of 0 also must not reach the remainder.
    EXPECT_EQ(hlp_system::getrandom(65536), 21496);
}

TEST(OsVersion, NtFamily) {
    w32::DWORD major = 99, minor = 99, build = 99;
    EXPECT_EQ(hlp_system::getosversion(&major, &minor, &build), 1);
    EXPECT_GT(major, 3u);  // the installation steps require NT above 3
    // The three output pointers are optional.
    EXPECT_EQ(hlp_system::getosversion(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(hlp_system::getostype(), 6);  // NT 6.1, the platform's fixed answer
}

TEST(FormatMessage, SystemTexts) {
    char out[128];
    EXPECT_EQ(hlp_system::formatmessage(out, sizeof out, w32::ERROR_FILE_NOT_FOUND, nullptr), 1);
    EXPECT_STREQ(out, "The system cannot find the file specified.");
    char16_t w[32];
    EXPECT_EQ(hlp_system::formatmessagew(w, 32, w32::ERROR_ACCESS_DENIED, nullptr), 1);
    EXPECT_EQ(std::u16string(w), u"Access is denied.");
    // The size counts the terminator, so 7 units hold the six letters of "Access" and the zero.
    EXPECT_EQ(hlp_system::formatmessagew(w, 7, w32::ERROR_ACCESS_DENIED, nullptr), 1);
    EXPECT_EQ(std::u16string(w), u"Access");
    EXPECT_EQ(hlp_system::formatmessage(out, sizeof out, w32::ERROR_LOCK_VIOLATION, nullptr), 1);
    EXPECT_STREQ(out, "The process cannot access the file because another process has locked a portion of the file.");
    // The preset text shows that a failed lookup leaves the caller's buffer alone.
    char untouched[8] = "keep";
    EXPECT_EQ(hlp_system::formatmessage(untouched, sizeof untouched, 0x2000FFFFu, nullptr), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_MR_MID_NOT_FOUND);
    EXPECT_STREQ(untouched, "keep");
    // Code 2 has a text, as the first lookup shows, so the null buffer alone causes this failure.
    EXPECT_EQ(hlp_system::formatmessage(nullptr, 8, 2, nullptr), 0);
}
