// The fax printer's set-up: file copies and tokens in process, and the
// program bxprnsetup against a private cupsd (options, reference count,
// missing components, the unsupported Spoolbridge entries).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cups/cups.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bxprint/settings.h"
#include "bxprnsetup/bxprnsetup.h"
#include "pctest.h"
#include "privatecups.h"
#include "sandbox.h"
#include "smalldisk.h"
#include "targetrig.h"
#include "w32/registry.h"

namespace {

const std::string kBin = ULV_PROGRAM_DIR;

mode_t modeOf(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

}  // namespace

TEST(SetupFiles, CopiesTokensAndOverwrite) {
    ulvtest::Sandbox box;
    const std::string bin = box.path("serverbin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    mkdir((bin + "/filter").c_str(), 0755);
    mkdir((bin + "/backend").c_str(), 0755);
    box.setEnv("CUPS_SERVERBIN", bin);
    const std::string src = box.path("tool");
    ulvtest::writeFile(src, "new");

    EXPECT_EQ(bxprnsetupCopyFileToPrinterDir(src.c_str()), 1);
    EXPECT_EQ(ulvtest::readFile(bin + "/filter/tool"), "new");
    EXPECT_EQ(modeOf(bin + "/filter/tool") & 07777, 0755u);
    EXPECT_EQ(bxprnsetupCopyFileToSystemDir(src.c_str()), 1);
    EXPECT_EQ(modeOf(bin + "/backend/tool") & 07777, 0700u);
    // No overwrite onto an existing file: success, nothing copied.
    ulvtest::writeFile(bin + "/backend/tool", "old");
    EXPECT_EQ(bxprnsetupCopyFileToSystemDirNoOverwrite(src.c_str()), 1);
    EXPECT_EQ(ulvtest::readFile(bin + "/backend/tool"), "old");
    // Tokens are lower case only: "%LOCAL%" stays as it is and names nothing.
    EXPECT_EQ(bxprnsetupCopyFileToPrinterDir("%LOCAL%/rastertobxk"), 0);
    EXPECT_EQ(bxprnsetupCopyFileToPrinterDir("%local%/rastertobxk"), 1);
    EXPECT_EQ(ulvtest::readFile(bin + "/filter/rastertobxk"), ulvtest::readFile(kBin + "/rastertobxk"));
    EXPECT_EQ(bxprnsetupCopyFileToPrinterDir(box.path("missing").c_str()), 0);
    EXPECT_EQ(bxprnsetupCopyFileToPrinterDir(nullptr), 0);
}

// A copy onto every kind of name in the spooler's folder: a link's file gets
// the program at the spooler's mode and the link stays, a file with other
// names keeps them, a device or a FIFO's reader takes the bytes and stays
// what it was, a socket or folder is refused and left as it was.
TEST(SetupFiles, CopiesOntoEveryKindOfName) {
    for (ulvtest::TargetKind kind : ulvtest::allTargetKinds()) {
        ulvtest::Sandbox box;
        const std::string bin = box.path("serverbin");
        ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
        mkdir((bin + "/filter").c_str(), 0755);
        box.setEnv("CUPS_SERVERBIN", bin);
        const std::string src = box.path("tool");
        ulvtest::writeFile(src, "program");
        ulvtest::TargetRig rig(bin + "/filter", kind, "tool");
        // The name is the spooler's own: no link in the middle of it.
        if (!rig.available() || rig.name() != bin + "/filter/tool") continue;
        SCOPED_TRACE(ulvtest::targetKindName(kind));
        const mode_t old = umask(077);
        const bool ok = bxprnsetupCopyFileToPrinterDir(src.c_str()) == 1;
        umask(old);
        if (kind == ulvtest::TargetKind::fifo || rig.holdsContent()) {
            EXPECT_EQ(rig.received(), "program");
        }
        if (rig.holdsContent()) {
            EXPECT_EQ(modeOf(rig.file()) & 07777, 0755u);
        }
        if (kind == ulvtest::TargetKind::regular || kind == ulvtest::TargetKind::symlink) {
            // The spooler's mode replaces the file's own 0640 (which check() would keep).
            EXPECT_TRUE(ok);
            EXPECT_EQ(S_ISLNK(modeOf(rig.name())), kind == ulvtest::TargetKind::symlink);
        } else {
            EXPECT_TRUE(rig.check(ok, 0755));
        }
    }
}

// The private cupsd of a machine where the package is installed: its
// ServerBin stands in for the machine's, with the system's filters and
// backends and a filter and backend of the suite's names. Whatever the
// set-up does, those stay as they were.
class SetupWithCups : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = pctest::PrivateCups::cannotRun(); !why.empty()) GTEST_SKIP() << "SKIPPED: " << why;
        const std::string machine = box_.path("machine-cups");
        for (const char* sub : {"filter", "backend"}) {
            std::filesystem::create_directories(machine + "/" + sub);
            for (const auto& e : std::filesystem::directory_iterator(std::string("/usr/lib/cups/") + sub))
                std::filesystem::create_symlink(e.path(), machine + "/" + sub + "/" + e.path().filename().string());
        }
        for (const char* sub : {"daemon", "notifier", "cgi-bin", "driver", "monitor"})
            std::filesystem::create_symlink(std::string("/usr/lib/cups/") + sub, machine + "/" + sub);
        for (const char* installed : {"filter/rastertobxk", "backend/bxfax"}) {
            const std::string path = machine + "/" + installed;
            std::filesystem::remove(path);
            ASSERT_TRUE(ulvtest::writeFile(path, "#!/bin/sh\n# the machine's " + std::string(installed) + "\n"));
            chmod(path.c_str(), 0755);
            machineFiles_[path] = ulvtest::readFile(path);
        }
        std::string why;
        bool failed = false;
        cups_ = pctest::startForTest(box_, why, &failed, machine);
        ASSERT_FALSE(failed) << why;
        if (!cups_) GTEST_SKIP() << "SKIPPED: " << why;
    }
    void TearDown() override {
        if (cups_) cups_->stop();
        cupsSetServer(nullptr);
        for (const auto& [path, bytes] : machineFiles_) {
            EXPECT_TRUE(S_ISREG(modeOf(path))) << path;
            EXPECT_EQ(ulvtest::readFile(path), bytes) << path << " was written through the private ServerBin";
        }
    }

    int setup(const std::string& words, std::string* out = nullptr, const std::string& program = kBin + "/bxprnsetup") {
        std::vector<std::string> argv{program, "rundll_install_ex"};
        std::string w;
        for (std::size_t i = 0, j; i < words.size(); i = j + 1) {
            j = words.find(' ', i);
            if (j == std::string::npos) j = words.size();
            if (j > i) argv.push_back(words.substr(i, j - i));
        }
        std::string local;
        const int rc = pctest::run(argv, out ? out : &local);
        return rc;
    }

    // The queue's attributes, empty when it does not exist.
    std::map<std::string, std::string> queue() {
        std::map<std::string, std::string> attrs;
        cupsSetServer(cups_->socket().c_str());
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
        if (!http) return attrs;
        ipp_t* r = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/printers/Brevonix");
        ipp_t* resp = cupsDoRequest(http, r, "/");
        if (resp && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
            for (ipp_attribute_t* a = ippFirstAttribute(resp); a; a = ippNextAttribute(resp)) {
                if (!ippGetName(a)) continue;
                char value[1024];
                ippAttributeString(a, value, sizeof value);
                attrs[ippGetName(a)] = value;
            }
        }
        ippDelete(resp);
        httpClose(http);
        return attrs;
    }

    // A program folder of its own with the named files of the built one.
    std::string programFolder(const std::string& name, std::initializer_list<const char*> files) {
        const std::string dir = box_.path(name);
        EXPECT_EQ(mkdir(dir.c_str(), 0755), 0);
        for (const char* f : files) {
            ulvtest::writeFile(dir + "/" + f, ulvtest::readFile(kBin + "/" + f));
            chmod((dir + "/" + f).c_str(), 0755);
        }
        return dir;
    }

    long refCount() {
        w32::HKEY k = nullptr;
        if (w32::RegOpenKeyExW(w32::HKEY_LOCAL_MACHINE, bxprnsetup::kRefCountKey, 0, w32::KEY_QUERY_VALUE, &k) != 0)
            return -1;
        w32::DWORD v = 0, t = 0, s = sizeof v;
        w32::RegQueryValueExW(k, u"RefCount", nullptr, &t, reinterpret_cast<w32::BYTE*>(&v), &s);
        w32::RegCloseKey(k);
        return static_cast<long>(v);
    }

    ulvtest::Sandbox box_;
    std::map<std::string, std::string> machineFiles_;
    std::unique_ptr<pctest::PrivateCups> cups_;
};

