#include "batch/quiet_run.hpp"

#include <atomic>
#include <string_view>

#include "recio/console.hpp"
#include "recio/runtime.hpp"

namespace torvex::batch {
namespace {

std::atomic<long> pause_count{0};

void count_pause(std::string_view) { ++pause_count; }

// A batch run never runs a command; nothing reaches this while pauses are
// counted, but the runner stays refused as well.
int run_no_command(const char*) { return -1; }

}  // namespace

QuietRun::QuietRun(std::ostream& diagnostics) {
    recio::console::redirect(in_, out_, diagnostics);
    recio::set_pause_handler(count_pause);
    recio::set_command_runner(run_no_command);
}

QuietRun::~QuietRun() {
    recio::set_command_runner(nullptr);
    recio::set_pause_handler(nullptr);
    recio::console::restore();
}

long QuietRun::pauses() { return pause_count.load(); }

}  // namespace torvex::batch
