// Every writer of the annotation programs onto every kind of target: the
// saves, burns, renders and templates of bxannotate and the layer's save and
// burn, each onto an absent name, a file, a link, a dangling link, a hard
// link, a private device node, a FIFO with a reader, a socket and a folder;
// the document's own files refused by any name; new files' modes within the
// umask; a folder the user may not write named in the message.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cvrbytes.h"
#include "faxfiles.h"
#include "sandbox.h"
#include "targetrig.h"
#include "ulvimaging/imaging.h"
#include "vad32qq.h"
#include "w32/file.h"
#include "w32/folders.h"

using ulvtest::TargetKind;
using ulvtest::TargetRig;

namespace {

struct Outcome {
    int status = -1;
    std::string said;  // stdout and stderr
};

// bxannotate with args, as uid when given; ended after a minute.
Outcome bxannotate(const std::vector<std::string>& args, uid_t uid = static_cast<uid_t>(-1)) {
    const std::string tool = std::string(ULV_PROGRAM_DIR) + "/bxannotate";
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        if (uid != static_cast<uid_t>(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(99);
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(tool.c_str(), argv.data());
        ::_exit(98);
    }
    ::close(fds[1]);
    Outcome r;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        r.said.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

int modeof(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A one-page fine fax, the stamp image seal.png, and doc.ano over the fax
// with a rectangle and the stamp, both images linked.
struct Document {
    std::string dir, fax, seal, doc;
    explicit Document(const std::string& folder)
        : dir(folder), fax(folder + "/fax.tif"), seal(folder + "/seal.png"), doc(folder + "/doc.ano") {}
    ::testing::AssertionResult make() {
        std::vector<faxtest::Page> pages(1);
        pages[0].width = 1728;
        pages[0].height = 200;
        pages[0].yres = 196;
        pages[0].lines.assign(200, faxtest::blackruns({{0, 300}}));
        if (!faxtest::writewithlibtiff(fax, pages)) return ::testing::AssertionFailure() << "no fax";
        QImage stamp(40, 40, QImage::Format_Mono);
        stamp.fill(0);
        if (!stamp.save(QString::fromStdString(seal), "PNG")) return ::testing::AssertionFailure() << "no stamp";
        const std::string script = dir + "/objects.txt";
        ulvtest::writeFile(script, "rect 10 10 200 100\nstamp 300 20 400 80 ref=" + seal + "\n");
        const Outcome r = bxannotate({"save", fax, doc, "--objects", script, "--flags", "0x11"});
        if (r.status != 0) return ::testing::AssertionFailure() << "no doc.ano: " << r.said;
        return ::testing::AssertionSuccess();
    }
};

// A writer of bxannotate: its arguments for a target, whether its output is
// a TIFF (read back with libtiff), and whether it is the same byte for byte
// each time (a PDF carries the time it was made: its start is compared).
struct Writer {
    const char* name;
    std::vector<std::string> (*args)(const Document&, const std::string& out);
    bool tiff;
    bool exact = true;
};

bool sameOutput(const Writer& w, const std::string& got, const std::string& expected) {
    return w.exact ? got == expected : got.rfind("%PDF-", 0) == 0 && expected.rfind("%PDF-", 0) == 0;
}

const std::string kTemplate = cvrtest::header(0x1003, 1) +
                              cvrtest::record(1, 5, 10, 20, 100, 50, 0, 0, 1, std::string("Frame\0", 6),
                                              cvrtest::lineblock(2, 0, 0x00FFFFFF), "");

const Writer kWriters[] = {
    {"save", [](const Document& d, const std::string& out) { return std::vector<std::string>{"save", d.doc, out}; },
     false},
    {"burn", [](const Document& d, const std::string& out) { return std::vector<std::string>{"burn", d.doc, out}; },
     true},
    {"render",
     [](const Document& d, const std::string& out) { return std::vector<std::string>{"render", d.doc, "-o", out}; },
     false},
    {"cvr",
     [](const Document& d, const std::string& out) {
         ulvtest::writeFile(d.dir + "/in.cvr", kTemplate);
         return std::vector<std::string>{"cvr", d.dir + "/in.cvr", out};
     },
     false},
    {"print",
     [](const Document& d, const std::string& out) { return std::vector<std::string>{"print", d.fax, "-o", out}; },
     false, false},
};

}  // namespace

// Each writer onto each kind: a file kind holds the bytes the writer makes
// for a plain new file (a TIFF libtiff reads), through its link or under
// every name; a device stays a device, a FIFO's reader gets the bytes, so
// does standard output; a socket or a folder is refused with a message
// naming it and stays.
TEST(SaveTargets, EveryWriterTreatsEveryKindOfTargetByWhatItIs) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        ulvtest::Sandbox box;
        Document d(box.dir());
        ASSERT_TRUE(d.make());
        const std::string plain = box.path("plain.out");
        const Outcome reference = bxannotate(w.args(d, plain));
        ASSERT_EQ(reference.status, 0) << reference.said;
        const std::string expected = ulvtest::readFile(plain);
        ASSERT_FALSE(expected.empty());
        for (TargetKind kind : ulvtest::allTargetKinds()) {
            SCOPED_TRACE(ulvtest::targetKindName(kind));
            const std::string folder = box.path(std::string("k-") + ulvtest::targetKindName(kind));
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            TargetRig rig(folder, kind, "out.file");
            if (!rig.available()) continue;
            const Outcome r = bxannotate(w.args(d, rig.name()));
            if (kind == TargetKind::fifo || rig.holdsContent()) EXPECT_TRUE(sameOutput(w, rig.received(), expected));
            EXPECT_TRUE(rig.check(r.status == 0)) << r.said;
            if (rig.refused()) {
                EXPECT_EQ(r.status, 1);
                EXPECT_NE(r.said.find("cannot write " + rig.name()), std::string::npos) << r.said;
                EXPECT_NE(r.said.find(rig.reason()), std::string::npos) << r.said;
            }
            if (w.tiff && rig.holdsContent()) EXPECT_EQ(faxtest::readwithlibtiff(rig.file()).size(), 1u);
        }
        // Standard output (here a pipe) is written through its descriptor.
        const Outcome out = bxannotate(w.args(d, "/dev/stdout"));
        EXPECT_EQ(out.status, 0);
        EXPECT_TRUE(sameOutput(w, out.said, expected)) << "not the output alone on standard output";
        EXPECT_TRUE(sameOutput(w, ulvtest::readFile(plain), expected));
    }
}

// The layer's save and burn in the process, on the same table: results 0
// where the kind is written, else -1 (last error -5) and 3.
TEST(SaveTargets, TheLayersSaveAndBurnTreatEveryKindByWhatItIs) {
    ulvtest::Sandbox box;
    Document d(box.dir());
    ASSERT_TRUE(d.make());
    char name[QQ_NAME_BUFFER] = {};
    std::strcpy(name, d.doc.c_str());
    const std::int16_t h = qq_AnnOpenFile(0, name, 1, 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(qq_AnnSaveImageEx(h, box.path("plain.ano").c_str(), 0x11, 0), 0);
    ASSERT_EQ(qq_AnnMergeFile(h, box.path("plain.tif").c_str(), 0, 0, 0x7FFF, 0, 0, 0, 0, 0, 0), 0);
    const std::string ano = ulvtest::readFile(box.path("plain.ano")), tif = ulvtest::readFile(box.path("plain.tif"));
    for (bool burn : {false, true}) {
        SCOPED_TRACE(burn ? "burn" : "save");
        for (TargetKind kind : ulvtest::allTargetKinds()) {
            SCOPED_TRACE(ulvtest::targetKindName(kind));
            const std::string folder = box.path(std::string(burn ? "b-" : "s-") + ulvtest::targetKindName(kind));
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            TargetRig rig(folder, kind, "out.file");
            if (!rig.available()) continue;
            const std::int16_t r = burn ? qq_AnnMergeFile(h, rig.name().c_str(), 0, 0, 0x7FFF, 0, 0, 0, 0, 0, 0)
                                        : qq_AnnSaveImageEx(h, rig.name().c_str(), 0x11, 0);
            if (kind == TargetKind::fifo || rig.holdsContent()) EXPECT_TRUE(rig.received() == (burn ? tif : ano));
            EXPECT_TRUE(rig.check(r == 0));
            if (rig.refused()) {
                EXPECT_EQ(r, burn ? 3 : -1);
                if (!burn) EXPECT_EQ(qq_GetLastError(), -5);
            }
        }
    }
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
}

// A burn or render onto one of the document's own files, by any name (a
// link, a hard link, another spelling), fails with a message and leaves
// every file as it was; the layer answers 3 with last error -23.
TEST(SaveTargets, TheDocumentsOwnFilesAreRefusedByEveryWriter) {
    ulvtest::Sandbox box;
    Document d(box.dir());
    ASSERT_TRUE(d.make());
    ASSERT_EQ(::symlink(d.doc.c_str(), box.path("current.ano").c_str()), 0);
    ASSERT_EQ(::link(d.fax.c_str(), box.path("other-name.tif").c_str()), 0);
    const std::vector<std::string> files = {d.doc, d.fax, d.seal};
    std::vector<std::string> before;
    for (const std::string& f : files) before.push_back(ulvtest::readFile(f));
    const struct {
        std::vector<std::string> args;
        const char* said;
    } rows[] = {
        {{"burn", d.doc, d.doc}, "own files"},
        {{"burn", d.doc, d.seal}, "own files"},
        {{"burn", d.fax, d.fax}, "own files"},
        {{"burn", d.doc, box.path("current.ano")}, "own files"},
        {{"burn", d.doc, box.path("other-name.tif")}, "own files"},
        {{"burn", d.doc, box.path("./pages/../fax.tif")}, "own files"},
        {{"burn", d.doc, d.doc, "--per-page"}, "own files"},
        {{"render", d.doc, "-o", d.fax}, "own files"},
        {{"render", d.fax, "-o", box.path("other-name.tif")}, "own files"},
        {{"render", d.doc, "-o", d.seal}, "own files"},
        {{"render", d.doc, "-o", d.seal, "--objects", box.path("more.txt")}, "own files"},
        {{"print", d.fax, "-o", box.path("other-name.tif")}, "own files"},
        {{"save", d.doc, box.path("other-name.tif")}, "own images"},
    };
    ::mkdir(box.path("pages").c_str(), 0755);
    ulvtest::writeFile(box.path("more.txt"), "rect 20 20 60 60\n");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.args[1] + " " + row.args.back());
        const Outcome r = bxannotate(row.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.said.find(row.said), std::string::npos) << r.said;
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_TRUE(ulvtest::readFile(files[i]) == before[i]) << files[i];
    }
    struct stat st {};
    ASSERT_EQ(::lstat(box.path("current.ano").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    char name[QQ_NAME_BUFFER] = {};
    std::strcpy(name, d.doc.c_str());
    const std::int16_t h = qq_AnnOpenFile(0, name, 1, 1);
    ASSERT_GE(h, 0);
    for (const std::string& own : {d.doc, d.fax, d.seal, box.path("current.ano")}) {
        SCOPED_TRACE(own);
        EXPECT_EQ(qq_AnnMergeFile(h, own.c_str(), 0, 0, 0x7FFF, 0, 0, 0, 0, 0, 0), 3);
        EXPECT_EQ(qq_GetLastError(), -23);
    }
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(ulvtest::readFile(files[i]) == before[i]) << files[i];
}

// A name with bytes that are not UTF-8 (under a folder of such a name too)
// is written as given, byte for byte, by every writer; nothing else is
// left in the folder.
TEST(SaveTargets, NamesThatAreNotUtf8AreWrittenAsGiven) {
    ulvtest::Sandbox box;
    Document d(box.dir());
    ASSERT_TRUE(d.make());
    const std::string folder = box.path("f\xE9");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const std::string out = folder + "/" + w.name + "\xFF\xFE.out";
        const Outcome r = bxannotate(w.args(d, out));
        EXPECT_EQ(r.status, 0) << r.said;
        EXPECT_FALSE(ulvtest::readFile(out).empty());
    }
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (const Writer& w : kWriters) expected.push_back(std::string(w.name) + "\xFF\xFE.out");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ulvtest::readFile(folder + "/render\xFF\xFE.out").substr(1, 3), "PNG");
    EXPECT_EQ(ulvtest::readFile(folder + "/print\xFF\xFE.out").substr(0, 5), "%PDF-");
}

