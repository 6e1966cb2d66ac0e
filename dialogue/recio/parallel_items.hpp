// The items of a computing step on all cores, with the output of a
// sequential run.
//
// for_each_item(count, body) calls body(I) for I = 1..count, spread over
// the process's pool of threads (parallel/pool.hpp: as many as the process
// may use, or OMP_NUM_THREADS; 1 runs the items one after the other on the
// calling thread).  What an item
// raises while it is computed (console records, function-fault diagnostics,
// a pause, a run-time failure) is not let out at once: each thread keeps it
// in a log, and the logs are replayed in item order, so the console and
// standard error get the same bytes as in a sequential run whatever the
// thread count.  A run-time failure of an item ends the replay there, as it
// would have ended the sequential run; what later items raised is dropped.
//
// Each thread starts with the caller's chain of calling routines, so a
// diagnostic names the same callers as in a sequential run.  Items must
// write only their own entries: nothing is combined across items.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace torvex::recio {

// One event an item raised, in the order it raised them.
struct ItemEvent {
    enum class Kind {
        ConsoleRecord,  // text: a console record, carriage-control character first
        FunctionFault,  // text: the whole diagnostic, as written to standard error
        Pause,          // text: the pause's message
        Failure,        // text: the whole diagnostic of a run-time failure
        Exception,      // exception: what the item threw
    };
    Kind kind = Kind::ConsoleRecord;
    std::int32_t item = 0;
    std::string text;
    std::exception_ptr exception;
};

// What becomes of each event when its item's turn comes.  The default,
// replay_item_event, does what the sequential run would have done at that
// point: writes the record or the diagnostic, pauses, or ends the run.  A
// caller that handles events itself (a batch run recording a pause as a
// status instead of waiting for the user) installs a handler and passes the
// events it does not take on to replay_item_event.  nullptr restores the
// default.  The handler runs on the thread that called for_each_item.
using ItemEventHandler = void (*)(const ItemEvent& event);
void set_item_event_handler(ItemEventHandler handler);
void replay_item_event(const ItemEvent& event);

// The number of threads of later item loops, whatever their work (at most
// the pool's); 0 (the default) takes the pool's, for loops with work
// enough.
void set_item_threads(int threads);

// `work_per_item` is what one item costs, in curve evaluations (about 10 ns
// each): a loop whose items cost less than about a millisecond in all runs
// on the calling thread, unless set_item_threads asked for threads.
using ItemBody = void (*)(void* context, std::int32_t item);
void for_each_item(std::int32_t count, ItemBody body, void* context, double work_per_item);

template <class Body>
void for_each_item(std::int32_t count, Body&& body, double work_per_item = 1.0) {
    for_each_item(
        count, [](void* context, std::int32_t item) { (*static_cast<Body*>(context))(item); },
        static_cast<void*>(&body), work_per_item);
}

// For the record facility: keeps an event of the running item in its
// thread's log and returns true, or returns false when no item is running
// on this thread (the caller then does what it does outside items).
bool log_item_event(ItemEvent::Kind kind, std::string_view text);

// Thrown by a run-time failure inside an item once its diagnostic is logged;
// for_each_item catches it and abandons the item.
struct ItemAbandoned {};

}  // namespace torvex::recio
