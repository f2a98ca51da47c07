// The parts a large image's rows are drawn in: each row drawn once by
// whichever thread takes its part, a thread held up with its part holding
// back no other part, a thread that comes late drawing nothing, a part that
// fails telling the image's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "render.h"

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

TEST(Bands, APartWithoutMemoryFailsTheImageAndTheOthersAreDrawn) {
    Rows rows(40);
    auto work = std::make_shared<bandwork_c>(
        [&](int f, int e) {
            if (f == 10) throw std::bad_alloc();
            rows.draw(f, e);
        },
        40, 4);
    std::thread helper([work] { work->help(); });
    work->help();
    EXPECT_FALSE(work->finish());
    helper.join();
    int drawn = 0;
    for (const auto& d : rows.drawn) drawn += d;
    EXPECT_EQ(drawn, 30);
}

}  // namespace
