// What every fuzz target shares: the end of the process (stop or run-time
// failure) becomes an exception, and the console is kept in string streams
// so diagnostics do not flood the fuzzer's log.
#pragma once

#include <sstream>
#include <string>

#include "recio/console.hpp"
#include "recio/runtime.hpp"

namespace torvex::fuzz {

// Thrown in place of ending the process.
struct RunEnded {
    int status;
};

inline void end_runs_by_exception() {
    recio::set_exit_handler([](int status) { throw RunEnded{status}; });
}

// While alive, the console reads `input` and writes into string streams.
class QuietConsole {
public:
    explicit QuietConsole(std::string input = {}) : in_(std::move(input)) {
        recio::console::redirect(in_, out_, err_);
    }
    ~QuietConsole() { recio::console::restore(); }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    std::istringstream in_;
    std::ostringstream out_;
    std::ostringstream err_;
};

}  // namespace torvex::fuzz
