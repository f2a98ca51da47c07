// The parts a large image's rows are drawn in: each row drawn once by
// whichever thread takes its part, a thread held up with its part holding
// back no other part, a thread that comes late drawing nothing, a part that
// fails telling the image's thread, and a page whose drawing thread cannot
// have a helper drawn whole.
#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "render.h"

// The next allocation on this thread fails when set.
thread_local bool failnext = false;

void* operator new(std::size_t n) {
    if (failnext) {
        failnext = false;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using ulvimaging::bandwork_c;

// Counts each row's drawings.
struct Rows {
    explicit Rows(int n) : drawn(static_cast<std::size_t>(n)) {}
    std::vector<std::atomic<int>> drawn;
    void draw(int first, int end) {
        for (int y = first; y < end; ++y) ++drawn[static_cast<std::size_t>(y)];
    }
    bool eachonce() const {
        for (const auto& d : drawn)
            if (d != 1) return false;
        return true;
    }
};

TEST(Bands, EveryRowIsDrawnOnceWhateverTheThreads) {
    const struct {
        int rows, parts, helpers;
    } cases[] = {{1273, 16, 3}, {1273, 16, 0}, {7, 16, 2}, {100, 1, 1}, {1, 4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows in " << c.parts << " parts, " << c.helpers << " helpers");
        Rows rows(c.rows);
        auto work = std::make_shared<bandwork_c>([&](int f, int e) { rows.draw(f, e); }, c.rows, c.parts);
        std::vector<std::thread> helpers;
        for (int i = 0; i < c.helpers; ++i) helpers.emplace_back([work] { work->help(); });
        work->help();
        EXPECT_TRUE(work->finish());
        for (auto& t : helpers) t.join();
        EXPECT_TRUE(rows.eachonce());
    }
}

// A thread stopped in its part: the image's thread draws every other part
// and then waits for that one alone.
TEST(Bands, AThreadHeldInItsPartHoldsBackNoOtherPart) {
    constexpr int kRows = 64, kParts = 8;
    Rows rows(kRows);
    std::promise<void> inside, go;
    std::shared_future<void> released = go.get_future().share();
    std::atomic<bool> first{true};
    auto work = std::make_shared<bandwork_c>(
        [&](int f, int e) {
            if (first.exchange(false)) {
                inside.set_value();
                released.wait();
            }
            rows.draw(f, e);
        },
        kRows, kParts);
    std::thread held([work] { work->help(); });
    inside.get_future().wait();
    work->help();  // returns with the held part still being drawn
    int drawn = 0;
    for (const auto& d : rows.drawn) drawn += d;
    EXPECT_EQ(drawn, kRows - kRows / kParts) << "the other parts were left to the held thread";
    auto finished = std::async(std::launch::async, [work] { return work->finish(); });
    EXPECT_EQ(finished.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "finished before the held part was drawn";
    go.set_value();
    EXPECT_TRUE(finished.get());
    held.join();
    EXPECT_TRUE(rows.eachonce());
}

TEST(Bands, AThreadThatComesWhenEveryPartIsTakenDrawsNothing) {
    std::atomic<int> calls{0};
    auto work = std::make_shared<bandwork_c>([&](int, int) { ++calls; }, 40, 4);
    work->help();
    ASSERT_TRUE(work->finish());
    ASSERT_EQ(calls, 4);
    std::thread late([work] { work->help(); });
    late.join();
    EXPECT_EQ(calls, 4);
}

// A part that throws, for want of memory or otherwise, fails the image; the
// throw stays on the thread that drew it, which goes on with the other parts.
TEST(Bands, APartThatThrowsFailsTheImageAndTheOthersAreDrawn) {
    const struct {
        const char* what;
        void (*raise)();
    } cases[] = {{"no memory", [] { throw std::bad_alloc(); }},
                 {"another error", [] { throw std::runtime_error("part"); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rows rows(40);
        auto work = std::make_shared<bandwork_c>(
            [&](int f, int e) {
                if (f == 10) c.raise();
                rows.draw(f, e);
            },
            40, 4);
        std::atomic<int> escaped{0};
        auto help = [work, &escaped] {
            try {
                work->help();
            } catch (...) {
                ++escaped;
            }
        };
        std::thread helper(help);
        help();
        helper.join();
        // A part that escaped was never counted: finish() would wait for it.
        ASSERT_EQ(escaped, 0) << "the part's throw left help()";
        EXPECT_FALSE(work->finish());
        int drawn = 0;
        for (const auto& d : rows.drawn) drawn += d;
        EXPECT_EQ(drawn, 30);
    }
}

// A page made smaller in parts, told to a share: a helper the pool has no
// memory for leaves the drawing thread to draw the parts itself. It may not
// leave with the parts shared, another thread drawing them into its image.
TEST(Bands, AHelperWithoutMemoryLeavesThePageToItsThread) {
    if (QThread::idealThreadCount() < 3) GTEST_SKIP() << "a page drawn ahead asks for no helper on fewer than 3 cores";
    ulvimaging::raster_s page;
    page.width = 1728;
    page.height = 2200;
    page.stride = 216;
    page.bits.assign(static_cast<std::size_t>(page.stride) * page.height, 0xFF);
    for (int y = 0; y < page.height; y += 3)
        page.bits[static_cast<std::size_t>(y) * page.stride + static_cast<std::size_t>(y % page.stride)] = 0x0F;
    const ulvimaging::renderoptions_s options{50, 100, 2, 0};
    const QImage plain = ulvimaging::renderpage(page, options);
    ASSERT_FALSE(plain.isNull());
    QThreadPool::globalInstance();  // made before the allocation that fails
    const ulvimaging::bandshare_f share = [](std::shared_ptr<bandwork_c>) { failnext = true; };
    QImage shared;
    EXPECT_NO_THROW(shared = ulvimaging::renderpage(page, options, nullptr, &share));
    const bool failed = !failnext;
    failnext = false;
    ASSERT_TRUE(failed) << "no allocation after the parts were shared";
    EXPECT_EQ(shared, plain);
}

}  // namespace
