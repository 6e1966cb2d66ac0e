#include "indices/closed_areas.hpp"

#include <cmath>
#include <cstdint>

#include "indices/curve.hpp"
#include "indices/item_curves.hpp"
#include "numeric/checked.hpp"
#include "numeric/single.hpp"

namespace torvex {
namespace {

// Step of the trapezoid sum.
constexpr float STEP = 0.01f;

float integral(float t1, float t2, float D, const Curve& p) {
    return SFUNC(t1, t2, D, p.a, p.b, p.c);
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

// Unsigned area by the trapezoidal rule with step h = 0.01 from lo; the
// running ability and the sum are both held as floats.
float trapezoid_sum(float lo, float hi, float D, const Curve& p1, const Curve& p2,
                    Trace* trace) {
    const std::int32_t N = checked_nint((static_cast<double>(hi) - lo) / STEP, trace);
    float area = 0.0f;
    float t = to_single(static_cast<double>(lo) + STEP);
    for (std::int32_t j = 1; j <= N; ++j) {
        const float P1 = height(t, D, p1);
        const float P2 = height(t, D, p2);
        area = to_single(area + static_cast<double>(STEP) * std::fabs(static_cast<double>(P2) - P1));
        t = to_single(static_cast<double>(t) + STEP);
    }
    const double at_lo = std::fabs(static_cast<double>(height(lo, D, p2)) - height(lo, D, p1));
    const double at_hi = std::fabs(static_cast<double>(height(hi, D, p2)) - height(hi, D, p1));
    return to_single(area + (at_lo - at_hi) * 0.5 * STEP);
}

// CUA of one item over lo..hi (lo <= hi), given its signed area: split at
// a crossing inside the interval, by the trapezoid sum where the crossings
// have no closed form, else the signed area's magnitude.
float unsigned_area(ModelKind model, float D, const ItemCurves& curves, float CSA, float lo,
                    float hi, Trace* trace) {
    const Curve& p1 = curves.reference;
    const Curve& p2 = curves.focal;
    const Crossing cross = curves_crossing(model, D, curves);
    switch (cross.kind) {
        case Crossing::Kind::At:
            if (lo < cross.tested && cross.tested < hi) {
                return split_sum(cross.theta, lo, hi, D, p1, p2);
            }
            return std::fabs(CSA);
        case Crossing::Kind::NoClosedForm: return trapezoid_sum(lo, hi, D, p1, p2, trace);
        case Crossing::Kind::None: break;
    }
    return std::fabs(CSA);
}

}  // namespace

double closed_areas_work(const RunSettings& run) {
    const double steps = std::fabs(static_cast<double>(run.THETA2) - run.THETA1) / STEP;
    return run.info().free_c ? 2.0 * steps + 10.0 : 10.0;
}

ClosedAreas closed_areas(const RunSettings& run, const ItemParameters& g1,
                         const ItemParameters& g2, Trace* trace) {
    const float THETA1 = run.THETA1, THETA2 = run.THETA2, D = run.D;
    // The unsigned area does not depend on the order of the ends: a reversed
    // interval is measured with its ends exchanged.
    const float lo = THETA1 > THETA2 ? THETA2 : THETA1;
    const float hi = THETA1 > THETA2 ? THETA1 : THETA2;
    const ItemCurves curves = item_curves(run, g1, g2);
    const float S1 = integral(THETA1, THETA2, D, curves.reference);
    const float S2 = integral(THETA1, THETA2, D, curves.focal);
    ClosedAreas r;
    r.CSA = to_single(static_cast<double>(S1) - S2);
    r.CUA = unsigned_area(run.model, D, curves, r.CSA, lo, hi, trace);
    if (std::isnan(r.CSA)) r.csa = Status::NotANumber;
    if (std::isnan(r.CUA)) r.cua = Status::NotANumber;
    return r;
}

}  // namespace torvex