// New files take their source's mode within the umask: a save (and the side
// files it takes out of an embedding file), a burn and a render.
TEST(SaveTargets, NewFilesTakeTheirSourcesModeWithinTheUmask) {
    const struct {
        mode_t umask, source, expected;
    } rows[] = {{077, 0640, 0600}, {022, 0666, 0644}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << row.umask << ", source " << row.source);
        ulvtest::Sandbox box;
        Document d(box.dir());
        ASSERT_TRUE(d.make());
        ASSERT_EQ(bxannotate({"save", d.doc, box.path("embedded.ano"), "--flags", "0x22"}).status, 0);
        for (const std::string& f : {d.doc, box.path("embedded.ano")}) ::chmod(f.c_str(), row.source);
        ::mkdir(box.path("out").c_str(), 0755);
        const mode_t old = ::umask(row.umask);
        const Outcome runs[] = {
            bxannotate({"save", d.doc, box.path("out/saved.ano")}),
            bxannotate({"burn", d.doc, box.path("out/burnt.tif")}),
            bxannotate({"render", d.doc, "-o", box.path("out/drawn.png")}),
            bxannotate({"save", box.path("embedded.ano"), box.path("out/linked.ano"), "--flags", "0x11"}),
        };
        ::umask(old);
        for (const Outcome& r : runs) EXPECT_EQ(r.status, 0) << r.said;
        int sides = 0;
        for (const auto& name : {"saved.ano", "burnt.tif", "drawn.png", "linked.ano"})
            EXPECT_EQ(modeof(box.path("out/") + name), static_cast<int>(row.expected)) << name;
        DIR* dir = ::opendir(box.path("out").c_str());
        ASSERT_TRUE(dir);
        while (const dirent* e = ::readdir(dir)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && (n.compare(n.size() - 4, 4, ".FAX") == 0 || n.compare(n.size() - 4, 4, ".STP") == 0)) {
                ++sides;
                EXPECT_EQ(modeof(box.path("out/") + n), static_cast<int>(row.expected)) << n;
            }
        }
        ::closedir(dir);
        EXPECT_EQ(sides, 2) << "a side file for the fax and one for the stamp";
    }
}

