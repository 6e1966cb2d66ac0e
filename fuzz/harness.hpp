// What every fuzz target shares: while an input runs, the end of the
// process (stop or run-time failure) becomes an exception and the console
// is kept in string streams so diagnostics do not flood the fuzzer's log.
#pragma once

#include <sstream>
#include <string>

#include "recio/session.hpp"

namespace torvex::fuzz {

// Thrown in place of ending the process.
struct RunEnded {
    int status;
};

[[noreturn]] inline void throw_run_ended(int status) { throw RunEnded{status}; }

// While alive, the console reads `input` and writes into string streams,
// the end of the process throws RunEnded, and a command typed at a pause
// goes to `commands` when one is given.
class QuietConsole {
public:
    explicit QuietConsole(std::string input = {},
                          std::optional<recio::CommandRunner> commands = std::nullopt)
        : in_(std::move(input)), session_(in_, out_, err_, {.exit = throw_run_ended, .commands = commands}) {}

private:
    std::istringstream in_;
    std::ostringstream out_;
    std::ostringstream err_;
    recio::ConsoleSession session_;
};

}  // namespace torvex::fuzz
