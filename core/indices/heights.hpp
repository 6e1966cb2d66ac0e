// The heights of one item characteristic curve at many abilities, for the
// trapezoid sums: the same floats curve_height gives at each ability, bit
// for bit, with the exponentials evaluated a vector at a time.
#pragma once

#include <span>

namespace torvex {

// out[k] = curve_height(theta[k], D, a, b, c) for every k (out as long as
// theta).
//
// The exponential exp(-z) comes from SLEEF's vector exp (at most 1 ulp
// from the exact value, as std::exp is), and the height is formed from it
// in double precision exactly as curve_height forms it.  Two exponentials
// within an ulp or two of each other move the height, before its rounding
// to float, by a few units in the last place of a double; so wherever the
// double height lies more than 2^-40 of its size away from a rounding
// boundary of floats it rounds to the float curve_height gives.  The rare
// heights nearer a boundary (about one in 40,000) and every height with
// |z| beyond the curve's exponent limit are taken from curve_height itself.
void curve_heights(std::span<const float> theta, float D, float a, float b, float c,
                   std::span<float> out);

}  // namespace torvex
