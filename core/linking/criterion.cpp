#include "linking/criterion.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "linking/curve.hpp"
#include "linking/curve_parts.hpp"
#include "linking/check_settings.hpp"
#include "linking/error.hpp"
#include "numeric/gauss_hermite.hpp"

namespace torvex::linking {

namespace {

// One curve mapped onto the other group's scale by (A, K), with the
// derivatives of its height in A and K.
struct MappedHeight {
    double p, dA, dK;
};

// Focal curve on the reference scale: a/A, A*b + K.
MappedHeight to_reference(double theta, double D, double a, double b, double c, double A,
                          double K) {
    const CurveHeight h = curve_height(theta, D, a / A, A * b + K, c);
    return {h.p, h.dp_da * (-a / (A * A)) + h.dp_db * b, h.dp_db};
}

// Reference curve on the focal scale: a*A, (b - K)/A.
MappedHeight to_focal(double theta, double D, double a, double b, double c, double A, double K) {
    const CurveHeight h = curve_height(theta, D, a * A, (b - K) / A, c);
    return {h.p, h.dp_da * a - h.dp_db * (b - K) / (A * A), -h.dp_db / A};
}

// Adds one scale's part of the criterion: the fixed curves are (a1, b1, c1),
// the moving ones (a2, b2, c2) mapped by `map`; for Stocking-Lord `extra`
// (or null) adds the polytomous anchors' part of each point's difference.
template <class Map>
void add_scale(CriterionValue& total, CurveCriterion kind, double D,
               const std::vector<double>& a1, const std::vector<double>& b1,
               const std::vector<double>& c1, const std::vector<double>& a2,
               const std::vector<double>& b2, const std::vector<double>& c2,
               const Quadrature& points, double A, double K, Map map,
               const std::vector<parts::ScoreSum>* extra = nullptr) {
    for (std::size_t q = 0; q < points.theta.size(); ++q) {
        const double theta = points.theta[q];
        const double w = points.weight[q];
        double diff = 0.0, dA = 0.0, dK = 0.0;  // Stocking-Lord: sums over the anchors
        for (std::size_t j = 0; j < b1.size(); ++j) {
            const double fixed = curve_height(theta, D, a1[j], b1[j], c1[j]).p;
            const MappedHeight moving = map(theta, D, a2[j], b2[j], c2[j], A, K);
            if (kind == CurveCriterion::Haebara) {
                const double d = fixed - moving.p;
                total.value += w * d * d;
                total.dA -= 2.0 * w * d * moving.dA;
                total.dK -= 2.0 * w * d * moving.dK;
            } else {
                diff += fixed - moving.p;
                dA += moving.dA;
                dK += moving.dK;
            }
        }
        if (kind == CurveCriterion::StockingLord) {
            if (extra) {
                diff += (*extra)[q].diff;
                dA += (*extra)[q].dA;
                dK += (*extra)[q].dK;
            }
            total.value += w * diff * diff;
            total.dA -= 2.0 * w * diff * dA;
            total.dK -= 2.0 * w * diff * dK;
        }
    }
}

// The n-point Gauss-Hermite rule as a quadrature of the criterion.
Quadrature gauss_hermite_points(int n) {
    GaussHermiteRule rule = gauss_hermite(n);
    if (rule.theta.empty()) {
        throw Error(Fault::BadSetting, "the Gauss-Hermite rule of " + std::to_string(n) +
                                           " points could not be computed");
    }
    return {std::move(rule.theta), std::move(rule.weight)};
}

}  // namespace

Quadrature quadrature(const Criterion& criterion) {
    const std::vector<SettingFault> faults = check_criterion(criterion);
    if (!faults.empty()) throw Error(Fault::BadSetting, faults.front().message);
    if (criterion.rule == Rule::GaussHermite) return gauss_hermite_points(criterion.points);
    Quadrature q;
    double sum = 0.0;
    for (int i = 0; i < criterion.points; ++i) {
        q.theta.push_back(criterion_point(criterion, i));
        q.weight.push_back(criterion_weight(criterion, i));
        sum += q.weight.back();
    }
    for (double& w : q.weight) w /= sum;
    return q;
}

CriterionValue criterion_value(CurveCriterion kind, bool symmetric, double D,
                               const AnchorParameters& p, const Quadrature& points, double A,
                               double K) {
    CriterionValue total;
    add_scale(total, kind, D, p.aY, p.bY, p.cY, p.aX, p.bX, p.cX, points, A, K, to_reference);
    if (symmetric) {
        add_scale(total, kind, D, p.aX, p.bX, p.cX, p.aY, p.bY, p.cY, points, A, K, to_focal);
    }
    return total;
}

namespace parts {

void dichotomous_value(CriterionValue& total, CurveCriterion kind, double D,
                       const AnchorParameters& p, Group fixed, const Quadrature& points,
                       double A, double K, const std::vector<ScoreSum>* extra) {
    if (fixed == Group::Reference) {
        add_scale(total, kind, D, p.aY, p.bY, p.cY, p.aX, p.bX, p.cX, points, A, K, to_reference,
                  extra);
    } else {
        add_scale(total, kind, D, p.aX, p.bX, p.cX, p.aY, p.bY, p.cY, points, A, K, to_focal,
                  extra);
    }
}

}  // namespace parts

}  // namespace torvex::linking
