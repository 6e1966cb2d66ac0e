// The callers' rule for a p-value from a statistic T held as a float.
#pragma once

#include "numeric/trace.hpp"

namespace torvex {

// A p-value, and whether the incomplete gamma function met a statistic it
// cannot take (a negative or undefined one): then the value is what the
// routine gives after going on, and is not to be reported.
struct TailProbability {
    float P = 0.0f;
    bool impossible = false;
};

// Upper-tail probability Q(a, T/2) of the statistic T, with T/2 rounded to
// a float; 0, without evaluating Q, when `tested` is 100 or more.  `tested`
// is the value the caller compares against 100: T itself, or the statistic
// before it was rounded to T.  A NaN `tested` is not 100 or more.  What the
// function meets goes to `trace` as well (it may be null).
TailProbability tail_probability(float a, double tested, float T, Trace* trace);

}  // namespace torvex
