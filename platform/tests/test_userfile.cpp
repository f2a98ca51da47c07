// Writing a file the user names: every kind of target, the document's own
// files, modes under the umask, descriptors, readers that never come or go
// away, and folders the writer may not write.
#include <acl/libacl.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/acl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "sandbox.h"
#include "smalldisk.h"
#include "targetrig.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/userfile.h"

using namespace w32;
using ulvtest::TargetKind;
using ulvtest::TargetRig;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Runs body in a child process (as uid when given) and answers its exit status.
template <typename F>
int inChild(F body, uid_t uid = static_cast<uid_t>(-1)) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (uid != static_cast<uid_t>(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The id of a process that has ended and been reaped.
pid_t goneProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

}  // namespace

TEST(UserFile, EveryKindOfTargetIsWrittenAsItIsOrRefused) {
    for (TargetKind kind : ulvtest::allTargetKinds()) {
        ulvtest::Sandbox box;
        TargetRig rig(box.dir(), kind, "out.ano");
        if (!rig.available()) continue;
        SCOPED_TRACE(ulvtest::targetKindName(kind));
        std::string error;
        userfile::Fault fault{};
        const bool ok = userfile::writeFile(rig.name(), "new content", {}, &error, &fault);
        if (kind == TargetKind::fifo || rig.holdsContent()) {
            EXPECT_EQ(rig.received(), "new content");
        }
        EXPECT_TRUE(rig.check(ok)) << error;
        if (rig.refused()) {
            const bool notAFile = kind == TargetKind::folder || kind == TargetKind::socket;
            EXPECT_EQ(fault, notAFile ? userfile::Fault::notafile : userfile::Fault::denied);
            EXPECT_NE(error.find(rig.name()), std::string::npos) << error;
            EXPECT_NE(error.find(rig.reason()), std::string::npos) << error;
        }
    }
}

TEST(UserFile, ATargetDroppedUncommittedLeavesEverythingAsItWas) {
    for (TargetKind kind : {TargetKind::regular, TargetKind::symlink, TargetKind::hardlink, TargetKind::absent}) {
        ulvtest::Sandbox box;
        TargetRig rig(box.dir(), kind, "doc.tif");
        SCOPED_TRACE(ulvtest::targetKindName(kind));
        const std::string before = ulvtest::readFile(rig.file());
        {
            userfile::Target target(rig.name());
            ASSERT_TRUE(target.ok()) << target.error();
            ASSERT_TRUE(ulvtest::writeFile(target.workPath(), "half a file"));
        }
        EXPECT_EQ(ulvtest::readFile(rig.file()), before);
        if (kind == TargetKind::absent) {
            EXPECT_NE(::access(rig.name().c_str(), F_OK), 0);
        } else {
            EXPECT_TRUE(rig.check(true));  // the kind kept, no work folder left
        }
    }
}

TEST(UserFile, TheDocumentsOwnFilesAreRefusedByAnyName) {
    ulvtest::Sandbox box;
    const std::string doc = box.path("doc.ano"), image = box.path("pages/fax.tif");
    ASSERT_TRUE(ulvtest::writeFile(doc, "objects"));
    ASSERT_TRUE(ulvtest::writeFile(image, "pages"));
    ASSERT_EQ(::symlink(image.c_str(), box.path("link.tif").c_str()), 0);
    ASSERT_EQ(::link(image.c_str(), box.path("other.tif").c_str()), 0);
    for (const std::string& name : {doc, box.path("pages/../doc.ano"), box.path("./pages/fax.tif"),
                                    box.path("link.tif"), box.path("other.tif")}) {
        SCOPED_TRACE(name);
        userfile::Options options;
        options.ownFiles = {doc, image};
        std::string error;
        userfile::Fault fault{};
        EXPECT_FALSE(userfile::writeFile(name, "burnt", options, &error, &fault));
        EXPECT_EQ(fault, userfile::Fault::ownfile);
        EXPECT_NE(error.find("one of the document's own files"), std::string::npos) << error;
    }
    EXPECT_EQ(ulvtest::readFile(doc), "objects");
    EXPECT_EQ(ulvtest::readFile(image), "pages");
}

TEST(UserFile, NewFilesTakeTheirSourcesModeWithinTheUmaskAndReplacedOnesKeepTheirs) {
    struct Case {
        mode_t umask, source;
        bool withSource;
        mode_t expected;
    };
    const Case cases[] = {
        {077, 0644, true, 0600}, {077, 0640, true, 0600}, {022, 0644, true, 0644}, {022, 0640, true, 0640},
        {027, 0664, true, 0640}, {077, 0, false, 0600},   {022, 0, false, 0644},   {002, 0755, true, 0755},
    };
    for (const Case& c : cases) {
        ulvtest::Sandbox box;
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << " source " << c.source);
        const std::string source = box.path("source.tif");
        ASSERT_TRUE(ulvtest::writeFile(source, "src"));
        ::chmod(source.c_str(), c.source);
        const mode_t old = ::umask(c.umask);
        userfile::Options options;
        if (c.withSource) options.source = source;
        EXPECT_TRUE(userfile::writeFile(box.path("new.tif"), "x", options));
        // A replaced file keeps its own mode whatever the umask and source.
        ASSERT_TRUE(ulvtest::writeFile(box.path("kept.tif"), "old"));
        ::chmod(box.path("kept.tif").c_str(), 0604);
        EXPECT_TRUE(userfile::writeFile(box.path("kept.tif"), "new", options));
        ::umask(old);
        EXPECT_EQ(modeOf(box.path("new.tif")), c.expected);
        EXPECT_EQ(modeOf(box.path("kept.tif")), 0604u);
    }
}