TEST_F(SetupWithCups, InstallsTheQueueAndItsFiles) {
    std::string out;
    // Options in capitals after a slash count as well.
    ASSERT_EQ(setup("-w2k /NOSTDMSG", &out), 0) << out;
    EXPECT_EQ(out.find("installed successfully"), std::string::npos) << out;
    auto q = queue();
    ASSERT_FALSE(q.empty());
    EXPECT_EQ(q["device-uri"], "bxfax:/");
    EXPECT_EQ(q["printer-make-and-model"], "Brevonix");
    EXPECT_EQ(q["printer-info"], "ULV Brevonix main printer driver. Setting to default is recommended.");
    EXPECT_EQ(q["printer-location"].rfind("ULV Brevonix Fax Server on \\\\", 0), 0u) << q["printer-location"];
    EXPECT_EQ(q["printer-is-shared"], "false");
    EXPECT_EQ(q["printer-error-policy"], "abort-job");
    EXPECT_EQ(q["printer-op-policy"], "authenticated");
    EXPECT_EQ(q["printer-is-accepting-jobs"], "true");
    EXPECT_EQ(std::string(cupsGetDefault() ? cupsGetDefault() : ""), "Brevonix");
    EXPECT_EQ(modeOf(cups_->serverBin() + "/filter/rastertobxk") & 0777, 0755u);
    EXPECT_EQ(modeOf(cups_->serverBin() + "/backend/bxfax") & 0777, 0700u);
    EXPECT_TRUE(S_ISREG(modeOf(cups_->serverBin() + "/backend/bxfax")));
    // The spool folder the backend writes into: configured and made, root's, 0755.
    const std::string spool = bxprint::readSpoolRoot();
    EXPECT_EQ(spool, box_.path("root") + "/var/spool/ulv/print/");
    EXPECT_EQ(modeOf(spool) & 0777, 0755u);

    // Again without nostdmsg: the success box (stderr without a display).
    ASSERT_EQ(setup("-w2k", &out), 0) << out;
    EXPECT_NE(out.find("ULV Printer Installation: The ULV Brevonix printer driver was installed successfully."),
              std::string::npos)
        << out;
}

