/*
 * Prepares the program folder and language for the viewer tests and gives them registry, TIFF and
 * file shortcuts. Each registry helper opens its own key for the one call; the writers fail the
 * test on an error, while the readers answer with false, an empty text or the fallback.
 */
#include "viewerfixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "faxtiff/bxpages.h"
#include "ulvhlps/registry.h"
#include "viewer/wire.h"
#include "w32/text.h"

namespace viewertest {

using ulvhlps::registry_c;

// Only the text is kept; the other two arguments are dropped, so a test cannot check them.
void FakeViewer::messageBox(const std::u16string& text, const std::u16string&, bool) {
    calls.push_back({"box", w32::text::utf16ToUtf8(text), 0});
}

std::vector<std::string> FakeViewer::trace() const {
    std::vector<std::string> out;
    for (const Call& c : calls) {
        std::string word = c.what;
        // The path of an open is left out of its word, while other arguments stay: a print of
        // document 2 reads "print#2", a box "box:text".
        if (!c.arg.empty() && c.what != "open") word += ":" + c.arg;
        if (c.document) word += "#" + std::to_string(c.document);
        out.push_back(word);
    }
    return out;
}

Fixture::Fixture() {
    programFolder = box.path("program");
    std::filesystem::create_directories(programFolder);
    // ASSERT macros cannot be used in a constructor, so a failed copy is reported and the setup
    // goes on.
    EXPECT_TRUE(copyFile(std::string(ULV_PROGRAM_DIR) + "/viewerres.res", programFolder + "/viewerres.res"));
    EXPECT_TRUE(copyFile(sourceFax("normal.tif"), programFolder + "/blank.fax"));
    setLanguage(u"english");
}

void setString(bool machine, const char16_t* key, const char16_t* name, const std::u16string& value) {
    registry_c k(machine ? registry_c::localmachine : registry_c::currentuser);
    // A failed ASSERT leaves only this helper; the calling test continues.
    ASSERT_TRUE(k.open(key, registry_c::readwriteaccess));
    ASSERT_TRUE(k.setstring(name, value.c_str(), 0));
}

void setDword(const char16_t* key, const char16_t* name, int value) {
    registry_c k(registry_c::currentuser);
    ASSERT_TRUE(k.open(key, registry_c::readwriteaccess));
    // A negative value is stored as its 32-bit pattern, and getDword's cast turns it back.
    ASSERT_TRUE(k.setdword(name, static_cast<w32::DWORD>(value)));
}

bool hasValue(bool machine, const char16_t* key, const char16_t* name) {
    registry_c k(machine ? registry_c::localmachine : registry_c::currentuser);
    if (!k.open(key, registry_c::readaccess)) return false;
    w32::WCHAR buffer[1024] = {};
    w32::DWORD v = 0;
    return k.getstring(name, buffer, 1024) || k.getdword(name, &v);
}

std::u16string getString(const char16_t* key, const char16_t* name) {
    registry_c k(registry_c::currentuser);
    w32::WCHAR buffer[1024] = {};
    if (!k.open(key, registry_c::readaccess) || !k.getstring(name, buffer, 1024)) return {};
    return buffer;
}

// A missing key and a missing value both give the fallback, so pass one that the test does not
// expect.
int getDword(const char16_t* key, const char16_t* name, int fallback) {
    registry_c k(registry_c::currentuser);
    w32::DWORD v = 0;
    if (!k.open(key, registry_c::readaccess) || !k.getdword(name, &v)) return fallback;
    return static_cast<int>(v);
}

void setLanguage(const std::u16string& language) {
    setString(true, viewer::kClientConfigKey, u"language", language);
}

std::string sourceFax(const std::string& name) { return std::string(ULV_SOURCE_DIR) + "/faxtiff/fuzz/directory/" + name; }

int pageCount(const std::string& path) {
    int handle = 0;
    if (tiffOpenFile(path.c_str(), &handle) < 0) return -1;
    tiffpageinfo_s info{};
    int pages = 0;
    // The limit of 1000 ends the walk even if the page chain never does.
    for (int rc = tiffFindFirstPage(handle, &info); rc >= 0 && pages < 1000; rc = tiffFindNextPage(handle, &info))
        ++pages;
    tiffCloseFile(handle);
    return pages;
}

bool copyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    // The error_code form reports a failure as false instead of throwing.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

}  // namespace viewertest
