/*
 * Gives the form's tests their common ground: registry and ini helpers that open, use and drop a
 * key per call, and a Fixture that joins the resource module and the recording message box into a
 * CSharedFuncs.
 */
#include "formfixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "childprogram.h"
#include "ulvhlps/registry.h"
#include "w32/folders.h"
#include "w32/process.h"
#include "w32/sync.h"
#include "w32/text.h"
#include "w32/time.h"

namespace formtest {
namespace {

// Any root other than "HKLM" means the current user.
w32::DWORD rootOf(const char* root) {
    return std::strcmp(root, "HKLM") == 0 ? ulvhlps::registry_c::localmachine : ulvhlps::registry_c::currentuser;
}

}  // namespace

// A failed ASSERT leaves only this helper; the calling test runs on, marked as failed.
void setString(const char* root, const char16_t* key, const char16_t* name, const std::u16string& value) {
    ulvhlps::registry_c k(rootOf(root));
    ASSERT_TRUE(k.open(key, ulvhlps::registry_c::readwriteaccess));
    ASSERT_TRUE(k.setstring(name, value.c_str(), 0));
}

void setDword(const char* root, const char16_t* key, const char16_t* name, w32::DWORD value) {
    ulvhlps::registry_c k(rootOf(root));
    ASSERT_TRUE(k.open(key, ulvhlps::registry_c::readwriteaccess));
    ASSERT_TRUE(k.setdword(name, value));
}

// An absent value and an empty one both return an empty string; only found tells them apart.
std::u16string getString(const char* root, const char16_t* key, const char16_t* name, bool* found) {
    ulvhlps::registry_c k(rootOf(root));
    w32::WCHAR buffer[2048] = {};
    bool ok = k.open(key, ulvhlps::registry_c::readaccess) && k.getstring(name, buffer, 2048);
    if (found) *found = ok;
    return ok ? std::u16string(buffer) : std::u16string();
}

bool getDword(const char* root, const char16_t* key, const char16_t* name, w32::DWORD* value) {
    ulvhlps::registry_c k(rootOf(root));
    return k.open(key, ulvhlps::registry_c::readaccess) && k.getdword(name, value);
}

void writeIni(const std::string& name, const std::string& text) {
    ASSERT_TRUE(ulvtest::writeFile(w32::folders::windowsFolder() + "/" + name, text));
}

// EXPECT, because ASSERT returns from the function, which a constructor does not allow. The header
// declares the sandbox first, so it exists before the resources and the double.
Fixture::Fixture() {
    EXPECT_TRUE(resources.load(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
    shared = std::make_unique<bxform::CSharedFuncs>(resources, ui);
}

int runProgram(const std::string& program, const std::vector<std::string>& args, const std::function<void()>& pump,
               unsigned timeoutMs) {
    return ulvtest::runProgram(program, args, pump, timeoutMs);
}

}  // namespace formtest
