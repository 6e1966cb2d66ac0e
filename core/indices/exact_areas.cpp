#include "indices/exact_areas.hpp"

#include <cmath>

#include "indices/kernel.hpp"
#include "numeric/checked.hpp"
#include "numeric/single.hpp"
#include "numeric/tail.hpp"

namespace torvex {
namespace {

// pi as a float (bit pattern 0x40490FDB).
constexpr float PI = 3.14159274f;

// Partial derivatives of H with respect to b1, group 2's equated
// difficulty, a1 and a2*.
struct Slopes {
    float db1 = 0.0f;
    float db2 = 0.0f;
    float da1 = 0.0f;
    float da2 = 0.0f;
};

// The derivatives of H in the case the kernel took.  In the middle case E
// and L are the rounded exp(X) and ln(E1) of the kernel's X and E1.
Slopes h_slopes(const AreaKernel& k, float D, float a1, float a2, float A_squared) {
    switch (k.which) {
        case AreaKernel::Case::Low: return {1.0f, -1.0f, 0.0f, 0.0f};
        case AreaKernel::Case::High: return {-1.0f, 1.0f, 0.0f, 0.0f};
        case AreaKernel::Case::Middle: break;
    }
    // |X| < 80 and E1 >= 1 in the middle case: neither function can fault.
    const float E = to_single(std::exp(static_cast<double>(k.X)));
    const float L = to_single(std::log(static_cast<double>(k.E1)));
    Slopes s;
    s.db1 = to_single(1.0 - 2.0 * E / k.E1);
    s.db2 = to_single(-(1.0 - 2.0 * E / k.E1));
    s.da1 = to_single((2.0 / (static_cast<double>(D) * a1 * a1)) *
                      (static_cast<double>(k.X) * E / k.E1 - L));
    s.da2 = to_single(-(static_cast<double>(a1) * a1 /
                        (static_cast<double>(a2) * a2 / A_squared)) * s.da1);
    return s;
}

// Var(H) by the delta method, group 2 entering through its equated
// parameters; the six terms are added in this order.  With `term` the
// linking's addition to the covariance of the equated parameters is added
// through the same derivatives (over a1, b1, a2*, b2*).
float h_variance(const Slopes& s, float A_squared, const ItemParameters& g1,
                 const ItemParameters& g2, const EquatedMatrix* term) {
    using P = Parameter;
    const double db1 = s.db1, db2 = s.db2, da1 = s.da1, da2 = s.da2;
    double v = db1 * db1 * g1[P::VB] + db2 * db2 * g2[P::VB] * A_squared +
               da1 * da1 * g1[P::VA] + da2 * da2 * g2[P::VA] / A_squared +
               2.0 * db1 * da1 * g1[P::CAB] + 2.0 * db2 * da2 * g2[P::CAB];
    if (term) {
        const int at[] = {0, 1, 3, 4};  // a1, b1, a2*, b2* in the equated vector
        const double g[] = {da1, db1, da2, db2};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) v += g[i] * (*term)[at[i]][at[j]] * g[j];
    }
    return to_single(v);
}

// A statistic's Z = value / sqrt(variance) and the two-tailed p-value of
// Z, Q(1/2, Z^2/2), with Z^2 formed from the unrounded quotient.
struct ZTest {
    float Z = 0.0f;
    float P = 0.0f;
    bool impossible = false;
};

ZTest z_test(float value, float variance, Trace* trace) {
    const double z = value / checked_sqrt(variance, trace);
    const float T = to_single(z * z);
    const TailProbability p = tail_probability(0.5f, T, T, trace);
    return {to_single(z), p.P, p.impossible};
}

// The mean of EUA = (1 - c)|X| when the groups do not differ, X ~ N(0, V)
// the difference the area is (1 - c) times: (1 - c) sqrt((2/pi) V), NaN for
// a negative V (whose E(EUA) the trace has already met).
float half_normal_mean(double one_minus_c, float two_over_pi, float V) {
    return to_single(one_minus_c * std::sqrt(static_cast<double>(two_over_pi) * V));
}

bool any_nan(std::initializer_list<float> values) {
    for (float v : values)
        if (std::isnan(v)) return true;
    return false;
}

// The areas, with `term` (when given) added to the covariance of the
// equated parameters the variances come from.
ExactAreas areas(const RunSettings& run, const ItemParameters& g1, const ItemParameters& g2,
                 const EquatedMatrix* term, Trace* trace) {
    using P = Parameter;
    ExactAreas r;
    if (!run.has(Statistic::ESA)) return r;

    const ModelInfo& model = run.info();
    const bool matrices = run.has_matrices;
    const float D = run.D, A = run.equating.A, K = run.equating.K;
    // 1 - c is 1 without a lower asymptote and never stored.
    const double one_minus_c = model.has_c ? 1.0 - g1[P::C] : 1.0;
    const float S = difficulty_shift(A, K, g1[P::B], g2[P::B]);
    const bool equal = !model.has_a || equal_discriminations(g1[P::A], g2[P::A], A);

    r.signed_area = to_single(one_minus_c * S);
    bool esa_impossible = false;
    bool h_impossible = false;
    if (!matrices) {
        // The areas alone.
        if (equal) {
            r.unsigned_area = std::fabs(r.signed_area);
        } else {
            const AreaKernel k =
                area_kernel(D, g1[P::A], equated_discrimination(g2[P::A], A), S);
            r.unsigned_area = to_single(one_minus_c * std::fabs(k.H));
        }
    } else {
        // Moments of the half-normal distribution, and A^2.
        const float two_over_pi = to_single(2.0 / PI);
        const float one_minus_two_over_pi = to_single(1.0 - two_over_pi);
        const float A_squared = to_single(static_cast<double>(A) * A);
        double vb = static_cast<double>(A_squared) * g2[P::VB] + g1[P::VB];
        if (term) vb += difference_term(*term, 1, 1);
        const float Vb = to_single(vb);

        r.signed_area_variance = to_single(one_minus_c * one_minus_c * Vb);
        const ZTest signed_test = z_test(r.signed_area, r.signed_area_variance, trace);
        r.signed_area_z = signed_test.Z;
        r.signed_area_p = signed_test.P;
        esa_impossible = signed_test.impossible;

        if (equal) {
            r.unsigned_area = std::fabs(r.signed_area);
            r.expected_unsigned_area = to_single(checked_sqrt(
                static_cast<double>(two_over_pi) * r.signed_area_variance / one_minus_c, trace));
            r.mean_unsigned_area = half_normal_mean(one_minus_c, two_over_pi, Vb);
            r.unsigned_area_variance =
                to_single(static_cast<double>(one_minus_two_over_pi) * r.signed_area_variance);
        } else {
            const AreaKernel k =
                area_kernel(D, g1[P::A], equated_discrimination(g2[P::A], A), S);
            r.h_statistic = k.H;
            const Slopes slopes = h_slopes(k, D, g1[P::A], g2[P::A], A_squared);
            r.h_variance = h_variance(slopes, A_squared, g1, g2, term);
            const ZTest h_test = z_test(r.h_statistic, r.h_variance, trace);
            r.h_z = h_test.Z;
            r.h_p = h_test.P;
            h_impossible = h_test.impossible;

            r.unsigned_area = to_single(one_minus_c * std::fabs(r.h_statistic));
            r.expected_unsigned_area = to_single(
                checked_sqrt(one_minus_c * two_over_pi * static_cast<double>(r.h_variance), trace));
            r.mean_unsigned_area = half_normal_mean(one_minus_c, two_over_pi, r.h_variance);
            r.unsigned_area_variance =
                to_single(one_minus_c * one_minus_c * one_minus_two_over_pi * r.h_variance);
        }
    }

    // The statuses: a test whose p-value routine met a statistic it cannot
    // take has no p-value; anything else that is not a number says so.
    if (esa_impossible)
        r.esa = Status::ImpossibleStatistic;
    else if (any_nan({r.signed_area}) ||
             (matrices && any_nan({r.signed_area_variance, r.signed_area_z, r.signed_area_p})))
        r.esa = Status::NotANumber;
    else
        r.esa = Status::Computed;
    r.eua = any_nan({r.unsigned_area}) ||
                    (matrices && any_nan({r.expected_unsigned_area, r.mean_unsigned_area,
                                          r.unsigned_area_variance}))
                ? Status::NotANumber
                : Status::Computed;
    if (!run.has(Statistic::H))
        r.h = Status::NotForModel;
    else if (equal)
        r.h = Status::EqualDiscriminations;
    else if (h_impossible)
        r.h = Status::ImpossibleStatistic;
    else if (any_nan({r.h_statistic, r.h_variance, r.h_z, r.h_p}))
        r.h = Status::NotANumber;
    else
        r.h = Status::Computed;
    return r;
}

}  // namespace

ExactAreas exact_areas(const RunSettings& run, const ItemParameters& g1,
                       const ItemParameters& g2, Trace* trace) {
    return areas(run, g1, g2, nullptr, trace);
}

ExactAreas exact_areas(const RunSettings& run, const ItemParameters& g1,
                       const ItemParameters& g2, const LinkingCovariance& linking,
                       Trace* trace) {
    const EquatedMatrix term =
        linking_term(linking, run.equating.A, g2[Parameter::A], g2[Parameter::B]);
    return areas(run, g1, g2, &term, trace);
}

}  // namespace torvex
