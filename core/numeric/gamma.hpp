// The regularised incomplete gamma function behind every p-value.  What the
// routines meet (a statistic they cannot take, an elementary function's
// fault) is recorded in the trace, which may be null.
#pragma once

#include "numeric/trace.hpp"

namespace torvex {

// Q(a, x) = Gamma(a, x) / Gamma(a), the upper tail.
float upper_incomplete_gamma(float a, float x, Trace* trace);

// One evaluation of the incomplete gamma function with ln Gamma(a), which
// it computes on the way.
struct IncompleteGamma {
    float value = 0.0f;
    float log_gamma_a = 0.0f;  // ln Gamma(a)
};

// Series for P(a, x) = 1 - Q(a, x).
IncompleteGamma incomplete_gamma_series(float a, float x, Trace* trace);

// Continued fraction for Q(a, x).
IncompleteGamma incomplete_gamma_fraction(float a, float x, Trace* trace);

// ln Gamma(x) for x > 0, by the Lanczos approximation.
float log_gamma(float x, Trace* trace);

}  // namespace torvex
