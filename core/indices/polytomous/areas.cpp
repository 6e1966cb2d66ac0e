#include "polytomous/areas.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "numeric/kronrod.hpp"
#include "numeric/single.hpp"
#include "numeric/tail.hpp"
#include "polytomous/crossings.hpp"

namespace torvex {
namespace {

// Beyond b_min - TAIL_EXPONENT / (D a) and b_max + TAIL_EXPONENT / (D a)
// an item's expected score lies within e^-46 of its asymptote, and the
// integral it leaves out is below e^-46 m / (D a) (about 1e-20 m / (D a)).
constexpr double TAIL_EXPONENT = 46.0;

// Each piece's quadrature holds this share of the rough unsigned area
// as its absolute floor, so that a piece whose integral is tiny beside the
// item's is not held to its own relative digits.
constexpr double PIECE_FLOOR_SHARE = 1e-3;

double slope(const PolytomousSettings& s, const PolytomousItem& item) { return s.D * item.a; }

struct Range {
    double lo, hi;
};

// The range outside which neither curve is further than e^-46 from its
// asymptote.
Range line_range(const PolytomousSettings& s, const PolytomousPair& pair) {
    Range r{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const PolytomousItem* item : {&pair.reference, &pair.focal}) {
        const std::span<const double> b = item->thresholds();
        const auto [low, high] = std::minmax_element(b.begin(), b.end());
        const double reach = TAIL_EXPONENT / slope(s, *item);
        r.lo = std::min(r.lo, *low - reach);
        r.hi = std::max(r.hi, *high + reach);
    }
    return r;
}

// The areas over [lo, hi], lo < hi.
PolytomousAreas integrate(const PolytomousSettings& s, const PolytomousPair& pair, double lo,
                          double hi) {
    PolytomousAreas out;
    out.status = Status::Computed;
    if (same_item(pair.reference, pair.focal)) return out;
    const FamilyInfo& family = s.info();
    const auto gap = [&](double t) { return score_gap(family, s.D, pair, t); };
    std::array<double, MOST_PIECES + 1> ends;
    double rough = 0.0;
    const int pieces = crossing_ends(s, pair, lo, hi, ends, rough);
    out.crossings = pieces - 1;

    const double floor = std::max(PIECE_FLOOR_SHARE * POLYTOMOUS_AREA_TOLERANCE * rough,
                                  std::numeric_limits<double>::min());
    double error = 0.0;
    for (int k = 0; k < pieces; ++k) {
        const double u = ends[static_cast<std::size_t>(k)], v = ends[static_cast<std::size_t>(k + 1)];
        if (!(u < v)) continue;
        const KronrodIntegral piece =
            integrate_kronrod(gap, u, v, POLYTOMOUS_AREA_TOLERANCE, floor);
        out.signed_area += piece.value;
        out.unsigned_area += piece.magnitude;
        error += piece.error;
    }
    if (std::isnan(out.signed_area) || std::isnan(out.unsigned_area))
        out.status = Status::NotANumber;
    else if (error > POLYTOMOUS_AREA_TOLERANCE * out.unsigned_area + pieces * floor)
        out.status = Status::BeyondPrecision;
    return out;
}

}  // namespace

PolytomousSignedArea polytomous_signed_area(const PolytomousSettings& s, const PolytomousPair& pair) {
    PolytomousSignedArea out;
    const ItemCheck check = check_pair(s.info(), pair.reference, pair.focal);
    if (!check.good()) {
        out.fault = check.fault;
        out.area = out.variance = out.z = std::numeric_limits<double>::quiet_NaN();
        return out;
    }
    const int m = pair.reference.steps;
    for (int k = 0; k < m; ++k)
        out.area += pair.focal.b[static_cast<std::size_t>(k)] - pair.reference.b[static_cast<std::size_t>(k)];
    bool impossible = false;
    if (pair.has_matrices()) {
        // The area's gradient is -1 on each reference threshold and +1 on
        // each focal one: the variance sums both b blocks.
        const int n = m + 1;
        for (int i = 1; i < n; ++i)
            for (int j = 1; j < n; ++j) {
                const std::size_t at = static_cast<std::size_t>(i * n + j);
                out.variance += pair.reference_covariance[at] + pair.focal_covariance[at];
            }
        out.z = out.area / std::sqrt(out.variance);
        const float T = to_single(out.z * out.z);
        const TailProbability p = tail_probability(0.5f, T, T, nullptr);
        out.p = p.P;
        impossible = p.impossible;
    }
    if (impossible)
        out.status = Status::ImpossibleStatistic;
    else if (std::isnan(out.area) || std::isnan(out.variance) || std::isnan(out.z) || std::isnan(out.p))
        out.status = Status::NotANumber;
    else
        out.status = Status::Computed;
    return out;
}

PolytomousAreas polytomous_line_areas(const PolytomousSettings& s, const PolytomousPair& pair) {
    const ItemCheck check = check_pair(s.info(), pair.reference, pair.focal);
    if (!check.good()) {
        PolytomousAreas out;
        out.fault = check.fault;
        out.signed_area = out.unsigned_area = std::numeric_limits<double>::quiet_NaN();
        return out;
    }
    const Range r = line_range(s, pair);
    return integrate(s, pair, r.lo, r.hi);
}

PolytomousAreas polytomous_interval_areas(const PolytomousSettings& s, const PolytomousPair& pair) {
    PolytomousAreas out;
    const ItemCheck check = check_pair(s.info(), pair.reference, pair.focal);
    if (!check.good()) {
        out.fault = check.fault;
        out.signed_area = out.unsigned_area = std::numeric_limits<double>::quiet_NaN();
        return out;
    }
    const double lo = std::min(s.theta_low, s.theta_high), hi = std::max(s.theta_low, s.theta_high);
    if (!(lo < hi)) {
        out.status = std::isnan(lo) || std::isnan(hi) ? Status::NotANumber : Status::Computed;
        return out;
    }
    out = integrate(s, pair, lo, hi);
    if (s.theta_low > s.theta_high) out.signed_area = -out.signed_area;
    return out;
}

}  // namespace torvex
