// The elementary functions with their domain rules: an argument outside the
// function's domain is recorded in the trace and the computation goes on
// with a substitute result.
#pragma once

#include <cstdint>

#include "numeric/trace.hpp"

namespace torvex {

// Natural logarithm; zero, negative, infinite or NaN arguments fault and
// give NaN.
double checked_log(double x, Trace* trace);

// Exponential; |x| >= 88.72283935546875 (the single-precision limit) faults
// and gives +infinity (x > 0) or 0 (x < 0); NaN faults and gives NaN.
// Arguments too small to be normalised give exactly 1.
double checked_exp(double x, Trace* trace);

// Square root; negative, infinite or NaN arguments fault and give what the
// hardware gives (NaN for negatives).  Zero of either sign and arguments too
// small to be normalised give 0.
double checked_sqrt(double x, Trace* trace);

// Rounding to the nearest whole number, halves away from zero.  NaN faults
// and gives the lowest 32-bit integer; a value outside the 32-bit range
// faults and is clamped to the nearest 32-bit integer.
std::int32_t checked_nint(double x, Trace* trace);

}  // namespace torvex
