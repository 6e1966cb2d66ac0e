// Test support: the core's checked elementary functions as the dialogue
// meets them, each fault reported at once through the record facility (a
// run-time diagnostic naming the running routines), as the dialogue's steps
// replay what the kernels met.
#pragma once

#include <cstdint>

#include "numeric/checked.hpp"
#include "recio/replay.hpp"

namespace torvex::testing {

template <class Result, class Function>
Result reported(Function function, double x) {
    Trace trace;
    const Result r = function(x, &trace);
    recio::replay(trace);
    return r;
}

inline double checked_log(double x) { return reported<double>(torvex::checked_log, x); }
inline double checked_exp(double x) { return reported<double>(torvex::checked_exp, x); }
inline double checked_sqrt(double x) { return reported<double>(torvex::checked_sqrt, x); }
inline std::int32_t nearest_int(double x) {
    return reported<std::int32_t>(torvex::checked_nint, x);
}

}  // namespace torvex::testing