// A user who may write the file but not its folder gets the file written
// into (as cp would); a file to be made there is refused naming the folder,
// and nothing is made.
TEST(SaveTargets, AFolderTheUserMayNotWriteIsNamedAndItsWritableFilesAreWrittenInto) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const uid_t nobody = 65534;
    ulvtest::Sandbox box;
    ::chmod(box.dir().c_str(), 0755);
    Document d(box.path("shared"));
    ASSERT_EQ(::mkdir(d.dir.c_str(), 0755), 0);
    ASSERT_TRUE(d.make());
    for (const std::string& f : {d.doc, d.fax, d.seal}) ::chown(f.c_str(), nobody, nobody);
    const std::string out = d.dir + "/out.tif";
    ASSERT_TRUE(ulvtest::writeFile(out, "theirs"));
    ::chown(out.c_str(), nobody, nobody);
    const std::string doc = ulvtest::readFile(d.doc);
    // The other user's own runtime folder.
    const std::string run = box.path("run-nobody");
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    ::chown(run.c_str(), nobody, nobody);
    box.setEnv("XDG_RUNTIME_DIR", run);
    ASSERT_TRUE(w32::folders::makeMachineRuntime());  // where the writer takes its turn, as at boot
    const std::string objects = box.path("more.txt");
    ASSERT_TRUE(ulvtest::writeFile(objects, "circle 20 20 80 80\n"));
    const struct {
        std::vector<std::string> args;
        std::string said;
    } rows[] = {
        {{"burn", d.doc, out}, ""},
        {{"render", d.doc, "-o", out}, ""},
        {{"save", d.doc, d.doc, "--objects", objects}, ""},
        {{"burn", d.doc, d.dir + "/new.tif"}, "the folder " + d.dir + " may not be written"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.args.back());
        const Outcome r = bxannotate(row.args, nobody);
        EXPECT_EQ(r.status, row.said.empty() ? 0 : 1) << r.said;
        if (!row.said.empty()) EXPECT_NE(r.said.find(row.said), std::string::npos) << r.said;
    }
    EXPECT_FALSE(ulvtest::readFile(d.doc) == doc);
    EXPECT_NE(ulvtest::readFile(out), "theirs");
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_NE(::access((d.dir + "/new.tif").c_str(), F_OK), 0);
}

