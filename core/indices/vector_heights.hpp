// The vector parts of the heights (heights.hpp), AVX2 and AVX-512,
// compiled for those on their own and called only on a processor that has
// them.  It uses nothing
// inline from other headers, so no copy of a shared inline function is
// built with AVX2 instructions.
#pragma once

#include <cstddef>

namespace torvex::vector {

// For k < n (a multiple of 4): out[k] = the height at theta[k] formed from
// SLEEF's exp, and redo[k] = 1 where the caller must take curve_height's
// instead (|z| beyond the limit, a NaN, or a height within 2^-40 of its
// size of a float rounding boundary), else 0.  Returns how many are 1.
std::size_t heights(const float* theta, std::size_t n, double aD, double b, double c,
                    float limit, float* out, unsigned char* redo);

// The same for n a multiple of 8, eight at a time (AVX-512F).
std::size_t heights512(const float* theta, std::size_t n, double aD, double b, double c,
                       float limit, float* out, unsigned char* redo);

}  // namespace torvex::avx2
