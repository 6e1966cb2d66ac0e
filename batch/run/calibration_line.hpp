// The line a run shows on a terminal while a calibration runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <ostream>
#include <thread>

#include <unistd.h>

namespace torvex::batch {

// A line on a terminal while a group's calibration takes more than a
// second: the group, its EM cycle and the seconds so far, renewed each
// second, ended when the calibration ends.  Nothing when standard error is no terminal
// (a log file or a pipe gets no line of passing seconds).
class CalibrationLine {
public:
    explicit CalibrationLine(std::ostream& err)
        : err_(err), shown_(&err == &std::cerr && ::isatty(STDERR_FILENO) == 1) {}
    ~CalibrationLine() { stop(); }
    void operator()(const char* group, int cycle, bool done) {
        if (!shown_) return;
        if (done) {
            stop();
            return;
        }
        cycle_ = cycle;
        if (ticker_.joinable()) return;  // a cycle of the running calibration
        running_ = true;
        ticker_ = std::thread([this, group] {
            const auto start = std::chrono::steady_clock::now();
            std::unique_lock<std::mutex> lock(mutex_);
            bool written = false;
            while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return !running_; })) {
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const int cycle = cycle_;
                // Blanks after the figures clear a longer line before.
                err_ << "\rtorvex: calibrating the " << group << " group: ";
                if (cycle > 0) err_ << "EM cycle " << cycle << ", ";
                err_ << static_cast<long>(seconds) << " s   " << std::flush;
                written = true;
            }
            if (written) err_ << "\n" << std::flush;
        });
    }

private:
    void stop() {
        if (!ticker_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = false;
        }
        wake_.notify_all();
        ticker_.join();
    }
    std::ostream& err_;
    bool shown_;
    bool running_ = false;
    std::atomic<int> cycle_{0};  // the EM cycles done, told from the calibrating thread
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread ticker_;
};

}  // namespace torvex::batch
