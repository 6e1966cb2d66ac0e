// The priors' log densities (without their constant terms) and their
// derivatives in the estimation's coordinates (a, d = -a b, gamma = logit c).
#pragma once

#include <array>
#include <cmath>

#include "calibration/settings.hpp"

namespace torvex::calibration::detail {

struct ItemPrior {
    double value = 0.0;
    std::array<double, 3> gradient{};
    std::array<std::array<double, 3>, 3> hessian{};
};

// The normal prior on log a, in a: -(log a - m)^2 / (2 s^2).
inline ItemPrior slope_prior(const CalibrationSettings& s, double a) {
    ItemPrior out;
    const NormalPrior& p = s.priors.log_a;
    if (!p.active || !(s.model != ModelKind::OneParameter || s.common_slope)) return out;
    const double v = p.sd * p.sd, e = std::log(a) - p.mean;
    out.value = -e * e / (2.0 * v);
    out.gradient[0] = -e / (v * a);
    out.hessian[0][0] = -(1.0 - e) / (v * a * a);
    return out;
}

// An item's priors: on log a (own_slope: the item has a slope of its own),
// on b = -d / a, and on c = L(gamma) (free_c, a 3PL with the prior on).
inline ItemPrior item_prior(const CalibrationSettings& s, double a, double d, double c, bool free_c,
                            bool own_slope) {
    ItemPrior out;
    if (own_slope) out = slope_prior(s, a);
    const NormalPrior& pb = s.priors.b;
    if (pb.active) {
        const double v = pb.sd * pb.sd, b = -d / a, e = b - pb.mean;
        out.value -= e * e / (2.0 * v);
        const double pb1 = -e / v, pb2 = -1.0 / v;
        const std::array<double, 2> db{d / (a * a), -1.0 / a};
        const std::array<std::array<double, 2>, 2> d2b{{{-2.0 * d / (a * a * a), 1.0 / (a * a)},
                                                        {1.0 / (a * a), 0.0}}};
        for (int i = 0; i < 2; ++i) {
            out.gradient[i] += pb1 * db[i];
            for (int j = 0; j < 2; ++j) out.hessian[i][j] += pb2 * db[i] * db[j] + pb1 * d2b[i][j];
        }
    }
    const BetaPrior& pc = s.priors.c;
    if (free_c && pc.active) {
        out.value += (pc.alpha - 1.0) * std::log(c) + (pc.beta - 1.0) * std::log1p(-c);
        out.gradient[2] += (pc.alpha - 1.0) * (1.0 - c) - (pc.beta - 1.0) * c;
        out.hessian[2][2] += -(pc.alpha + pc.beta - 2.0) * c * (1.0 - c);
    }
    return out;
}

}  // namespace torvex::calibration::detail