TEST(UserFile, ABlockDeviceIsRefusedAndAFifoWithoutReaderEndsInTime) {
    ulvtest::Sandbox box;
    const std::string block = box.path("disk");
    if (::mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0) {
        userfile::Target target(block);
        EXPECT_FALSE(target.ok());
        EXPECT_EQ(target.fault(), userfile::Fault::notafile);
        EXPECT_NE(target.error().find("block device"), std::string::npos) << target.error();
    }
    const std::string fifo = box.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    userfile::Options options;
    options.readerWaitMs = 200;
    std::string error;
    userfile::Fault fault{};
    EXPECT_FALSE(userfile::writeFile(fifo, "nobody reads", options, &error, &fault));
    EXPECT_EQ(fault, userfile::Fault::noreader);
    EXPECT_NE(error.find("no reader"), std::string::npos) << error;
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(UserFile, AReaderThatGoesAwayFailsTheWriteWithoutEndingTheProcess) {
    ulvtest::Sandbox box;
    const std::string fifo = box.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);  // waits for the writer
        char buf[16];
        if (fd >= 0) {
            (void)::read(fd, buf, sizeof buf);
            ::close(fd);
        }
    });
    std::string error;
    EXPECT_FALSE(userfile::writeFile(fifo, std::string(8 << 20, 'x'), {}, &error));
    reader.join();
    EXPECT_NE(error.find("reader went away"), std::string::npos) << error;
}

TEST(UserFile, StandardOutputIsWrittenThroughItsDescriptor) {
    ulvtest::Sandbox box;
    // Into a pipe.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int status = inChild([&] {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        return userfile::writeFile("/dev/stdout", "to the pipe") ? 0 : 1;
    });
    ::close(fds[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got, "to the pipe");

    // Into a regular file the shell opened: the same file, from its start.
    const std::string file = box.path("redirected.txt");
    ASSERT_TRUE(ulvtest::writeFile(file, "a much longer old content"));
    struct stat before {};
    ::stat(file.c_str(), &before);
    const int status2 = inChild([&] {
        const int fd = ::open(file.c_str(), O_WRONLY);
        ::dup2(fd, 1);
        return userfile::writeFile("/dev/stdout", "new") ? 0 : 1;
    });
    EXPECT_EQ(status2, 0);
    struct stat after {};
    ::stat(file.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ulvtest::readFile(file), "new");
}

// In a folder the user may not write, a file the user may not write is
// refused naming the folder; one the user may write is written into (as cp
// would), keeping its inode and owner.
TEST(UserFile, AFolderTheUserMayNotWriteIsNamedInTheErrorAndItsWritableFilesAreWrittenInto) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ulvtest::Sandbox box;
    const uid_t nobody = 65534;
    const std::string folder = box.path("shared");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string closed = folder + "/doc.ano", open = folder + "/open.ano";
    ASSERT_TRUE(ulvtest::writeFile(closed, "root's"));
    ::chmod(closed.c_str(), 0644);
    ASSERT_TRUE(ulvtest::writeFile(open, "a longer old content"));
    ::chmod(open.c_str(), 0666);
    struct stat before {};
    ::stat(open.c_str(), &before);
    const std::string runtime = box.path("nobody-run");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ::chown(runtime.c_str(), nobody, nobody);
    ::chmod(box.dir().c_str(), 0755);
    ASSERT_TRUE(w32::folders::makeMachineRuntime());  // where the writer takes its turn, as at boot
    const int status = inChild(
        [&] {
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            std::string error;
            userfile::Fault fault{};
            if (userfile::writeFile(closed, "mine", {}, &error, &fault)) return 1;
            if (fault != userfile::Fault::denied) return 2;
            if (error.find("the folder " + folder + " may not be written") == std::string::npos) return 3;
            if (!userfile::writeFile(open, "mine", {}, &error, &fault)) return 4;
            return 0;
        },
        nobody);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ulvtest::readFile(closed), "root's");
    EXPECT_EQ(ulvtest::readFile(open), "mine");
    struct stat after {};
    ::stat(open.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode & 0777, 0666u);
}