TEST_F(SetupWithCups, ReferenceCountKeepsThePrinterUntilTheLast) {
    ASSERT_EQ(setup("-refcount -nostdmsg"), 0);
    ASSERT_EQ(setup("-refcount -nostdmsg"), 0);
    EXPECT_EQ(refCount(), 2);
    ASSERT_EQ(setup("-refcount -uninstallonly"), 0);
    EXPECT_EQ(refCount(), 1);
    EXPECT_FALSE(queue().empty());
    EXPECT_TRUE(S_ISREG(modeOf(cups_->serverBin() + "/backend/bxfax")));
    ASSERT_EQ(setup("-refcount -uninstallonly"), 0);
    EXPECT_EQ(refCount(), -1);  // the key is gone
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(modeOf(cups_->serverBin() + "/backend/bxfax"), 0u);
    EXPECT_EQ(modeOf(cups_->serverBin() + "/filter/rastertobxk"), 0u);
}

TEST_F(SetupWithCups, MissingComponentsLeaveTheInstalledPrinterAlone) {
    ASSERT_EQ(setup("-nostdmsg"), 0);
    // A package folder without the PPD.
    const std::string pkg = programFolder("pkg", {"bxprnsetup", "libbxprnsetup.so", "rastertobxk", "bxfax"});
    std::string out;
    EXPECT_EQ(setup("-w2k", &out, pkg + "/bxprnsetup"), 1);
    EXPECT_NE(out.find("One or more printer driver components cannot be found: 'brevonix.ppd'"), std::string::npos)
        << out;
    EXPECT_FALSE(queue().empty());
    // noerrmsg keeps the box away, the exit code still tells.
    EXPECT_EQ(setup("-w2k -noerrmsg", &out, pkg + "/bxprnsetup"), 1);
    EXPECT_EQ(out.find("cannot be found"), std::string::npos) << out;
}

