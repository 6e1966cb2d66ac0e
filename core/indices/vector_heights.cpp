/*
 * Evaluates c + (1 - c) / (1 + exp(-z)) for several abilities at once and marks the results whose
 * float rounding is in doubt. Both functions take the same steps, on four or eight lanes: z is
 * narrowed to float, clamped and put through the exponential, and the height is widened by a
 * margin to see whether both ends round alike. A height is written for flagged lanes too, so the
 * caller has to replace those where redo is 1.
 */
#include "indices/vector_heights.hpp"

#if defined(__AVX2__) && defined(__AVX512F__)
#include <immintrin.h>
#include <sleef.h>

namespace torvex::vector {

std::size_t heights(const float* theta, std::size_t n, double aD, double b, double c,
                    float limit, float* out, unsigned char* redo) {
    std::size_t flagged = 0;
    const __m256d vaD = _mm256_set1_pd(aD), vb = _mm256_set1_pd(b), vc = _mm256_set1_pd(c);
    const __m256d one = _mm256_set1_pd(1.0), one_minus_c = _mm256_set1_pd(1.0 - c);
    const __m256d hi = _mm256_set1_pd(limit), lo = _mm256_set1_pd(-static_cast<double>(limit));
    const __m256d abs_mask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    const __m256d relative = _mm256_set1_pd(0x1.0p-40);
    const __m256d abs_c = _mm256_and_pd(vc, abs_mask);
    // Whole vectors are loaded and stored, so n = 6 would touch 8 entries of theta, out and redo.
    for (std::size_t k = 0; k < n; k += 4) {
        // z = a*D*(theta - b), rounded to float and back.
        const __m256d t = _mm256_cvtps_pd(_mm_loadu_ps(theta + k));
        const __m256d z = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(vaD, _mm256_sub_pd(t, vb))));
        // Inside the limits: -limit < z <= limit (false for a NaN).
        const __m256d inside =
            _mm256_and_pd(_mm256_cmp_pd(z, lo, _CMP_GT_OQ), _mm256_cmp_pd(z, hi, _CMP_LE_OQ));
        // The minimum returns its second operand for a NaN, so a NaN z becomes `limit` here;
        // `inside`, taken from the unclamped z, still flags the lane.
        const __m256d clamped = _mm256_max_pd(_mm256_min_pd(z, hi), lo);
        const __m256d e = Sleef_expd4_u10avx2(_mm256_sub_pd(_mm256_setzero_pd(), clamped));
        const __m256d q = _mm256_div_pd(one_minus_c, _mm256_add_pd(one, e));
        const __m256d h = _mm256_add_pd(vc, q);
        // Scaled by |c| + |q| rather than |h|, which would be too small if the two cancelled.
        const __m256d margin = _mm256_mul_pd(_mm256_add_pd(abs_c, _mm256_and_pd(q, abs_mask)), relative);
        const __m128 below = _mm256_cvtpd_ps(_mm256_sub_pd(h, margin));
        const __m128 above = _mm256_cvtpd_ps(_mm256_add_pd(h, margin));
        // For c = 0 and q = 0.5 the margin is 2^-41, far below the float spacing, and both ends
        // round to 0.5. Near 0.5 + 2^-25, halfway between two floats, they round apart and the
        // lane is flagged.
        const __m128 same = _mm_cmpeq_ps(below, above);
        _mm_storeu_ps(out + k, _mm256_cvtpd_ps(h));
        // good = 0b1011 means lane 2 failed: redo gets 0, 0, 1, 0 and flagged grows by 1.
        const int good = _mm_movemask_ps(same) & _mm256_movemask_pd(inside);
        for (int l = 0; l < 4; ++l) redo[k + l] = ((good >> l) & 1) ? 0 : 1;
        flagged += static_cast<std::size_t>(4 - __builtin_popcount(static_cast<unsigned>(good)));
    }
    return flagged;
}

// The same eight at a time with AVX-512.  The conversions, the minimum and
// the maximum take their zero-masking forms with every lane set (the same
// values): GCC 12's plain forms start from an undefined vector, which its
// own headers then report as maybe uninitialised.
std::size_t heights512(const float* theta, std::size_t n, double aD, double b, double c,
                       float limit, float* out, unsigned char* redo) {
    std::size_t flagged = 0;
    const __mmask8 all = 0xFF;
    const __m512d vaD = _mm512_set1_pd(aD), vb = _mm512_set1_pd(b), vc = _mm512_set1_pd(c);
    const __m512d one = _mm512_set1_pd(1.0), one_minus_c = _mm512_set1_pd(1.0 - c);
    const __m512d hi = _mm512_set1_pd(limit), lo = _mm512_set1_pd(-static_cast<double>(limit));
    const __m512d relative = _mm512_set1_pd(0x1.0p-40);
    const __m512d abs_c = _mm512_abs_pd(vc);
    for (std::size_t k = 0; k < n; k += 8) {
        const __m512d t = _mm512_maskz_cvtps_pd(all, _mm256_loadu_ps(theta + k));
        const __m512d z = _mm512_maskz_cvtps_pd(
            all, _mm512_maskz_cvtpd_ps(all, _mm512_mul_pd(vaD, _mm512_sub_pd(t, vb))));
        const __mmask8 inside =
            _mm512_cmp_pd_mask(z, lo, _CMP_GT_OQ) & _mm512_cmp_pd_mask(z, hi, _CMP_LE_OQ);
        const __m512d clamped = _mm512_maskz_max_pd(all, _mm512_maskz_min_pd(all, z, hi), lo);
        const __m512d e = Sleef_expd8_u10avx512f(_mm512_sub_pd(_mm512_setzero_pd(), clamped));
        const __m512d q = _mm512_div_pd(one_minus_c, _mm512_add_pd(one, e));
        const __m512d h = _mm512_add_pd(vc, q);
        const __m512d margin = _mm512_mul_pd(_mm512_add_pd(abs_c, _mm512_abs_pd(q)), relative);
        const __m256 below = _mm512_maskz_cvtpd_ps(all, _mm512_sub_pd(h, margin));
        const __m256 above = _mm512_maskz_cvtpd_ps(all, _mm512_add_pd(h, margin));
        const int same = _mm256_movemask_ps(_mm256_cmp_ps(below, above, _CMP_EQ_OQ));
        _mm256_storeu_ps(out + k, _mm512_maskz_cvtpd_ps(all, h));
        // Both masks have one bit per lane, lane 0 lowest, so their AND follows the order of redo.
        const unsigned good = static_cast<unsigned>(same) & inside;
        for (int l = 0; l < 8; ++l) redo[k + l] = ((good >> l) & 1) ? 0 : 1;
        flagged += static_cast<std::size_t>(8 - __builtin_popcount(good));
    }
    return flagged;
}

}  // namespace torvex::vector
#endif