TEST(UserFile, AnotherUsersLinkInAStickyFolderIsNotFollowedAndOwnersAreKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act for another user";
    ulvtest::Sandbox box;
    const uid_t nobody = 65534;
    const std::string shared = box.path("tmp");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ::chmod(shared.c_str(), 01777);
    const std::string precious = box.path("precious");
    ASSERT_TRUE(ulvtest::writeFile(precious, "root's"));
    const std::string trap = shared + "/out.tif";
    ASSERT_EQ(::symlink(precious.c_str(), trap.c_str()), 0);
    ASSERT_EQ(::lchown(trap.c_str(), nobody, nobody), 0);
    userfile::Target target(trap);
    EXPECT_FALSE(target.ok());
    EXPECT_EQ(target.fault(), userfile::Fault::denied);
    EXPECT_EQ(ulvtest::readFile(precious), "root's");

    // A file of another user that root replaces keeps its owner.
    const std::string theirs = box.path("theirs.tif");
    ASSERT_TRUE(ulvtest::writeFile(theirs, "old"));
    ::chown(theirs.c_str(), nobody, nobody);
    EXPECT_TRUE(userfile::writeFile(theirs, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nobody);
}

TEST(UserFile, AMissingFolderIsNamed) {
    ulvtest::Sandbox box;
    std::string error;
    userfile::Fault fault{};
    EXPECT_FALSE(userfile::writeFile(box.path("nowhere/out.tif"), "x", {}, &error, &fault));
    EXPECT_EQ(fault, userfile::Fault::missing);
    EXPECT_NE(error.find("the folder " + box.path("nowhere") + " is not there"), std::string::npos) << error;
}

TEST(UserFile, TheLastFailureOfTheThreadIsKeptUntilTheNextTarget) {
    ulvtest::Sandbox box;
    EXPECT_FALSE(userfile::writeFile(box.path("nowhere/out.tif"), "x"));
    EXPECT_NE(userfile::lastFailure().find("cannot write " + box.path("nowhere/out.tif")), std::string::npos)
        << userfile::lastFailure();
    std::string other;
    std::thread([&] { other = userfile::lastFailure(); }).join();
    EXPECT_EQ(other, "");
    EXPECT_TRUE(userfile::writeFile(box.path("out.tif"), "x"));
    EXPECT_EQ(userfile::lastFailure(), "");
}

TEST(UserFile, ANewFileWithoutASourceTakesTheGivenModeWithinTheUmask) {
    ulvtest::Sandbox box;
    const mode_t old = ::umask(022);
    userfile::Options options;
    options.newMode = 0600;
    EXPECT_TRUE(userfile::writeFile(box.path("private.dat"), "x", options));
    options.newMode = 0666;
    EXPECT_TRUE(userfile::writeFile(box.path("shared.dat"), "x", options));
    ::umask(old);
    EXPECT_EQ(modeOf(box.path("private.dat")), 0600u);
    EXPECT_EQ(modeOf(box.path("shared.dat")), 0644u);
}

// The work folder beside a file names its writer's process: a writer that
// locks the folder (the ini files) removes what a killed writer left there.
TEST(UserFile, TheWorkFolderBesideAFileNamesItsWriter) {
    ulvtest::Sandbox box;
    const std::string name = box.path(std::string(40, 'n') + ".ini");
    userfile::Target target(name);
    ASSERT_TRUE(target.ok()) << target.error();
    std::string folder;
    for (const auto& e : fs::directory_iterator(box.dir()))
        if (e.is_directory() && e.path().filename().string()[0] == '.') folder = e.path().string();
    const std::string expected = box.path("." + std::string(32, 'n') + "." + std::to_string(::getpid()) + ".");
    EXPECT_EQ(folder.substr(0, expected.size()), expected);
    EXPECT_EQ(folder.size(), expected.size() + 6);
    // The work file is that folder's, named through its descriptor.
    struct stat a {}, b {};
    ASSERT_EQ(::stat(target.workPath().c_str(), &a), 0);
    ASSERT_EQ(::stat((folder + "/" + std::string(40, 'n') + ".ini").c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
}

// A fixed mode (program files a spooler runs) holds for a new file, a
// replaced one and one with other names, whatever the umask.
TEST(UserFile, AFixedModeHoldsForNewReplacedAndLinkedFiles) {
    ulvtest::Sandbox box;
    const std::string fresh = box.path("new"), replaced = box.path("replaced"), linked = box.path("linked");
    ASSERT_TRUE(ulvtest::writeFile(replaced, "old"));
    ::chmod(replaced.c_str(), 0644);
    ASSERT_TRUE(ulvtest::writeFile(linked, "old"));
    ::chmod(linked.c_str(), 0666);
    ASSERT_EQ(::link(linked.c_str(), box.path("second").c_str()), 0);
    userfile::Options options;
    options.mode = 0700;
    const mode_t old = ::umask(077);
    for (const std::string& name : {fresh, replaced, linked}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(userfile::writeFile(name, "program", options));
        EXPECT_EQ(modeOf(name), 0700u);
        EXPECT_EQ(ulvtest::readFile(name), "program");
    }
    ::umask(old);
    EXPECT_EQ(ulvtest::readFile(box.path("second")), "program");
}

// A reader that opens a FIFO and never reads fails the write once it has
// taken nothing for the progress wait; a slow reader that keeps reading
// does not.
TEST(UserFile, AReaderThatDoesNotReadFailsTheWriteAndASlowOneDoesNot) {
    ulvtest::Sandbox box;
    const std::string fifo = box.path("out.tif");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int held = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held, 0);
    userfile::Options options;
    options.progressWaitMs = 300;
    const std::string content(1 << 20, 'x');
    std::string error;
    userfile::Fault fault{};
    EXPECT_FALSE(userfile::writeFile(fifo, content, options, &error, &fault));
    EXPECT_EQ(fault, userfile::Fault::noreader);
    EXPECT_NE(error.find("the reader does not read"), std::string::npos) << error;
    ::close(held);

    // 4 KiB every 100 ms: far slower than the content, never 300 ms still.
    std::string got;
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        ::fcntl(fd, F_SETPIPE_SZ, 4096);
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
            got.append(buf, static_cast<std::size_t>(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::close(fd);
    });
    const std::string slow(64 << 10, 'y');
    EXPECT_TRUE(userfile::writeFile(fifo, slow, options, &error)) << error;
    reader.join();
    EXPECT_EQ(got, slow);
}

// A file with other names on a disk that cannot take the new content twice
// (the work file beside it, then the file grown in place): the write fails
// before the file is touched, and every name keeps the old content.
TEST(UserFile, AFileWithOtherNamesOnAFullDiskKeepsItsOldContent) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount of its own";
    ulvtest::Sandbox box;
    const std::string mountPoint = box.path("small");
    const int status = inChild([&] {
        // The small disk is this child's alone, in its own mount namespace.
        ulvtest::SmallDisk disk(mountPoint, "200k");
        if (!disk.mounted()) return 77;
        const std::string file = mountPoint + "/fax.tif", second = mountPoint + "/second.tif";
        if (!ulvtest::writeFile(file, "old!") || ::link(file.c_str(), second.c_str()) != 0) return 10;
        // 50 pages: 1 for the file, 19 taken, 30 left; the work file takes 25
        // of them, the file itself would need 24 more.
        if (!ulvtest::writeFile(mountPoint + "/filler", std::string(19 * 4096, 'f'))) return 11;
        std::string error;
        userfile::Fault fault{};
        if (userfile::writeFile(file, std::string(100 << 10, 'n'), {}, &error, &fault)) return 12;
        if (fault != userfile::Fault::failed || error.find("no room") == std::string::npos) return 13;
        if (ulvtest::readFile(file) != "old!" || ulvtest::readFile(second) != "old!") return 14;
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0 || st.st_size != 4 || st.st_nlink != 2) return 15;
        // With room for both it goes through, every name seeing it.
        ::unlink((mountPoint + "/filler").c_str());
        if (!userfile::writeFile(file, std::string(100 << 10, 'n'), {}, &error)) return 16;
        return ulvtest::readFile(second) == std::string(100 << 10, 'n') ? 0 : 17;
    });
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

// Started with standard output closed, a program's /dev/stdout would name
// the first file it opened: the descriptor is /dev/null from the start, and
// the name is refused.
TEST(UserFile, StandardOutputClosedAtStartIsRefusedAndNothingElseIsWritten) {
    ulvtest::Sandbox box;
    const std::string document = box.path("doc.ano");
    ASSERT_TRUE(ulvtest::writeFile(document, "the document"));
    const std::string helper = ulvtest::helperProgram("ulvtest_writeto");
    const std::string errors = box.path("errors.txt");
    const int status = inChild([&] {
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        ::close(1);
        ::execl(helper.c_str(), helper.c_str(), "/dev/stdout", "new objects", document.c_str(), nullptr);
        return 127;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ulvtest::readFile(document), "the document");
    EXPECT_NE(ulvtest::readFile(errors).find("started without standard output"), std::string::npos)
        << ulvtest::readFile(errors);
    // With standard output open it is written as before.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int status2 = inChild([&] {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(helper.c_str(), helper.c_str(), "/dev/stdout", "new objects", document.c_str(), nullptr);
        return 127;
    });
    ::close(fds[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    EXPECT_EQ(status2, 0);
    EXPECT_EQ(got, "new objects");
}

// What takes a FIFO's name after the writer found it is never written: a
// link renamed over it (to a file of the writer's), or another FIFO with a
// reader.
TEST(UserFile, AFifoReplacedAfterItWasFoundIsNotWritten) {
    ulvtest::Sandbox box;
    const std::string fifo = box.path("out.tif"), victim = box.path("precious");
    ASSERT_TRUE(ulvtest::writeFile(victim, "mine"));
    for (const bool byLink : {true, false}) {
        SCOPED_TRACE(byLink ? "a link" : "another FIFO");
        ::unlink(fifo.c_str());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        userfile::Target target(fifo);
        ASSERT_TRUE(target.ok()) << target.error();
        ASSERT_TRUE(ulvtest::writeFile(target.workPath(), "output"));
        const std::string swap = box.path("swap");
        int reader = -1;
        if (byLink) {
            ASSERT_EQ(::symlink(victim.c_str(), swap.c_str()), 0);
        } else {
            ASSERT_EQ(::mkfifo(swap.c_str(), 0600), 0);
            reader = ::open(swap.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        }
        ASSERT_EQ(::rename(swap.c_str(), fifo.c_str()), 0);
        EXPECT_FALSE(target.commit());
        EXPECT_EQ(target.fault(), userfile::Fault::denied);
        EXPECT_NE(target.error().find(byLink ? "replaced by a link" : "replaced while waiting"), std::string::npos)
            << target.error();
        EXPECT_EQ(ulvtest::readFile(victim), "mine");
        if (reader >= 0) {
            char buf[16];
            EXPECT_LE(::read(reader, buf, sizeof buf), 0);
            ::close(reader);
        }
    }
}

// A folder of the name swapped for a link after the name was resolved: the
// file goes into the folder that was found, never where the link leads.
TEST(UserFile, AFolderSwappedForALinkAfterResolvingLeadsNowhere) {
    ulvtest::Sandbox box;
    const std::string dir = box.path("dir"), elsewhere = box.path("elsewhere");
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_TRUE(ulvtest::writeFile(dir + "/out.tif", "old"));
    ASSERT_TRUE(ulvtest::writeFile(elsewhere + "/out.tif", "theirs"));
    userfile::Target target(dir + "/out.tif");
    ASSERT_TRUE(target.ok()) << target.error();
    ASSERT_TRUE(ulvtest::writeFile(target.workPath(), "new"));
    ASSERT_EQ(::rename(dir.c_str(), box.path("moved").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), dir.c_str()), 0);
    EXPECT_TRUE(target.commit()) << target.error();
    EXPECT_EQ(ulvtest::readFile(elsewhere + "/out.tif"), "theirs");
    EXPECT_EQ(ulvtest::readFile(box.path("moved/out.tif")), "new");
}

// The work file is reached through the work folder's descriptor: a folder
// on the way renamed, and a look-alike of the work folder planted where it
// was, before the writer opens its work file, steer nothing.
TEST(UserFile, AFolderRenamedBeforeTheWorkFileIsWrittenLeadsNowhere) {
    ulvtest::Sandbox box;
    const std::string dir = box.path("dir"), elsewhere = box.path("elsewhere");
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_TRUE(ulvtest::writeFile(dir + "/out.tif", "old"));
    ASSERT_TRUE(ulvtest::writeFile(elsewhere + "/out.tif", "theirs"));
    userfile::Target target(dir + "/out.tif");
    ASSERT_TRUE(target.ok()) << target.error();
    ASSERT_EQ(::rename(dir.c_str(), box.path("moved").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    std::string workDir;
    for (const auto& e : fs::directory_iterator(box.path("moved")))
        if (e.is_directory()) workDir = e.path().filename().string();
    ASSERT_FALSE(workDir.empty());
    ASSERT_EQ(::mkdir((dir + "/" + workDir).c_str(), 0755), 0);
    ASSERT_EQ(::symlink((elsewhere + "/out.tif").c_str(), (dir + "/" + workDir + "/out.tif").c_str()), 0);
    ASSERT_TRUE(ulvtest::writeFile(target.workPath(), "new"));
    EXPECT_TRUE(target.commit()) << target.error();
    EXPECT_EQ(ulvtest::readFile(elsewhere + "/out.tif"), "theirs");
    EXPECT_EQ(ulvtest::readFile(box.path("moved/out.tif")), "new");
    EXPECT_FALSE(fs::exists(dir + "/out.tif"));
}

// A terminal is written as a device, by its name and as standard output,
// with the bound on progress in place.
TEST(UserFile, ATerminalIsWrittenByItsNameAndAsStandardOutput) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal here";
    const std::string slave = ::ptsname(master);
    const int keep = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);  // holds the terminal up
    ASSERT_GE(keep, 0);
    auto drain = [&] {
        std::string got;
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            char buf[256];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
            if (got.find("end") != std::string::npos) break;
        }
        return got;
    };
    std::string error;
    EXPECT_TRUE(userfile::writeFile(slave, "by name end", {}, &error)) << error;
    EXPECT_NE(drain().find("by name end"), std::string::npos);
    const int status = inChild([&] {
        ::dup2(keep, 1);
        return userfile::writeFile("/dev/stdout", "as output end") ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(drain().find("as output end"), std::string::npos);
    ::close(keep);
    ::close(master);
}

// An attribute the writer may read but not set on a new file (security.*
// needs an administrator): the file is written into instead, keeping it; a
// file the writer may not write into is then refused, never replaced by one
// without it.
TEST(UserFile, AnAttributeANewFileCannotCarryIsKeptByWritingIntoTheFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ulvtest::Sandbox box;
    const uid_t nobody = 65534;
    ::chmod(box.dir().c_str(), 0755);
    const std::string folder = box.path("theirs"), runtime = box.path("nobody-run");
    for (const std::string& d : {folder, runtime}) {
        ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
        ::chown(d.c_str(), nobody, nobody);
    }
    ::chmod(folder.c_str(), 0755);
    const std::string mine = folder + "/mine.ano", roots = folder + "/roots.ano";
    ASSERT_TRUE(ulvtest::writeFile(mine, "old"));
    ::chown(mine.c_str(), nobody, nobody);
    ASSERT_TRUE(ulvtest::writeFile(roots, "old"));
    ::chmod(roots.c_str(), 0644);
    for (const std::string& f : {mine, roots})
        if (::setxattr(f.c_str(), "security.ulvtest", "label", 5, 0) != 0) GTEST_SKIP() << "no security attributes here";
    struct stat before {};
    ::stat(mine.c_str(), &before);
    ASSERT_TRUE(w32::folders::makeMachineRuntime());  // where the writer takes its turn, as at boot
    const int status = inChild(
        [&] {
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            std::string error;
            userfile::Fault fault{};
            if (!userfile::writeFile(mine, "new", {}, &error)) return 1;
            if (userfile::writeFile(roots, "new", {}, &error, &fault)) return 2;
            if (fault != userfile::Fault::denied || error.find("cannot be kept") == std::string::npos) return 3;
            return 0;
        },
        nobody);
    EXPECT_EQ(status, 0);
    struct stat after {};
    ::stat(mine.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ulvtest::readFile(mine), "new");
    EXPECT_EQ(ulvtest::readFile(roots), "old");
    char value[16] = {};
    for (const std::string& f : {mine, roots}) EXPECT_EQ(::getxattr(f.c_str(), "security.ulvtest", value, sizeof value), 5);
}

namespace {

// A file's access list as text; "" when it has only its mode.
std::string aclText(const std::string& path) {
    if (::acl_extended_file(path.c_str()) <= 0) return "";
    acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    char* text = acl ? ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE) : nullptr;
    const std::string got = text ? text : "?";
    if (text) ::acl_free(text);
    if (acl) ::acl_free(acl);
    return got;
}

bool setAcl(const std::string& path, acl_type_t type, const char* text) {
    acl_t acl = ::acl_from_text(text);
    const bool good = acl && ::acl_set_file(path.c_str(), type, acl) == 0;
    if (acl) ::acl_free(acl);
    return good;
}

}  // namespace

// In a folder with a default access list a new file gets what cp gives a
// file there (the list cut to the mode, the umask not applied), and a file
// without a list of its own, replaced, stays without one as cp leaves it.
TEST(UserFile, AFoldersDefaultAccessListGivesWhatCpGives) {
    const char* defaults[] = {
        "u::rwx,u:65534:r--,g::r-x,m::rwx,o::---",  // a named reader, others nothing
        "u::rwx,g::r-x,g:65534:rw-,m::rwx,o::r-x",  // a team that writes
    };
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        for (const char* defaultAcl : defaults) {
            ulvtest::Sandbox box;
            SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask << ", default " << defaultAcl);
            const std::string folder = box.path("team"), source = box.path("source.tif");
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            ASSERT_TRUE(ulvtest::writeFile(source, "src"));
            ::chmod(source.c_str(), 0664);
            if (!setAcl(folder, ACL_TYPE_DEFAULT, defaultAcl)) GTEST_SKIP() << "no access lists here";
            for (const char* plain : {"plain.tif", "plain-cp.tif"}) {
                ASSERT_TRUE(ulvtest::writeFile(folder + "/" + plain, "old"));
                ASSERT_TRUE(setAcl(folder + "/" + plain, ACL_TYPE_ACCESS, "u::rw-,g::r--,o::---"));
            }
            const mode_t old = ::umask(mask);
            userfile::Options options;
            options.source = source;
            std::string error;
            EXPECT_TRUE(userfile::writeFile(folder + "/new.tif", "x", options, &error)) << error;
            EXPECT_TRUE(userfile::writeFile(folder + "/plain.tif", "x", options, &error)) << error;
            const std::string cp = "cp '" + source + "' '" + folder + "/new-cp.tif' && cp '" + source + "' '" +
                                   folder + "/plain-cp.tif'";
            const int status = std::system(cp.c_str());
            ::umask(old);
            ASSERT_EQ(status, 0);
            EXPECT_EQ(aclText(folder + "/new.tif"), aclText(folder + "/new-cp.tif"));
            EXPECT_EQ(modeOf(folder + "/new.tif"), modeOf(folder + "/new-cp.tif"));
            EXPECT_EQ(aclText(folder + "/plain.tif"), "");
            EXPECT_EQ(modeOf(folder + "/plain.tif"), modeOf(folder + "/plain-cp.tif"));
        }
    }
}

