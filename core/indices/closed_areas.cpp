#include "indices/closed_areas.hpp"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <span>

#include "indices/curve.hpp"
#include "indices/heights.hpp"
#include "indices/item_curves.hpp"
#include "numeric/checked.hpp"
#include "numeric/single.hpp"

namespace torvex {
namespace {

// Step of the trapezoid sum.
constexpr float STEP = 0.01f;

float integral(float t1, float t2, float D, const Curve& p) {
    return curve_integral(t1, t2, D, p.a, p.b, p.c);
}

float height(float theta, float D, const Curve& p) {
    return curve_height(theta, D, p.a, p.b, p.c);
}

// Unsigned area of two curves that cross once, at `cross`, inside lo..hi:
// on each side of the crossing one curve stays above the other.
float split_sum(float cross, float lo, float hi, float D, const Curve& p1, const Curve& p2) {
    const float U1 = integral(cross, hi, D, p1);
    const float U2 = integral(cross, hi, D, p2);
    const float L1 = integral(lo, cross, D, p1);
    const float L2 = integral(lo, cross, D, p2);
    return to_single(std::fabs(static_cast<double>(U2) - U1) +
                     std::fabs(static_cast<double>(L2) - L1));
}

// The number of steps of the trapezoid sum over lo..hi.
std::int32_t trapezoid_steps(float lo, float hi, Trace* trace) {
    return checked_nint((static_cast<double>(hi) - lo) / STEP, trace);
}

// The trapezoid's abilities are taken this many at a time: both curves'
// heights at a block of them (a vector at a time), then their differences
// summed in order.
constexpr std::int32_t BLOCK = 128;

// Unsigned area by the trapezoidal rule with step h = 0.01 from lo; the
// running ability and the sum are both held as floats.  `grid` holds the
// running abilities when the caller has them (trapezoid_grid), else they
// are formed here block by block.
float trapezoid_sum(float lo, float hi, float D, const Curve& p1, const Curve& p2,
                    Trace* trace, std::span<const float> grid) {
    const std::int32_t N =
        grid.empty() ? trapezoid_steps(lo, hi, trace) : static_cast<std::int32_t>(grid.size());
    float area = 0.0f;
    float t = to_single(static_cast<double>(lo) + STEP);
    float abilities[BLOCK], P1[BLOCK], P2[BLOCK];
    for (std::int32_t j = 0; j < N; j += BLOCK) {
        const std::size_t m = static_cast<std::size_t>(std::min(BLOCK, N - j));
        std::span<const float> block;
        if (grid.empty()) {
            for (std::size_t k = 0; k < m; ++k) {
                abilities[k] = t;
                t = to_single(static_cast<double>(t) + STEP);
            }
            block = {abilities, m};
        } else {
            block = grid.subspan(static_cast<std::size_t>(j), m);
        }
        curve_heights(block, D, p1.a, p1.b, p1.c, {P1, m});
        curve_heights(block, D, p2.a, p2.b, p2.c, {P2, m});
        for (std::size_t k = 0; k < m; ++k)
            area = to_single(area + static_cast<double>(STEP) *
                                        std::fabs(static_cast<double>(P2[k]) - P1[k]));
    }
    const double at_lo = std::fabs(static_cast<double>(height(lo, D, p2)) - height(lo, D, p1));
    const double at_hi = std::fabs(static_cast<double>(height(hi, D, p2)) - height(hi, D, p1));
    return to_single(area + (at_lo - at_hi) * 0.5 * STEP);
}

// CUA of one item over lo..hi (lo <= hi), given its signed area: split at
// a crossing inside the interval, by the trapezoid sum where the crossings
// have no closed form, else the signed area's magnitude.
float unsigned_area(ModelKind model, float D, const ItemCurves& curves, float signed_area, float lo,
                    float hi, Trace* trace, std::span<const float> grid) {
    const Curve& p1 = curves.reference;
    const Curve& p2 = curves.focal;
    const Crossing cross = curves_crossing(model, D, curves);
    switch (cross.kind) {
        case Crossing::Kind::At:
            if (lo < cross.tested && cross.tested < hi) {
                return split_sum(cross.theta, lo, hi, D, p1, p2);
            }
            return std::fabs(signed_area);
        case Crossing::Kind::NoClosedForm: return trapezoid_sum(lo, hi, D, p1, p2, trace, grid);
        case Crossing::Kind::None: break;
    }
    return std::fabs(signed_area);
}

double closed_areas_work_steps(const RunSettings& run) {
    return std::fabs(static_cast<double>(run.theta_high) - run.theta_low) / STEP;
}

// The unsigned area does not depend on the order of the ends: a reversed
// interval is measured with its ends exchanged.
float lower_end(const RunSettings& run) {
    return run.theta_low > run.theta_high ? run.theta_high : run.theta_low;
}
float upper_end(const RunSettings& run) {
    return run.theta_low > run.theta_high ? run.theta_low : run.theta_high;
}

ClosedAreas areas(const RunSettings& run, const ItemParameters& g1, const ItemParameters& g2,
                  Trace* trace, std::span<const float> grid) {
    const float theta_low = run.theta_low, theta_high = run.theta_high, D = run.D;
    const float lo = lower_end(run);
    const float hi = upper_end(run);
    const ItemCurves curves = item_curves(run, g1, g2);
    const float S1 = integral(theta_low, theta_high, D, curves.reference);
    const float S2 = integral(theta_low, theta_high, D, curves.focal);
    ClosedAreas r;
    r.closed_signed_area = to_single(static_cast<double>(S1) - S2);
    r.closed_unsigned_area =
        unsigned_area(run.model, D, curves, r.closed_signed_area, lo, hi, trace, grid);
    if (std::isnan(r.closed_signed_area)) r.csa = Status::NotANumber;
    if (std::isnan(r.closed_unsigned_area)) r.cua = Status::NotANumber;
    return r;
}

}  // namespace

double closed_areas_work(const RunSettings& run) {
    return run.info().free_c ? 2.0 * closed_areas_work_steps(run) + 10.0 : 10.0;
}

TrapezoidGrid trapezoid_grid(const RunSettings& run) {
    TrapezoidGrid grid;
    grid.lo = lower_end(run);
    grid.hi = upper_end(run);
    const std::int32_t N = trapezoid_steps(grid.lo, grid.hi, nullptr);
    float t = to_single(static_cast<double>(grid.lo) + STEP);
    for (std::int32_t j = 1; j <= N; ++j) {
        grid.theta.push_back(t);
        t = to_single(static_cast<double>(t) + STEP);
    }
    return grid;
}

ClosedAreas closed_areas(const RunSettings& run, const ItemParameters& g1,
                         const ItemParameters& g2, Trace* trace) {
    return areas(run, g1, g2, trace, {});
}

ClosedAreas closed_areas(const RunSettings& run, const ItemParameters& g1,
                         const ItemParameters& g2, const TrapezoidGrid& grid) {
    const bool fits = grid.lo == lower_end(run) && grid.hi == upper_end(run);
    return areas(run, g1, g2, nullptr, fits ? std::span<const float>(grid.theta) : std::span<const float>());
}

}  // namespace torvex
