// Two programs reading a phone book while a third one writes it: readers
// share the file, the writer is exclusive, and no reader ever sees a torn
// contact or a refused listing.
#include <gtest/gtest.h>

#include "bxbook/phonebookfile.h"
#include "fixtures.h"
#include "sandbox.h"

TEST(Sharing, TwoReadersWhileOneWrites) {
    ulvtest::Sandbox box;
    const std::string path = box.path("shared.fpb");
    bxbook::PhoneBookFile book;
    ASSERT_EQ(book.Create(bxtest::u16(path), u"Shared"), 1);
    const std::string helper = ulvtest::helperProgram("bxbook_bookload");
    pid_t r1 = bxtest::spawn({helper, "read", path, "300"});
    pid_t r2 = bxtest::spawn({helper, "read", path, "300"});
    pid_t w = bxtest::spawn({helper, "write", path, "300"});
    ASSERT_GT(r1, 0);
    ASSERT_GT(r2, 0);
    ASSERT_GT(w, 0);
    EXPECT_EQ(bxtest::waitFor(w, 90000), 0);
    EXPECT_EQ(bxtest::waitFor(r1, 90000), 0);
    EXPECT_EQ(bxtest::waitFor(r2, 90000), 0);
    EXPECT_EQ(ulvtest::readFile(path).size(), 324u + 300 * 705);
}
