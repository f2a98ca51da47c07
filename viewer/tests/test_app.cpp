#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "faxfiles.h"
#include "ulvhlps/registry.h"
#include "viewer/app.h"
#include "viewer/commandline.h"
#include "viewer/desktop.h"
#include "viewer/wire.h"
#include "viewerfixture.h"
#include "window_protocol.h"
#include "w32/file.h"
#include "w32/folders.h"
#include "w32/handle.h"
#include "w32/text.h"

using viewertest::Fixture;

namespace {

// A second start of the viewer: this test program run again with
// VIEWER_TEST_SECOND_START set to the command line. It runs as the global
// environment's set-up, after every static object of the program is made,
// and ends the process in InitInstance's place.
// VIEWER_TEST_SAVE_REQUEST ("<request> <path>") makes it a program that
// sends the running viewer a save request and ends with the answer (200 for
// -1, 201 when nothing answered); VIEWER_TEST_INTRUDE (a socket file) one
// that hands a command line to that endpoint directly and ends with 0 when
// it was refused as another user's, 1 when it was taken.
// With VIEWER_TEST_SEND_MS the second start waits that long for the answer.
// A start that went on alone to print here (the running viewer shows on
// another desktop) ends with 93.
// With VIEWER_TEST_PRINTS_HERE (a program folder) the second start prints
// without a dialog: 80 when it went on alone (no endpoint) and printed and
// ended, 81 when it went on otherwise. A start that ended at once with 1,
// naming a file that cannot be opened, ends with 92.
class SecondStart : public testing::Environment {
public:
    void SetUp() override {
        if (const char* request = std::getenv("VIEWER_TEST_SAVE_REQUEST")) _exit(sendSaveRequest(request));
        if (const char* socket = std::getenv("VIEWER_TEST_INTRUDE")) _exit(intrude(socket));
        const char* line = std::getenv("VIEWER_TEST_SECOND_START");
        if (!line) return;
        if (const char* ms = std::getenv("VIEWER_TEST_SEND_MS")) {
            const std::string desktop = viewer::currentDesktop();
            _exit(viewer::HandOverCommandLine(line, viewer::CImgviewApp::kEndpointWaitMs,
                                              static_cast<w32::DWORD>(std::atoi(ms)),
                                              viewer::parseCommandLine(line).printAndExit ? &desktop : nullptr));
        }
        const char* printsHere = std::getenv("VIEWER_TEST_PRINTS_HERE");
        viewertest::FakeViewer ui;
        viewer::CImgviewApp app(ui, printsHere ? printsHere : "");
        viewer::StartupResult r = app.InitInstance(line, printsHere != nullptr);
        if (r.run && printsHere) {
            const std::string text = line;
            app.OpenCommandLine(&text);
            const bool alone = r.printOnly && !r.handedOver && !app.endpoint();
            _exit(alone && ui.trace() == std::vector<std::string>{"open", "print#1", "exit"} ? 80 : 81);
        }
        if (!r.run && !r.handedOver && r.exitCode == 1 && r.notOpened.find("cannot be opened") != std::string::npos)
            _exit(92);
        if (r.printOnly && !r.handedOver && !app.endpoint()) _exit(93);
        _exit(r.run ? 90 : r.handedOver ? r.exitCode : 91);
    }

private:
    static int sendSaveRequest(const std::string& request) {
        std::size_t blank = request.find(' ');
        w32::HWND running = w32::FindWindowW(viewer::kWindowClass, nullptr);
        if (!running || blank == std::string::npos) return 202;
        std::string path = request.substr(blank + 1);
        path.push_back('\0');
        w32::COPYDATASTRUCT data{std::stoul(request.substr(0, blank)), static_cast<w32::DWORD>(path.size()), path.data()};
        w32::DWORD_PTR result = 0;
        if (!w32::SendMessageTimeoutW(running, w32::WM_COPYDATA, 0, reinterpret_cast<w32::LPARAM>(&data),
                                      w32::SMTO_NORMAL, 10000, &result))
            return 201;
        return static_cast<w32::LRESULT>(result) == -1 ? 200 : static_cast<int>(result);
    }
    static int intrude(const std::string& socket) {
        const std::string line = "/tmp/intruder.tif";
        std::string bytes = line + '\0';
        std::string frame = w32::windowproto::encodeRequest(
            {w32::windowproto::Kind::Send, w32::WM_COPYDATA, 0, 0, viewer::kCopyDataCommandLine, bytes});
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, socket.data(), std::min(socket.size(), sizeof addr.sun_path - 1));
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 4;
        send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        char answer[64];
        ssize_t n = recv(fd, answer, sizeof answer, 0);
        if (n < 0) return 2;
        auto reply = w32::windowproto::decodeReply(std::string_view(answer, static_cast<std::size_t>(n)));
        if (!reply) return 2;
        return reply->status == w32::windowproto::Status::Refused ? 0 : 1;
    }
};
[[maybe_unused]] testing::Environment* const secondStart = testing::AddGlobalTestEnvironment(new SecondStart);

