/*
 * Checks the search for top-level windows by title and class, the wait for a window that appears
 * later, and the pumping of posted messages. The windows are real endpoints made by the tests, and
 * one can be found only while its endpoint lives. A second thread is used just for the wait, where
 * two promises fix the order between the threads.
 */
#include "ulvhlps/windowhelpers.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include "ulvhlps/hlp.h"
#include "w32/folders.h"
#include "w32/window.h"

using ulvhlps::hlp_c;
using namespace w32;

TEST(TopWindows, MatchByPrefixWithoutCase) {
    WindowEndpoint form, viewer;
    HWND hf = form.create(u"Brevonix_Fax_Msg_Form", u"Fax Message - Brevonix", nullptr);
    HWND hv = viewer.create(u"BrevonixViewer", u"Brevonix Viewer", nullptr);
    ASSERT_TRUE(hf && hv);
    // A null criterion is left out, and an empty one matches every text, so "" with "brevonixv" is
    // decided by the class alone. With both null nothing is found, although two windows exist.
    struct Case {
        const char* title;
        const char* cls;
        HWND want;
    } cases[] = {
        {nullptr, nullptr, nullptr},
        {nullptr, "brevonix_fax", hf},
        {nullptr, "BREVONIXVIEWER", hv},
        {"fax mess", nullptr, hf},
        {"Brevonix V", nullptr, hv},
        {"fax", "brevonix_fax_msg_form", hf},
        {"fax", "BrevonixViewer", nullptr},    // both criteria must hold
        {nullptr, "fax_msg", nullptr},         // only at the first position
        {"Message", nullptr, nullptr},
        {"", "brevonixv", hv},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hlp_c::findtopwindow(c.title, c.cls), c.want)
            << (c.title ? c.title : "(null)") << " / " << (c.cls ? c.cls : "(null)");
        EXPECT_EQ(hlp_c::istopwindow(c.title, c.cls), c.want ? 1 : 0);
    }
    // Both class names begin with "brevonix", so only after the viewer is gone is the form the one
    // possible answer.
    viewer.destroy();
    EXPECT_EQ(hlp_c::findtopwindow("", "brevonix"), hf);
}

TEST(TopWindows, DeadWindowsAreSkipped) {
    WindowEndpoint other;  // makes the windows folder
    ASSERT_TRUE(other.create(u"Other", u"", nullptr));
    // The file of a window whose process died: nobody listens on it.
    std::string path = folders::userRuntime() + "/windows/DEADCLASS.4242";
    // bind makes the socket file, and closing the descriptor does not remove it. What stays is a
    // file that refuses connections, as after a crash.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    EXPECT_EQ(hlp_c::findtopwindow(nullptr, "deadclass"), nullptr);
    // The dead file is still there and its name matches too, so the search has to pass over it and
    // go on to the living window.
    WindowEndpoint live;
    HWND h = live.create(u"DeadClass", u"", nullptr);
    EXPECT_EQ(hlp_c::findtopwindow(nullptr, "deadclass"), h);
}

TEST(TopWindows, WaitFindsAWindowThatAppears) {
    WindowEndpoint here;
    HWND h = here.create(u"AlreadyThere", u"", nullptr);
    EXPECT_EQ(hlp_c::waitfortopwindow(nullptr, "alreadythere"), h);

    // created hands over the window handle. found keeps the thread, and with it the endpoint,
    // alive until the search is over; otherwise the window could be gone before it was seen.
    std::promise<HWND> created;
    std::promise<void> found;
    std::thread other([&] {
        WindowEndpoint later;
        created.set_value(later.create(u"ComesLater", u"", nullptr));
        found.get_future().wait();
    });
    HWND got = hlp_c::waitfortopwindow(nullptr, "comeslater");
    EXPECT_EQ(got, created.get_future().get());
    // Has to come before join, because the other thread waits for it before it ends.
    found.set_value();
    other.join();
}

TEST(PumpMessages, HandlesTheThreadsWaitingMessages) {
    // Declared before the endpoints, so it is destroyed after them and the handlers never refer to
    // a dead vector.
    std::vector<UINT> seen;
    WindowEndpoint mine;
    HWND h = mine.create(u"Pumped", u"", [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(msg);
        return 0;
    });
    ASSERT_TRUE(h);
    hlp_c::pumpmessages(0);  // nothing waits: returns
    EXPECT_TRUE(seen.empty());
    // Both messages are queued before the first round, so that round shows that only the older one
    // is taken and the other stays for the next.
    ASSERT_TRUE(PostMessageW(h, WM_USER + 1, 0, 0));
    ASSERT_TRUE(PostMessageW(h, WM_USER + 2, 0, 0));
    // Even with 0 milliseconds one waiting message is handled, one per round.
    hlp_c::pumpmessages(0);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1}));
    hlp_c::pumpmessages(0);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    // A message that a handler posts to another window of the thread is
    // handled in a later round.
    seen.clear();
    // The first round handles WM_USER, whose handler posts WM_USER + 3 to the first window; the
    // second round handles that one. Both handlers write to seen, which therefore shows the order
    // across the windows.
    WindowEndpoint chain;
    HWND hc = chain.create(u"Chain", u"", [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(msg);
        if (msg == WM_USER) PostMessageW(h, WM_USER + 3, 0, 0);
        return 0;
    });
    ASSERT_TRUE(PostMessageW(hc, WM_USER, 0, 0));
    hlp_c::pumpmessages(0);
    hlp_c::pumpmessages(0);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_USER + 3}));
}
