/*
 * Fills the output in two stages that share the index k: a vector pass over whole groups of 8 or
 * 4, then a scalar loop. The scalar loop takes up where the vector pass stopped, or does
 * everything when no vector pass ran. No length is checked, so out must be as long as theta.
 */
#include "indices/heights.hpp"

#include <algorithm>
#include <cstddef>

#include "indices/curve.hpp"
#include "numeric/single.hpp"

#include "indices/vector_heights.hpp"

namespace torvex {

void curve_heights(std::span<const float> theta, float D, float a, float b, float c,
                   std::span<float> out) {
    const std::size_t n = theta.size();
    std::size_t k = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Eight abilities at a time with AVX-512, else four with AVX2; the
    // heights they flag, and the abilities after the last full vector, by
    // curve_height.
    static const int lanes = __builtin_cpu_supports("avx512f") ? 8
                             : __builtin_cpu_supports("avx2")  ? 4
                                                               : 0;
    if (lanes > 0) {
        constexpr std::size_t CHUNK = 256;
        unsigned char redo[CHUNK];
        // The product of two floats fits a double exactly, so nothing is rounded here.
        const double aD = static_cast<double>(a) * D;
        const std::size_t step = static_cast<std::size_t>(lanes);
        while (n - k >= step) {
            // A multiple of step, never 0 here: with n = 1003 and 8 lanes, m is 256 three times,
            // then 232, leaving 3 abilities.
            const std::size_t m = std::min(CHUNK, (n - k) / step * step);
            const std::size_t flagged =
                lanes == 8 ? vector::heights512(theta.data() + k, m, aD, b, c,
                                                CURVE_EXPONENT_LIMIT, out.data() + k, redo)
                           : vector::heights(theta.data() + k, m, aD, b, c, CURVE_EXPONENT_LIMIT,
                                             out.data() + k, redo);
            if (flagged > 0)
                for (std::size_t l = 0; l < m; ++l)
                    if (redo[l]) out[k + l] = curve_height(theta[k + l], D, a, b, c);
            k += m;
        }
    }
#endif
    for (; k < n; ++k) out[k] = curve_height(theta[k], D, a, b, c);
}

}  // namespace torvex
