// The process's pool: every index of a loop exactly once whatever the
// chunks and threads, no more threads than asked, nested loops on their
// caller's thread, several callers at once, and a fault thrown by the
// loop's caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "parallel/pool.hpp"

namespace torvex::parallel {
namespace {

// The loop's threads for one scope.
class Threads {
public:
    explicit Threads(int n) { set_threads(n); }
    ~Threads() { set_threads(0); }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;
};

// The distinct threads that ran something.
class Seen {
public:
    void add() {
        const std::lock_guard<std::mutex> hold(lock_);
        ids_.insert(std::this_thread::get_id());
    }
    std::size_t count() const { return ids_.size(); }

private:
    std::mutex lock_;
    std::set<std::thread::id> ids_;
};

// A little work per index, so that several threads take chunks.
double spin(std::size_t i) {
    double x = static_cast<double>(i);
    for (int k = 0; k < 2000; ++k) x = x * 0.999 + 1.0;
    return x;
}

TEST(Pool, EveryIndexOnceAtMostTheThreadsAsked) {
    const struct {
        std::size_t count, chunk;
        int threads, most;
    } cases[] = {{0, 4, 4, 0},    {1, 1, 4, 0},     {7, 3, 2, 0},   {1000, 1, 3, 0},
                 {1000, 64, 5, 0}, {1000, 7, 6, 2}, {999, 1000, 4, 0}, {500, 1, 1, 0}};
    for (const auto& c : cases) {
        const Threads use(c.threads);
        std::vector<std::atomic<int>> visits(c.count);
        Seen seen;
        std::vector<double> out(c.count);
        for_chunks(
            c.count, c.chunk,
            [&](std::size_t begin, std::size_t end) {
                seen.add();
                EXPECT_LE(end - begin, c.chunk);
                for (std::size_t i = begin; i < end; ++i) {
                    ++visits[i];
                    out[i] = spin(i);
                }
            },
            c.most);
        const std::string what = std::to_string(c.count) + " by " + std::to_string(c.chunk) +
                                 " on " + std::to_string(c.threads);
        for (std::size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(visits[i], 1) << what << ", index " << i;
            ASSERT_EQ(out[i], spin(i)) << what;
        }
        const int most = c.most > 0 ? std::min(c.most, c.threads) : c.threads;
        EXPECT_LE(seen.count(), static_cast<std::size_t>(most)) << what;
    }
}

// A loop inside a chunk runs on that chunk's thread: nested loops never
// multiply the threads.
TEST(Pool, NestedLoopsStayOnTheirThread) {
    const Threads use(4);
    Seen seen;
    std::atomic<int> inner{0};
    for_each(16, 1, [&](std::size_t) {
        EXPECT_TRUE(inside_loop());
        const std::thread::id outer = std::this_thread::get_id();
        for_each(100, 1, [&](std::size_t i) {
            seen.add();
            EXPECT_EQ(std::this_thread::get_id(), outer);
            spin(i);
            ++inner;
        });
    });
    EXPECT_FALSE(inside_loop());
    EXPECT_EQ(inner, 1600);
    EXPECT_LE(seen.count(), 4u);
}

// Several callers at once (runs on R's threads, runs side by side) share
// the pool's workers: the pool grows to the widest loop's, not to the sum
// of the callers'.
TEST(Pool, SeveralCallersShareTheWorkers) {
    const Threads use(3);
    const int before = workers();
    Seen seen;
    std::atomic<long> total{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int round = 0; round < 20; ++round)
                for_each(200, 4, [&](std::size_t i) {
                    seen.add();
                    spin(i);
                    total += static_cast<long>(i);
                });
        });
    for (std::thread& c : callers) c.join();
    EXPECT_EQ(total, 4L * 20 * (199 * 200 / 2));
    EXPECT_LE(workers(), std::max(before, 2));
    EXPECT_LE(seen.count(), 4u + static_cast<std::size_t>(workers()));
}

// What a chunk throws comes out of the loop, the lowest chunk's when
// several throw, once every chunk has ended; the pool works on after it.
TEST(Pool, AFaultIsThrownByTheCaller) {
    const Threads use(4);
    for (int round = 0; round < 5; ++round) {
        std::atomic<int> running{0};
        try {
            for_each(400, 1, [&](std::size_t i) {
                ++running;
                spin(i);
                if (i == 3 || i == 250) throw std::runtime_error("item " + std::to_string(i));
                --running;
            });
            ADD_FAILURE() << "no fault thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 3");
        }
        EXPECT_LE(running, 2) << "a chunk still ran after the loop ended";
    }
    std::atomic<int> after{0};
    for_each(100, 1, [&](std::size_t) { ++after; });
    EXPECT_EQ(after, 100);
}

}  // namespace
}  // namespace torvex::parallel