std::string selfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

const std::u16string kSection = viewer::kHandoverSectionKey;

w32::LRESULT sendCopyData(viewer::CImgviewApp& app, w32::ULONG_PTR kind, const std::string& bytes) {
    w32::COPYDATASTRUCT data{kind, static_cast<w32::DWORD>(bytes.size()), const_cast<char*>(bytes.data())};
    return app.OnCopyData(&data);
}

}  // namespace

TEST(ViewerStartup, ConfigurationLanguageAndResources) {
    {
        Fixture f;
        ulvhlps::registry_c k(ulvhlps::registry_c::localmachine);
        ASSERT_TRUE(k.open(viewer::kClientConfigKey, ulvhlps::registry_c::readwriteaccess));
        ASSERT_TRUE(k.deletevalue(u"language"));
        viewer::CImgviewApp app(f.ui, f.programFolder);
        auto r = app.InitInstance("");
        EXPECT_FALSE(r.run);
        EXPECT_FALSE(r.handedOver);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.missing.find("\"language\""), std::string::npos) << r.missing;
        EXPECT_TRUE(f.ui.calls.empty());  // no window, no box
        EXPECT_EQ(app.endpoint(), nullptr);
    }
    {
        Fixture f;
        viewertest::setLanguage(u"Arabic");
        viewer::CImgviewApp app(f.ui, f.programFolder);
        auto r = app.InitInstance("");
        EXPECT_TRUE(r.run);
        EXPECT_TRUE(r.rightToLeft);
        ASSERT_NE(app.endpoint(), nullptr);
        EXPECT_EQ(w32::FindWindowW(viewer::kWindowClass, nullptr), app.endpoint()->hwnd());
        EXPECT_EQ(app.LoadViewerString(viewer::text::kCannotOpen), u"The file %s cannot be opened.");
    }
    {
        Fixture f;
        std::filesystem::remove(f.programFolder + "/viewerres.res");
        viewer::CImgviewApp app(f.ui, f.programFolder);
        EXPECT_FALSE(app.InitInstance("").run);
        EXPECT_EQ(f.ui.trace(), (std::vector<std::string>{"box:Fatal Error. Resource file not found."}));
    }
}

TEST(ViewerStartup, SecondStartHandsItsCommandLineOver) {
    Fixture f;
    viewer::CImgviewApp app(f.ui, f.programFolder);
    ASSERT_TRUE(app.InitInstance("").run);
    std::string fax = f.box.path("b c.tif");
    ASSERT_TRUE(viewertest::copyFile(viewertest::sourceFax("two_pages.tif"), fax));
    f.box.setEnv("VIEWER_TEST_SECOND_START", "-p \"" + fax + "\"");
    // The second start ends with 0 only when the running viewer printed.
    for (bool printFails : {false, true}) {
        f.ui.calls.clear();
        f.ui.lastDocument = 0;
        f.ui.printFails = printFails;
        int code = viewertest::runProgram(selfPath(), {}, [&] { app.endpoint()->waitAndDispatch(20); });
        EXPECT_EQ(code, printFails ? 1 : 0) << printFails;
        // The running viewer prints and closes only the document the hand-over opened.
        EXPECT_EQ(f.ui.trace(), (std::vector<std::string>{"open", "print#1", "close#1"})) << printFails;
        ASSERT_FALSE(f.ui.calls.empty());
        EXPECT_EQ(f.ui.calls[0].arg, fax);
    }
    EXPECT_GE(f.ui.fronts, 1);
    // A running viewer that does not answer in time (its print dialog left
    // open, say) has not taken the command line: its endpoint is not served
    // while the second start waits.
    f.box.setEnv("VIEWER_TEST_SEND_MS", "300");
    EXPECT_EQ(viewertest::runProgram(selfPath(), {}, [] { usleep(20000); }), 1);
    f.box.setEnv("VIEWER_TEST_SEND_MS", std::nullopt);
    f.box.setEnv("VIEWER_TEST_SECOND_START", std::nullopt);
}

