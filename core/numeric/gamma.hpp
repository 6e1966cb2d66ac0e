// The regularised incomplete gamma function behind every p-value.
#pragma once

namespace torvex {

// Q(a, x) = Gamma(a, x) / Gamma(a), the upper tail.
float GAMMQ(const float& a, const float& x);

// Series for P(a, x) = 1 - Q(a, x); also sets lngam = ln Gamma(a).
void GSER(float& p, const float& a, const float& x, float& lngam);

// Continued fraction for Q(a, x); also sets lngam = ln Gamma(a).
void GCF(float& q, const float& a, const float& x, float& lngam);

// ln Gamma(x) for x > 0, by the Lanczos approximation.
float GAMMLN(const float& x);

}  // namespace torvex
