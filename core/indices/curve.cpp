// The two curve routines of the closed-interval areas: the height of one
// item characteristic curve and its integral between two abilities.
#include <cmath>

#include "indices/curve.hpp"
#include "numeric/single.hpp"

namespace torvex {
namespace {

// Antiderivative of P(theta; a, b, c) at the bound t, rounded.  Beyond the
// limits ln(1 + e^z) counts as z above and as 0 below; a NaN z takes the
// lower form.
float antiderivative(float t, float D, float a, float b, float c) {
    const float z = to_single(static_cast<double>(D) * a * (static_cast<double>(t) - b));
    if (z > -CURVE_EXPONENT_LIMIT && z <= CURVE_EXPONENT_LIMIT) {
        // |z| <= 80: the exponential stays in range and its logarithm's
        // argument is at least 1, so neither can fault.
        return to_single(static_cast<double>(c) * t + ((1.0 - c) / (static_cast<double>(D) * a)) *
                                                          std::log(1.0 + std::exp(double{z})));
    }
    if (z > CURVE_EXPONENT_LIMIT) {
        return to_single(static_cast<double>(c) * t + (1.0 - c) * (static_cast<double>(t) - b));
    }
    return to_single(static_cast<double>(c) * t);
}

}  // namespace

// Integral of P(theta; a, b, c) = c + (1 - c) / (1 + exp(-D*a*(theta - b)))
// from t1 to t2, for any bounds in any order.
float curve_integral(float t1, float t2, float D, float a, float b, float c) {
    if (static_cast<double>(D) * a == 0.0) {
        // A flat curve at c + (1 - c)/2, where the antiderivative would
        // divide by D*a = 0.
        return to_single((c + (1.0 - c) / 2.0) * (static_cast<double>(t2) - t1));
    }
    const float upper = antiderivative(t2, D, a, b, c);
    const float lower = antiderivative(t1, D, a, b, c);
    return to_single(static_cast<double>(upper) - lower);
}

}  // namespace torvex
