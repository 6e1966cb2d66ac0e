#include "indices/closed.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/model.hpp"
#include "indices/curve.hpp"
#include "indices/kernel.hpp"
#include "numeric/single.hpp"
#include "recio/elementary.hpp"
#include "recio/parallel_items.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

namespace torvex {
namespace {

// Step of the trapezoid sum.
constexpr float STEP = 0.01f;

// One item characteristic curve on group 1's scale.
struct Curve {
    float a;
    float b;
    float c;
};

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

// Where two curves with the same discrimination a and different lower
// asymptotes cross: exp(D*a*theta) = (c2 - c1) /
// ((1 - c2)*exp(-D*a*b1) - (1 - c1)*exp(-D*a*b2)).  Both exponentials are
// scaled by the larger of them, so far-apart difficulties cannot overflow;
// the scaled terms have exponents of at most 0 and lie in [0, 1] (plain exp
// cannot fault there, and an underflow to 0 is the right limit).  Returns
// false when the ratio is not a positive finite number: no crossing.
bool crossing_point(float D, float a, float b1, float c1, float b2, float c2, float& theta) {
    const double Da = static_cast<double>(D) * a;
    const double e1 = -Da * b1;
    const double e2 = -Da * b2;
    const double top = std::max(e1, e2);
    const double scaled = (1.0 - c2) * std::exp(e1 - top) - (1.0 - c1) * std::exp(e2 - top);
    const double ratio = (static_cast<double>(c2) - c1) / scaled;
    if (!(ratio > 0.0 && std::isfinite(ratio))) return false;
    // ln of the unscaled ratio is ln(ratio) - top; ratio is positive and finite.
    theta = to_single((std::log(ratio) - top) / Da);
    return true;
}

// CUA of one item over lo..hi (lo <= hi), given its signed area.
float unsigned_area(ModelKind model, float D, const Curve& p1, const Curve& p2, float CSA,
                    float lo, float hi) {
    // Two one-parameter curves never cross.
    if (model == ModelKind::OneParameter) return std::fabs(CSA);

    if (model != ModelKind::ThreeParameterFreeC || p1.c == p2.c) {
        if (p1.a == p2.a) return std::fabs(CSA);
        const double cross = -(static_cast<double>(p2.a) * p2.b - static_cast<double>(p1.a) * p1.b) /
                             (static_cast<double>(p1.a) - p2.a);
        if (lo < cross && cross < hi) return split_sum(to_single(cross), lo, hi, D, p1, p2);
        return std::fabs(CSA);
    }

    if (p1.a == p2.a) {
        // The curve with the higher asymptote cannot be overtaken when its
        // difficulty is not higher either.
        if ((p1.b >= p2.b && p1.c < p2.c) || (p1.b <= p2.b && p1.c > p2.c)) return std::fabs(CSA);
        float cross = 0.0f;
        if (crossing_point(D, p1.a, p1.b, p1.c, p2.b, p2.c, cross) && lo < cross && cross < hi) {
            return split_sum(cross, lo, hi, D, p1, p2);
        }
        return std::fabs(CSA);
    }

    return trapezoid_sum(lo, hi, D, p1, p2);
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
        Curve p1{};
        Curve p2{};
        if (model == ModelKind::OneParameter) {
            // The slope A is not applied to one-parameter difficulties.
            p1 = {1.0f, B1(I), 0.0f};
            p2 = {1.0f, to_single(static_cast<double>(B2(I)) + K), 0.0f};
        } else {
            const float a2_star = equated_discrimination(A2(I), A);
            const float b2_star = to_single(static_cast<double>(A) * B2(I) + K);
            if (model == ModelKind::TwoParameter) {
                p1 = {A1(I), B1(I), 0.0f};
                p2 = {a2_star, b2_star, 0.0f};
            } else {
                p1 = {A1(I), B1(I), C1(I)};
                p2 = {a2_star, b2_star, C2(I)};
            }
        }
        const float S1 = integral(THETA1, THETA2, D, p1);
        const float S2 = integral(THETA1, THETA2, D, p2);
        CSA(I) = to_single(static_cast<double>(S1) - S2);
        CUA(I) = unsigned_area(model, D, p1, p2, CSA(I), lo, hi);
    });
}

}  // namespace torvex