// A print start goes to the running viewer only when that viewer shows on
// the same desktop (the same X display, whatever its screen; the same
// Wayland socket); beside one on another it prints in its own process, and
// the running viewer does nothing. Opening hands over as ever.
TEST(ViewerStartup, APrintStartFromAnotherDesktopPrintsHere) {
    Fixture f;
    f.box.setEnv("DISPLAY", ":7");
    f.box.setEnv("WAYLAND_DISPLAY", std::nullopt);
    viewer::CImgviewApp app(f.ui, f.programFolder);
    ASSERT_TRUE(app.InitInstance("").run);
    std::string fax = f.box.path("fax.tif");
    ASSERT_TRUE(viewertest::copyFile(viewertest::sourceFax("two_pages.tif"), fax));
    auto pump = [&] { app.endpoint()->waitAndDispatch(20); };
    struct Case {
        std::string display;
        std::optional<std::string> wayland;
        std::string line;
        int code;
        std::vector<std::string> running;  // what the running viewer was asked
    } cases[] = {
        {":8", {}, "-p " + fax, 93, {}},
        {":8.0", {}, "-p " + fax, 93, {}},
        {":7", "wayland-1", "-p " + fax, 93, {}},
        {":7.0", {}, "-p " + fax, 0, {"open", "print#1", "close#1"}},
        {"unix:7", {}, "-p " + fax, 0, {"open", "print#1", "close#1"}},
        {":8", {}, fax, 0, {"open"}},
    };
    for (const Case& c : cases) {
        f.ui.calls.clear();
        f.ui.lastDocument = 0;
        f.box.setEnv("DISPLAY", c.display);
        f.box.setEnv("WAYLAND_DISPLAY", c.wayland);
        f.box.setEnv("VIEWER_TEST_SECOND_START", c.line);
        EXPECT_EQ(viewertest::runProgram(selfPath(), {}, pump), c.code) << c.display << " " << c.line;
        EXPECT_EQ(f.ui.trace(), c.running) << c.display << " " << c.line;
    }
    f.box.setEnv("VIEWER_TEST_SECOND_START", std::nullopt);
    // The desktop's frame as another program may write it: without the
    // command line after the desktop it is no request.
    f.ui.calls.clear();
    EXPECT_EQ(sendCopyData(app, viewer::kCopyDataDesktopCommandLine, viewer::desktopName(":7", nullptr) + '\0'), 0);
    EXPECT_EQ(sendCopyData(app, viewer::kCopyDataDesktopCommandLine,
                           viewer::desktopName(":9", nullptr) + '\0' + "-p " + fax + '\0'),
              viewer::kAnswerOtherDesktop);
    EXPECT_TRUE(f.ui.trace().empty());
}

// A handed-over print whose sender stops waiting (its time-out passed while
// the print dialog showed) is dropped: the dialog goes, nothing prints, the
// handed-over document closes; the sender was told it did not print.
TEST(ViewerStartup, APrintWhoseSenderGaveUpIsDropped) {
    Fixture f;
    viewer::CImgviewApp app(f.ui, f.programFolder);
    ASSERT_TRUE(app.InitInstance("").run);
    std::string fax = f.box.path("fax.tif");
    ASSERT_TRUE(viewertest::copyFile(viewertest::sourceFax("two_pages.tif"), fax));
    f.ui.printWaitsForDrop = true;
    f.box.setEnv("VIEWER_TEST_SECOND_START", "-p " + fax);
    f.box.setEnv("VIEWER_TEST_SEND_MS", "300");
    EXPECT_EQ(viewertest::runProgram(selfPath(), {}, [&] { app.endpoint()->waitAndDispatch(20); }), 1);
    EXPECT_EQ(f.ui.trace(), (std::vector<std::string>{"open", "print#1", "close#1"}));
    EXPECT_EQ(f.ui.droppedAsked, std::vector<bool>{false});  // the sender still waited when the print began
    EXPECT_TRUE(f.ui.printDropped);
    f.box.setEnv("VIEWER_TEST_SEND_MS", std::nullopt);
    f.box.setEnv("VIEWER_TEST_SECOND_START", std::nullopt);
}

