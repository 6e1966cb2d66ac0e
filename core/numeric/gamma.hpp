// The regularised incomplete gamma function behind every p-value.  What the
// routines meet (a statistic they cannot take, an elementary function's
// fault) is recorded in the trace, which may be null.
#pragma once

#include "numeric/trace.hpp"

namespace torvex {

// Q(a, x) = Gamma(a, x) / Gamma(a), the upper tail.
float upper_incomplete_gamma(const float& a, const float& x, Trace* trace);

// Series for P(a, x) = 1 - Q(a, x); also sets lngam = ln Gamma(a).
void incomplete_gamma_series(float& p, const float& a, const float& x, float& lngam, Trace* trace);

// Continued fraction for Q(a, x); also sets lngam = ln Gamma(a).
void incomplete_gamma_fraction(float& q, const float& a, const float& x, float& lngam, Trace* trace);

// ln Gamma(x) for x > 0, by the Lanczos approximation.
float log_gamma(const float& x, Trace* trace);

}  // namespace torvex
