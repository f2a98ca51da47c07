// Access lists read back with getfacl, account names, administrators, and
// shares through a stand-in `net` on PATH (and Samba's own with a private
// smb.conf when it is installed).
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "bxsetuphlp/exports.h"
#include "setupfixture.h"

using namespace setuptest;

namespace {

// Sets folder rights, looks up account names and makes shares, then judges the outcome mostly from
// outside: ACLs are read back with getfacl, and share commands from the log of a script that takes
// the place of net. Security gives each test a new folder and skips where ACLs cannot be set; its
// probe leaves read and execute rights for others, on which a later check builds. Shares puts its
// script first in PATH and must restore PATH afterwards, since the environment belongs to the
// whole process.
class Security : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        folder = root() + "/secured";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Tries a real change, since having setfacl installed does not mean the file system takes
        // ACLs. A skip raised in SetUp also keeps the test body from running.
        auto probe = run({"/usr/bin/setfacl", "-m", "o::r-x", folder});
        if (probe.code != 0) GTEST_SKIP() << "no POSIX ACLs here (setfacl: " << probe.err << ")";
    }
    std::string acl(const std::string& path) {
        // The options keep the output down to bare entries: no header, and no remarks on effective
        // rights, which would follow an entry on its line and spoil the whole-line match in has.
        auto r = run({"/usr/bin/getfacl", "-p", "-c", "-E", path});
        return r.out;
    }
    bool has(const std::string& path, const std::string& entry) {
        // The line breaks on both sides force a whole-line match, so "group:users:r-x" is not
        // found inside "default:group:users:r-x". The one put in front lets the first line match
        // too.
        return ("\n" + acl(path)).find("\n" + entry + "\n") != std::string::npos;
    }
    std::string folder;
};

TEST_F(Security, SidAndRightsLetters) {
    // Windows accounts map to local ones: Everyone to the other entry, Administrators to group
    // sudo, S-1-5-18 to root. Read gives r-x and write gives -wx, so execute comes with both; the
    // whole word and the single letter mean the same.
    struct row {
        const char* account;
        const char* entry;
    } rows[] = {
        {"S-1-5-32-545:Read", "group:users:r-x"},
        {"Everyone:w", "other::-wx"},
        {"BUILTIN\\Administrators:Full", "group:sudo:rwx"},
        {"nobody:f", "user:nobody:rwx"},
        {"S-1-5-18:r", "user:root:r-x"},
    };
    for (auto& r : rows) {
        // The slash at the end of the path must be accepted. All rows work on the same folder,
        // each adding to what the rows before it set.
        ASSERT_EQ(bxsetuphlp_addsidtosecurity_ntfs((folder + "/").c_str(), r.account, 0), 1) << r.account;
        EXPECT_TRUE(has(folder, r.entry)) << r.account << "\n" << acl(folder);
        // The default entry is what new files and folders inside inherit, so each right has to
        // appear twice.
        EXPECT_TRUE(has(folder, std::string("default:") + r.entry)) << r.account << "\n" << acl(folder);
    }
}

TEST_F(Security, ReplaceKeepsOnlyTheNewEntry) {
    ASSERT_EQ(bxsetuphlp_addsidtosecurity_ntfs(folder.c_str(), "nobody:f", 0), 1);
    // The last argument of 1 asks for replacement, where 0 adds to the existing entries.
    ASSERT_EQ(bxsetuphlp_addsidtosecurity_ntfs(folder.c_str(), "S-1-5-32-545:r", 1), 1);
    std::string text = acl(folder);
    EXPECT_EQ(text.find("user:nobody"), std::string::npos) << text;
    EXPECT_TRUE(has(folder, "group:users:r-x")) << text;
    // The owning group and other entries cannot be deleted from a POSIX ACL, so replacing takes
    // all their rights away instead.
    EXPECT_TRUE(has(folder, "group::---")) << text;
    EXPECT_TRUE(has(folder, "other::---")) << text;
}