// A print start that prints without a dialog (ULV_VIEWER_PRINTER) beside a
// running viewer prints in its own process: the running viewer, which does
// not know that printer, gets nothing. A print of a file that is not there
// ends at once, with or without that printer: the running viewer is not
// asked (it would only show its open dialog).
TEST(ViewerStartup, APrintWithoutDialogBesideARunningViewerPrintsHere) {
    Fixture f;
    viewer::CImgviewApp app(f.ui, f.programFolder);
    ASSERT_TRUE(app.InitInstance("").run);
    std::string fax = f.box.path("fax.tif");
    ASSERT_TRUE(viewertest::copyFile(viewertest::sourceFax("two_pages.tif"), fax));
    auto pump = [&] { app.endpoint()->waitAndDispatch(20); };
    f.box.setEnv("VIEWER_TEST_PRINTS_HERE", f.programFolder);
    struct Case {
        std::string line;
        int code;
        std::vector<std::string> running;  // what the running viewer was asked
    } cases[] = {
        {"-p " + fax, 80, {}},
        {"-p " + f.box.path("missing.tif"), 92, {}},
        {fax, 0, {"open"}},  // no print: handed over as ever
    };
    for (const Case& c : cases) {
        f.ui.calls.clear();
        f.box.setEnv("VIEWER_TEST_SECOND_START", c.line);
        EXPECT_EQ(viewertest::runProgram(selfPath(), {}, pump), c.code) << c.line;
        EXPECT_EQ(f.ui.trace(), c.running) << c.line;
    }
    f.box.setEnv("VIEWER_TEST_SECOND_START", std::nullopt);
    f.box.setEnv("VIEWER_TEST_PRINTS_HERE", std::nullopt);
}

// A print start with no dialog (ULV_VIEWER_PRINTER) and no viewer running,
// of a file that is not there, has no one to ask for another: it ends with 1
// at once, naming the file, before any window or dialog.
TEST(ViewerStartup, APrintWithoutDialogOfAMissingFileEndsAtOnce) {
    Fixture f;
    viewer::CImgviewApp app(f.ui, f.programFolder);
    const std::string missing = f.box.path("missing.tif");
    viewer::StartupResult r = app.InitInstance("-p " + missing, true);
    EXPECT_FALSE(r.run);
    EXPECT_FALSE(r.handedOver);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.notOpened, "The file " + missing + " cannot be opened.");
    EXPECT_EQ(app.endpoint(), nullptr);
    EXPECT_TRUE(f.ui.trace().empty());
}

TEST(ViewerOpen, CommandLines) {
    Fixture f;
    std::string fax = f.box.path("fax.tif");
    ASSERT_TRUE(viewertest::copyFile(viewertest::sourceFax("two_pages.tif"), fax));
    const std::string missing = f.box.path("missing.tif");
    struct Case {
        std::string text;
        bool handedOver;
        std::vector<std::string> trace;
        std::string opened;
        std::string chosen = {};  // in the open dialog (empty: cancelled)
    } cases[] = {
        {fax, false, {"open"}, fax},
        {"\"" + fax + "\"", false, {"open"}, fax},
        {"-p " + fax, false, {"open", "print#1", "exit"}, fax},
        {"-p " + fax, true, {"open", "print#1", "close#1"}, fax},
        {"/P " + fax, false, {"dialog"}, ""},  // "/P /path" names no file
        {missing, false, {"dialog"}, ""},
        {"", false, {"open"}, f.programFolder + "/blank.fax"},
        // A print start of a file that is not there prints what the open
        // dialog opens and ends; cancelled, it ends too.
        {"-p " + missing, false, {"dialog", "exit"}, ""},
        {"-p " + missing, false, {"dialog", "open", "print#1", "exit"}, "", fax},
    };
    for (const Case& c : cases) {
        f.ui.calls.clear();
        f.ui.lastDocument = 0;
        f.ui.dialogChoice = c.chosen;
        viewer::CImgviewApp app(f.ui, f.programFolder);
        EXPECT_EQ(app.OpenCommandLine(&c.text, c.handedOver), 1);
        EXPECT_EQ(f.ui.trace(), c.trace) << c.text;
        // blank.fax sits in the read-only program folder's place: a copy may open instead.
        if (!c.opened.empty() && !f.ui.calls.empty() && c.opened != f.programFolder + "/blank.fax") {
            EXPECT_EQ(f.ui.calls[0].arg, c.opened) << c.text;
        }
    }
    // A print start whose file does not open still ends the viewer, printing nothing.
    f.ui.calls.clear();
    f.ui.dialogChoice.clear();
    f.ui.openFails = true;
    viewer::CImgviewApp app(f.ui, f.programFolder);
    std::string line = "-p " + fax;
    app.OpenCommandLine(&line);
    EXPECT_EQ(f.ui.trace(), (std::vector<std::string>{"open", "exit"}));
}

