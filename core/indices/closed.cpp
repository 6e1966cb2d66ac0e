#include "indices/closed.hpp"

#include <cmath>
#include <cstdint>

#include "common/model.hpp"
#include "indices/curve.hpp"
#include "indices/item_curves.hpp"
#include "numeric/single.hpp"
#include "recio/elementary.hpp"
#include "recio/parallel_items.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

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
float trapezoid_sum(float lo, float hi, float D, const Curve& p1, const Curve& p2) {
    const std::int32_t N = recio::nearest_int((static_cast<double>(hi) - lo) / STEP);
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
                    float hi) {
    const Curve& p1 = curves.reference;
    const Curve& p2 = curves.focal;
    const Crossing cross = curves_crossing(model, D, curves);
    switch (cross.kind) {
        case Crossing::Kind::At:
            if (lo < cross.tested && cross.tested < hi) {
                return split_sum(cross.theta, lo, hi, D, p1, p2);
            }
            return std::fabs(CSA);
        case Crossing::Kind::NoClosedForm: return trapezoid_sum(lo, hi, D, p1, p2);
        case Crossing::Kind::None: break;
    }
    return std::fabs(CSA);
}

}  // namespace

// Signed and unsigned areas between the two curves over THETA1..THETA2.
void CLOSED(const std::int32_t& NPAR, const bool& FIXC, const float& D, const std::int32_t& NITEM,
            const float& A, const float& K, ConstItemSpan A1, ConstItemSpan B1,
            ConstItemSpan C1, ConstItemSpan A2, ConstItemSpan B2, ConstItemSpan C2,
            ItemSpan CSA, ItemSpan CUA, const float& THETA1, const float& THETA2) {
    recio::CallFrame frame("CLOSED");
    recio::write(recio::CONSOLE_OUT, "(1X,'CALCULATING CLOSED AREA MEASURES')");

    // The unsigned area does not depend on the order of the ends: a reversed
    // interval is measured with its ends exchanged.
    const float lo = THETA1 > THETA2 ? THETA2 : THETA1;
    const float hi = THETA1 > THETA2 ? THETA1 : THETA2;

    const ModelKind model = model_kind(NPAR, FIXC);
    recio::for_each_item(NITEM, [&](std::int32_t I) {
        // Only the parameters the model has are read: the columns of the
        // others may be empty.
        const bool has_a = model != ModelKind::OneParameter;
        const bool has_c = model == ModelKind::ThreeParameterFixedC ||
                           model == ModelKind::ThreeParameterFreeC;
        const ItemCurves curves =
            item_curves(model, A, K, has_a ? A1(I) : 1.0f, B1(I), has_c ? C1(I) : 0.0f,
                        has_a ? A2(I) : 1.0f, B2(I), has_c ? C2(I) : 0.0f);
        const Curve& p1 = curves.reference;
        const Curve& p2 = curves.focal;
        const float S1 = integral(THETA1, THETA2, D, p1);
        const float S2 = integral(THETA1, THETA2, D, p2);
        CSA(I) = to_single(static_cast<double>(S1) - S2);
        CUA(I) = unsigned_area(model, D, curves, CSA(I), lo, hi);
    });
}

}  // namespace torvex
