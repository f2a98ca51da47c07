// The package's maintainer scripts and the helpers they run, as root: the
// purge in private mount and network namespaces whose /etc is a layer over
// the machine's and whose /var and /run are the test's own (every change
// stays in the namespace, no scheduler of the machine's is reached), with
// CUPS' temporary folder in the test's sandbox as cupsd makes it (root:lp
// 1770).
#include <gtest/gtest.h>

#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "otheruser.h"
#include "sandbox.h"
#include "setupfixture.h"
#include "w32/folders.h"

namespace {

const std::string kPostrm = std::string(ULV_SOURCE_DIR) + "/setup/package/postrm";

// Runs postrm purge as dpkg does (the script installed as ulvfax.postrm,
// run with dpkg's variables) in private mount and network namespaces:
// tmpfs on the scratch folder, /etc an overlay with its upper layer there,
// /var a fresh folder there (tmp, log, lib, spool, debconf's database),
// /run an empty tmpfs, and debconf's folder an empty tmpfs too unless
// `debconf`, when the script runs under debconf's frontend. cupsTemp
// becomes CUPS' TempDir; `before` runs first in the namespace, then the
// purge; its output and then "left PATH" for each of `check` that is still
// there come back. Exit 99: the namespaces could not be made here.
setuptest::run_result purgeInNamespace(const std::string& scratch, const std::string& cupsTemp,
                                       const std::string& before, const std::vector<std::string>& check,
                                       bool debconf = false) {
    std::string checks;
    for (const auto& c : check) checks += " '" + c + "'";
    const std::string script =
        "set -e\n"
        "s=$1\n"
        "mount -t tmpfs ulvtest \"$s\" || exit 99\n"
        "mkdir \"$s/etc\" \"$s/etc.work\" \"$s/info\"\n"
        "mount -t overlay ulvtest -o \"lowerdir=/etc,upperdir=$s/etc,workdir=$s/etc.work\" /etc || exit 99\n"
        "mkdir -p \"$s/var/tmp\" \"$s/var/log\" \"$s/var/lib\" \"$s/var/spool\" \"$s/var/cache/debconf\"\n"
        "chmod 1777 \"$s/var/tmp\"\n"
        "mount --bind \"$s/var\" /var || exit 99\n"
        "mount -t tmpfs ulvtest /run || exit 99\n"
        "if [ \"$4\" = no ] && [ -d /usr/share/debconf ]; then mount -t tmpfs ulvtest /usr/share/debconf || exit 99; fi\n"
        "mkdir -p /etc/cups\n"
        "printf 'TempDir %s\\n' \"$2\" > /etc/cups/cups-files.conf\n"
        "cp \"$3\" \"$s/info/ulvfax.postrm\"\n"
        "chmod 0755 \"$s/info/ulvfax.postrm\"\n"
        "unset DEBIAN_HAS_FRONTEND DEBCONF_REDIR DEBCONF_PACKAGE\n"
        "export DPKG_MAINTSCRIPT_PACKAGE=ulvfax DPKG_MAINTSCRIPT_NAME=postrm\n" +
        before +
        "\nset +e\n"
        "\"$s/info/ulvfax.postrm\" purge 2>&1\n"
        "echo \"postrm exit $?\"\n"
        "for f in" + checks + "; do if [ -e \"$f\" ] || [ -L \"$f\" ]; then echo \"left $f\"; fi; done\n";
    return setuptest::run({"/usr/bin/unshare", "-m", "-n", "--propagation", "private", "/bin/sh", "-c", script, "sh",
                           scratch, cupsTemp, kPostrm, debconf ? "yes" : "no"});
}

void makeDir(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

void makeFile(const std::string& path, uid_t uid, gid_t gid) {
    ASSERT_TRUE(ulvtest::writeFile(path, "data"));
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0) << path;
}

void makeLink(const std::string& to, const std::string& at, uid_t uid, gid_t gid) {
    ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0) << at;
    ASSERT_EQ(lchown(at.c_str(), uid, gid), 0) << at;
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The paths a line of the purge's output that starts with `line` names
// after its colon (none when there is no such line).
std::vector<std::string> namedOn(const std::string& out, const std::string& line) {
    std::vector<std::string> paths;
    const auto at = out.find(line);
    if (at == std::string::npos) return paths;
    const auto end = out.find('\n', at);
    std::string rest = out.substr(at + line.size(), end == std::string::npos ? std::string::npos : end - at - line.size());
    rest = rest.substr(rest.rfind(':') + 1);
    for (std::size_t pos = 0; pos < rest.size();) {
        const auto space = rest.find(' ', pos);
        const std::string word = rest.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
        if (!word.empty()) paths.push_back(word);
        if (space == std::string::npos) break;
        pos = space + 1;
    }
    return paths;
}

class Purge : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "SKIPPED: the purge runs as root in a mount namespace";
        const passwd* lp = getpwnam("lp");
        if (!lp) GTEST_SKIP() << "SKIPPED: no user lp here";
        lpUid_ = lp->pw_uid;
        lpGid_ = lp->pw_gid;
        for (const char* own : {"/var/", "/run/"})
            if (box_.dir().rfind(own, 0) == 0)
                GTEST_SKIP() << "SKIPPED: the sandbox " << box_.dir() << " is under " << own
                             << ", which the purge's namespace replaces (set TMPDIR elsewhere)";
        ASSERT_EQ(chmod(box_.dir().c_str(), 0755), 0);
        // Another user's data that lp's links may point at.
        victim_ = box_.path("victim");
        const uid_t v = ulvtest::kOtherUid;
        makeDir(victim_, v, v, 0755);
        for (const char* d : {"/.local", "/.local/share", "/.local/share/ulv", "/.cache", "/.cache/ulv"})
            makeDir(victim_ + d, v, v, 0755);
        makeFile(victim_ + "/.local/share/ulv/phonebook.pb", v, v);
        makeFile(victim_ + "/.cache/ulv/cache.bin", v, v);
    }

    // A fresh CUPS temporary folder, made as cupsd makes it.
    std::string cupsTemp(const std::string& name) {
        const std::string spool = box_.path(name);
        makeDir(spool, 0, lpGid_, 0710);
        makeDir(spool + "/tmp", 0, lpGid_, 01770);
        return spool + "/tmp";
    }

    // Runs the purge with ct as TempDir in a fresh scratch folder into r; it
    // ended 0 and said so. Skips the test where no private namespaces can be
    // made (callers return when IsSkipped()).
    void purge(const std::string& ct, setuptest::run_result& r, const std::string& before = "",
               const std::vector<std::string>& check = {}, bool debconf = false) {
        const std::string scratch = box_.path("scratch" + std::to_string(++purges_));
        ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
        r = purgeInNamespace(scratch, ct, before, check, debconf);
        if (r.code == 99) GTEST_SKIP() << "SKIPPED: no private namespaces here: " << r.out << r.err;
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("postrm exit 0"), std::string::npos) << r.out;
    }

    void expectVictimWhole() {
        EXPECT_EQ(ulvtest::readFile(victim_ + "/.local/share/ulv/phonebook.pb"), "data");
        EXPECT_EQ(ulvtest::readFile(victim_ + "/.cache/ulv/cache.bin"), "data");
    }

