#include "run/quiet_run.hpp"

#include "recio/console.hpp"
#include "recio/parallel_items.hpp"
#include "recio/runtime.hpp"

namespace torvex::batch {
namespace {

// Replayed events reach the handler on the thread that ran the step, one
// at a time, so a plain list serves.
std::vector<std::int32_t> paused_items;

void on_item_event(const recio::ItemEvent& event) {
    switch (event.kind) {
        case recio::ItemEvent::Kind::Pause: paused_items.push_back(event.item); return;
        // Per-item console records (a bad determinant) are told by statuses.
        case recio::ItemEvent::Kind::ConsoleRecord: return;
        default: recio::replay_item_event(event); return;
    }
}

// Nothing reaches a command runner while pauses are recorded, but a batch
// run refuses to run one all the same.
int run_no_command(const char*) { return -1; }

[[noreturn]] void throw_run_ended(int status) { throw RunEnded{status}; }

}  // namespace

QuietRun::QuietRun(std::ostream& diagnostics) {
    recio::console::redirect(in_, out_, diagnostics);
    recio::set_item_event_handler(on_item_event);
    recio::set_command_runner(run_no_command);
    recio::set_exit_handler(throw_run_ended);
    paused_items.clear();
}

QuietRun::~QuietRun() {
    recio::set_exit_handler(nullptr);
    recio::set_command_runner(nullptr);
    recio::set_item_event_handler(nullptr);
    recio::console::restore();
    paused_items.clear();
}

std::vector<std::int32_t> QuietRun::take_paused_items() {
    std::vector<std::int32_t> items;
    items.swap(paused_items);
    return items;
}

}  // namespace torvex::batch
