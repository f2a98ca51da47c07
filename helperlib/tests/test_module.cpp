// module_c: loading, attaching and strings with explanatory fallbacks.
#include <gtest/gtest.h>

#include <string>

#include "sandbox.h"
#include "ulvhlps/module.h"
#include "ulvhlps/resource.h"
#include "w32/error.h"

using ulvhlps::module_c;

namespace {

// Both files define id 7 with different text, so a loaded string tells which module it came from.
// Id 8 exists with no text, and id 9 is in neither file.
class Module : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ulvtest::writeFile(box.path("a.res"), "ulvres 1\n[strings]\n7 = \"Seven\"\n8 = \"\"\n"));
        ASSERT_TRUE(ulvtest::writeFile(box.path("b.res"), "ulvres 1\n[strings]\n7 = \"Other\"\n"));
    }
    ulvtest::Sandbox box;
};

TEST_F(Module, NoModuleMessageIsCutToTheBuffer) {
    module_c m;
    char buf[8] = "xxxxxxx";
    EXPECT_EQ(m.loadstring(4002, buf, sizeof buf), 0);
    // Seven characters and the terminator fill the 8 bytes; getlasterror still gives the whole
    // message.
    EXPECT_STREQ(buf, "No modu");
    EXPECT_STREQ(m.getlasterror(), "No module loaded for resource id '4002'");
    EXPECT_EQ(m.loadstring(4002, nullptr, 8), 0);  // null buffer: message kept, nothing written
    EXPECT_STREQ(m.getlasterror(), "No module loaded for resource id '4002'");
}

TEST_F(Module, LoadFetchesAndExplainsMissingOrEmptyStrings) {
    module_c m;
    ASSERT_EQ(m.load(box.path("a.res").c_str()), 1);
    EXPECT_EQ(m.getpath(), box.path("a.res"));
    char buf[512];
    EXPECT_EQ(m.loadstring(7, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "Seven");
    EXPECT_STREQ(m.getlasterror(), "");

    const std::string missing = "String resource id '9' not found in module '" + box.path("a.res") + "'";
    EXPECT_EQ(m.loadstring(9, buf, sizeof buf), 0);
    // The explanation also lands in the caller's buffer, so buf holds readable text even when
    // loadstring returns 0.
    EXPECT_EQ(buf, missing);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(m.loadstring(8, buf, sizeof buf), 0);  // empty text: "not found" too
    EXPECT_EQ(std::string(buf), "String resource id '8' not found in module '" + box.path("a.res") + "'");

    // The message stays until the next failure; a success keeps it.
    EXPECT_EQ(m.loadstring(7, buf, 3), 1);
    // A string cut to fit is a success: 3 bytes hold two characters and the terminator.
    EXPECT_STREQ(buf, "Se");
    EXPECT_EQ(std::string(m.getlasterror()), "String resource id '8' not found in module '" + box.path("a.res") + "'");
}

TEST_F(Module, SecondLoadKeepsTheFirstAndFailedLoadEmpties) {
    module_c m;
    ASSERT_EQ(m.load(box.path("a.res").c_str()), 1);
    w32::HMODULE first = m.gethandle();
    EXPECT_EQ(m.load(box.path("b.res").c_str()), 0);
    EXPECT_EQ(m.gethandle(), first);
    EXPECT_EQ(m.getpath(), box.path("a.res"));
    // attach refuses too while a module is bound, even for the same handle.
    EXPECT_EQ(m.attach(first), 0);
    m.unload();
    EXPECT_EQ(m.gethandle(), nullptr);
    EXPECT_STREQ(m.getpath(), "");
    EXPECT_EQ(ulvhlps::res::find(first), nullptr);  // the object's load was the only one

    // The object is empty again, so these refusals come from the argument and not from a module
    // already loaded.
    EXPECT_EQ(m.load(nullptr), 0);
    EXPECT_EQ(m.load(box.path("nonexistentres.dll").c_str()), 0);
    EXPECT_EQ(w32::GetLastError(), w32::ERROR_MOD_NOT_FOUND);
    EXPECT_STREQ(m.getpath(), "");
    EXPECT_EQ(m.gethandle(), nullptr);
}

TEST_F(Module, LongPathIsCutTo259Characters) {
    module_c m;
    // 300 characters plus the folder and .res exceed 259; the load fails and no cut path is left
    // in the object.
    std::string longpath = box.path(std::string(300, 'd') + ".res");
    EXPECT_EQ(m.load(longpath.c_str()), 0);
    EXPECT_STREQ(m.getpath(), "");
}

TEST_F(Module, AttachedModuleStaysLoaded) {
    // The test owns this load and frees it at the end. attach only borrows the handle: unload and
    // the destructor forget it without freeing.
    w32::HMODULE h = ulvhlps::res::loadmodule(box.path("a.res").c_str());
    ASSERT_NE(h, nullptr);
    {
        module_c m;
        EXPECT_EQ(m.attach(nullptr), 0);
        ASSERT_EQ(m.attach(h), 1);
        EXPECT_STREQ(m.getpath(), "");
        char buf[16];
        EXPECT_EQ(m.loadstring(7, buf, sizeof buf), 1);
        EXPECT_STREQ(buf, "Seven");
        EXPECT_EQ(m.loadstring(99, buf, sizeof buf), 0);
        // An attached module has no path, so the quotes stay empty.
        EXPECT_STREQ(m.getlasterror(), "String resource id '99' not found in module ''");
        m.unload();
        EXPECT_NE(ulvhlps::res::find(h), nullptr);
        // Attached again so that the destructor runs with a module still bound.
        ASSERT_EQ(m.attach(h), 1);
    }  // the destructor does not free it either
    EXPECT_NE(ulvhlps::res::find(h), nullptr);
    EXPECT_TRUE(ulvhlps::res::freemodule(h));
}

// The build checked ulvtestres.res and put it beside the test programs.
TEST(ModuleBesideProgram, LoadsTheBuiltModuleByItsDllName) {
    module_c m;
    ASSERT_EQ(m.loadbesidemodule("ulvtestres.dll"), 1);
    // getpath reports the name asked for, in the program's folder, with the .dll ending kept.
    EXPECT_EQ(std::string(m.getpath()), std::string(ULV_TEST_BINARY_DIR) + "/ulvtestres.dll");
    char buf[64];
    EXPECT_EQ(m.loadstring(150, buf, sizeof buf), 1);
    // The placeholder comes back as it is stored; loadstring fills in nothing.
    EXPECT_STREQ(buf, "Recipient %s has no fax number.");
    EXPECT_EQ(m.loadbesidemodule("ulvtestres.dll"), 0);
    m.unload();
    EXPECT_EQ(m.loadbesidemodule(nullptr), 0);
    EXPECT_EQ(m.loadbesidemodule("nosuchres.dll"), 0);
}

}  // namespace