public:
    // lp's links to the victim's folders, at the top or one folder down.
    void linksAtTheTop(const std::string& ct) {
        makeLink(victim_ + "/.local", ct + "/.local", lpUid_, lpGid_);
        makeLink(victim_ + "/.cache", ct + "/.cache", lpUid_, lpGid_);
    }
    void linksBelow(const std::string& ct) {
        makeDir(ct + "/.local", lpUid_, lpGid_, 0700);
        makeLink(victim_ + "/.local/share", ct + "/.local/share", lpUid_, lpGid_);
        makeDir(ct + "/.cache", lpUid_, lpGid_, 0700);
        makeLink(victim_ + "/.cache/ulv", ct + "/.cache/ulv", lpUid_, lpGid_);
    }

protected:
    ulvtest::Sandbox box_;
    std::string victim_;
    uid_t lpUid_ = 0;
    gid_t lpGid_ = 0;
    int purges_ = 0;
};

// Links lp put at .local and .cache, or one folder further down, lead the
// purge nowhere: the data they point at stays whole.
TEST_F(Purge, LinksOfLpInCupsTemporaryFolderAreNotFollowed) {
    struct Case {
        const char* what;
        void (Purge::*plant)(const std::string& ct);
    };
    const Case cases[] = {
        {"links at .local and .cache", &Purge::linksAtTheTop},
        {"links at .local/share and .cache/ulv", &Purge::linksBelow},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string ct = cupsTemp("spool" + std::to_string(++n));
        (this->*c.plant)(ct);
        if (HasFatalFailure()) return;
        setuptest::run_result r;
        purge(ct, r);
        if (IsSkipped() || HasFatalFailure()) return;
        expectVictimWhole();
        // What is named as left is what it says, not another user's folder
        // that a link of lp's leads to: an administrator may remove it as
        // root. The links themselves are named as links.
        for (const std::string& left : namedOn(r.out, "ulvfax: left, could not be removed as their owner")) {
            char real[PATH_MAX];
            EXPECT_TRUE(realpath(left.c_str(), real) && left == real) << left << "\n" << r.out;
        }
        if (c.plant == &Purge::linksBelow) {
            EXPECT_EQ(namedOn(r.out, "ulvfax: left, links where the printer filter keeps its folders"),
                      std::vector<std::string>{ct + "/.local/share"})
                << r.out;
        }
    }
}

