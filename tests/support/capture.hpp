// Test support: runs code against a scripted console and turns the end of
// the process (stop or run-time failure) into an exception with its status.
#pragma once

#include <sstream>
#include <string>

#include "recio/session.hpp"

namespace torvex::testing {

// Thrown in place of ending the process.
struct RunEnded {
    int status;
};

[[noreturn]] inline void throw_run_ended(int status) { throw RunEnded{status}; }

// While alive, the console reads `input` and writes into out and err, and
// the end of the process throws RunEnded; its end puts back what was there.
class ConsoleCapture {
public:
    explicit ConsoleCapture(std::string input = {})
        : in_(std::move(input)), session_(in_, out_, err_, {.exit = throw_run_ended}) {}

    std::string out() const { return out_.str(); }
    std::string err() const { return err_.str(); }

private:
    std::istringstream in_;
    std::ostringstream out_;
    std::ostringstream err_;
    recio::ConsoleSession session_;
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
