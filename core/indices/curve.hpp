// The height of one item characteristic curve, for the innermost loops:
// inline, and without a routine frame, since it cannot raise a diagnostic.
#pragma once

#include <cmath>

#include "numeric/single.hpp"

namespace torvex {

// Beyond these exponents the curve counts as flat at 1 or at c.
inline constexpr float CURVE_EXPONENT_LIMIT = 80.0f;

// P(theta; a, b, c) = c + (1 - c) / (1 + exp(-z)), z = a*D*(theta - b):
// exactly 1 when z exceeds 80, exactly c when it is -80 or less (or NaN).
inline float curve_height(float theta, float D, float a, float b, float c) {
    const float z = to_single(static_cast<double>(a) * D * (static_cast<double>(theta) - b));
    if (z > CURVE_EXPONENT_LIMIT) return 1.0f;
    if (z > -CURVE_EXPONENT_LIMIT) {
        // -80 < z <= 80: exp(-z) stays in range.
        return to_single(c + (1.0 - c) / (1.0 + std::exp(-static_cast<double>(z))));
    }
    return c;
}

// Integral of the curve P(theta; a, b, c) from t1 to t2, in closed form,
// for any bounds in any order.
float curve_integral(float t1, float t2, float D, float a, float b, float c);

}  // namespace torvex