// What the filter (as lp) and older backends (as root) made there is gone,
// with the parents made for it; cupsd's own files stay.
TEST_F(Purge, RemovesWhatTheFilterMade) {
    const std::string ct = cupsTemp("spool");
    const uid_t u = lpUid_;
    const gid_t g = lpGid_;
    makeDir(ct + "/.local", u, g, 0700);
    makeDir(ct + "/.local/share", u, g, 0700);
    makeDir(ct + "/.local/share/ulv", u, g, 0700);
    makeDir(ct + "/.local/share/ulv/log", u, g, 0700);
    makeFile(ct + "/.local/share/ulv/log/bxp_drv.txt", u, g);
    makeDir(ct + "/.cache", u, g, 0700);
    makeDir(ct + "/.cache/ulv", u, g, 0700);
    makeDir(ct + "/.cache/ulv/run-host", u, g, 0700);
    makeFile(ct + "/.cache/ulv/run-host/lock", u, g);
    // Objects of every kind go without being opened; a hard link to another
    // user's file goes as a name, the file stays.
    ASSERT_EQ(mkfifo((ct + "/.cache/ulv/run-host/fifo").c_str(), 0600), 0);
    ASSERT_EQ(mknod((ct + "/.cache/ulv/run-host/null").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    ASSERT_EQ(link((victim_ + "/.cache/ulv/cache.bin").c_str(), (ct + "/.cache/ulv/run-host/hard").c_str()), 0);
    const std::string old = ct + "/ulv-" + std::to_string(u);
    makeDir(old, u, g, 0700);
    makeFile(old + "/x", u, g);
    makeFile(ct + "/d00012-001", 0, g);  // a job's file of cupsd
    // Not the filter's: a folder of another member of group lp.
    const uid_t v = ulvtest::kOtherUid;
    const std::string others = ct + "/ulv-" + std::to_string(v);
    makeDir(others, v, g, 0700);
    makeFile(others + "/mine", v, g);
    // The logs the set-up helpers and the backend write as root go too.
    setuptest::run_result r;
    purge(ct, r,
          "mkdir -p /var/log /var/lib/ulvfax\n"
          ": > /var/log/ulvfax-bxsetuphlp.ulv_log.txt\n"
          ": > /var/log/ulvfax-bxp_drv.txt\n",
          {"/var/log/ulvfax-bxsetuphlp.ulv_log.txt", "/var/log/ulvfax-bxp_drv.txt", "/var/lib/ulvfax"});
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(r.out.find("left "), std::string::npos) << r.out;
    EXPECT_FALSE(exists(ct + "/.local"));
    EXPECT_FALSE(exists(ct + "/.cache"));
    EXPECT_FALSE(exists(old));
    EXPECT_EQ(ulvtest::readFile(ct + "/d00012-001"), "data");
    EXPECT_EQ(ulvtest::readFile(others + "/mine"), "data");
    expectVictimWhole();

    // An older backend's log folder, root's alone, goes as well.
    makeDir(ct + "/.local", 0, 0, 0700);
    makeDir(ct + "/.local/share", 0, 0, 0700);
    makeDir(ct + "/.local/share/ulv", 0, 0, 0700);
    makeFile(ct + "/.local/share/ulv/bxp_drv.txt", 0, 0);
    purge(ct, r);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(exists(ct + "/.local"));
}

// cupsd runs its filters as User of cups-files.conf with its group (lp),
// also when that account is no member of it: what such a filter made in
// the TempDir (root:lp 1770) goes as that account with that group.
TEST_F(Purge, RemovesWhatAFilterUserOutsideGroupLpMade) {
    const uid_t u = ulvtest::kOtherUid;
    const passwd* account = getpwuid(u);
    if (!account) GTEST_SKIP() << "SKIPPED: no account of uid " << u << " here";
    const std::string name = account->pw_name;
    const std::string ct = cupsTemp("spool");
    for (const char* d : {"/.local", "/.local/share", "/.local/share/ulv", "/.local/share/ulv/log", "/.cache",
                          "/.cache/ulv", "/.cache/ulv/run-host"})
        makeDir(ct + d, u, lpGid_, 0700);
    makeFile(ct + "/.local/share/ulv/log/bxp_drv.txt", u, lpGid_);
    makeFile(ct + "/.cache/ulv/run-host/lock", u, lpGid_);
    const std::string old = ct + "/ulv-" + std::to_string(u);
    makeDir(old, u, lpGid_, 0700);
    makeFile(old + "/x", u, lpGid_);
    setuptest::run_result r;
    purge(ct, r, "echo 'User " + name + "' >> /etc/cups/cups-files.conf\n");
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(r.out.find("ulvfax: left"), std::string::npos) << r.out;
    EXPECT_FALSE(exists(ct + "/.local"));
    EXPECT_FALSE(exists(ct + "/.cache"));
    EXPECT_FALSE(exists(old));
}

// Of the ulv-* folders in a TempDir, only the names the filter and the
// backend gave theirs in earlier versions (ulv-<uid>, of that uid: the
// filter's user or root) go; and in a TempDir open to all, as /var/tmp is
// (cupsd accepts it), only the filter's user's own: a root folder there may
// be anyone's work. The folders are made in the namespace (/var/tmp is a
// layer there).
TEST_F(Purge, OnlyTheFolderNamesOfTheFilterAndBackendGo) {
    const std::string lp = std::to_string(lpUid_), other = std::to_string(ulvtest::kOtherUid);
    struct Folder {
        std::string name, owner;
        bool removed;
    };
    struct Case {
        std::string tempDir;
        std::vector<Folder> folders;
    };
    const Case cases[] = {
        {"/var/tmp",
         {{"ulv-" + lp, lp, true},
          {".cache", lp, true},
          {".local", lp, true},
          {"ulv-backup", "0", false},
          {"ulv-bars", "0", false},
          {"ulv-0.keep", "0", false},
          {"ulv-0", "0", false},
          {".local", "0", false},
          {"ulv-" + lp + ".old", lp, false},
          {"ulv-lp", lp, false},
          {"ulv-" + other, other, false}}},
        {cupsTemp("spool"),
         {{"ulv-" + lp, lp, true},
          {"ulv-0", "0", true},
          {"ulv-backup", "0", false},
          {"ulv-0.keep", "0", false},
          {"ulv-" + other, lp, false},
          {"ulv-" + other, other, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempDir);
        // Each case's folders one at a time (a name may come twice, owned
        // otherwise).
        for (const Folder& f : c.folders) {
            SCOPED_TRACE(f.name + " of uid " + f.owner);
            const std::string at = c.tempDir + "/" + f.name;
            std::string inside = "/x";
            if (f.name == ".cache") inside = "/ulv/run-host/x";
            if (f.name == ".local") inside = "/share/ulv/log/x";
            const std::string before = "p='" + at + "'\n"
                                       "mkdir -p \"$p$(dirname '" + inside + "')\"\n"
                                       "echo data > \"$p" + inside + "\"\n"
                                       "chown -R " + f.owner + ":" + std::to_string(lpGid_) + " \"$p\"\n"
                                       "chmod -R go-rwx \"$p\"\n";
            setuptest::run_result r;
            purge(c.tempDir, r, before, {at + inside});
            if (IsSkipped() || HasFatalFailure()) return;
            EXPECT_EQ(r.out.find("left " + at + inside) == std::string::npos, f.removed) << r.out;
            if (c.tempDir != "/var/tmp") std::filesystem::remove_all(at);
        }
    }
}

// A temporary folder that another user could lead elsewhere (their link at
// its name, or their folder, in which they may swap names) is left alone,
// and the purge says so: through it root would remove what lies wherever it
// points. Root's own link is followed.
TEST_F(Purge, ATemporaryFolderAnotherUserCanLeadElsewhereIsLeftAlone) {
    const uid_t v = ulvtest::kOtherUid;
    const std::string shared = box_.path("shared");
    makeDir(shared, 0, 0, 01777);
    // Root's data that the folder may lead to, laid out as the filter's.
    auto rootdata = [&](const std::string& at) {
        for (const char* d : {"", "/.local", "/.local/share", "/.local/share/ulv", "/.cache", "/.cache/ulv"})
            makeDir(at + d, 0, 0, 0700);
        makeFile(at + "/.local/share/ulv/phonebook.pb", 0, 0);
        makeFile(at + "/.cache/ulv/cache.bin", 0, 0);
    };
    struct Case {
        const char* what;
        std::function<std::string(const std::string& base)> make;  // the TempDir
        bool removed;
    };
    const Case cases[] = {
        {"another user's link", [&](const std::string& base) {
             rootdata(base);
             makeLink(base, shared + "/theirs", v, v);
             return shared + "/theirs";
         }, false},
        {"another user's folder", [&](const std::string& base) {
             makeDir(shared + "/theirs", v, v, 01770);
             rootdata(shared + "/theirs/tmp");
             (void)base;
             return shared + "/theirs/tmp";
         }, false},
        {"root's link", [&](const std::string& base) {
             rootdata(base);
             makeLink(base, shared + "/roots", 0, 0);
             return shared + "/roots";
         }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = box_.path("data" + std::to_string(++n));
        const std::string ct = c.make(base);
        if (HasFatalFailure()) return;
        char real[PATH_MAX];
        ASSERT_NE(realpath(ct.c_str(), real), nullptr);
        setuptest::run_result r;
        purge(ct, r);
        if (IsSkipped() || HasFatalFailure()) return;
        EXPECT_EQ(exists(std::string(real) + "/.local/share/ulv/phonebook.pb"), !c.removed) << r.out;
        EXPECT_EQ(exists(std::string(real) + "/.cache/ulv/cache.bin"), !c.removed) << r.out;
        EXPECT_EQ(r.out.find("is reached through another user's link or folder") != std::string::npos, !c.removed)
            << r.out;
        std::filesystem::remove_all(shared + "/theirs");
    }
}

// What the purge could not remove as its owner is named, not passed over
// as done: another user's folder inside the filter's, or no setpriv.
TEST_F(Purge, WhatCouldNotBeRemovedIsNamed) {
    const uid_t v = ulvtest::kOtherUid;
    struct Case {
        const char* what;
        bool theirs;
        std::string before;
    };
    // A command folder with what the purge runs, but setpriv.
    const std::string nosetpriv =
        "mkdir /run/bin\n"
        "for c in sh find readlink stat id sed tail rm rmdir grep; do ln -s \"$(command -v $c)\" /run/bin/$c; done\n"
        "PATH=/run/bin; export PATH\n";
    const Case cases[] = {{"another user's folder inside", true, ""}, {"no setpriv", false, nosetpriv}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string ct = cupsTemp("spool" + std::to_string(++n));
        for (const char* d : {"/.cache", "/.cache/ulv", "/.cache/ulv/run-host"}) makeDir(ct + d, lpUid_, lpGid_, 0777);
        makeFile(ct + "/.cache/ulv/run-host/lock", lpUid_, lpGid_);
        if (c.theirs) {
            makeDir(ct + "/.cache/ulv/run-host/theirs", v, v, 0755);
            makeFile(ct + "/.cache/ulv/run-host/theirs/kept", v, v);
        }
        setuptest::run_result r;
        purge(ct, r, c.before);
        if (IsSkipped() || HasFatalFailure()) return;
        EXPECT_NE(r.out.find("ulvfax: left, could not be removed as their owner: " + ct + "/.cache/ulv"),
                  std::string::npos)
            << r.out;
        if (c.theirs) {
            EXPECT_EQ(ulvtest::readFile(ct + "/.cache/ulv/run-host/theirs/kept"), "data");
        }
    }
}

// The filter's runtime and log folders, made by `owner` with group lp in
// the TempDir ct, and the file in each.
std::vector<std::string> filterFolders(const std::string& ct, uid_t owner, gid_t lp) {
    for (const char* d : {"/.local", "/.local/share", "/.local/share/ulv", "/.local/share/ulv/log", "/.cache",
                          "/.cache/ulv", "/.cache/ulv/run-host"})
        makeDir(ct + d, owner, lp, 0700);
    const std::vector<std::string> files{ct + "/.local/share/ulv/log/bxp_drv.txt", ct + "/.cache/ulv/run-host/lock"};
    for (const auto& f : files) makeFile(f, owner, lp);
    return files;
}

// cupsd reads the directive names of cups-files.conf in any case: the purge
// finds the TempDir and the filter's user written so, and what that filter
// made there goes.
TEST_F(Purge, DirectivesOfCupsFilesConfInAnyCase) {
    const passwd* account = getpwuid(ulvtest::kOtherUid);
    if (!account) GTEST_SKIP() << "SKIPPED: no account of uid " << ulvtest::kOtherUid << " here";
    const std::string other = account->pw_name;
    struct Case {
        std::string tempDir, user;  // the directives' names as written
        bool otherUser;             // a User line naming `other`
    };
    const Case cases[] = {
        {"tempdir", "", false},
        {"TEMPDIR", "", false},
        {"TempDir", "user", true},
        {"tEmPdIr", "USER", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempDir + " " + c.user);
        const std::string ct = cupsTemp("spool" + std::to_string(++n));
        const uid_t owner = c.otherUser ? ulvtest::kOtherUid : lpUid_;
        const auto files = filterFolders(ct, owner, lpGid_);
        if (HasFatalFailure()) return;
        std::string conf = "printf '" + c.tempDir + " %s\\n' '" + ct + "' > /etc/cups/cups-files.conf\n";
        if (c.otherUser) conf += "echo '" + c.user + " " + other + "' >> /etc/cups/cups-files.conf\n";
        setuptest::run_result r;
        purge(ct, r, conf, files);
        if (IsSkipped() || HasFatalFailure()) return;
        EXPECT_EQ(r.out.find("left "), std::string::npos) << r.out;
        EXPECT_FALSE(exists(ct + "/.local"));
        EXPECT_FALSE(exists(ct + "/.cache"));
    }
}

// When lp made its .cache open to all, a member of group lp may put a folder
// of their own at the filter's name in it: that is not the filter's, so it
// stays whole and the purge names it nowhere (an administrator would remove
// it as root on that word).
TEST_F(Purge, AnotherUsersFolderAtTheFiltersNameStaysUnnamed) {
    const uid_t v = ulvtest::kOtherUid;
    for (const mode_t mode : {mode_t(0700), mode_t(0777)}) {
        SCOPED_TRACE(mode);
        const std::string ct = cupsTemp("spool" + std::to_string(mode));
        makeDir(ct + "/.cache", lpUid_, lpGid_, 0777);
        makeDir(ct + "/.cache/ulv", v, lpGid_, mode);
        makeDir(ct + "/.cache/ulv/run-host", v, lpGid_, mode);
        makeFile(ct + "/.cache/ulv/run-host/theirs", v, lpGid_);
        if (HasFatalFailure()) return;
        setuptest::run_result r;
        purge(ct, r);
        if (IsSkipped() || HasFatalFailure()) return;
        EXPECT_EQ(ulvtest::readFile(ct + "/.cache/ulv/run-host/theirs"), "data");
        EXPECT_EQ(r.out.find(ct + "/.cache/ulv"), std::string::npos) << r.out;
    }
}

// Under dpkg debconf's frontend takes part in the purge: the purge still
// runs once, each of its words said once.
TEST_F(Purge, UnderDebconfEachWordIsSaidOnce) {
    if (access("/usr/share/debconf/confmodule", R_OK) != 0) GTEST_SKIP() << "SKIPPED: debconf is not installed";
    const std::string ct = cupsTemp("spool");
    // Something to say: lp's folder holding another user's, and a printer
    // left in CUPS with no scheduler running.
    for (const char* d : {"/.cache", "/.cache/ulv", "/.cache/ulv/run-host"}) makeDir(ct + d, lpUid_, lpGid_, 0777);
    makeDir(ct + "/.cache/ulv/run-host/theirs", ulvtest::kOtherUid, ulvtest::kOtherUid, 0755);
    makeFile(ct + "/.cache/ulv/run-host/theirs/kept", ulvtest::kOtherUid, ulvtest::kOtherUid);
    if (HasFatalFailure()) return;
    setuptest::run_result r;
    purge(ct, r, "mkdir -p /var/lib/ulvfax\n: > /var/lib/ulvfax/printer-left\n", {}, true);
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<std::string> words;
    for (std::size_t at = r.out.find("ulvfax: "); at != std::string::npos; at = r.out.find("ulvfax: ", at + 1))
        words.push_back(r.out.substr(at, r.out.find('\n', at) - at));
    EXPECT_NE(r.out.find("ulvfax: left, could not be removed as their owner: " + ct + "/.cache/ulv"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("ulvfax: the printer Brevonix is still in CUPS"), std::string::npos) << r.out;
    for (const auto& w : words) EXPECT_EQ(std::count(words.begin(), words.end(), w), 1) << w << "\n" << r.out;
}

// The helpers the maintainer scripts run as root log beside the package's
// other logs: nothing of theirs is made under root's home, which the purge
// would leave behind.
TEST(MaintainerHelpers, LogIntoTheMachinesLogFolder) {
    ulvtest::Sandbox box;
    ASSERT_TRUE(w32::folders::isMachineOwner(geteuid()));
    // As postinst runs it: its texts open the module log.
    const auto r = setuptest::run({setuptest::host(), "--props", "-", "--log", box.path("setup.log"),
                                   "autoconfigureclientfromfaxserverMSI"},
                                  "CustomActionData=||\n");
    ASSERT_NE(r.code, -1) << r.err;
    EXPECT_FALSE(exists(w32::folders::userData())) << w32::folders::userData();
    struct stat st {};
    ASSERT_EQ(stat(w32::folders::machinePath("var/log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