// A removal while the scheduler is down fails and logs why into the
// machine's log folder, never into the program folder (which belongs to the
// package and goes with it).
// Root's install under a hardened umask: every folder it makes on the way
// to the spool folder, the machine settings and its log is 0755 exactly, so
// that the users' programs reach their jobs and the settings.
TEST_F(SetupWithCups, TheFoldersItMakesAreOpenWhateverTheUmask) {
    const std::string root = box_.path("root");
    const char* folders[] = {"var", "var/spool", "var/spool/ulv", "var/spool/ulv/print", "var/log",
                             "etc", "etc/ulv", "etc/ulv/registry"};
    for (mode_t mask : {mode_t(077), mode_t(027)}) {
        std::error_code ec;
        for (const char* top : {"var/spool", "var/log", "etc/ulv"}) std::filesystem::remove_all(root + "/" + top, ec);
        std::vector<std::string> made;
        for (const char* f : folders)
            if (modeOf(root + "/" + f) == 0) made.push_back(f);
        std::string out;
        const mode_t before = umask(mask);
        const int rc = setup("-w2k -nostdmsg", &out);
        umask(before);
        ASSERT_EQ(rc, 0) << std::oct << mask << ": " << out;
        EXPECT_GE(made.size(), 6u);
        for (const std::string& f : made) {
            const mode_t mode = modeOf(root + "/" + f);
            EXPECT_TRUE(S_ISDIR(mode)) << f;
            EXPECT_EQ(mode & 07777, 0755u) << std::oct << mask << ": " << f;
        }
    }
}

TEST_F(SetupWithCups, TheLogGoesToTheMachineLogFolder) {
    const std::string pkg =
        programFolder("pkg", {"bxprnsetup", "libbxprnsetup.so", "rastertobxk", "bxfax", "brevonix.ppd"});
    std::string out;
    ASSERT_EQ(setup("-w2k -nostdmsg -refcount", &out, pkg + "/bxprnsetup"), 0) << out;
    cups_->stop();
    EXPECT_EQ(setup("-refcount -uninstallonly -noerrmsg", &out, pkg + "/bxprnsetup"), 1) << out;
    const std::string log = ulvtest::readFile(box_.path("root") + "/var/log/ulvfax-printer_install.ulv_log.txt");
    EXPECT_NE(log.find("rundll_install_ex _ An error occurred while removing the ULV Brevonix printer driver."),
              std::string::npos)
        << log;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(pkg)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"brevonix.ppd", "bxfax", "bxprnsetup", "libbxprnsetup.so", "rastertobxk"}));
}