// A save in place through a link or under another name of the file: the
// file the link names takes the save and the link stays; every name of a
// hard-linked file sees it.
TEST(SaveTargets, ASaveInPlaceKeepsLinksAndNames) {
    ulvtest::Sandbox box;
    Document d(box.dir());
    ASSERT_TRUE(d.make());
    const std::string objects = box.path("more.txt");
    ASSERT_TRUE(ulvtest::writeFile(objects, "circle 20 20 80 80\n"));
    ASSERT_EQ(::mkdir(box.path("shared").c_str(), 0755), 0);
    const std::string shared = box.path("shared/x.ano"), current = box.path("current.ano");
    ASSERT_EQ(::rename(d.doc.c_str(), shared.c_str()), 0);
    ASSERT_EQ(::symlink("shared/x.ano", current.c_str()), 0);
    const std::string other = box.path("other.ano");
    ASSERT_EQ(::link(shared.c_str(), other.c_str()), 0);
    for (const auto& [from, to] : {std::pair{current, current}, std::pair{shared, other}}) {
        SCOPED_TRACE(from + " -> " + to);
        const Outcome r = bxannotate({"save", from, to, "--objects", objects});
        EXPECT_EQ(r.status, 0) << r.said;
        struct stat link {}, a {}, b {};
        ASSERT_EQ(::lstat(current.c_str(), &link), 0);
        EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced";
        ASSERT_EQ(::stat(shared.c_str(), &a), 0);
        ASSERT_EQ(::stat(other.c_str(), &b), 0);
        EXPECT_EQ(a.st_ino, b.st_ino) << "the names are no longer one file";
    }
    // Both saves reached the file: two circles besides the rectangle and the stamp.
    const Outcome listed = bxannotate({"list", other});
    EXPECT_EQ(listed.status, 0);
    std::size_t circles = 0;
    for (std::size_t at = 0; (at = listed.said.find(" circle ", at)) != std::string::npos; ++at) ++circles;
    EXPECT_EQ(circles, 2u) << listed.said;
}

