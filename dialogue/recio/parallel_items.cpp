#include "recio/parallel_items.hpp"

#include <algorithm>
#include <vector>

#include "common/work.hpp"
#include "parallel/pool.hpp"
#include "recio/channels.hpp"
#include "recio/console.hpp"
#include "recio/runtime.hpp"

namespace torvex::recio {
namespace {

// The log of the item running on this thread, or nullptr outside items.
thread_local std::vector<ItemEvent>* current_log = nullptr;
thread_local std::int32_t current_item = 0;

ItemEventHandler event_handler = nullptr;
int requested_threads = 0;

// While alive, events of `item` on this thread go to `log`.
class LoggedItem {
public:
    LoggedItem(std::vector<ItemEvent>& log, std::int32_t item) {
        current_log = &log;
        current_item = item;
    }
    ~LoggedItem() { current_log = nullptr; }
    LoggedItem(const LoggedItem&) = delete;
    LoggedItem& operator=(const LoggedItem&) = delete;
};

// Computes one item into `log`.  A failure has logged its diagnostic; any
// other exception is kept to be thrown at the item's turn.  Returns false
// when the item did not finish.
bool compute(std::vector<ItemEvent>& log, std::int32_t item, ItemBody body, void* context) {
    LoggedItem logged(log, item);
    try {
        body(context, item);
        return true;
    } catch (const ItemAbandoned&) {
    } catch (...) {
        log.push_back({ItemEvent::Kind::Exception, item, {}, std::current_exception()});
    }
    return false;
}

void replay(const std::vector<ItemEvent>& events) {
    for (const ItemEvent& event : events) {
        if (event_handler != nullptr) {
            event_handler(event);
        } else {
            replay_item_event(event);
        }
    }
}

// Items per share handed to a thread: small enough to balance items of
// unequal cost (and a thread whose core another process holds), large
// enough that handing them out costs little.
std::int32_t share_size(std::int32_t count, int threads) {
    return std::max<std::int32_t>(1, count / (threads * 64));
}

}  // namespace

void set_item_event_handler(ItemEventHandler handler) { event_handler = handler; }

void set_item_threads(int threads) { requested_threads = threads > 0 ? threads : 0; }

void replay_item_event(const ItemEvent& event) {
    switch (event.kind) {
        case ItemEvent::Kind::ConsoleRecord: write_console_record(event.text); return;
        case ItemEvent::Kind::FunctionFault:
            console::end_open_line();
            console::to_stderr(event.text);
            return;
        case ItemEvent::Kind::Pause: pause(event.text); return;
        case ItemEvent::Kind::Failure: end_with_diagnostic(event.text);
        case ItemEvent::Kind::Exception: std::rethrow_exception(event.exception);
    }
}

bool log_item_event(ItemEvent::Kind kind, std::string_view text) {
    if (current_log == nullptr) return false;
    current_log->push_back({kind, current_item, std::string(text), {}});
    return true;
}

void for_each_item(std::int32_t count, ItemBody body, void* context, double work_per_item) {
    if (count <= 0) return;
    // Items of items (a step called from inside an item) run in place; their
    // events belong to the outer item.
    if (current_log != nullptr) {
        for (std::int32_t I = 1; I <= count; ++I) body(context, I);
        return;
    }

    // Below a work size threads would cost more than they save: unless a
    // number of threads was asked for, the items run on the calling thread.
    const int available = requested_threads > 0 ? std::min(requested_threads, parallel::threads())
                                                : parallel::threads();
    const bool small = requested_threads == 0 &&
                       static_cast<double>(count) * work_per_item < PARALLEL_WORK;
    const int threads = small ? 1 : static_cast<int>(std::min<std::int32_t>(available, count));
    std::vector<ItemEvent> events;
    if (threads <= 1) {
        // One item after the other, each replayed as soon as it is done.
        for (std::int32_t I = 1; I <= count; ++I) {
            const bool finished = compute(events, I, body, context);
            replay(events);
            events.clear();
            if (!finished) return;
        }
        return;
    }

    // The process's pool: its workers sleep between the steps, and each
    // share of items is taken by whichever thread is free next.  Each share
    // keeps its own log.
    const CallChain caller = current_chain();
    const std::int32_t share = share_size(count, threads);
    std::vector<std::vector<ItemEvent>> logs(
        static_cast<std::size_t>((count + share - 1) / share));
    parallel::for_each(
        logs.size(), 1,
        [&](std::size_t s) {
            AdoptedChain adopted(caller);
            std::vector<ItemEvent>& log = logs[s];
            const auto first = static_cast<std::int32_t>(s) * share + 1;
            const std::int32_t last = std::min(count, first + share - 1);
            for (std::int32_t I = first; I <= last; ++I) compute(log, I, body, context);
        },
        threads);

    // Each share's items are in increasing order, and an item's events all
    // come from one thread in the order raised: a stable sort by item number
    // puts them in the order of the sequential run.
    for (std::vector<ItemEvent>& log : logs) {
        events.insert(events.end(), std::make_move_iterator(log.begin()),
                      std::make_move_iterator(log.end()));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const ItemEvent& a, const ItemEvent& b) { return a.item < b.item; });
    // An item that did not finish ends the run at its last event; nothing
    // after it is let out.
    const auto last = std::find_if(events.begin(), events.end(), [](const ItemEvent& e) {
        return e.kind == ItemEvent::Kind::Failure || e.kind == ItemEvent::Kind::Exception;
    });
    if (last != events.end()) events.erase(last + 1, events.end());
    replay(events);
}

}  // namespace torvex::recio
