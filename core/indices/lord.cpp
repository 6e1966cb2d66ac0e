#include "indices/lord.hpp"

#include <cmath>

#include "numeric/single.hpp"
#include "numeric/tail.hpp"
#include "indices/wald_form.hpp"

namespace torvex {
namespace {

// The statistic of one item before it is rounded, or no statistic when the
// summed variance-covariance matrix is not positive (a bad determinant).
struct ChiValue {
    bool good = false;
    double value = 0.0;
};

// The working values of one item: group 1's estimates minus group 2's
// equated ones, and the sums of the two groups' sampling (co)variances with
// group 2's transformed onto group 1's scale (A and K held fixed).
struct Differences {
    float difference_a, difference_b, difference_c;
    float variance_a, variance_b, variance_c, covariance_ab, covariance_ac, covariance_bc;
};

double squared(double x) { return x * x; }

// Difficulty only: difference_b^2 / variance_b.  A variance_b that is not positive cannot weigh
// the difference and counts as a bad determinant.
ChiValue one_parameter(const Differences& d) {
    if (!(d.variance_b > 0.0f)) return {};
    return {true, squared(d.difference_b) / d.variance_b};
}

// Discrimination and difficulty: the difference vector weighed by the
// inverse of the summed 2 x 2 matrix.
ChiValue two_parameter(const Differences& d) {
    const double det = static_cast<double>(d.variance_a) * d.variance_b - squared(d.covariance_ab);
    if (!(det > 0.0)) return {};
    const float stored_determinant = to_single(det);
    return {true, (static_cast<double>(d.variance_b) * squared(d.difference_a) -
                   2.0 * d.covariance_ab * d.difference_a * d.difference_b +
                   static_cast<double>(d.variance_a) * squared(d.difference_b)) /
                      stored_determinant};
}

// All three parameters: the inverse of the summed 3 x 3 matrix from its
// cofactors over the stored determinant, then the full quadratic form.
ChiValue three_parameter(const Differences& d) {
    const double variance_a = d.variance_a, variance_b = d.variance_b, variance_c = d.variance_c;
    const double covariance_ab = d.covariance_ab, covariance_ac = d.covariance_ac,
                 covariance_bc = d.covariance_bc;
    const double det =
        variance_a * (variance_b * variance_c - covariance_bc * covariance_bc) -
        covariance_ab * (covariance_ab * variance_c - covariance_ac * covariance_bc) +
        covariance_ac * (covariance_ab * covariance_bc - variance_b * covariance_ac);
    if (!(det > 0.0)) return {};
    const float stored_determinant = to_single(det);
    const double weight_aa =
        to_single((variance_b * variance_c - covariance_bc * covariance_bc) / stored_determinant);
    const double weight_bb =
        to_single((variance_a * variance_c - covariance_ac * covariance_ac) / stored_determinant);
    const double weight_cc =
        to_single((variance_a * variance_b - covariance_ab * covariance_ab) / stored_determinant);
    const double weight_ab = to_single(
        (covariance_ac * covariance_bc - covariance_ab * variance_c) / stored_determinant);
    const double weight_ac = to_single(
        (covariance_ab * covariance_bc - variance_b * covariance_ac) / stored_determinant);
    const double weight_bc = to_single(
        (covariance_ab * covariance_ac - variance_a * covariance_bc) / stored_determinant);
    const double difference_a = d.difference_a, difference_b = d.difference_b,
                 difference_c = d.difference_c;
    return {true,
            (weight_cc * difference_c + weight_bc * difference_b + weight_ac * difference_a) *
                    difference_c +
                (weight_bc * difference_c + weight_bb * difference_b + weight_ab * difference_a) *
                    difference_b +
                (weight_ac * difference_c + weight_ab * difference_b + weight_aa * difference_a) *
                    difference_a};
}

}  // namespace

float chi_square_half_df(ModelKind model) {
    return to_single(model_info(model).chi_df / 2.0);
}

namespace {

// The differences and summed matrix in difficulty form: the groups' a, b
// and c, group 2's equated with A and K held fixed.
Differences difficulty_differences(const RunSettings& run, const ItemParameters& g1,
                                   const ItemParameters& g2, const EquatedMatrix* term) {
    const ModelInfo& model = run.info();
    const bool difficulty_only = !model.has_a;
    const bool three_parameters = model.free_c;
    const float A = run.equating.A, K = run.equating.K;
    const float A_squared = to_single(static_cast<double>(A) * A);
    const double slope = A;
    using P = Parameter;

    // Entry (i, j) of the summed matrix (0 a, 1 b, 2 c) from its sum with A
    // and K fixed.
    const auto summed = [term](double fixed, int i, int j) {
        return term ? fixed + difference_term(*term, i, j) : fixed;
    };
    Differences d{};
    d.difference_b = to_single(g1[P::B] - (slope * g2[P::B] + K));
    d.variance_b = to_single(summed(g1[P::VB] + static_cast<double>(A_squared) * g2[P::VB], 1, 1));
    if (!difficulty_only) {
        d.difference_a = to_single(g1[P::A] - g2[P::A] / slope);
        d.variance_a =
            to_single(summed(g1[P::VA] + g2[P::VA] / static_cast<double>(A_squared), 0, 0));
        d.covariance_ab = to_single(summed(static_cast<double>(g1[P::CAB]) + g2[P::CAB], 0, 1));
    }
    if (three_parameters) {
        d.difference_c = to_single(static_cast<double>(g1[P::C]) - g2[P::C]);
        d.variance_c = to_single(summed(static_cast<double>(g1[P::VC]) + g2[P::VC], 2, 2));
        d.covariance_ac = to_single(summed(g1[P::CAC] + g2[P::CAC] / slope, 0, 2));
        d.covariance_bc = to_single(summed(g1[P::CBC] + slope * g2[P::CBC], 1, 2));
    }

    return d;
}

// The same in another parameterisation (wald_form.hpp): each entry of the
// contrast's covariance by the delta method in double, then stored.
Differences form_differences(const RunSettings& run, const ItemParameters& g1,
                             const ItemParameters& g2, const EquatedMatrix* term) {
    const bool c_compared = run.info().free_c;
    const double D = run.D;
    const FormPoint r =
        form_point(run.parameterisation, D, curve_parameters(run.model, g1), c_compared);
    const FormPoint e = form_point(run.parameterisation, D,
                                   equated_parameters(run.model, g2, run.equating), c_compared);
    const Matrix3 S = contrast_covariance(own_covariance(g1),
                                          equated_covariance(g2, run.equating.A), r, e, term);
    Differences d{};
    d.difference_a = to_single(r.value[0] - e.value[0]);
    d.difference_b = to_single(r.value[1] - e.value[1]);
    d.difference_c = to_single(r.value[2] - e.value[2]);
    d.variance_a = to_single(S[0][0]);
    d.variance_b = to_single(S[1][1]);
    d.variance_c = to_single(S[2][2]);
    d.covariance_ab = to_single(S[0][1]);
    d.covariance_ac = to_single(S[0][2]);
    d.covariance_bc = to_single(S[1][2]);
    return d;
}

// The test, with `term` (when given) added to the covariance of the
// differences before each sum is stored.
LordChiSquare chi_square(const RunSettings& run, const ItemParameters& g1,
                         const ItemParameters& g2, const EquatedMatrix* term, Trace* trace) {
    LordChiSquare out;
    if (!run.has(Statistic::CHI)) return out;

    const ModelInfo& model = run.info();
    const bool difficulty_only = !model.has_a;
    const bool three_parameters = model.free_c;
    const Differences d = run.parameterisation == Parameterisation::Difficulty
                              ? difficulty_differences(run, g1, g2, term)
                              : form_differences(run, g1, g2, term);

    const ChiValue chi = difficulty_only    ? one_parameter(d)
                         : three_parameters ? three_parameter(d)
                                            : two_parameter(d);
    if (!chi.good) {
        out.status = Status::BadDeterminant;
        return out;
    }
    out.chi_square = to_single(chi.value);
    const TailProbability p =
        tail_probability(chi_square_half_df(run.model), chi.value, out.chi_square, trace);
    out.chi_square_p = p.P;
    if (p.impossible)
        out.status = Status::ImpossibleStatistic;
    else if (std::isnan(out.chi_square) || std::isnan(out.chi_square_p))
        out.status = Status::NotANumber;
    else
        out.status = Status::Computed;
    return out;
}

}  // namespace

LordChiSquare lord_chi_square(const RunSettings& run, const ItemParameters& g1,
                              const ItemParameters& g2, Trace* trace) {
    return chi_square(run, g1, g2, nullptr, trace);
}

LordChiSquare lord_chi_square(const RunSettings& run, const ItemParameters& g1,
                              const ItemParameters& g2, const LinkingCovariance& linking,
                              Trace* trace) {
    const float A = run.equating.A;
    const EquatedMatrix term = linking_term(linking, A, g2[Parameter::A], g2[Parameter::B]);
    return chi_square(run, g1, g2, &term, trace);
}

}  // namespace torvex
