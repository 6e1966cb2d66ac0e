/*
 * Computes focal minus reference expected-score differences and the DFIT indices built on them, by
 * two routes. With ability points, the curves are compared at each point and dfit_item reduces the
 * differences; with a normal distribution, the range is split at the crossings and each piece
 * integrated against the density. Both routes run check_pair first and answer a failing pair with
 * NaN and NotANumber.
 */
#include "polytomous/dfit.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "numeric/kronrod.hpp"
#include "numeric/single.hpp"
#include "polytomous/areas.hpp"
#include "polytomous/crossings.hpp"

namespace torvex {
namespace {

// The rule of the expectations' quadrature over the normal density.
constexpr const auto& DFIT_RULE = KRONROD_31;

}  // namespace

void polytomous_differences(const PolytomousSettings& s, const AbilityPoints& points,
                            const PolytomousPair& pair, std::span<double> differences) {
    score_gaps(s.info(), s.D, pair, points.theta, differences.first(points.size()));
    // score_gaps gives E_R - E_F, the areas' sign, while DFIT takes focal minus reference: scores
    // of 1.5 (reference) and 1.2 (focal) leave -0.3 here.
    for (std::size_t q = 0; q < points.size(); ++q) differences[q] = -differences[q];
}

DfitItem polytomous_dfit_item(const PolytomousSettings& s, const AbilityPoints& points,
                              const PolytomousPair& pair, std::vector<double>& scratch) {
    if (!check_pair(s.info(), pair.reference, pair.focal).good()) {
        DfitItem out;
        out.ncdif = out.signed_difference = out.unsigned_difference = Status::NotANumber;
        out.NCDIF = out.SIGNED = out.UNSIGNED = std::numeric_limits<float>::quiet_NaN();
        return out;
    }
    scratch.resize(points.size());
    polytomous_differences(s, points, pair, scratch);
    return dfit_item(points, scratch);
}

DfitItem polytomous_normal_dfit(const PolytomousSettings& s, double mean, double sd,
                                const PolytomousPair& pair) {
    DfitItem out;
    // Written as !(sd > 0.0) so that a NaN sd is refused along with zero and negative ones; an
    // infinite sd passes that test and is stopped by isfinite.
    if (!check_pair(s.info(), pair.reference, pair.focal).good() || !(sd > 0.0) ||
        !std::isfinite(mean) || !std::isfinite(sd)) {
        out.ncdif = out.signed_difference = out.unsigned_difference = Status::NotANumber;
        out.NCDIF = out.SIGNED = out.UNSIGNED = std::numeric_limits<float>::quiet_NaN();
        return out;
    }
    if (same_item(pair.reference, pair.focal)) return out;
    constexpr double DENSITY_REACH = 12.0;  // the density beyond is below 1e-31 of its peak
    // A mean of 0.5 and an sd of 2 give the range -23.5 to 24.5.
    const double lo = mean - DENSITY_REACH * sd, hi = mean + DENSITY_REACH * sd;
    const FamilyInfo& family = s.info();
    const double norm = 1.0 / (sd * std::sqrt(2.0 * 3.141592653589793238));
    const auto density = [&](double t) {
        const double z = (t - mean) / sd;
        return norm * std::exp(-0.5 * z * z);
    };
    // d(theta) phi(theta) and d(theta)^2 phi(theta) from one evaluation,
    // the curves at a panel's nodes at once.
    const auto integrands = [&](std::span<const double> t, std::span<std::array<double, 2>> values) {
        // Sized for one panel of the rule, so t may hold at most DFIT_RULE.points nodes.
        std::array<double, DFIT_RULE.points> gaps;
        score_gaps(family, s.D, pair, t, gaps);
        for (std::size_t i = 0; i < t.size(); ++i) {
            const double d = -gaps[i], w = density(t[i]);
            values[i] = {d * w, d * d * w};
        }
    };
    std::array<double, MOST_PIECES + 1> ends;
    double rough = 0.0;
    const int pieces = crossing_ends(s, pair, lo, hi, ends, rough);
    double signed_sum = 0.0, unsigned_sum = 0.0, square_sum = 0.0;
    for (int k = 0; k < pieces; ++k) {
        const double u = ends[static_cast<std::size_t>(k)], v = ends[static_cast<std::size_t>(k + 1)];
        if (!(u < v)) continue;
        const KronrodIntegrals<2> piece =
            integrate_kronrod_points_all<2>(DFIT_RULE, integrands, u, v, POLYTOMOUS_AREA_TOLERANCE, 0.0);
        // Component 0 is d times the density and component 1 its square form. Pieces of +0.3 and
        // -0.1 leave 0.2 in the signed sum but 0.4 in the unsigned one; d squared cannot cancel,
        // so its plain value is enough.
        signed_sum += piece.value[0];
        unsigned_sum += piece.magnitude[0];
        square_sum += piece.value[1];
    }
    out.NCDIF = to_single(square_sum);
    out.SIGNED = to_single(signed_sum);
    out.UNSIGNED = to_single(unsigned_sum);
    // Judged after rounding and for each index separately, so a NaN in one leaves the others
    // Computed.
    const auto status = [](float v) { return std::isnan(v) ? Status::NotANumber : Status::Computed; };
    out.ncdif = status(out.NCDIF);
    out.signed_difference = status(out.SIGNED);
    out.unsigned_difference = status(out.UNSIGNED);
    return out;
}

}  // namespace torvex
