/*
 * Installs a quiet console, a refusing command runner and a throwing exit handler for the object's
 * lifetime, removed in reverse order.
 */
#include "bridge/quiet_run.hpp"

#include "recio/console.hpp"
#include "recio/runtime.hpp"

namespace torvex::bridge {
namespace {

// A batch run refuses to run a command.
int run_no_command(const char*) { return -1; }

// Unwinding destroys a QuietRun inside the try block before the handler runs.
[[noreturn]] void throw_run_ended(int status) { throw RunEnded{status}; }

}  // namespace

QuietRun::QuietRun(std::ostream& diagnostics) {
    recio::console::redirect(in_, out_, diagnostics);
    recio::set_command_runner(run_no_command);
    recio::set_exit_handler(throw_run_ended);
}

QuietRun::~QuietRun() {
    recio::set_exit_handler(nullptr);
    recio::set_command_runner(nullptr);
    recio::console::restore();
}

}  // namespace torvex::bridge
