// What every polytomous kernel takes: the family and the metric's D, the
// closed interval, and one item's parameters in the reference group and in
// the focal group already carried onto the reference scale
// (models/item.hpp: equated_item, equate_covariance), each with the
// sampling covariance matrix of its (a, b_1..b_m).
#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "common/status.hpp"
#include "models/family.hpp"
#include "models/item.hpp"

namespace torvex {

struct PolytomousSettings {
    PolytomousFamily family = PolytomousFamily::Graded;
    double D = 1.0;
    double theta_low = -4.0;  // the closed interval's ends, in the order given
    double theta_high = 4.0;

    const FamilyInfo& info() const { return family_info(family); }
};

struct PolytomousPair {
    PolytomousItem reference;
    PolytomousItem focal;  // on the reference scale
    // (m + 1) x (m + 1) by rows in the order (a, b_1..b_m); empty when the
    // groups gave no matrices (then no variance or test is computed).
    std::span<const double> reference_covariance;
    std::span<const double> focal_covariance;

    bool has_matrices() const {
        const std::size_t n = static_cast<std::size_t>(reference.parameters());
        return reference_covariance.size() == n * n && focal_covariance.size() == n * n;
    }
};

// d(theta) = E_R(theta) - E_F(theta), the reference expected score less the
// focal one, from the parts of each score that are small at theta (so that
// both tails keep their digits).  The categories' scores cancel: scoring
// them 1..m+1 instead of 0..m changes no difference.
inline double score_gap(const FamilyInfo& family, double D, const PolytomousPair& pair,
                        double theta) {
    return score_difference(family.expected(D, pair.reference, theta),
                            family.expected(D, pair.focal, theta));
}

// score_gap at each of the points `theta` into `gaps` (as many), through
// the families' curves at many points.
inline void score_gaps(const FamilyInfo& family, double D, const PolytomousPair& pair,
                       std::span<const double> theta, std::span<double> gaps) {
    std::array<ExpectedScore, EXPONENT_RUN> r, f;
    for (std::size_t start = 0; start < theta.size(); start += EXPONENT_RUN) {
        const std::size_t n = std::min(EXPONENT_RUN, theta.size() - start);
        const std::span<const double> t = theta.subspan(start, n);
        family.expected_points(D, pair.reference, t, std::span(r).first(n));
        family.expected_points(D, pair.focal, t, std::span(f).first(n));
        for (std::size_t i = 0; i < n; ++i) gaps[start + i] = score_difference(r[i], f[i]);
    }
}

}  // namespace torvex