// A replaced file loses its set-user-ID and set-group-ID bits and its file
// capabilities, as a write onto it (cp) takes them off.
TEST(UserFile, AReplacedProgramLosesItsPrivileges) {
    ulvtest::Sandbox box;
    const std::string program = box.path("tool");
    ASSERT_TRUE(ulvtest::writeFile(program, "old"));
    ::chmod(program.c_str(), 06755);
    // A capability set (version 2: cap_net_raw permitted and effective).
    const unsigned char caps[20] = {1, 0, 0, 2, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const bool withCaps = ::setxattr(program.c_str(), "security.capability", caps, sizeof caps, 0) == 0;
    ::chmod(program.c_str(), 06755);  // a capability set takes the set-id bits off
    ASSERT_EQ(modeOf(program), 06755u);
    std::string error;
    EXPECT_TRUE(userfile::writeFile(program, "new", {}, &error)) << error;
    EXPECT_EQ(modeOf(program), 0755u);
    if (withCaps) {
        EXPECT_LT(::getxattr(program.c_str(), "security.capability", nullptr, 0), 0);
    }
}

// A sparse file with other names (its holes take room only when written)
// on a disk with room for the work file but not for the holes filled: the
// write fails before anything is overwritten, saying the disk is full; a
// writer that fills the disk itself is told so too.
TEST(UserFile, ASparseFileWithOtherNamesOnAFullDiskKeepsItsOldContent) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount of its own";
    ulvtest::Sandbox box;
    const std::string mountPoint = box.path("small");
    const int status = inChild([&] {
        ulvtest::SmallDisk disk(mountPoint, "600k");
        if (!disk.mounted()) return 77;
        const std::string file = mountPoint + "/fax.tif", second = mountPoint + "/second.tif";
        // 4 MB long, 64 KB of text at its start, the rest a hole.
        const std::string text(64 << 10, 't');
        if (!ulvtest::writeFile(file, text) || ::truncate(file.c_str(), 4 << 20) != 0 ||
            ::link(file.c_str(), second.c_str()) != 0)
            return 10;
        // 150 pages: 16 for the text, 30 taken by a filler; the work file
        // takes 64 of the 104 left, filling the holes it covers would need
        // 48 more.
        if (!ulvtest::writeFile(mountPoint + "/filler", std::string(30 * 4096, 'f'))) return 11;
        std::string error;
        userfile::Fault fault{};
        const std::string content(256 << 10, 'n');
        if (userfile::writeFile(file, content, {}, &error, &fault)) return 12;
        if (fault != userfile::Fault::failed || error.find("No space left on device") == std::string::npos) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 13;
        }
        std::string expected = text;
        expected.resize(4 << 20, '\0');
        if (ulvtest::readFile(file) != expected || ulvtest::readFile(second) != expected) return 14;
        // A writer whose own writes into the work file fill the disk: the
        // Target says why, and so does the last failure once it is dropped.
        {
            userfile::Target target(mountPoint + "/page.png");
            if (!target.ok()) return 15;
            FILE* work = std::fopen(target.workPath().c_str(), "w");
            const std::string block(4096, 'p');
            while (work && std::fwrite(block.data(), 1, block.size(), work) == block.size() && std::fflush(work) == 0) {
            }
            if (work) std::fclose(work);
            if (target.workFault() != "No space left on device") return 16;
        }
        if (userfile::lastFailure() != "cannot write " + mountPoint + "/page.png: No space left on device") return 17;
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "no private mount namespace (or tmpfs mount) here";
    EXPECT_EQ(status, 0);
}

// A fixed mode onto another user's file that can only be written into (its
// folder may not be written): refused before anything is written.
TEST(UserFile, AFixedModeOntoAnotherUsersFileThatCannotBecomeTheWritersIsRefusedUnwritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ulvtest::Sandbox box;
    const uid_t nobody = 65534;
    ::chmod(box.dir().c_str(), 0755);
    const std::string folder = box.path("closed"), runtime = box.path("nobody-run");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ::chown(runtime.c_str(), nobody, nobody);
    const std::string file = folder + "/props.out";
    ASSERT_TRUE(ulvtest::writeFile(file, "root's"));
    ::chmod(file.c_str(), 0666);
    const int status = inChild(
        [&] {
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            userfile::Options options;
            options.mode = 0600;
            std::string error;
            userfile::Fault fault{};
            if (userfile::writeFile(file, "SECRET=x\n", options, &error, &fault)) return 1;
            if (fault != userfile::Fault::denied) return 2;
            if (error.find("cannot become yours") == std::string::npos ||
                error.find("nothing was written") == std::string::npos) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 3;
            }
            return 0;
        },
        nobody);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ulvtest::readFile(file), "root's");
    EXPECT_EQ(modeOf(file), 0666u);
}

