// Test support: runs code against a scripted console and turns the end of
// the process (stop or run-time failure) into an exception with its status.
#pragma once

#include <sstream>
#include <string>

#include "recio/console.hpp"
#include "recio/runtime.hpp"

namespace torvex::testing {

// Thrown in place of ending the process.
struct RunEnded {
    int status;
};

// While alive, the console reads `input` and writes into out and err, and
// the end of the process throws RunEnded.
class ConsoleCapture {
public:
    explicit ConsoleCapture(std::string input = {}) : in_(std::move(input)) {
        recio::console::redirect(in_, out_, err_);
        recio::set_exit_handler([](int status) { throw RunEnded{status}; });
    }
    ~ConsoleCapture() {
        recio::set_exit_handler(nullptr);
        recio::console::restore();
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string out() const { return out_.str(); }
    std::string err() const { return err_.str(); }

private:
    std::istringstream in_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// Runs `body` under a ConsoleCapture the caller holds; returns the status
// the run ended with, or -1 when body returned.
template <class Body>
int exit_status_of(Body body) {
    try {
        body();
    } catch (const RunEnded& end) {
        return end.status;
    }
    return -1;
}

}  // namespace torvex::testing
