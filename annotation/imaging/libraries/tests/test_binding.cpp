// The engine's bindings of the library components: loading by name on first
// use, registering by path, unbound entries, and the callers' ways of
// listing, reading, storing and deleting through the real components.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qqlibs/binding.h"
#include "qqlibs/libraryfile.h"
#include "sandbox.h"
#include "w32/module.h"

namespace {

// The bindings keep their loaded component between calls, so each test starts and ends with none
// loaded. The results of the unregister calls are ignored here because they are -1 when nothing
// was loaded.
class Bindings : public testing::Test {
protected:
    void SetUp() override {
        qqlibs::setComponentFolder(ULV_PROGRAM_DIR);
        qq_RezeUnregisterDll();
        qq_StampUnregisterDll();
    }
    void TearDown() override {
        qq_RezeUnregisterDll();
        qq_StampUnregisterDll();
        qqlibs::setComponentFolder("");
    }

    // Built before SetUp and destroyed after TearDown, so the default library paths lie inside it
    // for the whole test.
    ulvtest::Sandbox box_;
};

// The index stays 0, since adding a record assigns one. The texts are copied without a length
// check and must fit their fields.
_reze_record_struct textField(const char* name, const char* text, char letter) {
    _reze_record_struct r{};
    r.kind = 0;
    r.width = 250;
    r.height = 75;
    r.number = 3;
    std::strcpy(r.name, name);
    std::strcpy(r.textField.text, text);
    std::strcpy(r.textField.faceName, "Arial");
    r.textField.pointSize = 12;
    r.letter = uint16_t(letter);
    return r;
}

// Kind 1 selects the bitmap part of the record, so the path is filled and the text part is left
// alone.
_reze_record_struct bitmapField(const char* name, const char* path) {
    _reze_record_struct r{};
    r.kind = 1;
    r.width = 100;
    r.height = 100;
    r.number = 9;
    std::strcpy(r.name, name);
    std::strcpy(r.bitmapField.path, path);
    r.letter = 'S';
    return r;
}

// The callers' listing: open, else create; first, then next until negative; close.
std::vector<_reze_record_struct> listFields(const std::string& path) {
    // An empty result can mean an empty library or one that could neither be opened nor created.
    std::vector<_reze_record_struct> out;
    int16_t lib = qq_RezeOpenLibrary(path.c_str());
    if (lib < 0) lib = qq_RezeCreateLibrary(path.c_str());
    if (lib < 0) return out;
    _reze_record_struct r{};
    // First and next return the index of the record they deliver, which must agree with the index
    // inside it. A negative value ends the listing.
    for (int16_t i = qq_RezeGetFirst(lib, &r); i >= 0; i = qq_RezeGetNext(lib, &r)) {
        EXPECT_EQ(i, r.index);
        out.push_back(r);
    }
    EXPECT_EQ(qq_RezeCloseLibrary(lib), 0);
    return out;
}

TEST_F(Bindings, FirstCallLoadsTheDefaultComponentFromTheProgramFolder) {
    // The default path lies in the sandbox, where no library exists yet.
    const std::string path = qqlibs::defaultStampLibraryPath();
    EXPECT_EQ(qq_StampOpenLibrary(path.c_str()), -1);  // no library file yet
    // The open above failed for want of a file, yet the module is there: the -1 came from the
    // component and not from a failed load.
    ASSERT_NE(w32::GetModuleHandleA("rizi32.so"), nullptr);
    const int16_t created = qq_StampCreateLibrary(path.c_str());
    ASSERT_GE(created, 0);
    EXPECT_EQ(qq_StampCloseLibrary(created), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(box_.path("home/.local/share/ulv/STPLIB.DAT")));

    // Freed after use, loaded again by the next call.
    EXPECT_EQ(qq_StampUnregisterDll(), 0);
    // Nothing registers the component again, so a valid handle here shows that the binding loads
    // it anew by itself.
    const int16_t opened = qq_StampOpenLibrary(path.c_str());
    EXPECT_GE(opened, 0);
    EXPECT_EQ(qq_StampCloseLibrary(opened), 0);
}

TEST_F(Bindings, WithoutTheComponentEveryCallFails) {
    // The sandbox folder holds no component, so the load on first use has nothing to find.
    qqlibs::setComponentFolder(box_.dir());
    const std::string path = qqlibs::defaultStampLibraryPath();
    _stamp_record_struct s{};
    EXPECT_EQ(qq_StampOpenLibrary(path.c_str()), -1);
    EXPECT_EQ(qq_StampCreateLibrary(path.c_str()), -1);
    EXPECT_EQ(qq_StampGetFirst(1, &s), -1);
    EXPECT_EQ(qq_StampAdd(1, &s), -1);
    EXPECT_EQ(qq_RezeOpenLibrary(path.c_str()), -1);
    // The failed create must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(path));
    // The failed loads left nothing that could be unregistered.
    EXPECT_EQ(qq_StampUnregisterDll(), -1);
}

TEST_F(Bindings, RegisterAndUnregister) {
    // SetUp has already unregistered both components, which makes -1 the expected answer.
    EXPECT_EQ(qq_RezeUnregisterDll(), -1);  // none loaded
    EXPECT_EQ(qq_RezeRegisterDll(ULV_PROGRAM_DIR "/reze32.so"), 0);
    EXPECT_EQ(qq_RezeUnregisterDll(), 0);
    EXPECT_EQ(qq_RezeUnregisterDll(), -1);

    // Bare names are found in the program folder; a Windows name means its module.
    EXPECT_EQ(qq_RezeRegisterDll("REZE32.DLL"), 0);
    // The Windows name is mapped to the lower-case .so file in the component folder.
    EXPECT_EQ(qqlibs::componentPath("REZE32.DLL"), std::string(ULV_PROGRAM_DIR) + "/reze32.so");
    EXPECT_EQ(qq_RezeRegisterDll("rizi32.so"), 0);  // replaces the loaded one
    // One unregister is enough after the replacement, since the earlier component is no longer
    // held.
    EXPECT_EQ(qq_RezeUnregisterDll(), 0);

    EXPECT_EQ(qq_StampRegisterDll(box_.path("missing.so").c_str()), -1);
    EXPECT_EQ(qq_StampRegisterDll(""), -1);
    EXPECT_EQ(qq_StampRegisterDll(nullptr), -1);
    // None of the three failed registrations may leave a component behind.
    EXPECT_EQ(qq_StampUnregisterDll(), -1);
}

TEST_F(Bindings, MissingEntriesGiveMinusOneAndTheOthersForward) {
    // This component has five entries, each with an answer of its own, so a call forwarded to the
    // wrong one would show.
    ASSERT_EQ(qq_StampRegisterDll(ULV_PROGRAM_DIR "/qqlibstest_partial.so"), 0);
    _stamp_record_struct s{};
    s.width = 42;
    EXPECT_EQ(qq_StampOpenLibrary("x"), 11);
    EXPECT_EQ(qq_StampCreateLibrary("x"), 12);
    // The component adds 100 to the handle, so 5 gives 105 and proves that the argument arrives.
    EXPECT_EQ(qq_StampCloseLibrary(5), 105);
    EXPECT_EQ(qq_StampGetFirst(1, &s), 7);
    // The component writes the index into the caller's record, so the pointer must be passed on
    // and not a copy.
    EXPECT_EQ(s.index, 7);
    // The answer is the record's width, 42 as set above.
    EXPECT_EQ(qq_StampAdd(1, &s), 42);
    // From here on the entries are absent from the component. Each call gives -1 by itself and
    // does not make the registration fail.
    EXPECT_EQ(qq_StampGetNext(1, &s), -1);
    EXPECT_EQ(qq_StampGetPrev(1, &s), -1);
    EXPECT_EQ(qq_StampGetLast(1, &s), -1);
    EXPECT_EQ(qq_StampGetIndex(1, 7, &s), -1);
    EXPECT_EQ(qq_StampModify(1, 7, &s), -1);
    EXPECT_EQ(qq_StampDelete(1, 7), -1);
}

TEST_F(Bindings, TemplateFieldsThroughTheCallersWays) {
    const std::string path = qqlibs::defaultTemplateFieldLibraryPath();
    // The open inside listFields fails and its create makes the file, which the next open needs.
    EXPECT_TRUE(listFields(path).empty());  // created, nothing listed, closed

    int16_t lib = qq_RezeOpenLibrary(path.c_str());
    ASSERT_GE(lib, 0);
    const _reze_record_struct to = textField("To", "Recipient", 'R');
    const _reze_record_struct logo = bitmapField("Logo", "/srv/images/logo.bmp");
    // Indexes are handed out from 1. The same field added twice becomes two records, 1 and 3.
    EXPECT_EQ(qq_RezeAdd(lib, &to), 1);
    EXPECT_EQ(qq_RezeAdd(lib, &logo), 2);
    EXPECT_EQ(qq_RezeAdd(lib, &to), 3);
    EXPECT_EQ(qq_RezeCloseLibrary(lib), 0);
    // The handle ended with the first close, so a second one is refused.
    EXPECT_EQ(qq_RezeCloseLibrary(lib), -1);
    EXPECT_EQ(qq_RezeUnregisterDll(), 0);  // what the viewer does after placing

    // The component was unloaded in between, so these records can only come from the file.
    std::vector<_reze_record_struct> listed = listFields(path);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].index, 1);
    EXPECT_STREQ(listed[0].name, "To");
    EXPECT_STREQ(listed[0].textField.text, "Recipient");
    EXPECT_STREQ(listed[0].textField.faceName, "Arial");
    EXPECT_EQ(listed[0].textField.pointSize, 12);
    EXPECT_EQ(listed[0].letter, 'R');
    EXPECT_EQ(listed[1].kind, 1);
    EXPECT_STREQ(listed[1].bitmapField.path, "/srv/images/logo.bmp");
    EXPECT_EQ(listed[1].number, 9);
    EXPECT_EQ(listed[1].width, 100);

    // Read one, change one, delete one; the others keep their indexes.
    lib = qq_RezeOpenLibrary(path.c_str());
    ASSERT_GE(lib, 0);
    _reze_record_struct r{};
    // A successful read returns the index asked for, and an index not in use gives a negative
    // value.
    EXPECT_EQ(qq_RezeGetIndex(lib, 2, &r), 2);
    EXPECT_STREQ(r.name, "Logo");
    EXPECT_LT(qq_RezeGetIndex(lib, 9, &r), 0);
    _reze_record_struct changed = textField("From", "Sender", 'L');
    // The new record carries index 0, but the stored one keeps 1, as the listing at the end
    // confirms.
    EXPECT_EQ(qq_RezeModify(lib, 1, &changed), 1);
    EXPECT_LT(qq_RezeModify(lib, 9, &changed), 0);
    // Success is 0 here and not the index. Deleting the same record again fails.
    EXPECT_EQ(qq_RezeDelete(lib, 2), 0);
    EXPECT_LT(qq_RezeDelete(lib, 2), 0);
    // The new index is one above the highest in use, 3 + 1 = 4; the freed 2 is not taken.
    EXPECT_EQ(qq_RezeAdd(lib, &logo), 4);
    // Walking back gives 4, 3 and 1, stepping over the deleted 2, and then a negative value before
    // the first record.
    EXPECT_EQ(qq_RezeGetLast(lib, &r), 4);
    EXPECT_EQ(qq_RezeGetPrev(lib, &r), 3);
    EXPECT_EQ(qq_RezeGetPrev(lib, &r), 1);
    EXPECT_STREQ(r.name, "From");
    EXPECT_LT(qq_RezeGetPrev(lib, &r), 0);
    EXPECT_EQ(qq_RezeCloseLibrary(lib), 0);

    listed = listFields(path);
    // Three were added, one deleted and one added again, which leaves the indexes 1, 3 and 4.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].index, 1);
    EXPECT_STREQ(listed[0].textField.text, "Sender");
    EXPECT_EQ(listed[1].index, 3);
    EXPECT_EQ(listed[2].index, 4);
}

