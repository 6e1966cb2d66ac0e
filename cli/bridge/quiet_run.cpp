#include "bridge/quiet_run.hpp"

#include "recio/runtime.hpp"

namespace torvex::bridge {
namespace {

// A batch run refuses to run a command.
int run_no_command(const char*) { return -1; }

// Unwinding destroys a QuietRun inside the try block before the handler runs.
[[noreturn]] void throw_run_ended(int status) { throw RunEnded{status}; }

}  // namespace

QuietRun::QuietRun(std::ostream& diagnostics)
    : session_(in_, out_, diagnostics, {.exit = throw_run_ended, .commands = run_no_command}) {}

}  // namespace torvex::bridge