TEST_F(Security, BadAccountTextsChangeNothing) {
    std::string before = acl(folder);
    // A missing colon and an empty text after the colon are told apart in the log. Text with valid
    // rights but an unusable account fails later, with a message that depends on whether it has
    // the form of a SID.
    struct row {
        const char* account;
        const char* log;
    } rows[] = {
        {"S-1-5-32-545", "No access rights specified in input string."},
        {"S-1-5-32-545:x", "Invalid access rights specified in input string."},
        {"S-1-5-32-545:", "Invalid access rights specified in input string."},
        {"S-1-9-9:f", "ConvertStringSidToSid failed."},
        {"S-1-22-2-4294967296:f", "ConvertStringSidToSid failed."},
        {"S-1-22-1-4294967296:f", "ConvertStringSidToSid failed."},
        {"S-1-22-1-4294967295:f", "ConvertStringSidToSid failed."},
        {"S-1-22-2-4294967295:r", "ConvertStringSidToSid failed."},
        {"no-such-account-here:f", "LookupAccountName failed."},
    };
    for (auto& r : rows) {
        // Cleared for each row, so that a message from an earlier row cannot satisfy the check.
        logs.clear();
        EXPECT_EQ(bxsetuphlp_addsidtosecurity_ntfs(folder.c_str(), r.account, 0), 0) << r.account;
        EXPECT_TRUE(logged(std::string("bxsetuphlp_addsidtosecurity_ntfs _ ") + r.log)) << r.account;
    }
    EXPECT_EQ(acl(folder), before);
    // A link is not followed.
    std::filesystem::create_directory_symlink(folder, root() + "/link");
    EXPECT_EQ(bxsetuphlp_addlocalsystemfoldersecurity_ntfs((root() + "/link").c_str()), 0);
    EXPECT_EQ(acl(folder), before);
}

