// Runs the computation off R's thread while R's thread polls for Ctrl-C.
#pragma once

#include <Rcpp.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>

#include "run/in_memory.hpp"

namespace torvex_r {

// Thrown on the computing thread at its next check once the run is
// interrupted.
struct Cancelled {};

// Runs `work` (given the progress callback it passes to the run) on a
// thread of its own while R's thread waits for it, asking R every
// INTERRUPT_POLL whether the user pressed Ctrl-C: R is asked only from its
// own thread (Rcpp::checkUserInterrupt, which cannot unwind C++ frames by
// longjmp), and the computation never calls R.  On an interrupt the
// computation is told to stop at its next check (between blocks of items)
// and left to end on its own, holding its own copies of the inputs, while
// R gets its interrupt at once.  Should no thread start, the work runs here.
constexpr auto INTERRUPT_POLL = std::chrono::milliseconds(20);

template <class Work>
auto off_r_thread(Work work) -> std::invoke_result_t<Work&, const torvex::batch::ProgressCallback&> {
    using Result = std::invoke_result_t<Work&, const torvex::batch::ProgressCallback&>;
    struct Shared {
        std::atomic<bool> cancel{false};
        std::promise<Result> done;
    };
    auto shared = std::make_shared<Shared>();
    std::future<Result> result = shared->done.get_future();
    const auto progress = [shared](std::size_t, std::size_t) {
        if (shared->cancel) throw Cancelled{};
    };
    const auto job = std::make_shared<Work>(std::move(work));
    std::thread worker;
    try {
        worker = std::thread([shared, progress, job] {
            try {
                shared->done.set_value((*job)(progress));
            } catch (...) {
                shared->done.set_exception(std::current_exception());
            }
        });
    } catch (const std::system_error&) {
        return (*job)([](std::size_t, std::size_t) { Rcpp::checkUserInterrupt(); });
    }
    while (result.wait_for(INTERRUPT_POLL) != std::future_status::ready) {
        try {
            Rcpp::checkUserInterrupt();
        } catch (...) {
            shared->cancel = true;
            worker.detach();
            throw;
        }
    }
    worker.join();
    return result.get();
}


}  // namespace torvex_r
