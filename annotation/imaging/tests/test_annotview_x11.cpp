// Two running bxannotview programs on one virtual display (xvfb-run): the
// annotations copied in one are pasted in the other through the X11
// clipboard and saved in its .ANO. The programs are driven through their
// window endpoints with WM_COMMAND.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "annotview.h"
#include "childprogram.h"
#include "faxfiles.h"
#include "sandbox.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "w32/window.h"

namespace {

// Runs in two roles. Without ANNOTVIEW_ROLE the first test starts this same executable again under
// a virtual display, and in that child the driver test does the work. The driver keeps one program
// open in a thread while a second pastes, saves and ends, then reads the second's file through the
// imaging layer. Windows are found by class and title, the title being the path of the fax, so
// each program needs a file of its own.
constexpr w32::UINT wm_command = 0x0111;
const std::string kProgram = ULV_PROGRAM_DIR "/bxannotview";

// True only in the child process; a normal run of all tests skips the driver, which needs the
// display.
bool driver() {
    const char* r = std::getenv("ANNOTVIEW_ROLE");
    return r && std::string(r) == "driver";
}

std::string writefax(const ulvtest::Sandbox& box, const std::string& name) {
    faxtest::Page page;
    page.width = 1728;
    page.height = 600;
    page.yres = 196;
    page.lines.assign(600, faxtest::whiteline());
    const std::string path = box.path(name);
    EXPECT_TRUE(faxtest::writewithlibtiff(path, {page}));
    return path;
}

// The window of the program that shows `file`, waited for at most 20 s.
w32::HWND windowof(const std::string& file) {
    const std::u16string title = faxtest::wide(file);
    for (int i = 0; i < 400; ++i) {
        if (w32::HWND h = w32::FindWindowW(annotview::kWindowClass, title.c_str())) return h;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

// Runs a command in the program; -2 when the send failed.
long command(w32::HWND window, int id) {
    // The command's own answer arrives in `result`; the call's return value only tells whether the
    // send succeeded. -2 differs from a command's 0 and from the -1 the callers start with.
    w32::DWORD_PTR result = 0;
    if (!w32::SendMessageTimeoutW(window, wm_command, static_cast<w32::WPARAM>(id), 0, w32::SMTO_NORMAL, 20000, &result))
        return -2;
    return static_cast<long>(result);
}

}  // namespace

TEST(AnnotViewProcesses, CopyInOneProgramPasteInAnother) {
    // With any role set this test must not start, or the child would launch children of its own.
    if (std::getenv("ANNOTVIEW_ROLE")) GTEST_SKIP() << "the driver of this test";
    if (access("/usr/bin/xvfb-run", X_OK) != 0)
        GTEST_SKIP() << "SKIPPED: xvfb-run is not installed (scripts/install-deps.sh installs it); "
                        "the copy between two bxannotview programs was not tried";
    char self[4096] = {};
    // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The filter limits the child to the driver test, and -a lets xvfb-run pick a free display
    // number.
    const std::string line = "env ANNOTVIEW_ROLE=driver QT_QPA_PLATFORM=xcb xvfb-run -a '" + std::string(self) +
                             "' --gtest_filter=AnnotViewDriver.CopyAndPaste";
    std::string output;
    EXPECT_EQ(faxtest::run(line, &output), 0) << output;
}

TEST(AnnotViewDriver, CopyAndPaste) {
    if (!driver()) GTEST_SKIP() << "run by CopyInOneProgramPasteInAnother";
    ulvtest::Sandbox box;
    const std::string a = writefax(box, "a.tif"), b = writefax(box, "b.tif");
    // The first program's document has one rectangle in its .ANO.
    ASSERT_TRUE(faxtest::writefile(box.path("one.txt"), "rect 100 200 300 400\n"));
    // The .ANO has to lie beside the fax before the first program starts, since it is loaded on
    // opening.
    ASSERT_EQ(faxtest::run("'" ULV_PROGRAM_DIR "/bxannotate' save '" + a + "' '" + box.path("a.ANO") +
                           "' --objects '" + box.path("one.txt") + "'"),
              0);

    int first = -1;
    std::thread copier([&] { first = ulvtest::runProgram(kProgram, {a}, nullptr, 60000); });
    // Ends the first program when a failed ASSERT leaves the test early. Without the join,
    // destroying a running std::thread would terminate the process. It is declared after the
    // thread and the path it refers to, so it is destroyed before them.
    struct closer {
        std::thread& t;
        const std::string& file;
        ~closer() {
            if (w32::HWND h = w32::FindWindowW(annotview::kWindowClass, faxtest::wide(file).c_str()))
                w32::PostMessageW(h, w32::WM_CLOSE, 0, 0);
            if (t.joinable()) t.join();
        }
    } closeatend{copier, a};

    const w32::HWND one = windowof(a);
    ASSERT_NE(one, nullptr) << "the first program shows no window";
    ASSERT_EQ(command(one, annotview::cmd_select_all), 1);
    ASSERT_EQ(command(one, annotview::cmd_copy), 1) << "one object copied";

    // The second program pastes while the first serves the clipboard, saves and ends.
    long pasted = -1, saved = -1;
    bool done = false;
    const int second = ulvtest::runProgram(
        kProgram, {b},
        [&] {
            // The callback is called again while the program runs, so after its one pass it merely
            // sleeps.
            if (done) return std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const w32::HWND two = w32::FindWindowW(annotview::kWindowClass, faxtest::wide(b).c_str());
            if (!two) return std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The first program must still be running here, because under X11 the program that
            // copied hands over the data itself.
            pasted = command(two, annotview::cmd_paste);
            saved = command(two, annotview::cmd_save);
            w32::PostMessageW(two, w32::WM_CLOSE, 0, 0);
            done = true;
        },
        60000);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(pasted, 1) << "one object pasted";
    EXPECT_EQ(saved, 1);

    char name[QQ_NAME_BUFFER] = {};
    std::strcpy(name, box.path("b.ANO").c_str());
    const std::int16_t back = qq_AnnOpenFile(0, name, 0, 1);
    ASSERT_GE(back, 0) << "b.ANO written";
    std::vector<_ann_base_record_struct> all;
    _ann_base_record_struct base{};
    const std::int16_t s = qq_AnnGetHandle(back);
    for (std::uint32_t o = an_GetFirstBase(s, &base); o; o = an_GetNextBase(s, &base)) all.push_back(base);
    qq_AnnCloseFile(back, 0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].type, ANN_TYPE_RECT);
    // The source rectangle starts at 100,200 and the paste shifts it by 10 both ways.
    EXPECT_EQ(all[0].left, 110) << "10 further on";
    EXPECT_EQ(all[0].top, 210);

    w32::PostMessageW(one, w32::WM_CLOSE, 0, 0);
    // Joined before `first` is read, as the thread writes it. closeatend then finds nothing left
    // to join.
    copier.join();
    EXPECT_EQ(first, 0) << "the first program ended by its close";
}
