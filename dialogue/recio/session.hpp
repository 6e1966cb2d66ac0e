// One scoped console session: while a ConsoleSession lives, the record
// facility's console reads and writes the given streams and, when given,
// its exit handler and command runner are replaced; its end puts back
// exactly what was there before (the streams and console state, both
// handlers), also when the scope is left by an exception.  Sessions nest.
// Every caller that quiets or scripts the console (the batch bridge, the
// answers converter, the fuzz targets, the benchmarks and the tests) holds
// one rather than setting and clearing the globals by hand.
#pragma once

#include <istream>
#include <optional>
#include <ostream>

#include "recio/console.hpp"
#include "recio/runtime.hpp"

namespace torvex::recio {

// What a session replaces besides the console; an unset one stays as it is.
struct SessionHandlers {
    std::optional<ExitHandler> exit{};
    std::optional<CommandRunner> commands{};
};

class ConsoleSession {
public:
    ConsoleSession(std::istream& in, std::ostream& out, std::ostream& err,
                   SessionHandlers handlers = {});
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

private:
    console::State console_;
    ExitHandler exit_;
    CommandRunner commands_;
};

}  // namespace torvex::recio
