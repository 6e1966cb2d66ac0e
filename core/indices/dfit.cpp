/*
 * Turns the gap between an item's focal and reference curves into weighted sums over a set of
 * ability points. The points come first, from a normal distribution or from examinee estimates;
 * the differences at those points are then formed per item and reduced to the noncompensatory
 * values. The compensatory values need a second pass, because the total over the taken items must
 * be complete before the first CDIF is formed. Sums stay in double until the final rounding, where
 * a NaN becomes a status instead of an error. The delta classification stands apart and uses no
 * points.
 */
#include "indices/dfit.hpp"

#include <cmath>

#include "indices/item_curves.hpp"
#include "numeric/gauss_hermite.hpp"
#include "numeric/single.hpp"

namespace torvex {
namespace {

// P(theta; a, b, c) = c + (1 - c) / (1 + exp(-D*a*(theta - b))) in double
// precision, for any theta: the expectations sum these heights unrounded.
double height(double theta, double D, const Curve& p) {
    // No exponent cutoff is needed: exp(-z) running to 0 or to infinity gives 1 or c by itself. A
    // NaN z stays NaN here, where curve_height would return c, so it reaches the statuses.
    const double z = D * p.a * (theta - p.b);
    return p.c + (1.0 - p.c) / (1.0 + std::exp(-z));
}

// A value's status: NotANumber when it is not a number.
Status status_of(float value) { return std::isnan(value) ? Status::NotANumber : Status::Computed; }

}  // namespace

AbilityPoints normal_abilities(const Equating& equating, double mean, double sd, int points) {
    if (points < 1 || !(sd > 0.0) || !std::isfinite(mean) || !std::isfinite(sd)) return {};
    GaussHermiteRule rule = gauss_hermite(points);
    const double A = equating.A, K = equating.K;
    const double centre = A * mean + K;
    const double spread = A * sd;
    AbilityPoints out;
    out.weight = std::move(rule.weight);
    out.theta.reserve(rule.theta.size());
    // With A = 1.2, K = 0.5, mean 0 and sd 1, a node at z = 1 lands at 0.5 + 1.2 * 1 = 1.7.
    for (double z : rule.theta) out.theta.push_back(centre + spread * z);
    return out;
}

AbilityPoints estimated_abilities(std::span<const double> theta, const Equating& equating,
                                  bool on_focal_scale) {
    AbilityPoints out;
    // Has to precede the division by the number of estimates.
    if (theta.empty()) return out;
    const double A = equating.A, K = equating.K;
    const double w = 1.0 / static_cast<double>(theta.size());
    out.theta.reserve(theta.size());
    for (double t : theta) out.theta.push_back(on_focal_scale ? A * t + K : t);
    out.weight.assign(theta.size(), w);
    return out;
}

void dfit_differences(const RunSettings& run, const AbilityPoints& points,
                      const ItemParameters& reference, const ItemParameters& focal,
                      std::span<double> differences) {
    const ItemCurves curves = item_curves(run, reference, focal);
    const double D = run.D;
    for (std::size_t q = 0; q < points.size(); ++q) {
        const double t = points.theta[q];
        differences[q] = height(t, D, curves.focal) - height(t, D, curves.reference);
    }
}

// NCDIF = E_F[d^2], the signed E_F[d] and the unsigned E_F|d|, each a
// weighted sum over the points in double precision, rounded once.
DfitItem dfit_item(const AbilityPoints& points, std::span<const double> differences) {
    // Differences 0.2 and -0.2 with weights 0.5 give NCDIF 0.04, SIGNED 0 and UNSIGNED 0.2:
    // opposite gaps cancel only in the signed sum. Without points the three stay 0 and count as
    // Computed.
    double squared = 0.0, signed_sum = 0.0, unsigned_sum = 0.0;
    for (std::size_t q = 0; q < points.size(); ++q) {
        const double w = points.weight[q], d = differences[q];
        squared += w * d * d;
        signed_sum += w * d;
        unsigned_sum += w * std::fabs(d);
    }
    DfitItem r;
    r.NCDIF = to_single(squared);
    r.SIGNED = to_single(signed_sum);
    r.UNSIGNED = to_single(unsigned_sum);
    r.ncdif = status_of(r.NCDIF);
    r.signed_difference = status_of(r.SIGNED);
    r.unsigned_difference = status_of(r.UNSIGNED);
    return r;
}

DfitItem dfit_item(const RunSettings& run, const AbilityPoints& points,
                   const ItemParameters& reference, const ItemParameters& focal,
                   std::vector<double>& scratch) {
    scratch.resize(points.size());
    dfit_differences(run, points, reference, focal, scratch);
    return dfit_item(points, scratch);
}

void add_differences(std::span<const double> differences, std::span<double> total) {
    // The length of total sets the range, so differences must be at least as long.
    for (std::size_t q = 0; q < total.size(); ++q) total[q] += differences[q];
}

// CDIF_i = sum_q w_q * d_i(theta_q) * T(theta_q), rounded once.
float cdif(const AbilityPoints& points, std::span<const double> differences,
           std::span<const double> total) {
    double sum = 0.0;
    for (std::size_t q = 0; q < points.size(); ++q)
        sum += points.weight[q] * differences[q] * total[q];
    return to_single(sum);
}

// DTF = sum_q w_q * T(theta_q)^2, rounded once.
float dtf(const AbilityPoints& points, std::span<const double> total) {
    double sum = 0.0;
    for (std::size_t q = 0; q < points.size(); ++q) sum += points.weight[q] * total[q] * total[q];
    return to_single(sum);
}

Compensatory compensatory(const AbilityPoints& points, std::span<const double> differences,
                          std::span<const bool> taken) {
    const std::size_t n = points.size();
    const std::size_t items = taken.size();
    std::vector<double> total(n, 0.0);
    // T is finished here before the second loop reads it. Constant differences 0.2 and -0.1 give T
    // = 0.1, CDIF 0.02 and -0.01, and DTF 0.01, their sum. A NaN in one taken item spreads through
    // T to the others.
    for (std::size_t i = 0; i < items; ++i)
        if (taken[i]) add_differences(differences.subspan(i * n, n), total);
    Compensatory r;
    r.CDIF.assign(items, 0.0f);
    r.cdif.assign(items, Status::MissingInput);
    for (std::size_t i = 0; i < items; ++i) {
        if (!taken[i]) continue;
        r.CDIF[i] = cdif(points, differences.subspan(i * n, n), total);
        r.cdif[i] = status_of(r.CDIF[i]);
    }
    r.DTF = dtf(points, total);
    r.dtf = status_of(r.DTF);
    return r;
}

// The shift as the log odds ratio on the ETS delta scale, D*(b_F - b_R)
// times -2.35, with the equated focal difficulty of the other indices.
EtsDelta ets_delta(const RunSettings& run, const ItemParameters& reference,
                   const ItemParameters& focal) {
    EtsDelta r;
    if (run.model != ModelKind::OneParameter) return r;
    const ItemCurves curves = item_curves(run, reference, focal);
    r.DELTA = to_single(-2.35 * run.D * (static_cast<double>(curves.focal.b) - curves.reference.b));
    // Tested before the classes, since a NaN fails both comparisons below and would come out as B.
    // The category keeps its default A here, so read the status first.
    if (std::isnan(r.DELTA)) {
        r.status = Status::NotANumber;
        return r;
    }
    const double size = std::fabs(r.DELTA);
    // With D = 1.7 and a shift of 0.3, DELTA is about -1.1985, which is class B.
    r.category = size < 1.0 ? EtsClass::A : size >= 1.5 ? EtsClass::C : EtsClass::B;
    r.status = Status::Computed;
    return r;
}

}  // namespace torvex
