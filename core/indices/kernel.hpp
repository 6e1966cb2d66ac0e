// The pieces of the exact areas shared by EXACT1 and EXACT: group 2's
// equated parameters, the test for equal discriminations and the kernel of
// the unsigned area.
#pragma once

namespace torvex {

// Group 2's discrimination on group 1's scale, a2* = a2 / A, rounded.
float equated_discrimination(float a2, float A);

// Group 2's difficulty on group 1's scale, b2* = A*b2 + K, rounded.
float equated_difficulty(float b2, float A, float K);

// S = A*b2 + K - b1, evaluated in this order and rounded: group 2's equated
// difficulty minus group 1's.
float difficulty_shift(float A, float K, float b1, float b2);

// True when a1 equals a2 / A exactly, the quotient taken before rounding.
bool equal_discriminations(float a1, float a2, float A);

// The unsigned-area kernel for unequal discriminations.  H is the signed
// value whose magnitude is the unsigned area between two curves without
// lower asymptote; X is the exponent D*a1*a2*S / (a2* - a1).
struct AreaKernel {
    enum class Case {
        Low,     // X <= -80 before rounding: H = -S
        Middle,  // -80 < X < 80 after rounding: H = W*ln(E1) - S
        High,    // everything else, NaN X included: H = S
    };
    Case which = Case::High;
    float X = 0.0f;   // the exponent, rounded
    float W = 0.0f;   // 2*S / X (Middle only)
    float E1 = 0.0f;  // 1 + exp(X) (Middle only)
    float H = 0.0f;
};

AreaKernel area_kernel(float D, float a1, float a2_star, float S);

}  // namespace torvex