TEST(ViewerOpen, NothingGivenAndNoBlankPageShowsTheDialog) {
    Fixture f;
    std::filesystem::remove(f.programFolder + "/blank.fax");
    viewer::CImgviewApp app(f.ui, f.programFolder);
    app.OpenCommandLine(nullptr);
    EXPECT_EQ(f.ui.trace(), (std::vector<std::string>{"dialog"}));
}

// A file in use elsewhere (held sharing only reading) or read-only is shown from
// a temporary copy "nvt..." with its extension in the private temp folder;
// the copy goes when the viewer ends and the file itself is never changed.
TEST(ViewerOpen, FileInUseOrReadOnlyOpensFromATemporaryCopy) {
    for (bool readOnly : {false, true}) {
        Fixture f;
        std::string fax = f.box.path("held.tif");
        ASSERT_TRUE(viewertest::copyFile(viewertest::sourceFax("two_pages.tif"), fax));
        w32::HANDLE held = w32::INVALID_HANDLE_VALUE;
        if (readOnly) {
            ASSERT_EQ(chmod(fax.c_str(), 0444), 0);
        } else {
            held = w32::CreateFileW(w32::text::utf8ToUtf16(fax).c_str(), w32::GENERIC_READ, w32::FILE_SHARE_READ, nullptr,
                                    w32::OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, w32::INVALID_HANDLE_VALUE);
        }
        std::string opened;
        {
            viewer::CImgviewApp app(f.ui, f.programFolder);
            app.OpenCommandLine(&fax);
            ASSERT_EQ(f.ui.calls.size(), 1u);
            opened = f.ui.calls[0].arg;
            EXPECT_NE(opened, fax) << readOnly;
            std::filesystem::path p(opened);
            EXPECT_EQ(p.parent_path(), std::filesystem::path(w32::folders::userTemp()));
            EXPECT_EQ(p.filename().string().substr(0, 3), "nvt");
            EXPECT_EQ(p.extension(), ".tif");
            EXPECT_EQ(viewertest::pageCount(opened), 2);
            // A copy that cannot be opened is told by the file's own name.
            EXPECT_EQ(app.cannotOpenText(opened), u"The file " + w32::text::utf8ToUtf16(fax) + u" cannot be opened.");
            EXPECT_EQ(app.cannotOpenText(f.box.path("other.tif")),
                      u"The file " + w32::text::utf8ToUtf16(f.box.path("other.tif")) + u" cannot be opened.");
            // Annotations saved while the copy is shown land beside it.
            std::ofstream(std::filesystem::path(opened).replace_extension(".ANO").string()) << "x";
        }
        if (held != w32::INVALID_HANDLE_VALUE) w32::CloseHandle(held);
        struct stat st {};
        ASSERT_EQ(stat(fax.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, readOnly ? 0444u : 0644u);
        EXPECT_FALSE(std::filesystem::exists(opened));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(opened).replace_extension(".ANO")));
    }
}

TEST(ViewerOpen, HandoverSection) {
    Fixture f;
    std::string a = f.box.path("a.tif"), b = f.box.path("b.fax");
    ASSERT_TRUE(viewertest::copyFile(viewertest::sourceFax("two_pages.tif"), a));
    ASSERT_TRUE(viewertest::copyFile(viewertest::sourceFax("normal.tif"), b));
    auto u = [](const std::string& s) { return w32::text::utf8ToUtf16(s); };
    struct Case {
        const char16_t* filecount;
        const char16_t* command;
        std::vector<std::string> trace;
        int pages;  // of the opened file
    } cases[] = {
        {u"0", u"1", {"open"}, 2},
        {u"1", u"3", {"open", "print#1", "close#1"}, 2},
        {u"2", u"1", {"open"}, 3},  // both merged into one document
    };
    for (const Case& c : cases) {
        f.ui.calls.clear();
        f.ui.lastDocument = 0;
        viewertest::setString(false, kSection.c_str(), u"filecount", c.filecount);
        viewertest::setString(false, kSection.c_str(), u"command", c.command);
        viewertest::setString(false, kSection.c_str(), u"file0", u(a));
        viewertest::setString(false, kSection.c_str(), u"file1", u(b));
        viewer::CImgviewApp app(f.ui, f.programFolder);
        EXPECT_EQ(app.OnCommandLineMessage(0, 0), 1);
        EXPECT_EQ(f.ui.trace(), c.trace) << "filecount " << std::string(c.filecount, c.filecount + 1);
        ASSERT_FALSE(f.ui.calls.empty());
        EXPECT_EQ(viewertest::pageCount(f.ui.calls[0].arg), c.pages);
        for (const char16_t* key : {u"command", u"filecount", u"file0"})
            EXPECT_FALSE(viewertest::hasValue(false, kSection.c_str(), key));
        // Only file0 is read below two files.
        EXPECT_EQ(viewertest::hasValue(false, kSection.c_str(), u"file1"), c.filecount[0] != u'2');
        ulvhlps::registry_c k(ulvhlps::registry_c::currentuser);
        ASSERT_TRUE(k.open(kSection.c_str(), ulvhlps::registry_c::readwriteaccess));
        k.deletevalue(u"file1");
    }
}

