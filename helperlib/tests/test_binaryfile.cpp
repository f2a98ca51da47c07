#include "ulvhlps/binaryfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testfolder.h"
#include "ulvhlps/bufferedreader.h"
#include "w32/error.h"

using namespace ulvhlps;
using namespace ulvhlps::testing;

// Access from the low byte, sharing from bits 8 to 10: what the object may
// do and which second open it admits.
TEST(BinaryFile, ModeBitsChooseAccessAndSharing) {
    TestFolder t;
    std::string f = t.path("data.bin");
    struct Case {
        w32::DWORD mode;
        bool canread, canwrite;
        w32::DWORD second;  // mode of a second open of the same file
        bool secondok;
    } cases[] = {
        {0x0301, false, true, 0x0300, true},   // write, sharing read and write; a reader that shares too
        {0x0301, false, true, 0x0100, false},  // ... but not one that refuses writers
        {0x0002, true, true, 0x0300, false},   // read and write without sharing
        {0x0005, true, false, 0x0105, false},  // any other low byte reads; no share bits, no sharing
        {0x0105, true, false, 0x0105, true},   // shared reading
        {0x0100, true, false, 0x0001, false},  // sharing read only: no second writer
        {0xFFFFF900, true, false, 0x0100, true},  // bits 11 and up are ignored (share read, read)
    };
    for (const auto& c : cases) {
        writebytes(f, "abcd");
        binaryfile_c a, b;
        ASSERT_EQ(a.open(f.c_str(), 0, c.mode), 1) << std::hex << c.mode;
        char buf[4];
        w32::DWORD n = 0;
        EXPECT_EQ(a.read(buf, 4, &n) == 1, c.canread) << std::hex << c.mode;
        a.seek(0);
        EXPECT_EQ(a.write("xy", 2, nullptr) == 1, c.canwrite) << std::hex << c.mode;
        int second = b.open(f.c_str(), 0, c.second);
        EXPECT_EQ(second == 1, c.secondok) << std::hex << c.mode << " / " << c.second;
        if (!second) {
            EXPECT_EQ(w32::GetLastError(), w32::ERROR_SHARING_VIOLATION);
            EXPECT_EQ(b.gethandle(), w32::INVALID_HANDLE_VALUE);
        }
    }
}

TEST(BinaryFile, OpenCreateAppendReadWrite) {
    TestFolder t;
    std::string f = t.path("f.bin");
    binaryfile_c file;
    EXPECT_EQ(file.open(f.c_str(), 0, 0), 0);  // open never creates
    EXPECT_EQ(file.open(static_cast<const char*>(nullptr), 0, 0), 0);
    EXPECT_EQ(file.close(), -1);

    ASSERT_EQ(file.create(f.c_str(), 1), 1);
    EXPECT_EQ(file.write("0123456789", 10, nullptr), 1);
    EXPECT_EQ(file.close(), 1);
    EXPECT_EQ(file.close(), -1);

    ASSERT_EQ(file.open(f.c_str(), 1, 2), 1);  // append: at the end
    EXPECT_EQ(file.getposition(), 10u);
    w32::DWORD n = 0;
    EXPECT_EQ(file.write("ab", 2, &n), 1);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(readbytes(f), "0123456789ab");

    // A short read at the end succeeds with a count and fails without one.
    char buf[100];
    ASSERT_EQ(file.seektoend(-4), 1);
    EXPECT_EQ(file.read(buf, 100, &n), 1);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::string(buf, 4), "89ab");
    file.seektoend(-4);
    EXPECT_EQ(file.read(buf, 100, nullptr), 0);
    EXPECT_EQ(file.seek(2), 1);
    EXPECT_EQ(file.seekrelative(3), 1);
    EXPECT_EQ(file.getposition(), 5u);
    EXPECT_EQ(file.seek(-1), 0);

    // create replaces an existing file with an empty one.
    ASSERT_EQ(file.create(f.c_str(), 2), 1);
    EXPECT_EQ(readbytes(f), "");

    file.close();

    // Wide paths and the explicit forms.
    binaryfilew_c w;
    std::u16string wf = wide(f);
    EXPECT_EQ(w.createfile(wf.c_str(), w32::GENERIC_WRITE, 0, nullptr, w32::CREATE_NEW, 0), 0);  // exists
    EXPECT_EQ(w.openex(wf.c_str(), 1, w32::GENERIC_READ | w32::GENERIC_WRITE, 7, nullptr, w32::OPEN_ALWAYS, 0), 1);
    EXPECT_EQ(w.write("xyz", 3, nullptr), 1);
    EXPECT_EQ(w.getposition(), 3u);
    EXPECT_EQ(w.close(), 1);
    EXPECT_EQ(w.close(), -1);
}

TEST(BufferedReader, ReadsBytesAcrossRefillsAndTells) {
    TestFolder t;
    std::string f = t.path("big.bin");
    std::string bytes;
    for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 7);
    writebytes(f, bytes);
    binaryfile_c file;
    ASSERT_EQ(file.open(f.c_str(), 0, 0), 1);
    bufferedreader_c reader(file);
    EXPECT_EQ(reader.tell(), 0u);
    w32::BYTE b = 0;
    std::string got;
    for (int i = 0; i < 10000; ++i) {
        if (i == 4096 || i == 5000) {
            EXPECT_EQ(reader.tell(), static_cast<w32::DWORD>(i));
        }
        ASSERT_EQ(reader.peek(&b), 1);
        w32::BYTE c = 0;
        ASSERT_EQ(reader.readbyte(&c), 1);
        EXPECT_EQ(b, c);
        got += static_cast<char>(c);
    }
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(reader.readbyte(&b), 0);  // end of file
    EXPECT_EQ(reader.peek(nullptr), 0);
    reader.detach();
    EXPECT_EQ(reader.readbyte(&b), 0);
}
