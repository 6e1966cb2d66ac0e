// The callers' rule for a p-value from a statistic T held as a float.
#pragma once

namespace torvex {

// Upper-tail probability Q(a, T/2) of the statistic T, with T/2 rounded to
// a float; 0, without evaluating Q, when `tested` is 100 or more.  `tested`
// is the value the caller compares against 100: T itself, or the statistic
// before it was rounded to T.  A NaN `tested` is not 100 or more.
float tail_probability(float a, double tested, float T);

}  // namespace torvex
