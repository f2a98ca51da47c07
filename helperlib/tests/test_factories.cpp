// Factories of the library's heap objects.
#include <gtest/gtest.h>

#include <string>

#include "sandbox.h"
#include "testfolder.h"
#include "ulvhlps/factories.h"

using namespace ulvhlps;
using ulvhlps::testing::readbytes;
using ulvhlps::testing::TestFolder;
using ulvhlps::testing::writebytes;

TEST(Factories, RegistryObjectsOnTheirRootsAndNullDeletes) {
    // Gives the test a sandbox of its own, declared first so that it outlives the objects made
    // below.
    ulvtest::Sandbox sandbox;
    registry_c* user = createregistryroot(registry_c::currentuser);
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->open(u"SOFTWARE\\Ulv FAX & VOICE\\Factories", registry_c::readwriteaccess), 1);
    EXPECT_EQ(user->setdword(u"n", 7), 1);
    deleteregistry(user);  // closes the key

    registry_c* reader = createregistryroot(registry_c::currentuser);
    // The key was created with a wide path in mixed case; the narrow path in lower case opens the
    // same one, and the value written as wide text is read by its narrow name.
    ASSERT_EQ(reader->open("software\\ulv fax & voice\\factories", registry_c::readaccess), 1);
    w32::DWORD n = 0;
    EXPECT_EQ(reader->getdword("n", &n), 1);
    EXPECT_EQ(n, 7u);
    deleteregistry(reader);

    registry_c* machine = createregistry();  // HKEY_LOCAL_MACHINE: the key lives in the user hive only
    ASSERT_NE(machine, nullptr);
    // Read access does not create a missing key, so the open fails under this root.
    EXPECT_EQ(machine->open(u"SOFTWARE\\Ulv FAX & VOICE\\Factories", registry_c::readaccess), 0);
    deleteregistry(machine);

    deleteregistry(nullptr);
}

TEST(Factories, FileAndListObjectsAndNullDeletes) {
    ulvtest::Sandbox sandbox;
    TestFolder t;
    const std::string path = t.path("note.txt");
    textfile_c* text = createtextfile();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->create(path.c_str(), 1), 1);
    EXPECT_GT(text->writeline("first"), 0);
    // Must come before the file is read back. A text file may be deleted through its base class.
    deletebinaryfile(text);  // the virtual destructor closes the file
    EXPECT_EQ(readbytes(path), "first\r\n");

    binaryfile_c* binary = createbinaryfile();
    ASSERT_NE(binary, nullptr);
    ASSERT_EQ(binary->open(path.c_str(), 0, 0), 1);
    char bytes[5] = {};
    // Without a count a short read would fail; here 5 of the 7 bytes of "first\r\n" are asked for,
    // so the buffer is filled.
    EXPECT_EQ(binary->read(bytes, 5, nullptr), 1);
    EXPECT_EQ(std::string(bytes, 5), "first");
    deletebinaryfile(binary);

    writebytes(t.path("page.tif"), "");
    dirfilelist_c* list = createdirfilelist(t.dir().c_str(), "*.txt", -1);
    ASSERT_NE(list, nullptr);
    // page.tif does not match *.txt, which leaves note.txt as the only entry.
    EXPECT_EQ(list->count(), 1);
    ASSERT_EQ(list->first(), 1);
    char found[512];
    ASSERT_EQ(list->getpath(found, sizeof found), 1);
    EXPECT_EQ(std::string(found), path);
    deletedirfilelist(list);

    // Both functions accept null, so callers can delete without checking first.
    deletebinaryfile(nullptr);
    deletedirfilelist(nullptr);
}
