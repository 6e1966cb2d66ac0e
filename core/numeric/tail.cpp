#include "numeric/tail.hpp"

#include "numeric/gamma.hpp"
#include "numeric/single.hpp"

namespace torvex {

// A statistic of 100 or more lies so far in the tail that its probability
// is reported as 0.
constexpr double TAIL_LIMIT = 100.0;

TailProbability tail_probability(float a, double tested, float T, Trace* trace) {
    if (tested >= TAIL_LIMIT) return {};
    const float half = to_single(T / 2.0);
    // The routine's own trace tells whether it paused; the caller's gets
    // every event as well.
    Trace own;
    const float P = upper_incomplete_gamma(a, half, &own);
    bool impossible = false;
    for (const TraceEvent& e : own.events()) {
        if (e.kind == TraceEvent::Kind::Pause) impossible = true;
        if (trace != nullptr) trace->append(e);
    }
    return {P, impossible};
}

}  // namespace torvex
