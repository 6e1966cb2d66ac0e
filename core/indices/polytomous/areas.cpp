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

// The rule of the pieces' quadrature.
constexpr const auto& AREA_RULE = KRONROD_31;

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

// The areas over [lo, hi] (lo < hi) into `whole`, and with
// lo <= inner_lo < inner_hi <= hi those over [inner_lo, inner_hi] into
// `inner` from the same pieces: each piece inside it is integrated once, to
// the stricter of the two floors, and counts for both.
// `whole_floor` gets the floors of the pieces of [lo, hi] summed.
void integrate(const PolytomousSettings& s, const PolytomousPair& pair, double lo, double hi,
               PolytomousAreas& whole, double& whole_floor, PolytomousAreas* inner = nullptr,
               double inner_lo = NAN, double inner_hi = NAN) {
    whole_floor = 0.0;
    whole = PolytomousAreas{};
    whole.status = Status::Computed;
    if (inner != nullptr) *inner = whole;
    if (same_item(pair.reference, pair.focal)) return;
    const FamilyInfo& family = s.info();
    const auto gaps = [&](std::span<const double> t, std::span<double> values) {
        score_gaps(family, s.D, pair, t, values);
    };
    Pieces pieces;
    find_pieces(s, pair, lo, hi, pieces, inner_lo, inner_hi);
    const auto floor_of = [](double rough) {
        return std::max(PIECE_FLOOR_SHARE * POLYTOMOUS_AREA_TOLERANCE * rough,
                        std::numeric_limits<double>::min());
    };
    const double floor = floor_of(pieces.rough), inner_floor = floor_of(pieces.inner_rough);
    double error = 0.0, inner_error = 0.0;
    int inner_pieces = 0;
    for (int k = 0; k < pieces.count; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        const double u = pieces.ends[at], v = pieces.ends[at + 1];
        if (pieces.crossing[at] && k > 0) {
            ++whole.crossings;
            if (inner != nullptr && inner_lo < u && u < inner_hi) ++inner->crossings;
        }
        const bool inside = inner != nullptr && inner_lo <= u && v <= inner_hi;
        inner_pieces += inside;
        if (!(u < v)) continue;
        const KronrodIntegral piece = integrate_kronrod_points(
            AREA_RULE, gaps, u, v, POLYTOMOUS_AREA_TOLERANCE, inside ? std::min(floor, inner_floor) : floor);
        whole.signed_area += piece.value;
        whole.unsigned_area += piece.magnitude;
        error += piece.error;
        if (inside) {
            inner->signed_area += piece.value;
            inner->unsigned_area += piece.magnitude;
            inner_error += piece.error;
        }
    }
    // Two different items whose curves agree at every node differ below
    // the curves' rounding: no digit of the area is known.
    const auto finish = [](PolytomousAreas& out, double error, int count, double floor) {
        if (std::isnan(out.signed_area) || std::isnan(out.unsigned_area))
            out.status = Status::NotANumber;
        else if (error > POLYTOMOUS_AREA_TOLERANCE * out.unsigned_area + count * floor ||
                 out.unsigned_area == 0.0)
            out.status = Status::BeyondPrecision;
    };
    finish(whole, error, pieces.count, floor);
    if (inner != nullptr) finish(*inner, inner_error, inner_pieces, inner_floor);
    whole_floor = pieces.count * floor;
}

// Sum_k (b_k^F - b_k^R): the signed area over the whole line.
double threshold_shift(const PolytomousPair& pair) {
    double area = 0.0;
    for (int k = 0; k < pair.reference.steps; ++k)
        area += pair.focal.b[static_cast<std::size_t>(k)] - pair.reference.b[static_cast<std::size_t>(k)];
    return area;
}

// The whole line's signed area integrated must be its closed form within
// the tolerance; where the curves' rounding hides the items' difference it
// is not.
// Where the integrated gap keeps its sign (its unsigned area is the
// magnitude of its signed one within the quadrature's own error; a
// crossing far in a tail where both curves are at their asymptotes does
// not count) the unsigned area over the line is |signed area|, whose
// closed form is exact: both are taken from it, so that the unsigned area
// is |signed area| to the last bit, not the rounding of a quadrature that
// may fall either side of a float's midpoint.
void check_line(const PolytomousPair& pair, double floor, PolytomousAreas& line) {
    if (line.status != Status::Computed) return;
    const double closed = threshold_shift(pair);
    const double allowed = POLYTOMOUS_AREA_TOLERANCE * line.unsigned_area + floor;
    if (std::fabs(line.signed_area - closed) > allowed) {
        line.status = Status::BeyondPrecision;
    } else if (line.unsigned_area - std::fabs(line.signed_area) <= allowed) {
        line.signed_area = closed;
        line.unsigned_area = std::fabs(closed);
    }
}

PolytomousAreas faulty(ItemFault fault) {
    PolytomousAreas out;
    out.fault = fault;
    out.signed_area = out.unsigned_area = std::numeric_limits<double>::quiet_NaN();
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
    out.area = threshold_shift(pair);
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
    if (!check.good()) return faulty(check.fault);
    const Range r = line_range(s, pair);
    PolytomousAreas out;
    double floor = 0.0;
    integrate(s, pair, r.lo, r.hi, out, floor);
    check_line(pair, floor, out);
    return out;
}

PolytomousAreas polytomous_interval_areas(const PolytomousSettings& s, const PolytomousPair& pair) {
    const ItemCheck check = check_pair(s.info(), pair.reference, pair.focal);
    if (!check.good()) return faulty(check.fault);
    PolytomousAreas out;
    const double lo = std::min(s.theta_low, s.theta_high), hi = std::max(s.theta_low, s.theta_high);
    if (!(lo < hi)) {
        out.status = std::isnan(lo) || std::isnan(hi) ? Status::NotANumber : Status::Computed;
        return out;
    }
    double floor = 0.0;
    integrate(s, pair, lo, hi, out, floor);
    if (s.theta_low > s.theta_high) out.signed_area = -out.signed_area;
    return out;
}

PolytomousLineAndInterval polytomous_line_and_interval_areas(const PolytomousSettings& s,
                                                             const PolytomousPair& pair) {
    const Range r = line_range(s, pair);
    const double lo = std::min(s.theta_low, s.theta_high), hi = std::max(s.theta_low, s.theta_high);
    if (!check_pair(s.info(), pair.reference, pair.focal).good() || !(r.lo <= lo && lo < hi && hi <= r.hi))
        return {polytomous_line_areas(s, pair), polytomous_interval_areas(s, pair)};
    PolytomousLineAndInterval out;
    double floor = 0.0;
    integrate(s, pair, r.lo, r.hi, out.line, floor, &out.interval, lo, hi);
    check_line(pair, floor, out.line);
    if (s.theta_low > s.theta_high) out.interval.signed_area = -out.interval.signed_area;
    return out;
}

}  // namespace torvex
