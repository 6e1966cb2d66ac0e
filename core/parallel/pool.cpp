#include "parallel/pool.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace torvex::parallel {
namespace {

thread_local bool in_chunk = false;

// One loop: its chunks, handed out by `next`, and counted by `done`.
struct Loop {
    ChunkBody body = nullptr;
    void* context = nullptr;
    std::size_t count = 0, chunk = 1, chunks = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    int width = 0;    // the workers it may have
    int helpers = 0;  // workers that may still join (under the pool's lock)
    // The lowest chunk that threw: later chunks are skipped, earlier ones
    // still run, so the fault is the one a run in order would meet first.
    std::atomic<std::size_t> fault_chunk{std::numeric_limits<std::size_t>::max()};
    std::mutex fault_lock;
    std::exception_ptr fault;
};

// Takes chunks of `loop` until none is left, calling after_chunk() after
// each while it returns true.
template <class AfterChunk>
void take_chunks(Loop& loop, AfterChunk&& after_chunk) {
    const bool outer = in_chunk;
    in_chunk = true;
    for (bool calling = true;;) {
        const std::size_t c = loop.next.fetch_add(1, std::memory_order_relaxed);
        if (c >= loop.chunks) break;
        if (c < loop.fault_chunk.load(std::memory_order_relaxed)) {
            const std::size_t begin = c * loop.chunk;
            try {
                loop.body(loop.context, begin, std::min(loop.count, begin + loop.chunk));
            } catch (...) {
                const std::lock_guard<std::mutex> hold(loop.fault_lock);
                if (c < loop.fault_chunk) {
                    loop.fault = std::current_exception();
                    loop.fault_chunk = c;
                }
            }
        }
        if (loop.done.fetch_add(1, std::memory_order_acq_rel) + 1 == loop.chunks)
            loop.done.notify_all();
        if (calling) calling = after_chunk();
    }
    in_chunk = outer;
}

void take_chunks(Loop& loop) {
    take_chunks(loop, [] { return false; });
}

// How long a loop's caller works alone before it wakes a worker: a loop
// shorter than this gains less from threads than a wake-up costs, and a
// worker woken for it might be held up on a busy core with a chunk in hand.
constexpr std::chrono::microseconds ALONE{50};

class Pool {
public:
    // Runs `loop` on the calling thread and up to `helpers` workers.
    void run(const std::shared_ptr<Loop>& loop, int helpers, Start when) {
        const auto start = std::chrono::steady_clock::now();
        bool open = false;
        auto open_loop = [&] {
            const std::lock_guard<std::mutex> hold(lock_);
            loop->width = loop->helpers = helpers;
            open_.push_back(loop);
            wake_one(helpers);
            open = true;
        };
        if (when == Start::AtOnce) open_loop();
        take_chunks(*loop, [&] {
            if (open || loop->next.load(std::memory_order_relaxed) >= loop->chunks) return false;
            if (std::chrono::steady_clock::now() - start < ALONE) return true;
            open_loop();
            return false;
        });
        if (open) {
            const std::lock_guard<std::mutex> hold(lock_);
            std::erase(open_, loop);
        }
        // Only chunks still in hand are waited for; a worker woken too late
        // finds none and goes back to sleep.
        for (std::size_t d = loop->done.load(std::memory_order_acquire); d != loop->chunks;
             d = loop->done.load(std::memory_order_acquire))
            loop->done.wait(d, std::memory_order_acquire);
    }

    int workers() {
        const std::lock_guard<std::mutex> hold(lock_);
        return workers_;
    }

private:
    // Wakes a sleeping worker, or starts one while there are fewer than
    // `wanted` (none should it fail to start).  Under lock_.
    void wake_one(int wanted) {
        if (sleeping_ > tickets_) {
            ++tickets_;
            wake_.notify_one();
            return;
        }
        if (workers_ >= wanted) return;
        try {
            std::thread(&Pool::serve, this).detach();
            ++workers_;
        } catch (const std::system_error&) {
        }
    }

    void serve() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            while (open_.empty()) {
                ++sleeping_;
                wake_.wait(hold, [this] { return tickets_ > 0; });
                --tickets_;
                --sleeping_;
            }
            std::shared_ptr<Loop> loop = open_.front();
            if (--loop->helpers == 0) open_.erase(open_.begin());
            // Workers wake one another while the loop has chunks left, two
            // each, so that a long loop has them all within a few wake-ups
            // and one that ends sooner wakes fewer.
            for (int k = 0; k < 2 && loop->helpers > k &&
                            loop->next.load(std::memory_order_relaxed) < loop->chunks;
                 ++k)
                wake_one(loop->width);
            hold.unlock();
            take_chunks(*loop);
            loop.reset();
            hold.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<std::shared_ptr<Loop>> open_;  // loops that take more workers, oldest first
    int workers_ = 0;
    int sleeping_ = 0;  // workers waiting for a ticket
    int tickets_ = 0;   // wake-ups handed out and not yet taken
};

// The pool lives as long as the process: its workers are never joined, so
// that a program may end while they sleep.  A child of fork() has none of
// its parent's workers, and gets a pool of its own.
std::atomic<Pool*> the_pool{nullptr};

Pool& pool() {
    static const bool made = [] {
        the_pool = new Pool;
        pthread_atfork(nullptr, nullptr, [] { the_pool = new Pool; });
        return true;
    }();
    (void)made;
    return *the_pool.load();
}

std::atomic<int> asked{0};
std::atomic<const char*> asked_by{"--threads"};

const ThreadChoice& available() {
    static const ThreadChoice choice = choose_threads();
    return choice;
}

}  // namespace

ThreadChoice thread_choice() {
    ThreadChoice choice = available();
    if (const int n = asked.load(); n > 0) {
        choice.threads = n;
        choice.source = ThreadSource::Option;
        choice.option = asked_by.load();
    }
    return choice;
}

int threads() { return thread_choice().threads; }

void set_threads(int threads, const char* option) {
    asked_by = option;
    asked = std::max(0, threads);
}

bool inside_loop() { return in_chunk; }

int workers() { return pool().workers(); }

void for_chunks(std::size_t count, std::size_t chunk, ChunkBody body, void* context, int most, Start start) {
    if (count == 0) return;
    chunk = std::max<std::size_t>(1, chunk);
    const std::size_t chunks = (count + chunk - 1) / chunk;
    int width = threads();
    if (most > 0) width = std::min(width, most);
    // Inside a chunk (a nested loop), or with one thread or one chunk: in
    // place, on the calling thread.
    if (in_chunk || chunks < 2 || width <= 1) {
        for (std::size_t begin = 0; begin < count; begin += chunk)
            body(context, begin, std::min(count, begin + chunk));
        return;
    }
    auto loop = std::make_shared<Loop>();
    loop->body = body;
    loop->context = context;
    loop->count = count;
    loop->chunk = chunk;
    loop->chunks = chunks;
    const int helpers = static_cast<int>(std::min<std::size_t>(chunks, static_cast<std::size_t>(width))) - 1;
    pool().run(loop, helpers, start);
    // Taken out of the loop, which a worker woken too late may still hold.
    if (std::exception_ptr fault = std::move(loop->fault)) std::rethrow_exception(fault);
}

}  // namespace torvex::parallel
