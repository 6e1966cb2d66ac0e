#include "indices/kernel.hpp"

#include <cmath>

#include "numeric/single.hpp"

namespace torvex {

// Beyond these exponents ln(1 + e^X) counts as 0 (below) or X (above).
constexpr double EXPONENT_LIMIT = 80.0;

float equated_discrimination(float a2, float A) {
    return to_single(static_cast<double>(a2) / A);
}

float equated_difficulty(float b2, float A, float K) {
    return to_single(static_cast<double>(A) * b2 + K);
}

float difficulty_shift(float A, float K, float b1, float b2) {
    return to_single(static_cast<double>(A) * b2 + K - b1);
}

bool equal_discriminations(float a1, float a2, float A) {
    return static_cast<double>(a1) == static_cast<double>(a2) / A;
}

AreaKernel area_kernel(float D, float a1, float a2_star, float S) {
    AreaKernel k;
    const double x = -(static_cast<double>(D) * a1 * a2_star * S) /
                     (static_cast<double>(a1) - a2_star);
    k.X = to_single(x);
    if (x <= -EXPONENT_LIMIT) {
        k.which = AreaKernel::Case::Low;
        k.H = to_single(-static_cast<double>(S));
        return k;
    }
    if (k.X < EXPONENT_LIMIT && k.X > -EXPONENT_LIMIT) {
        k.which = AreaKernel::Case::Middle;
        if (S == 0.0f) {
            // Equal difficulties: X is 0 and 2*S/X would be 0/0.  The limit
            // of 2*S/X as S goes to 0 is 2*(a2* - a1) / (D*a1*a2*).
            k.W = to_single(2.0 * (static_cast<double>(a2_star) - a1) /
                            (static_cast<double>(D) * a1 * a2_star));
        } else {
            k.W = to_single(2.0 * S / k.X);
        }
        // |X| < 80: the exponential stays in range and E1 >= 1, so neither
        // function can fault.
        k.E1 = to_single(1.0 + std::exp(static_cast<double>(k.X)));
        k.H = to_single(k.W * std::log(static_cast<double>(k.E1)) - S);
        return k;
    }
    k.which = AreaKernel::Case::High;
    k.H = S;
    return k;
}

}  // namespace torvex
