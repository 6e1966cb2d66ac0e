// The item characteristic curve in double precision, with its derivatives in
// the discrimination and the difficulty, for the linking criteria.
//
// The index steps store every curve height in single precision; the linking
// criteria are sums of many squared curve differences that an optimiser
// drives towards a minimum, so they need full double precision and exact
// derivatives.  This is that second formula family, written once here.
#pragma once

namespace torvex::linking {

struct CurveHeight {
    double p = 0.0;      // P(theta; a, b, c)
    double dp_da = 0.0;  // its derivative in a
    double dp_db = 0.0;  // its derivative in b
};

// P(theta; a, b, c) = c + (1 - c) / (1 + exp(-D*a*(theta - b))) for any real
// theta, a, b and a lower asymptote c in [0, 1).  The logistic part is formed
// from exp of a non-positive exponent only, so it never overflows and stays
// exact in both tails.
CurveHeight curve_height(double theta, double D, double a, double b, double c);

}  // namespace torvex::linking