// Handed-over files of 16-bit and float samples, big-endian: merged into
// one document whose pages read as libtiff reads them.
TEST(ViewerOpen, HandoverMergeKeepsBigEndianWideSamples) {
    Fixture f;
    const std::string a = f.box.path("a.tif"), b = f.box.path("b.tif");
    ASSERT_TRUE(faxtest::writeimage(a, faxtest::widepages(1), true));
    ASSERT_TRUE(faxtest::writeimage(b, faxtest::widepages(2), true));
    std::vector<std::string> want = faxtest::decodedpages(a);
    for (const auto& page : faxtest::decodedpages(b)) want.push_back(page);
    ASSERT_EQ(want.size(), 2 * faxtest::widepages(1).size());
    viewertest::setString(false, kSection.c_str(), u"filecount", u"2");
    viewertest::setString(false, kSection.c_str(), u"command", u"1");
    viewertest::setString(false, kSection.c_str(), u"file0", w32::text::utf8ToUtf16(a));
    viewertest::setString(false, kSection.c_str(), u"file1", w32::text::utf8ToUtf16(b));
    viewer::CImgviewApp app(f.ui, f.programFolder);
    EXPECT_EQ(app.OnCommandLineMessage(0, 0), 1);
    ASSERT_EQ(f.ui.trace(), std::vector<std::string>{"open"});
    const auto got = faxtest::decodedpages(f.ui.calls[0].arg);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(got[i] == want[i]) << "page " << i << ": " << want[i].substr(0, want[i].find(':'));
}

TEST(ViewerOpen, HandoverSectionFallsBackToTheMachineAndRefusesCutPaths) {
    Fixture f;
    std::string a = f.box.path("a.tif");
    ASSERT_TRUE(viewertest::copyFile(viewertest::sourceFax("two_pages.tif"), a));
    viewertest::setString(true, kSection.c_str(), u"file0", w32::text::utf8ToUtf16(a));
    viewer::CImgviewApp app(f.ui, f.programFolder);
    app.OpenCommandLine(nullptr);
    EXPECT_EQ(f.ui.trace(), (std::vector<std::string>{"open"}));
    EXPECT_TRUE(viewertest::hasValue(true, kSection.c_str(), u"file0"));  // the machine's stays

    f.ui.calls.clear();
    std::u16string longPath = u"/" + std::u16string(259, u'x');
    viewertest::setString(false, kSection.c_str(), u"file0", longPath);
    app.OpenCommandLine(nullptr);
    EXPECT_EQ(f.ui.trace(), (std::vector<std::string>{"box:The file /" + std::string(259, 'x') + " cannot be opened."}));
}

TEST(ViewerHandover, CopyDataKindsAndTexts) {
    Fixture f;
    std::string fax = f.box.path("fax.tif");
    ASSERT_TRUE(viewertest::copyFile(viewertest::sourceFax("two_pages.tif"), fax));
    viewer::CImgviewApp app(f.ui, f.programFolder);
    EXPECT_EQ(sendCopyData(app, viewer::kCopyDataCommandLine, fax), 0);  // no NUL within cbData
    EXPECT_EQ(sendCopyData(app, 0x1234, fax + '\0'), 0);
    EXPECT_TRUE(f.ui.calls.empty());
    EXPECT_EQ(sendCopyData(app, viewer::kCopyDataCommandLine, fax + '\0' + "junk"), 1);
    EXPECT_EQ(f.ui.trace(), (std::vector<std::string>{"open"}));
    EXPECT_EQ(f.ui.calls[0].arg, fax);

    struct Case {
        std::string text;
        int result;
        std::vector<std::string> trace;
    } cases[] = {
        {"[open(\"" + fax + "\")][print()][close()]", 1, {"open", "print", "close"}},
        {"[open(\"" + fax + "\")] [exit()]", 1, {"open", "exit"}},
        {"[Print()]", 0, {}},
        {"[open(\"/" + std::string(259, 'x') + "\")][print()]", 0,
         {"box:The file /" + std::string(259, 'x') + " cannot be opened."}},
    };
    for (const Case& c : cases) {
        f.ui.calls.clear();
        EXPECT_EQ(sendCopyData(app, viewer::kCopyDataDdeExecute, c.text + '\0'), c.result) << c.text;
        EXPECT_EQ(f.ui.trace(), c.trace) << c.text;
    }
}