// The work folders of killed writers in the private temporary folder (a
// stream's content is built there) are cleared by the next writer, with the
// work folder of a writer they called inside (links in them removed, not
// followed); a live writer's is kept, and so is a folder inside a dead one
// that is not the writer's own.
TEST(UserFile, KilledWritersWorkFoldersInThePrivateTemporaryFolderAreCleared) {
    ulvtest::Sandbox box;
    const std::string temp = folders::userTemp();
    ASSERT_FALSE(temp.empty());
    const pid_t gone = goneProcess();
    const std::string dead = temp + "/write." + std::to_string(gone) + ".Kil9ed";
    const std::string live = temp + "/write." + std::to_string(::getppid()) + ".Alive1";
    for (const std::string& d : {dead, live}) {
        ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
        ASSERT_TRUE(ulvtest::writeFile(d + "/out.tif", "half a page"));
    }
    // What a killed burn leaves: the fax writer's own work folder beside the
    // work file, holding the half-built fax; and links out of it.
    const std::string inner = dead + "/.out.tif." + std::to_string(gone) + ".Inn3r1";
    ASSERT_EQ(::mkdir(inner.c_str(), 0700), 0);
    ASSERT_TRUE(ulvtest::writeFile(inner + "/out.tif", "half a fax"));
    ASSERT_TRUE(ulvtest::writeFile(box.path("kept/file"), "kept"));
    ASSERT_EQ(::symlink(box.path("kept").c_str(), (inner + "/to-folder").c_str()), 0);
    ASSERT_EQ(::symlink(box.path("kept/file").c_str(), (dead + "/to-file").c_str()), 0);
    // A folder of another user's inside a dead one is not the writer's to
    // clear: it stays, and the dead folder with it.
    const std::string holding = temp + "/write." + std::to_string(gone) + ".Other1", foreign = holding + "/theirs";
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mkdir(holding.c_str(), 0700), 0);
        ASSERT_TRUE(ulvtest::writeFile(foreign + "/file", "theirs"));
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }
    const std::string fifo = box.path("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string error;
    EXPECT_TRUE(userfile::writeFile(fifo, "page", {}, &error)) << error;
    ::close(reader);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_EQ(ulvtest::readFile(box.path("kept/file")), "kept");
    if (root) EXPECT_EQ(ulvtest::readFile(foreign + "/file"), "theirs");
    for (const auto& e : fs::directory_iterator(temp))
        EXPECT_NE(e.path().filename().string().rfind("write." + std::to_string(::getpid()) + ".", 0), 0u)
            << "the writer's own work folder is left: " << e.path();
}

