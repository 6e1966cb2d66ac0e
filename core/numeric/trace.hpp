// What a computation met on its way that the dialogue reports to the user:
// an elementary function given an argument outside its domain (the
// computation goes on with a substitute result), or a statistic the
// incomplete gamma function cannot take (where the dialogue pauses).
//
// A kernel records these in the Trace its caller hands it, with the core
// routines that were running, and returns its value and status as usual;
// the caller decides what becomes of them (the dialogue writes the
// diagnostics and pauses, a batch run turns them into warnings).  A null
// Trace records nothing.  A Trace belongs to one caller and one thread.
#pragma once

#include <string>
#include <vector>

namespace torvex {

struct TraceEvent {
    enum class Kind {
        FunctionFault,  // function: "EXP", "LOG", "SQRT" or "NINT"; detail: what it was given
        Pause,          // detail: the message (often empty)
    };
    static constexpr int MAX_ROUTINES = 4;

    Kind kind = Kind::FunctionFault;
    const char* routines[MAX_ROUTINES] = {};  // the core routines running, outermost first
    int depth = 0;
    const char* function = "";
    std::string detail;
};

class Trace {
public:
    const std::vector<TraceEvent>& events() const { return events_; }
    bool empty() const { return events_.empty(); }
    void clear() { events_.clear(); }

    void fault(const char* function, std::string detail) {
        add(TraceEvent::Kind::FunctionFault, function, std::move(detail));
    }
    void pause(std::string message) { add(TraceEvent::Kind::Pause, "", std::move(message)); }

    // An event recorded in another trace, as if met here: the routines
    // running here come first.
    void append(const TraceEvent& e) {
        TraceEvent copy = e;
        copy.depth = 0;
        const int here = depth_ < TraceEvent::MAX_ROUTINES ? depth_ : TraceEvent::MAX_ROUTINES;
        for (int i = 0; i < here; ++i) copy.routines[copy.depth++] = routines_[i];
        for (int i = 0; i < e.depth && copy.depth < TraceEvent::MAX_ROUTINES; ++i)
            copy.routines[copy.depth++] = e.routines[i];
        events_.push_back(std::move(copy));
    }

    // Marks a core routine as running while alive (for the routines the
    // diagnostics name); does nothing on a null trace.
    class Frame {
    public:
        Frame(Trace* trace, const char* routine) : trace_(trace) {
            if (trace_ != nullptr) trace_->enter(routine);
        }
        ~Frame() {
            if (trace_ != nullptr) --trace_->depth_;
        }
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;

    private:
        Trace* trace_;
    };

private:
    void enter(const char* routine) {
        if (depth_ < TraceEvent::MAX_ROUTINES) routines_[depth_] = routine;
        ++depth_;
    }
    void add(TraceEvent::Kind kind, const char* function, std::string detail) {
        TraceEvent e;
        e.kind = kind;
        e.function = function;
        e.detail = std::move(detail);
        e.depth = depth_ < TraceEvent::MAX_ROUTINES ? depth_ : TraceEvent::MAX_ROUTINES;
        for (int i = 0; i < e.depth; ++i) e.routines[i] = routines_[i];
        events_.push_back(std::move(e));
    }

    std::vector<TraceEvent> events_;
    const char* routines_[TraceEvent::MAX_ROUTINES] = {};
    int depth_ = 0;
};

// Records into `trace` when it is not null.
inline void trace_fault(Trace* trace, const char* function, std::string detail) {
    if (trace != nullptr) trace->fault(function, std::move(detail));
}
inline void trace_pause(Trace* trace, std::string message = {}) {
    if (trace != nullptr) trace->pause(std::move(message));
}

}  // namespace torvex