TEST(ViewerHandover, ViewerddeExitStatus) {
    Fixture f;
    std::string dde = std::string(ULV_PROGRAM_DIR) + "/viewerdde";
    EXPECT_EQ(viewertest::runProgram(dde, {"[print()]"}, [] {}), 2);  // no viewer runs
    viewer::CImgviewApp app(f.ui, f.programFolder);
    ASSERT_TRUE(app.InitInstance("").run);
    auto pump = [&] { app.endpoint()->waitAndDispatch(20); };
    std::string fax = f.box.path("fax.tif");
    ASSERT_TRUE(viewertest::copyFile(viewertest::sourceFax("two_pages.tif"), fax));
    EXPECT_EQ(viewertest::runProgram(dde, {"[open(\"" + fax + "\")][print()][close()]"}, pump), 0);
    EXPECT_EQ(f.ui.trace(), (std::vector<std::string>{"open", "print", "close"}));
    EXPECT_EQ(viewertest::runProgram(dde, {"[Print()]"}, pump), 1);
}

TEST(ViewerHandover, SaveRequestsAnswerWithThePageCount) {
    Fixture f;
    viewer::CImgviewApp app(f.ui, f.programFolder);
    ASSERT_TRUE(app.InitInstance("").run);
    auto pump = [&] { app.endpoint()->waitAndDispatch(20); };
    const std::string target = f.box.path("saved copy.tif");
    struct Case {
        w32::ULONG_PTR request;
        w32::LRESULT answer;  // of the window layer
        int exitCode;
    } cases[] = {
        {viewer::kSaveAnnotations17, 3, 3},
        {viewer::kSaveBurnIn0, 3, 3},
        {viewer::kSaveBurnIn10, 0, 0},   // a view not yet set up has no pages
        {viewer::kSaveBurnIn2, -1, 200},  // nothing written
    };
    for (const Case& c : cases) {
        f.ui.calls.clear();
        f.ui.saveAnswer = c.answer;
        f.box.setEnv("VIEWER_TEST_SAVE_REQUEST", std::to_string(c.request) + " " + target);
        EXPECT_EQ(viewertest::runProgram(selfPath(), {}, pump), c.exitCode) << c.request;
        EXPECT_EQ(f.ui.trace(), (std::vector<std::string>{"save" + std::to_string(c.request) + ":" + target}));
    }
    f.box.setEnv("VIEWER_TEST_SAVE_REQUEST", std::nullopt);

    // No path, or one without its NUL: refused before the window layer.
    f.ui.calls.clear();
    EXPECT_EQ(sendCopyData(app, viewer::kSaveBurnIn0, std::string(1, '\0')), -1);
    EXPECT_EQ(sendCopyData(app, viewer::kSaveBurnIn0, target), -1);
    EXPECT_TRUE(f.ui.calls.empty());
    // The numbers around the range are not save requests.
    EXPECT_EQ(sendCopyData(app, viewer::kSaveAnnotations17 - 1, target + '\0'), 0);
    EXPECT_EQ(sendCopyData(app, viewer::kSaveBurnIn10 + 1, target + '\0'), 0);
    EXPECT_TRUE(f.ui.calls.empty());
}