// Without /proc the work file beside the target cannot be named safely:
// the message names the user's file and why, and nothing is written.
TEST(UserFile, WithoutProcTheMessageNamesTheFileAndTheCause) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount of its own";
    ulvtest::Sandbox box;
    const std::string name = box.path("new.tif");
    const int status = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        if (::mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") != 0) return 77;
        std::string error;
        if (userfile::writeFile(name, "x", {}, &error)) return 1;
        if (error.rfind("cannot write " + name + ": ", 0) != 0 || error.find("/proc") == std::string::npos ||
            error.find("/proc/self/fd") != std::string::npos) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(name));
    for (const auto& e : fs::directory_iterator(box.dir()))
        if (e.path().filename().string()[0] == '.') ADD_FAILURE() << "work folder left: " << e.path();
}

// Two writers of one user at once onto a file with other names take turns:
// the second does not write while the first is stopped half way, and the
// file ends with one whole content under every name.
TEST(UserFile, TwoWritersIntoAFileWithOtherNamesTakeTurns) {
    ulvtest::Sandbox box;
    const std::string file = box.path("fax.tif"), second = box.path("second.tif");
    ASSERT_TRUE(ulvtest::writeFile(file, "old"));
    ASSERT_EQ(::link(file.c_str(), second.c_str()), 0);
    const std::string a(8 << 20, 'a'), b(512 << 10, 'b');
    // Each writer builds its content, says so, and puts it in place when its
    // start pipe is closed.
    auto start = [&](const std::string& content, int& go, int other) {
        int ready[2], start[2];
        if (::pipe(ready) != 0 || ::pipe(start) != 0) return pid_t(-1);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(start[1]);
            if (other >= 0) ::close(other);  // the other writer's start
            userfile::Target target(file);
            if (!target.ok() || !ulvtest::writeFile(target.workPath(), content)) ::_exit(2);
            ::close(ready[1]);
            char c;
            if (::read(start[0], &c, 1) != 0) ::_exit(3);
            ::_exit(target.commit() ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(start[0]);
        char c;
        (void)!::read(ready[0], &c, 1);  // the end closed: built
        ::close(ready[0]);
        go = start[1];
        return pid;
    };
    int go1 = -1, go2 = -1;
    const pid_t first = start(a, go1, -1);
    const pid_t next = start(b, go2, go1);
    ASSERT_GT(first, 0);
    ASSERT_GT(next, 0);
    // The first is stopped once its content has begun to go in.
    ::close(go1);
    const int probe = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    for (char c = 0; c != 'a';)
        if (::pread(probe, &c, 1, 0) != 1) c = 0;
    ::kill(first, SIGSTOP);
    ::close(probe);
    int status1 = 0;
    ::waitpid(first, &status1, WUNTRACED);
    // Stopped half way, unless it was done before (a busy machine): then
    // there is nothing to wait for.
    const bool halfWay = WIFSTOPPED(status1);
    // The second, let go, either ends (writing meanwhile) or waits for its
    // turn on a lock file.
    ::close(go2);
    bool ended = false, waits = false;
    int status = 0;
    while (!ended && !waits) {
        ended = ::waitpid(next, &status, WNOHANG) == next;
        const std::string fds = "/proc/" + std::to_string(next) + "/fd";
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fds, ec)) {
            const std::string to = fs::read_symlink(e.path(), ec).string();
            if (to.find("/into.") != std::string::npos && to.ends_with(".lock")) waits = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(first, SIGCONT);
    if (halfWay) {
        EXPECT_FALSE(ended) << "the second writer wrote while the first was half way";
        ::waitpid(first, &status1, 0);
    }
    if (!ended) ::waitpid(next, &status, 0);
    EXPECT_TRUE(WIFEXITED(status1) && WEXITSTATUS(status1) == 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string got = ulvtest::readFile(second);
    EXPECT_TRUE(got == a || got == b) << "a mix of both: " << got.size() << " bytes";
    // Their turns over, no lock file of them is left.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folders::userTemp(), ec))
        if (e.path().filename().string().starts_with("into.")) ADD_FAILURE() << "lock file left: " << e.path();
}

// What is mounted in a killed writer's work folder, or on it, is not the
// writer's work: its next writer leaves it whole, a bind mount of a folder
// of the same file system as much as another file system.
TEST(UserFile, MountsInAndOnKilledWritersWorkFoldersAreLeftWhole) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for mounts of its own";
    ulvtest::Sandbox box;
    const std::string temp = folders::userTemp();
    ASSERT_FALSE(temp.empty());
    const pid_t gone = goneProcess();
    const std::string dead = temp + "/write." + std::to_string(gone) + ".Kil9ed";
    const std::string mounted = temp + "/write." + std::to_string(gone) + ".Mount1";
    for (const std::string& d : {dead, dead + "/bound", dead + "/tmpfs", mounted}) ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"a folder bound inside", box.path("inside/file")},
        {"a folder bound on the work folder", box.path("on/file")},
        {"a tmpfs inside", dead + "/tmpfs/file"},
    };
    ASSERT_TRUE(ulvtest::writeFile(cases[0].file, "kept"));
    ASSERT_TRUE(ulvtest::writeFile(cases[1].file, "kept"));
    const std::string fifo = box.path("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int status = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        if (::mount(box.path("inside").c_str(), (dead + "/bound").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(box.path("on").c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount("tmpfs", (dead + "/tmpfs").c_str(), "tmpfs", 0, "size=64k") != 0)
            return 77;
        if (!ulvtest::writeFile(dead + "/tmpfs/file", "kept")) return 3;
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        std::string error;
        const bool written = userfile::writeFile(fifo, "page", {}, &error);
        ::close(reader);
        if (!written) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        int lost = 0;
        for (const auto& c : cases)
            if (ulvtest::readFile(c.file) != "kept") {
                std::fprintf(stderr, "emptied: %s\n", c.what);
                ++lost;
            }
        return lost ? 2 : 0;
    });
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}