// A file another program holds open (the viewer, writing and letting others
// read) is listed from a temporary copy; an embedded stamp's reference names
// the file all the same, never the copy that is gone once the list ends.
TEST(SaveTargets, AHeldFileListsItsEmbeddedStampByItsOwnName) {
    ulvtest::Sandbox box;
    Document d(box.dir());
    ASSERT_TRUE(d.make());
    const std::string embedded = box.path("embedded.ano");
    const Outcome saved = bxannotate({"save", d.doc, embedded, "--flags", "0x22"});
    ASSERT_EQ(saved.status, 0) << saved.said;
    const Outcome free = bxannotate({"list", embedded});
    ASSERT_EQ(free.status, 0) << free.said;
    ASSERT_NE(free.said.find(" stamp "), std::string::npos) << free.said;
    ASSERT_NE(free.said.find(embedded + ";"), std::string::npos) << free.said;
    const w32::HANDLE held = w32::CreateFileA(embedded.c_str(), w32::GENERIC_READ | w32::GENERIC_WRITE,
                                              w32::FILE_SHARE_READ, nullptr, w32::OPEN_EXISTING,
                                              w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, w32::INVALID_HANDLE_VALUE);
    const Outcome listed = bxannotate({"list", embedded});
    w32::CloseHandle(held);
    EXPECT_EQ(listed.status, 0) << listed.said;
    EXPECT_EQ(listed.said, free.said);
}

// One file a page names its later pages after the first: onto a device or a
// FIFO that would make new files beside it, so such a burn is refused and
// nothing appears in its folder.
TEST(SaveTargets, AFileAPageBurnIsRefusedOntoADeviceOrFifo) {
    for (TargetKind kind : {TargetKind::device, TargetKind::fifo}) {
        SCOPED_TRACE(ulvtest::targetKindName(kind));
        ulvtest::Sandbox box;
        const std::string fax = box.path("fax.tif");
        std::vector<faxtest::Page> pages(2);
        for (faxtest::Page& p : pages) {
            p.width = 1728;
            p.height = 100;
            p.lines.assign(100, faxtest::blackruns({{0, 100}}));
        }
        ASSERT_TRUE(faxtest::writewithlibtiff(fax, pages));
        const std::string folder = box.path("out");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        TargetRig rig(folder, kind, "pages");
        if (!rig.available()) continue;
        const Outcome r = bxannotate({"burn", fax, rig.name(), "--per-page"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.said.find("a file a page cannot go into a device or FIFO"), std::string::npos) << r.said;
        struct stat st {};
        ASSERT_EQ(::lstat(rig.name().c_str(), &st), 0);
        EXPECT_TRUE(kind == TargetKind::device ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode));
        DIR* d = ::opendir(folder.c_str());
        ASSERT_NE(d, nullptr);
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        ::closedir(d);
        EXPECT_EQ(names.size(), 2u) << "only the target and the rig's other folder";
    }
}