// A hand-over from a process of another user never reaches the viewer. The
// private folders are opened just enough for that user to reach the socket
// file, so only the endpoint's own check stands in its way.
TEST(ViewerHandover, PeerOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "SKIPPED LOUDLY: needs root to run the sender as another user";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "SKIPPED LOUDLY: setpriv is not installed";
    const std::vector<std::string> asNobody = {"--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    std::vector<std::string> probe = asNobody;
    probe.insert(probe.end(), {"/usr/bin/test", "-x", selfPath()});
    if (viewertest::runProgram("/usr/bin/setpriv", probe, [] {}) != 0)
        GTEST_SKIP() << "SKIPPED LOUDLY: the user nobody cannot run " << selfPath();
    Fixture f;
    viewer::CImgviewApp app(f.ui, f.programFolder);
    ASSERT_TRUE(app.InitInstance("").run);
    const std::string socket = app.endpoint()->socketPath();
    for (std::string d = socket.substr(0, socket.rfind('/')); d.size() >= f.box.dir().size(); d = d.substr(0, d.rfind('/')))
        chmod(d.c_str(), 0711);
    chmod(socket.c_str(), 0666);
    f.box.setEnv("VIEWER_TEST_INTRUDE", socket);
    std::vector<std::string> intruder = asNobody;
    intruder.push_back(selfPath());
    int code = viewertest::runProgram("/usr/bin/setpriv", intruder, [&] { app.endpoint()->waitAndDispatch(20); });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(f.ui.calls.empty());
    EXPECT_EQ(f.ui.fronts, 0);
    EXPECT_EQ(app.endpoint()->stats().refusedPeers, 1u);
    // The same frame from the own user is taken (the file it names is not there).
    EXPECT_EQ(viewertest::runProgram(selfPath(), {}, [&] { app.endpoint()->waitAndDispatch(20); }), 1);
    f.box.setEnv("VIEWER_TEST_INTRUDE", std::nullopt);
    EXPECT_EQ(f.ui.trace(), (std::vector<std::string>{"dialog"}));
}

// The string modules beside the program: MFC32STR, else VAD32STR; the
// language table of the first that loads selects the kit's language.
TEST(ViewerStartup, StringModulesSelectTheLanguage) {
    const std::string table = "[data 1]\nword 3 0x0407\nword 0x0409 0 0x0407 1000 0x040C 2000\n";
    struct Case {
        const char* name;
        std::string mfc;  // "" when absent
        std::string vad;
        int index;
        int number;
        bool kept;  // the module stays as the string source
    } cases[] = {
        {"table in MFC32STR", table, "", 1, 0x0407, true},
        {"only VAD32STR", "", "[data 1]\nword 1 5\nword 5 300\n", 0, 5, true},
        // A module without the table is let go; VAD32STR is not tried then.
        {"MFC32STR without a table", "[strings]\n1 = \"x\"\n", table, -1, -1, false},
        {"default not among the pairs", "", "[data 1]\nword 1 7\nword 5 300\n", -1, -1, true},
        {"broken module", "no module at all\n", "", -1, -1, false},
        {"none", "", "", -1, -1, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        if (!c.mfc.empty()) ASSERT_TRUE(ulvtest::writeFile(f.programFolder + "/MFC32STR.res", "ulvres 1\n" + c.mfc));
        if (!c.vad.empty()) ASSERT_TRUE(ulvtest::writeFile(f.programFolder + "/VAD32STR.res", "ulvres 1\n" + c.vad));
        viewer::CImgviewApp app(f.ui, f.programFolder);
        ASSERT_TRUE(app.InitInstance("").run) << c.name;
        EXPECT_EQ(app.languageIndex(), c.index) << c.name;
        EXPECT_EQ(app.languageNumber(), c.number) << c.name;
        EXPECT_EQ(app.stringModule() != nullptr, c.kept) << c.name;
        EXPECT_TRUE(f.ui.calls.empty()) << c.name;  // an optional module: never a box
    }
}

// A resource module that does not load leaves the texts to the string module.
TEST(ViewerStartup, TextsFromTheStringModuleWhenTheResourceModuleIsBroken) {
    Fixture f;
    ASSERT_TRUE(ulvtest::writeFile(f.programFolder + "/viewerres.res", "ulvres 1\n[strings]\nbroken\n"));
    ASSERT_TRUE(ulvtest::writeFile(f.programFolder + "/VAD32STR.res",
                                   "ulvres 1\n[data 1]\nword 1 9\nword 9 0\n[strings]\n14 = \"Nicht zu oeffnen.\"\n"));
    viewer::CImgviewApp app(f.ui, f.programFolder);
    ASSERT_TRUE(app.InitInstance("").run);
    EXPECT_EQ(app.resources(), nullptr);
    EXPECT_EQ(f.ui.calls.size(), 2u);  // the two boxes of a broken resource module
    EXPECT_EQ(app.LoadViewerString(viewer::text::kCannotOpen), u"Nicht zu oeffnen.");
}
