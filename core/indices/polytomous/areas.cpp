#include "polytomous/areas.hpp"

#include "polytomous/crossings.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "numeric/brent.hpp"
#include "numeric/kronrod.hpp"
#include "numeric/single.hpp"
#include "numeric/tail.hpp"

namespace torvex {
namespace {

// Beyond b_min - TAIL_EXPONENT / (D a) and b_max + TAIL_EXPONENT / (D a)
// an item's expected score lies within e^-46 of its asymptote, and the
// integral it leaves out is below e^-46 m / (D a) (about 1e-20 m / (D a)).
constexpr double TAIL_EXPONENT = 46.0;

// The grid that brackets the crossings: every threshold of both items and
// the points b +- 2^j / (D a), j = -1..5, about each; with the range's ends
// at most 2 + 2 * 19 * 15 points.
constexpr std::array<double, 7> GRID_SCALES{0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0};
static_assert(MOST_CUTS == 2 + 2 * MAX_STEPS * (1 + 2 * static_cast<int>(GRID_SCALES.size())));

// Each piece's quadrature holds this share of the rough unsigned area
// as its absolute floor, so that a piece whose integral is tiny beside the
// item's is not held to its own relative digits.
constexpr double PIECE_FLOOR_SHARE = 1e-3;

}  // namespace

bool same_item(const PolytomousItem& x, const PolytomousItem& y) {
    if (x.steps != y.steps || x.a != y.a) return false;
    for (int k = 0; k < x.steps; ++k)
        if (x.b[static_cast<std::size_t>(k)] != y.b[static_cast<std::size_t>(k)]) return false;
    return true;
}

namespace {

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

}  // namespace

int crossing_ends(const PolytomousSettings& s, const PolytomousPair& pair, double lo, double hi,
                  std::span<double, MOST_PIECES + 1> ends, double& rough) {
    const FamilyInfo& family = s.info();
    const auto gap = [&](double t) { return score_gap(family, s.D, pair, t); };
    std::array<double, MOST_CUTS> cuts;
    int n = 0;
    cuts[static_cast<std::size_t>(n++)] = lo;
    cuts[static_cast<std::size_t>(n++)] = hi;
    for (const PolytomousItem* item : {&pair.reference, &pair.focal}) {
        const double scale = 1.0 / slope(s, *item);
        for (double b : item->thresholds()) {
            auto add = [&](double t) {
                if (lo < t && t < hi) cuts[static_cast<std::size_t>(n++)] = t;
            };
            add(b);
            for (double j : GRID_SCALES) {
                add(b - j * scale);
                add(b + j * scale);
            }
        }
    }
    std::sort(cuts.begin(), cuts.begin() + n);
    n = static_cast<int>(std::unique(cuts.begin(), cuts.begin() + n) - cuts.begin());

    // The gap at every cut; a sign change between two cuts brackets a
    // crossing, a gap of 0 at an inner cut is one.  The trapezoid sum of |gap|
    // over the cuts is the rough unsigned area that sets the pieces' floor.
    std::array<double, MOST_CUTS> heights;
    for (int i = 0; i < n; ++i) heights[static_cast<std::size_t>(i)] = gap(cuts[static_cast<std::size_t>(i)]);
    rough = 0.0;
    int pieces = 0;
    ends[static_cast<std::size_t>(pieces++)] = lo;
    for (int i = 0; i + 1 < n; ++i) {
        const double u = cuts[static_cast<std::size_t>(i)], v = cuts[static_cast<std::size_t>(i + 1)];
        const double gu = heights[static_cast<std::size_t>(i)], gv = heights[static_cast<std::size_t>(i + 1)];
        rough += 0.5 * (std::fabs(gu) + std::fabs(gv)) * (v - u);
        if (i > 0 && gu == 0.0) {
            ends[static_cast<std::size_t>(pieces++)] = u;
        } else if ((gu < 0.0 && gv > 0.0) || (gu > 0.0 && gv < 0.0)) {
            const double tolerance =
                4.0 * std::numeric_limits<double>::epsilon() * std::max({std::fabs(u), std::fabs(v), 1.0});
            ends[static_cast<std::size_t>(pieces++)] = brent_root(gap, u, v, gu, gv, tolerance);
        }
    }
    ends[static_cast<std::size_t>(pieces)] = hi;
    return pieces;
}

namespace {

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
