// Factories of the library's heap objects.
#include <gtest/gtest.h>

#include "sandbox.h"
#include "ulvhlps/factories.h"

using namespace ulvhlps;

TEST(Factories, RegistryObjectsOnTheirRootsAndNullDeletes) {
    ulvtest::Sandbox sandbox;
    registry_c* user = createregistryroot(registry_c::currentuser);
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->open(u"SOFTWARE\\Ulv FAX & VOICE\\Factories", registry_c::readwriteaccess), 1);
    EXPECT_EQ(user->setdword(u"n", 7), 1);
    deleteregistry(user);  // closes the key

    registry_c* reader = createregistryroot(registry_c::currentuser);
    ASSERT_EQ(reader->open("software\\ulv fax & voice\\factories", registry_c::readaccess), 1);
    w32::DWORD n = 0;
    EXPECT_EQ(reader->getdword("n", &n), 1);
    EXPECT_EQ(n, 7u);
    deleteregistry(reader);

    registry_c* machine = createregistry();  // HKEY_LOCAL_MACHINE: the key lives in the user hive only
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->open(u"SOFTWARE\\Ulv FAX & VOICE\\Factories", registry_c::readaccess), 0);
    deleteregistry(machine);

    deleteregistry(nullptr);
}
