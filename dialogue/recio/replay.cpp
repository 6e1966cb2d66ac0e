#include "recio/replay.hpp"

#include "recio/runtime.hpp"

namespace torvex::recio {
namespace {

// Opens the event's routines as frames, innermost last, then reports it.
void report(const TraceEvent& e, int from) {
    if (from < e.depth) {
        CallFrame frame(e.routines[from]);
        report(e, from + 1);
        return;
    }
    if (e.kind == TraceEvent::Kind::Pause)
        pause(e.detail);
    else
        function_fault(e.function, e.detail);
}

}  // namespace

void replay(const Trace& trace) {
    for (const TraceEvent& e : trace.events()) report(e, 0);
}

}  // namespace torvex::recio
