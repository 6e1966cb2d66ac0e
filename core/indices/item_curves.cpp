#include "indices/item_curves.hpp"

#include <algorithm>
#include <cmath>

#include "indices/kernel.hpp"
#include "numeric/single.hpp"

namespace torvex {
namespace {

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

}  // namespace

ItemCurves item_curves(ModelKind model, float A, float K, float a1, float b1, float c1, float a2,
                       float b2, float c2, bool slope_on_one_parameter) {
    if (model == ModelKind::OneParameter) {
        const float b2_star = slope_on_one_parameter ? equated_difficulty(b2, A, K)
                                                     : to_single(static_cast<double>(b2) + K);
        return {{1.0f, b1, 0.0f}, {1.0f, b2_star, 0.0f}};
    }
    const float a2_star = equated_discrimination(a2, A);
    const float b2_star = equated_difficulty(b2, A, K);
    if (model == ModelKind::TwoParameter) return {{a1, b1, 0.0f}, {a2_star, b2_star, 0.0f}};
    return {{a1, b1, c1}, {a2_star, b2_star, c2}};
}

ItemCurves item_curves(const RunSettings& run, const ItemParameters& g1,
                       const ItemParameters& g2) {
    const ModelInfo& m = run.info();
    using P = Parameter;
    return item_curves(run.model, run.equating.A, run.equating.K, m.has_a ? g1[P::A] : 1.0f,
                       g1[P::B], m.has_c ? g1[P::C] : 0.0f, m.has_a ? g2[P::A] : 1.0f, g2[P::B],
                       m.has_c ? g2[P::C] : 0.0f, run.slope_on_one_parameter);
}

Crossing curves_crossing(ModelKind model, float D, const ItemCurves& curves) {
    // Two one-parameter curves never cross.
    if (model == ModelKind::OneParameter) return {};
    const Curve& p1 = curves.reference;
    const Curve& p2 = curves.focal;

    if (model != ModelKind::ThreeParameterFreeC || p1.c == p2.c) {
        if (p1.a == p2.a) return {};
        const double cross = -(static_cast<double>(p2.a) * p2.b - static_cast<double>(p1.a) * p1.b) /
                             (static_cast<double>(p1.a) - p2.a);
        return {Crossing::Kind::At, cross, to_single(cross)};
    }

    if (p1.a == p2.a) {
        // The curve with the higher asymptote cannot be overtaken when its
        // difficulty is not higher either.
        if ((p1.b >= p2.b && p1.c < p2.c) || (p1.b <= p2.b && p1.c > p2.c)) return {};
        float cross = 0.0f;
        if (!crossing_point(D, p1.a, p1.b, p1.c, p2.b, p2.c, cross)) return {};
        return {Crossing::Kind::At, cross, cross};
    }

    return {Crossing::Kind::NoClosedForm, 0.0, 0.0f};
}

}  // namespace torvex