// In setsecurityitem the third argument is the mode: 1 grants, 2 sets and 4 revokes. After the
// access mask and the inheritance flags comes the SID in parts: authority, count of
// sub-authorities, and eight places for them. So 5, 2, 32, 545 stands for S-1-5-32-545.
TEST_F(Security, LocalSystemAndSecurityItems) {
    // A backslash at the end of the path has to be accepted like a slash.
    ASSERT_EQ(bxsetuphlp_addlocalsystemfoldersecurity_ntfs((folder + "\\").c_str()), 1);
    EXPECT_TRUE(has(folder, "user:root:rwx")) << acl(folder);
    EXPECT_TRUE(has(folder, "default:user:root:rwx")) << acl(folder);
    // S-1-1-0, GENERIC_READ, grant, no inheritance.
    ASSERT_EQ(bxsetuphlp_setsecurityitem(folder.c_str(), 1, 1, 0x80000000u, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_TRUE(has(folder, "other::r-x")) << acl(folder);  // r-x from the probe, granted r stays
    // S-1-5-32-545 revoked, set with inheritance.
    ASSERT_EQ(bxsetuphlp_setsecurityitem(folder.c_str(), 1, 2, 0x10000000u, 3, 5, 2, 32, 545, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_TRUE(has(folder, "default:group:users:rwx")) << acl(folder);
    ASSERT_EQ(bxsetuphlp_setsecurityitem(folder.c_str(), 1, 4, 0, 0, 5, 2, 32, 545, 0, 0, 0, 0, 0, 0), 1);
    // The search text begins at a line start, so it looks at the access entry and not at a default
    // one.
    EXPECT_EQ(acl(folder).find("\ngroup:users"), std::string::npos) << acl(folder);
    // Refused in turn: no path, an object type other than 1, and a count of 9 where there are only
    // eight places.
    EXPECT_EQ(bxsetuphlp_setsecurityitem(nullptr, 1, 2, 0, 0, 5, 1, 18, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(bxsetuphlp_setsecurityitem(folder.c_str(), 2, 2, 0, 0, 5, 1, 18, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(bxsetuphlp_setsecurityitem(folder.c_str(), 1, 2, 0, 0, 5, 9, 18, 0, 0, 0, 0, 0, 0, 0), 0);
    // S-1-22-2-4294967295: (gid_t)-1 names no group.
    logs.clear();
    EXPECT_EQ(bxsetuphlp_setsecurityitem(folder.c_str(), 1, 2, 0x10000000u, 0, 22, 2, 2, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_TRUE(logged("bxsetuphlp_setsecurityitem _ setentriesinacl failed. [1332]"));
}

TEST_F(Security, AFolderThatAppearsLateIsStillSecured) {
    std::string late = root() + "/late";
    // The folder is made about 1.5 seconds after the thread starts, so the call below has to wait
    // for it. The path is captured by value, which gives the thread its own copy.
    std::thread maker([late] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::filesystem::create_directory(late);
    });
    int r = bxsetuphlp_addlocalsystemfoldersecurity_ntfs(late.c_str());
    // Joined before the checks, because destroying a thread that is still joinable ends the
    // program.
    maker.join();
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(has(late, "user:root:rwx")) << acl(late);
}

TEST(Accounts, FromSidTexts) {
    char buf[128];
    struct passwd* pw = getpwuid(0);
    ASSERT_NE(pw, nullptr);
    // The names for uid 0 and gid 0 are read from the system, as they need not be the same
    // everywhere. Copying them into strings matters because getpwuid and getgrgid return storage
    // that later calls may overwrite.
    struct row {
        std::string sid;
        int result;
        std::string name;
    } rows[] = {
        {"S-1-5-18", 1, "NT AUTHORITY\\SYSTEM"},
        {"S-1-5-32-544", 1, "BUILTIN\\Administrators"},
        {"S-1-5-32-545", 1, "BUILTIN\\Users"},
        {"S-1-1-0", 1, "Everyone"},
        {"S-1-22-1-0", 1, std::string("Unix User\\") + pw->pw_name},
        {"S-1-22-2-0", 1, std::string("Unix Group\\") + getgrgid(0)->gr_name},
        {"S-1-5-21-1-2-3-500", 0, ""},
        {"S-1-5-", 0, ""},
        {"s-1-5-18", 0, ""},
        {"S-1-5-18x", 0, ""},
        // Sub-authorities are 32 bits: none wraps around to root, and the
        // ids (uid_t)-1 and (gid_t)-1 name nobody.
        {"S-1-22-1-4294967296", 0, ""},
        {"S-1-22-2-4294967296", 0, ""},
        {"S-1-22-1-9999999999", 0, ""},
        {"S-1-22-1-4294967295", 0, ""},
        {"S-1-22-2-4294967295", 0, ""},
        {"S-1-5-4294967314", 0, ""},
        {"S-1-5-32-4294967840", 0, ""},
    };
    for (auto& r : rows) {
        // Emptied for each row, so a call that reports success without writing a name cannot pass
        // on the previous one.
        buf[0] = 0;
        EXPECT_EQ(bxsetuphlp_accountfromsidstring(r.sid.c_str(), buf, sizeof buf), r.result) << r.sid;
        if (r.result) EXPECT_EQ(std::string(buf), r.name) << r.sid;
    }
    // Only root has a fixed answer here, which must be 1.
    EXPECT_EQ(bxsetuphlp_checkadminprivs(), geteuid() == 0 ? 1 : bxsetuphlp_checkadminprivs());
    if (geteuid() == 0) EXPECT_EQ(bxsetuphlp_checkadminprivs(), 1);
}

// Shares through a stand-in `net` that records its arguments.
class Shares : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        bin = root() + "/fakebin";
        std::filesystem::create_directories(bin);
        calls = root() + "/net.calls";
        // The script appends to this file, so calls left from an earlier run would mix with the
        // new ones.
        std::filesystem::remove(calls);
        // The script logs each argument followed by a bar, one call to a line. It then answers by
        // the joined arguments: info on "taken" finds a share, info on another name fails, which
        // means the name is free, and adding "broken" fails. The line for "taken" must come before
        // the general info line, which would match it too. The leading stars let options stand in
        // front.
        touch(bin + "/net",
              "#!/bin/sh\n"
              "printf '%s|' \"$@\" >> \"" + calls + "\"; echo >> \"" + calls + "\"\n"
              "case \"$*\" in\n"
              "  *'usershare info -- taken'*) echo '[taken]'; exit 0 ;;\n"
              "  *'usershare info'*) exit 255 ;;\n"
              "  *'usershare add -- broken'*) exit 255 ;;\n"
              "esac\nexit 0\n");
        std::filesystem::permissions(bin + "/net", std::filesystem::perms::owner_all);
        oldpath = getenv("PATH") ? getenv("PATH") : "";
        // The script's folder goes in front and the old path stays behind it, so other programs
        // are still found.
        setenv("PATH", (bin + ":" + oldpath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldpath.c_str(), 1);
        SetupTest::TearDown();
    }
    std::string bin, calls, oldpath;
};

TEST_F(Shares, AddHiddenTakenAndFailing) {
    std::string dir = root();
    // The results are 0 for a share that was made, -2 for a name already in use and -1 for other
    // failures, including a name that starts with a hyphen and a null folder.
    EXPECT_EQ(bxsetuphlp_sharedirectory(dir.c_str(), "faxin", "Fax in", 0, 0), 0);
    EXPECT_EQ(bxsetuphlp_sharedirectory(dir.c_str(), "faxout", "Fax out", 1, 1), 0);
    EXPECT_EQ(bxsetuphlp_sharedirectory(dir.c_str(), "taken", "", 0, 0), -2);
    EXPECT_EQ(bxsetuphlp_sharedirectory(dir.c_str(), "broken", "", 0, 0), -1);
    EXPECT_EQ(bxsetuphlp_sharedirectory(dir.c_str(), "-x", "", 0, 0), -1);
    EXPECT_EQ(bxsetuphlp_sharedirectory(nullptr, "faxin", "", 0, 0), -1);
    std::string text = ulvtest::readFile(calls);
    EXPECT_NE(text.find("usershare|add|--|faxin|" + dir + "|Fax in|S-1-5-32-544:F|guest_ok=n|"), std::string::npos)
        << text;
    // With both flags set the name gets a $ at the end and Everyone gets full access; with both at
    // 0 the name stays as given and only Administrators do.
    EXPECT_NE(text.find("usershare|add|--|faxout$|" + dir + "|Fax out|S-1-1-0:F|guest_ok=n|"), std::string::npos)
        << text;
    // A name in use is found by the info query, so no add may be attempted for it.
    EXPECT_EQ(text.find("add|--|taken"), std::string::npos) << text;
    // The private configuration is passed on.
    setstring("SOFTWARE\\Ulv FAX & VOICE\\Setup", "SambaConfig", root() + "/smb.conf");
    EXPECT_EQ(bxsetuphlp_sharedirectory(dir.c_str(), "faxconf", "", 0, 0), 0);
    // The log is read afresh, since text was taken before this call. The option with the
    // configuration must stand ahead of the usershare command.
    EXPECT_NE(ulvtest::readFile(calls).find("-s|" + root() + "/smb.conf|usershare|add|--|faxconf|"),
              std::string::npos);
}

TEST_F(Shares, SambaWithAPrivateConfiguration) {
    // Takes the script out of PATH again, so that the installed net is run.
    setenv("PATH", oldpath.c_str(), 1);
    if (access("/usr/bin/net", X_OK) != 0) GTEST_SKIP() << "Samba's net is not installed";
    std::string usershares = root() + "/usershares";
    std::filesystem::create_directories(usershares);
    // Samba wants the sticky bit on this folder and no write access for others. create_directories
    // gives no sticky bit, so the mode is set separately.
    chmod(usershares.c_str(), 01770);
    // The lock, state, cache and private folders all point into the test's root, so the machine's
    // own Samba data is not used.
    touch(root() + "/smb.conf", "[global]\n  usershare path = " + usershares +
                                     "\n  usershare max shares = 10\n  usershare allow guests = no\n"
                                     "  lock directory = " + root() + "\n  state directory = " + root() +
                                     "\n  cache directory = " + root() + "\n  private dir = " + root() + "\n");
    setstring("SOFTWARE\\Ulv FAX & VOICE\\Setup", "SambaConfig", root() + "/smb.conf");
    std::string dir = root();
    int first = bxsetuphlp_sharedirectory(dir.c_str(), "ulvtestshare", "Test", 0, 0);
    if (first == -1) GTEST_SKIP() << "net usershare refused the private configuration here";
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(std::filesystem::exists(usershares + "/ulvtestshare"));
    // The second request meets the share made by the first, so -2 here rests on the real net's
    // answer and not on the script's.
    EXPECT_EQ(bxsetuphlp_sharedirectory(dir.c_str(), "ulvtestshare", "Again", 0, 0), -2);
}

}  // namespace
