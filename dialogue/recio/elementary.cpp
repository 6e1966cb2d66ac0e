/*
 * Runs each core function with a fresh trace of its own and replays that trace before returning
 * the result, so nothing recorded in one call reaches the next.
 */
#include "recio/elementary.hpp"

#include "numeric/checked.hpp"
#include "recio/replay.hpp"

// The core's functions, their faults reported at once.
namespace torvex::recio {
namespace {

template <class Result, class Function>
Result reported(Function function, double x) {
    Trace trace;
    const Result r = function(x, &trace);
    replay(trace);
    return r;
}

}  // namespace

// Unqualified, the name would find this wrapper instead of the core's function.
double checked_log(double x) { return reported<double>(torvex::checked_log, x); }
double checked_exp(double x) { return reported<double>(torvex::checked_exp, x); }
double checked_sqrt(double x) { return reported<double>(torvex::checked_sqrt, x); }
std::int32_t nearest_int(double x) { return reported<std::int32_t>(torvex::checked_nint, x); }

}  // namespace torvex::recio