namespace {

// The work folders of the writer with process pid in the private temporary
// folder temp, and whether one of them holds a folder (the fax writer's own
// work folder beside the work file).
struct WorkOf {
    std::vector<std::string> folders;
    bool nested = false;
};
WorkOf workOf(const std::string& temp, pid_t pid) {
    WorkOf out;
    const std::string prefix = "write." + std::to_string(pid) + ".";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp, ec)) {
        if (e.path().filename().string().rfind(prefix, 0) != 0) continue;
        out.folders.push_back(e.path().string());
        for (const auto& inner : std::filesystem::directory_iterator(e.path(), ec))
            if (inner.is_directory(ec) && !inner.is_symlink(ec)) out.nested = true;
    }
    return out;
}

// A burn run without waiting for it, killed and reaped on scope exit.
struct Burn {
    pid_t pid = -1;
    Burn(const std::string& doc, const std::string& out) {
        const std::string tool = std::string(ULV_PROGRAM_DIR) + "/bxannotate";
        pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(tool.c_str(), tool.c_str(), "burn", doc.c_str(), out.c_str(), static_cast<char*>(nullptr));
            ::_exit(98);
        }
    }
    ~Burn() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // How it ended: 128 + the signal that ended it, its exit code, or -1
    // when it is still running after a minute.
    int end() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
};

}  // namespace

// A burn into a FIFO killed while it builds the fax leaves its work folder in
// the private temporary folder with the fax writer's work folder inside,
// holding the half-built fax: the next write into a stream (the next burn,
// then one more) clears them all.
TEST(SaveTargets, WhatKilledBurnsIntoAFifoLeftIsClearedByTheNextWrite) {
    ulvtest::Sandbox box;
    const std::string temp = w32::folders::userTemp();
    ASSERT_FALSE(temp.empty());
    // Long enough to be seen building, on any machine: it is stopped then.
    const std::string script = box.path("frames.txt"), doc = box.path("long.ano");
    ASSERT_TRUE(ulvtest::writeFile(script, "rect 10 10 500 300 width=5\nrect 10 10 500 300 width=5 page=400\n"));
    ASSERT_EQ(bxannotate({"save", "&1728x2200x204x196x1x400", doc, "--objects", script}).status, 0);
    const std::string fifo = box.path("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> left;
    for (const int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(::strsignal(sig));
        Burn burn(doc, fifo);
        ASSERT_GT(burn.pid, 0);
        bool building = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!building && std::chrono::steady_clock::now() < until) {
            building = workOf(temp, burn.pid).nested;
            if (!building) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(building) << "the burn's fax writer made no work folder";
        ASSERT_EQ(::kill(burn.pid, SIGSTOP), 0);
        const WorkOf work = workOf(temp, burn.pid);
        ASSERT_TRUE(work.nested) << "the burn was stopped too late";
        ASSERT_EQ(::kill(burn.pid, sig), 0);
        ASSERT_EQ(::kill(burn.pid, SIGCONT), 0);
        ASSERT_EQ(burn.end(), 128 + sig);
        for (const std::string& folder : work.folders) ASSERT_TRUE(std::filesystem::exists(folder)) << folder;
        left.insert(left.end(), work.folders.begin(), work.folders.end());
    }

    // One more write into the FIFO, with its reader there.
    Document small(box.dir());
    ASSERT_TRUE(small.make());
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const Outcome r = bxannotate({"burn", small.doc, fifo});
    ::close(reader);
    EXPECT_EQ(r.status, 0) << r.said;
    for (const std::string& folder : left) EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp, ec))
        EXPECT_NE(e.path().filename().string().rfind("write.", 0), 0u) << "left: " << e.path();
}