TEST_F(Bindings, StampsKeepTheirFields) {
    const std::string path = qqlibs::defaultStampLibraryPath();
    // The sandbox is new, so create can be called without trying to open first.
    int16_t lib = qq_StampCreateLibrary(path.c_str());
    ASSERT_GE(lib, 0);
    _stamp_record_struct s{};
    std::strcpy(s.path, "/home/u/stamps/paid.bmp");
    s.width = 200;
    s.height = 100;
    std::strcpy(s.description, "Paid");
    EXPECT_EQ(qq_StampAdd(lib, &s), 1);
    EXPECT_EQ(qq_StampCloseLibrary(lib), 0);

    // Opened again, so that the values are read through a new handle after the first was closed.
    lib = qq_StampOpenLibrary(path.c_str());
    ASSERT_GE(lib, 0);
    _stamp_record_struct r{};
    EXPECT_EQ(qq_StampGetFirst(lib, &r), 1);
    EXPECT_EQ(r.index, 1);
    EXPECT_STREQ(r.path, "/home/u/stamps/paid.bmp");
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 100);
    EXPECT_STREQ(r.description, "Paid");
    // There is one record, so the step after it must end the listing.
    EXPECT_LT(qq_StampGetNext(lib, &r), 0);
    EXPECT_EQ(qq_StampCloseLibrary(lib), 0);
}

}  // namespace
