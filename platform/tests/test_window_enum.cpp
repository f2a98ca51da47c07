// Listing windows, their class names and titles, and dispatching the calling
// thread's messages one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "sandbox.h"
#include "w32/error.h"
#include "w32/window.h"

using namespace w32;

namespace {

// Returning TRUE keeps the enumeration going. The context must point to a live std::vector<HWND>,
// since it is cast back unchecked.
BOOL collect(HWND hwnd, LPARAM context) {
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(hwnd);
    return TRUE;
}

std::u16string className(HWND hwnd) {
    char16_t buf[64];
    // The count leaves out the terminator, so a failed call, which returns 0, gives an empty
    // string.
    int n = GetClassNameW(hwnd, buf, 64);
    return std::u16string(buf, static_cast<std::size_t>(n));
}

}  // namespace

TEST(WindowList, EnumeratesWithClassNamesAndTitles) {
    ulvtest::Sandbox box;
    WindowEndpoint a, b;
    HWND ha = a.create(u"Bx_Form", u"Brevonix Fax", nullptr);
    HWND hb = b.create(u"Other%Class \u00C4", u"", nullptr);
    ASSERT_TRUE(ha && hb);
    std::vector<HWND> all;
    EXPECT_TRUE(EnumWindows(collect, reinterpret_cast<LPARAM>(&all)));
    EXPECT_EQ(all.size(), 2u);
    EXPECT_NE(std::find(all.begin(), all.end(), ha), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), hb), all.end());

    EXPECT_EQ(className(ha), u"BX_FORM");
    EXPECT_EQ(className(hb), u"OTHER%CLASS \u00C4");  // only ASCII letters are upper-cased
    char16_t buf[64];
    // Titles of the calling thread's windows come at once (the thread does
    // not dispatch while it asks).
    EXPECT_EQ(GetWindowTextW(ha, buf, 64), 12);
    EXPECT_EQ(std::u16string(buf), u"Brevonix Fax");
    // The size includes the terminator: room for 4 holds "Bre" and a null, and the result is 3.
    EXPECT_EQ(GetWindowTextW(ha, buf, 4), 3);
    EXPECT_EQ(std::u16string(buf), u"Bre");
    EXPECT_EQ(GetWindowTextW(hb, buf, 64), 0);
    // A length of 0 can mean an empty title or a failure. The last error tells them apart, as the
    // destroyed window below shows.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(FindWindowW(u"bx_form", u"Brevonix Fax"), ha);

    b.destroy();
    EXPECT_EQ(GetClassNameW(hb, buf, 64), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(GetWindowTextW(hb, buf, 64), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(WindowList, TitleOfAnotherThreadsWindowIsAsked) {
    ulvtest::Sandbox box;
    std::promise<HWND> ready;
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        WindowEndpoint e;
        // The window is created on this thread and so belongs to it. The promise hands out the
        // handle once it exists.
        ready.set_value(e.create(u"Remote", u"Title there", nullptr));
        while (!stop) e.waitAndDispatch(20);
    });
    HWND h = ready.get_future().get();
    char16_t buf[64];
    // The answer has to come from the owner thread, which is why that thread keeps dispatching
    // until stop is set.
    EXPECT_EQ(GetWindowTextW(h, buf, 64), 11);
    EXPECT_EQ(std::u16string(buf), u"Title there");
    // Must come before the join, or the owner's loop would never end.
    stop = true;
    owner.join();
}

TEST(WindowList, DispatchesOneMessageOfTheCallingThreadAtATime) {
    ulvtest::Sandbox box;
    std::vector<UINT> seen;
    WindowEndpoint mine;
    HWND h = mine.create(u"Mine", u"", [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(msg);
        return 0;
    });
    ASSERT_TRUE(h);
    // Nothing has been posted yet, so there is nothing to dispatch.
    EXPECT_FALSE(windows::dispatchThreadMessage());
    ASSERT_TRUE(PostMessageW(h, WM_USER + 1, 0, 0));
    ASSERT_TRUE(IsWindow(h));  // a probe waits in the queue too
    ASSERT_TRUE(PostMessageW(h, WM_USER + 2, 0, 0));
    EXPECT_TRUE(windows::dispatchThreadMessage());
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1}));
    // The probe queued between the two messages neither reaches the window procedure nor uses up a
    // call: this second call already delivers WM_USER + 2.
    EXPECT_TRUE(windows::dispatchThreadMessage());
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_FALSE(windows::dispatchThreadMessage());

    // Another thread's window is left to its own thread.
    std::promise<HWND> ready;
    // Holds the other thread back from dispatching, so its message is still pending while this
    // thread tries.
    std::promise<void> done;
    std::atomic<int> handled{0};
    std::thread other([&] {
        WindowEndpoint e;
        ready.set_value(e.create(u"Theirs", u"", [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++handled; }));
        done.get_future().wait();
        e.dispatch();
    });
    HWND theirs = ready.get_future().get();
    ASSERT_TRUE(PostMessageW(theirs, WM_USER, 0, 0));
    EXPECT_FALSE(windows::dispatchThreadMessage());
    EXPECT_EQ(handled, 0);
    done.set_value();
    other.join();
    // Read after the join, when the other thread's dispatch has finished.
    EXPECT_EQ(handled, 1);
}