// With the disk of the machine settings full but for a few pages, the
// private hive takes the set-up's settings and the copy other users read
// cannot: the run says so in its log and its exit code.
TEST_F(SetupWithCups, AMachineSettingOtherUsersDoNotSeeIsReported) {
    std::filesystem::create_directories(box_.path("root/etc"));
    ulvtest::SmallDisk disk(box_.path("root/etc/ulv"), "256k");
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs of its own here (needs root and a private mount namespace)";
    ASSERT_EQ(setup("-w2k -nostdmsg -refcount"), 0);
    ASSERT_EQ(refCount(), 1);
    // Written again by the next install: the spool folder's setting.
    w32::HKEY key = nullptr;
    ASSERT_EQ(w32::RegOpenKeyExW(w32::HKEY_LOCAL_MACHINE, bxprint::kMonitorKey, 0, w32::KEY_SET_VALUE, &key), 0);
    ASSERT_EQ(w32::RegDeleteValueW(key, bxprint::kTempDirectoryValue), 0);
    ASSERT_EQ(w32::RegFlushKey(key), 0);
    w32::RegCloseKey(key);

    const std::string filler = box_.path("root/etc/ulv/filler");
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    off_t size = 0;
    for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) size += n;
    ASSERT_GT(size, 3 * 4096);
    ASSERT_EQ(ftruncate(fd, size - 3 * 4096), 0);  // three pages free: the hive's log, no copy
    close(fd);

    std::string out;
    EXPECT_EQ(setup("-w2k -nostdmsg -noerrmsg -refcount", &out), 3) << out;
    EXPECT_EQ(refCount(), 2);
    EXPECT_FALSE(queue().empty());
    const std::string log = ulvtest::readFile(box_.path("root") + "/var/log/ulvfax-printer_install.ulv_log.txt");
    for (const char* setting : {"Temp_Directory", "RefCount"})
        EXPECT_NE(log.find(std::string("the machine setting ") + setting +
                           " was stored, but other users do not see it yet"),
                  std::string::npos)
            << setting << ": " << log;
    ASSERT_EQ(unlink(filler.c_str()), 0);
}

TEST(SetupEntries, SpoolbridgeIsNotSupported) {
    ulvtest::Sandbox box;
    for (const char* entry : {"rundll_install_spbq", "rundll_install_spbq_srv2003"}) {
        std::string out;
        EXPECT_EQ(pctest::run({kBin + "/bxprnsetup", entry}, &out), 1);
        EXPECT_NE(out.find("The Spoolbridge printer is not supported on this system."), std::string::npos) << out;
    }
    std::string out;
    EXPECT_EQ(pctest::run({kBin + "/bxprnsetup", "no_such_entry"}, &out), 2);
}

TEST_F(SetupWithCups, FailedDecrementRemovesNothing) {
    ASSERT_EQ(setup("-refcount -nostdmsg"), 0);
    ASSERT_EQ(refCount(), 1);
    // Another user cannot change the machine's count: reported, nothing removed.
    pctest::User nobody = pctest::makeNobody(box_.path("nobody"));
    const pid_t pid = pctest::spawnAs(nobody, {kBin + "/bxprnsetup", "rundll_install_ex", "-refcount", "-uninstallonly"},
                                      {{"CUPS_SERVER", cups_->socket()}, {"CUPS_SERVERBIN", cups_->serverBin()}},
                                      box_.path("nobody.log"));
    int status = -1;
    ASSERT_TRUE(pctest::waitExit(pid, std::chrono::seconds(60), &status));
    EXPECT_EQ(status, 1);
    EXPECT_NE(ulvtest::readFile(box_.path("nobody.log")).find("An error occurred while removing"), std::string::npos)
        << ulvtest::readFile(box_.path("nobody.log"));
    EXPECT_EQ(refCount(), 1);
    EXPECT_FALSE(queue().empty());
    EXPECT_TRUE(S_ISREG(modeOf(cups_->serverBin() + "/backend/bxfax")));
}
